#pragma once

#include "gl/Gizmo.h"

namespace ka {

/// \brief Three rings around axes taken from the first selected node's rotation: the rotate
/// presenter's manipulator. Ring codes 0 X, 1 Y, 2 Z, 4 none.
class GizmoRotate : public Gizmo
{
public:
    static constexpr int kNoRing = 4;

    GizmoRotate();

    void SetNodes(const QVector<Node*>& nodes) { m_nodes = nodes; }
    const QVector<Node*>& Nodes() const { return m_nodes; }
    /// Ring i's matrix of the last build; its axis is this matrix applied to axis i.
    const QMatrix4x4& RingMatrix(int ring) const { return m_rings[ring]; }
    QVector3D RingAxis(int ring) const;

protected:
    void BuildGeometry(int frame, int frameCount) override;

private:
    QMatrix4x4 m_rings[3];
    QVector<Node*> m_nodes;
};

} // namespace ka
