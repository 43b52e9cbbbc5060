#include "gl/GizmoLine.h"

namespace ka {

GizmoLine::GizmoLine() : Gizmo(kCapacity, kNoHandle) {}

void GizmoLine::Frame(QVector3D& first, QVector3D& second, QVector3D& third) const
{
    first = m_first;
    second = m_second;
    third = m_third;
}

void GizmoLine::SetFrame(const QVector3D& first, const QVector3D& second, const QVector3D& third)
{
    m_first = first;
    m_second = second;
    m_third = third;
}

void GizmoLine::ResetFrame()
{
    SetFrame({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
}

float GizmoLine::SetAngle(float angle)
{
    const float previous = m_angle;
    m_angle = angle;
    return previous;
}

void GizmoLine::BuildGeometry(int, int)
{
    switch (m_style) {
    case 0:
    case 2:
        AddHandlesAndArrows(m_style == 2, m_second, m_third, m_first, ActiveAxis());
        break;
    case 1: {
        for (QMatrix4x4& m : m_rings)
            m.setToIdentity();
        const QVector3D axes[3] = {m_second, m_third, m_first};
        AddRings(axes, ActiveAxis());
        break;
    }
    case 3:
        AddArrows(m_second, m_third, m_first, ActiveAxis());
        break;
    default:
        break;
    }
}

} // namespace ka
