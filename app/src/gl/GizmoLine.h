#pragma once

#include "gl/Gizmo.h"

namespace ka {

/// \brief A manipulator with its own frame (first = Z, second = X, third = Y) in one of four styles:
/// 0 squares and arrows, 1 rings, 2 triangles and arrows, 3 arrows alone; any other draws nothing.
/// Used by the line preview and the point editor's preview.
class GizmoLine : public Gizmo
{
public:
    /// The ring a drag started on, written and read by the owner.
    struct PickedRing
    {
        QVector3D axis;
        QVector3D u;
        QVector3D v;
    };

    GizmoLine();

    void SetMode(int style) { m_style = style; }
    int Mode() const { return m_style; }
    void Frame(QVector3D& first, QVector3D& second, QVector3D& third) const;
    void SetFrame(const QVector3D& first, const QVector3D& second, const QVector3D& third);
    void ResetFrame();
    /// Returns the previous angle; drawing does not use it.
    float SetAngle(float angle);
    float Angle() const { return m_angle; }
    PickedRing& Picked() { return m_picked; }
    /// Called by the owners after a selection change; nothing to refresh here.
    void Update() {}

protected:
    void BuildGeometry(int frame, int frameCount) override;

private:
    QVector3D m_first{0, 0, 1};
    QVector3D m_second{1, 0, 0};
    QVector3D m_third{0, 1, 0};
    int m_style = 0;
    QMatrix4x4 m_rings[3];
    float m_angle = 0.0f;
    PickedRing m_picked;
};

} // namespace ka
