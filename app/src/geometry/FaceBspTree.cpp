#include "geometry/FaceBspTree.h"

#include "geometry/PointTriangleDistance.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace ka {

namespace {

QVector3D BspPoint(const OpenMesh::Vec3f& p)
{
    return QVector3D(p[0], p[1], p[2]);
}

} // namespace

FaceBspTree::FaceBspTree(const RemeshMesh& mesh) : m_mesh(&mesh)
{
    m_corners.resize(mesh.n_faces());
    m_root = std::make_unique<Node>();
    const float big = std::numeric_limits<float>::max();
    m_root->boxMin = QVector3D(big, big, big);
    m_root->boxMax = QVector3D(-big, -big, -big);
    for (const auto fh : mesh.faces()) {
        if (mesh.has_face_status() && mesh.status(fh).deleted())
            continue;
        auto& corners = m_corners[size_t(fh.idx())];
        int k = 0;
        for (const auto vh : mesh.fv_range(fh)) {
            if (k < 3)
                corners[size_t(k)] = BspPoint(mesh.point(vh));
            ++k;
        }
        if (k != 3)
            continue;
        for (const QVector3D& c : corners)
            for (int a = 0; a < 3; ++a) {
                m_root->boxMin[a] = std::min(m_root->boxMin[a], c[a]);
                m_root->boxMax[a] = std::max(m_root->boxMax[a], c[a]);
            }
        m_root->faces.push_back(fh.idx());
    }
    Build(m_root.get(), 100);
}

void FaceBspTree::Build(Node* node, int depth)
{
    if (depth == 0 || node->faces.size() <= 10)
        return;
    const QVector3D extent = node->boxMax - node->boxMin;
    const int axis = extent.x() >= extent.y() && extent.x() >= extent.z() ? 0 : (extent.y() >= extent.z() ? 1 : 2);

    std::vector<QVector3D> points;
    points.reserve(node->faces.size() * 3);
    for (int f : node->faces)
        for (const QVector3D& c : m_corners[size_t(f)])
            points.push_back(c);
    const auto order = [axis](const QVector3D& a, const QVector3D& b) {
        const int b1 = (axis + 1) % 3, b2 = (axis + 2) % 3;
        if (a[axis] != b[axis])
            return a[axis] < b[axis];
        if (a[b1] != b[b1])
            return a[b1] < b[b1];
        return a[b2] < b[b2];
    };
    std::sort(points.begin(), points.end(), order);
    points.erase(std::unique(points.begin(), points.end()), points.end());
    const float m = points[points.size() / 2][axis];

    QVector3D normal;
    normal[axis] = 1.0f;
    const float d = -m;
    std::vector<int> positive, other;
    for (int f : node->faces) {
        bool pos = false, neg = false;
        for (const QVector3D& c : m_corners[size_t(f)]) {
            if (c[axis] + d > 0.0f)
                pos = true;
            else
                neg = true;
        }
        if (pos)
            positive.push_back(f);
        if (neg)
            other.push_back(f);
    }
    if (positive.size() == node->faces.size() || other.size() == node->faces.size())
        return;

    node->normal = normal;
    node->d = d;
    node->positive = std::make_unique<Node>();
    node->other = std::make_unique<Node>();
    Node* children[2] = {node->positive.get(), node->other.get()};
    children[0]->faces = std::move(positive);
    children[1]->faces = std::move(other);
    std::vector<int>().swap(node->faces);
    for (Node* child : children) {
        child->parent = node;
        child->boxMin = node->boxMin;
        child->boxMax = node->boxMax;
    }
    children[0]->boxMin[axis] = m;
    children[1]->boxMax[axis] = m;
    Build(children[0], depth - 1);
    Build(children[1], depth - 1);
}

std::pair<OpenMesh::FaceHandle, float> FaceBspTree::Nearest(const QVector3D& p) const
{
    if (!m_root)
        throw std::runtime_error("It seems like the BSP hasn't been built, yet. Did you call build(...)?");
    int bestFace = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    Search(m_root.get(), p, bestFace, bestDistance);
    return {OpenMesh::FaceHandle(bestFace), bestDistance};
}

void FaceBspTree::Search(const Node* node, const QVector3D& p, int& bestFace, float& bestDistance) const
{
    while (node) {
        if (node->IsLeaf()) {
            for (int f : node->faces) {
                const auto& c = m_corners[size_t(f)];
                QVector3D x;
                const float dist = distPointTriangleSquared(p, c[0], c[1], c[2], x, true);
                if (dist < bestDistance) {
                    bestDistance = dist;
                    bestFace = f;
                }
            }
            return;
        }
        const float s = QVector3D::dotProduct(node->normal, p) + node->d;
        const Node* first = s > 0.0f ? node->positive.get() : node->other.get();
        const Node* second = s > 0.0f ? node->other.get() : node->positive.get();
        Search(first, p, bestFace, bestDistance);
        if (!(bestDistance > s * s))
            return;
        node = second;
    }
}

} // namespace ka
