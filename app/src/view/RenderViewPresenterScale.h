#pragma once

#include "gl/GizmoScale.h"
#include "view/RenderViewGizmoPresenter.h"

namespace ka {

/// \brief Scales the selected nodes with the scale gizmo, whose axes follow the first node's
/// rotation: 0.01 per pixel from the press, growing or shrinking each moved component by the
/// sign of the world movement, never below 0.01.
class RenderViewPresenterScale : public RenderViewGizmoPresenterWith<GizmoScale>
{
public:
    RenderViewPresenterScale(const QSharedPointer<Document>& document, RenderView* view);

    const char* Name() const override { return "scale"; }
    void MouseMove(QMouseEvent* event) override;
    void MousePress(QMouseEvent* event) override;
    void MouseRelease(QMouseEvent* event) override;
    QVector<Node*> SelectedNodes() override { return m_nodes; }

    int ActiveHandle() const { return m_activeHandle; }

private:
    void Hover(const QPoint& position);
    void Drag(const QPoint& position);

    int m_activeHandle = 7;
    QPoint m_pressPosition;
    bool m_firstCommand = false;
    QVector<QVector3D> m_startScales;
};

} // namespace ka
