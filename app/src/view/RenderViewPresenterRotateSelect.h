#pragma once

#include "view/RenderViewPresenter.h"

#include <QVector2D>

namespace ka {

/// \brief The view's default input: a drag orbits the camera, a click selects.
///
/// Held keys change what a drag does: S turns the environment lighting, G turns every model
/// about its own vertical axis; the arrow keys nudge the selected labels (or, with S, turn the
/// environment a degree). Pressing on the selected labels hands the drag to the translate mode.
/// The gizmo modes push it for as long as the right button or Alt is held.
class RenderViewPresenterRotateSelect : public RenderViewPresenter
{
public:
    using RenderViewPresenter::RenderViewPresenter;

    const char* Name() const override { return "rotateselect"; }
    void MouseMove(QMouseEvent* event) override;
    void MousePress(QMouseEvent* event) override;
    void MouseRelease(QMouseEvent* event) override;
    void Wheel(QWheelEvent* event) override;
    bool KeyPress(QKeyEvent* event) override;
    bool KeyRelease(QKeyEvent* event) override;
    void SelectionChanged(const QVector<uint>& selection, const QVector<uint>& hierarchy) override;
    void Activate() override;

    /// Moves the selected labels over their surfaces by step (x along the label's width, y along
    /// its up direction, scene units), as one mergeable undo step.
    void NudgeLabels(const QVector2D& step);

private:
    /// The left button, or exactly the right one while pushed for a right-button drag.
    bool ButtonsAllowed(Qt::MouseButtons buttons) const;
    void TurnEnvironment(float pitchChange, float yawChange, bool merge);

    QPoint m_pressPosition;
    QPoint m_lastPosition;
    bool m_controlSeen = false;
    bool m_environment = false;
    bool m_turntable = false;
    bool m_orbit = false;
    bool m_firstCommand = false;
    QVector<QVector3D> m_startRotations;
    QVector<QVector3D> m_turntableOffsets;
    QVector<uint> m_turntableIds;
};

} // namespace ka
