#pragma once

#include "geometry/RemeshMesh.h"

#include <QVector3D>

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace ka {

/// \brief Binary space partition over the faces of a half-edge mesh, finding the face nearest a
/// point.
///
/// The isotropic remesher projects its vertices back onto the surface as it was before remeshing
/// through one of these. Planes are axis-aligned through the median corner of a node; a face that
/// straddles a plane goes to both sides; leaves hold at most 10 faces unless no split makes
/// progress. The mesh must not change while the tree is in use.
class FaceBspTree
{
public:
    struct Node
    {
        /// Face indices of a leaf; empty in inner nodes.
        std::vector<int> faces;
        Node* parent = nullptr;
        /// Faces with a corner strictly on the positive side; null in a leaf.
        std::unique_ptr<Node> positive;
        /// Faces with a corner on the plane or on its negative side.
        std::unique_ptr<Node> other;
        /// The split plane: signed distance normal · p + d.
        QVector3D normal;
        float d = 0.0f;
        QVector3D boxMin, boxMax;

        bool IsLeaf() const { return !positive; }
    };

    /// A tree over every face of mesh that is not deleted.
    explicit FaceBspTree(const RemeshMesh& mesh);

    /// The face nearest to p with its squared distance; (invalid handle, +infinity) for a tree
    /// without faces.
    std::pair<OpenMesh::FaceHandle, float> Nearest(const QVector3D& p) const;

    const Node* Root() const { return m_root.get(); }

private:
    void Build(Node* node, int depth);
    void Search(const Node* node, const QVector3D& p, int& bestFace, float& bestDistance) const;

    const RemeshMesh* m_mesh;
    /// Corner positions per face index of the mesh.
    std::vector<std::array<QVector3D, 3>> m_corners;
    std::unique_ptr<Node> m_root;
};

} // namespace ka
