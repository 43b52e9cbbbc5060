#include "gl/GizmoTranslate.h"

namespace ka {

GizmoTranslate::GizmoTranslate() : Gizmo(kCapacity, kNoHandle) {}

void GizmoTranslate::BuildGeometry(int, int)
{
    if (m_nodes.isEmpty())
        return;
    AddHandlesAndArrows(false, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, ActiveAxis());
}

} // namespace ka
