#pragma once

#include "gl/GizmoRotate.h"
#include "view/RenderViewGizmoPresenter.h"

namespace ka {

/// \brief Turns the selected nodes about the rings of the rotate gizmo by the angle the cursor
/// sweeps around the selection's centre on screen; nodes of several models turn about their
/// common centre.
class RenderViewPresenterRotate : public RenderViewGizmoPresenterWith<GizmoRotate>
{
public:
    RenderViewPresenterRotate(const QSharedPointer<Document>& document, RenderView* view);

    const char* Name() const override { return "rotate"; }
    void MouseMove(QMouseEvent* event) override;
    void MousePress(QMouseEvent* event) override;
    void MouseRelease(QMouseEvent* event) override;
    QVector<Node*> SelectedNodes() override { return m_nodes; }

    int ActiveRing() const { return m_activeRing; }
    const QVector<QVector3D>& PivotOffsets() const { return m_pivotOffsets; }

protected:
    void NodesChanged() override;

private:
    void Hover(const QPoint& position);
    void Drag(const QPoint& position);

    int m_activeRing = 4;
    QVector<QVector3D> m_startRotations;
    bool m_firstCommand = false;
    QPoint m_lastPosition;
    QVector<QVector3D> m_pivotOffsets;
    float m_angle = 0.0f;
};

} // namespace ka
