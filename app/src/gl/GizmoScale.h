#pragma once

#include "gl/Gizmo.h"

namespace ka {

/// \brief Three arrows and three translucent triangles turned with the first selected node's
/// rotation: the scale presenter's manipulator.
class GizmoScale : public Gizmo
{
public:
    GizmoScale();

    void SetNodes(const QVector<Node*>& nodes) { m_nodes = nodes; }
    const QVector<Node*>& Nodes() const { return m_nodes; }
    /// The rotation of the last build.
    const QMatrix4x4& FrameMatrix() const { return m_frame; }

protected:
    void BuildGeometry(int frame, int frameCount) override;

private:
    QVector<Node*> m_nodes;
    QMatrix4x4 m_frame;
};

} // namespace ka
