#pragma once

#include "gl/GizmoTranslate.h"
#include "view/RenderViewGizmoPresenter.h"

namespace ka {

/// \brief Moves the selected nodes along a world axis, in a world plane or freely with the
/// translate gizmo, and slides selected labels over the surfaces they cover.
///
/// Rotate-select pushes it for a press on the selected labels; it then leaves on release.
class RenderViewPresenterTranslate : public RenderViewGizmoPresenterWith<GizmoTranslate>
{
public:
    RenderViewPresenterTranslate(const QSharedPointer<Document>& document, RenderView* view);

    const char* Name() const override { return "translate"; }
    void MouseMove(QMouseEvent* event) override;
    void MousePress(QMouseEvent* event) override;
    void MouseRelease(QMouseEvent* event) override;
    void Activate() override;

    int ActiveHandle() const { return m_activeHandle; }

private:
    void Hover(const QPoint& position);
    void DragNodes(const QPoint& position);
    void DragLabels(const QPoint& position);

    int m_activeHandle = 7;
    QPoint m_pressPosition;
    bool m_firstCommand = false;
    QVector<QVector3D> m_startTranslations;
    QPoint m_labelLastPosition;
    bool m_labelDrag = false;
};

} // namespace ka
