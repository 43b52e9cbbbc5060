#pragma once

#include "view/RenderViewPresenter.h"

namespace ka {

/// Shifts the camera sideways with a left-button drag, so the scene follows the cursor. Held
/// Space brings it up over the orbit and zoom modes.
class RenderViewPresenterPan : public RenderViewPresenter
{
public:
    using RenderViewPresenter::RenderViewPresenter;

    const char* Name() const override { return "pan"; }
    void MouseDoubleClick(QMouseEvent* event) override;
    void MouseMove(QMouseEvent* event) override;
    void MousePress(QMouseEvent* event) override;
    void MouseRelease(QMouseEvent* event) override;
    void Wheel(QWheelEvent* event) override;
    bool KeyRelease(QKeyEvent* event) override;
    void Activate() override;

private:
    QPoint m_lastPosition;
    bool m_dragging = false;
};

} // namespace ka
