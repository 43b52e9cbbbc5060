#pragma once

#include "gl/Gizmo.h"

namespace ka {

/// \brief Three arrows along the world axes and three translucent squares between them: the
/// translate presenter's manipulator.
class GizmoTranslate : public Gizmo
{
public:
    GizmoTranslate();

    void SetNodes(const QVector<Node*>& nodes) { m_nodes = nodes; }
    const QVector<Node*>& Nodes() const { return m_nodes; }

protected:
    void BuildGeometry(int frame, int frameCount) override;

private:
    QVector<Node*> m_nodes;
};

} // namespace ka
