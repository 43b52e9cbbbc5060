#pragma once

#include "view/RenderViewPresenter.h"

namespace ka {

/// Changes the camera distance with a vertical left-button drag or the wheel. Held Z or Control
/// brings it up over the gizmo modes; the key's release ends it unless the key went down while
/// this presenter was already on top.
class RenderViewPresenterZoom : public RenderViewPresenter
{
public:
    using RenderViewPresenter::RenderViewPresenter;

    const char* Name() const override { return "zoom"; }
    void MouseMove(QMouseEvent* event) override;
    void MousePress(QMouseEvent* event) override;
    void MouseRelease(QMouseEvent* event) override;
    void Wheel(QWheelEvent* event) override;
    bool KeyPress(QKeyEvent* event) override;
    bool KeyRelease(QKeyEvent* event) override;
    void Activate() override;

private:
    QPoint m_lastPosition;
    bool m_dragging = false;
    bool m_zSeen = false;
    bool m_controlSeen = false;
};

} // namespace ka
