#include "gl/GizmoRotate.h"

namespace ka {

GizmoRotate::GizmoRotate() : Gizmo(kCapacity, kNoRing) {}

QVector3D GizmoRotate::RingAxis(int ring) const
{
    QVector3D axis;
    axis[ring] = 1.0f;
    return m_rings[ring].mapVector(axis);
}

void GizmoRotate::BuildGeometry(int, int)
{
    if (m_nodes.isEmpty())
        return;
    const QVector3D r = FirstRotation(m_nodes);
    // Each ring turns with the other two angles only: its own angle is what the drag changes.
    for (QMatrix4x4& m : m_rings)
        m.setToIdentity();
    m_rings[0].rotate(r.y(), 0, 1, 0);
    m_rings[0].rotate(r.z(), 0, 0, 1);
    m_rings[1].rotate(r.x(), 1, 0, 0);
    m_rings[1].rotate(r.z(), 0, 0, 1);
    m_rings[2].rotate(r.x(), 1, 0, 0);
    m_rings[2].rotate(r.y(), 0, 1, 0);
    const QVector3D axes[3] = {RingAxis(0), RingAxis(1), RingAxis(2)};
    AddRings(axes, ActiveAxis());
}

} // namespace ka
