#include "gl/GizmoScale.h"

namespace ka {

GizmoScale::GizmoScale() : Gizmo(kCapacity, kNoHandle) {}

void GizmoScale::BuildGeometry(int, int)
{
    if (m_nodes.isEmpty())
        return;
    const QVector3D r = FirstRotation(m_nodes);
    m_frame.setToIdentity();
    m_frame.rotate(r.x(), 1, 0, 0);
    m_frame.rotate(r.y(), 0, 1, 0);
    m_frame.rotate(r.z(), 0, 0, 1);
    AddHandlesAndArrows(true, m_frame.mapVector({1, 0, 0}), m_frame.mapVector({0, 1, 0}),
                        m_frame.mapVector({0, 0, 1}), ActiveAxis());
}

} // namespace ka
