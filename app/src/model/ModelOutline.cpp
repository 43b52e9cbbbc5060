#include "model/ModelOutline.h"

#include "geometry/primitives/Intersection.h"
#include "model/Model.h"
#include "model/OutlineHelpers.h"
#include "model/core/Plane.h"

#include <QSet>

namespace ka {

namespace {

constexpr quint32 kTrianglePrimitives = 4;

// Visits a node and its descendants once each (a damaged in-memory tree must not loop).
template<typename Visit>
void WalkOutlineNodes(const Model& model, int nodeIndex, const QMatrix4x4& parent,
                      const QHash<int, QMatrix4x4>* overrides, QSet<int>& seen, Visit&& visit)
{
    if (nodeIndex < 0 || nodeIndex >= model.nodes.size() || seen.contains(nodeIndex))
        return;
    seen.insert(nodeIndex);
    const Node& node = model.nodes[nodeIndex];
    QMatrix4x4 m = parent * node.transformation;
    if (overrides) {
        const auto found = overrides->constFind(node.Id());
        if (found != overrides->constEnd())
            m = m * found.value();
    }
    visit(node, m);
    for (quint32 child : node.children)
        WalkOutlineNodes(model, int(child), m, overrides, seen, visit);
}

QVector2D ProjectOutlinePoint(const QVector3D& p, int view)
{
    return view == 0 ? QVector2D(p.x(), p.z()) : QVector2D(p.z(), p.y());
}

} // namespace

int CountTriangleMeshVertices(const Model& model, int nodeIndex)
{
    int count = 0;
    QSet<int> seen;
    WalkOutlineNodes(model, nodeIndex, QMatrix4x4(), nullptr, seen, [&](const Node& node, const QMatrix4x4&) {
        for (quint32 meshIndex : node.meshes) {
            if (int(meshIndex) < model.meshes.size() && model.meshes[int(meshIndex)].primitiveTypes == kTrianglePrimitives)
                count += model.meshes[int(meshIndex)].vertices.size();
        }
    });
    return count;
}

QVector<QVector2D> ModelsOutlineHull(const QVector<Model>& models, const QVector<int>& which, int view,
                                     const QHash<int, QMatrix4x4>& overrides, const QVector<Plane>& planes)
{
    QVector<QVector2D> points;
    int reserve = 0;
    for (int m : which) {
        if (m >= 0 && m < models.size())
            reserve += CountTriangleMeshVertices(models[m], models[m].rootNode);
    }
    points.reserve(reserve);

    for (int modelIndex : which) {
        if (modelIndex < 0 || modelIndex >= models.size())
            continue;
        const Model& model = models[modelIndex];
        const bool flexible = model.metadata.modelType == ModelMetaData::Flexible;
        const float t = model.metadata.interpolation;
        QSet<int> seen;
        WalkOutlineNodes(model, model.rootNode, QMatrix4x4(), &overrides, seen, [&](const Node& node, const QMatrix4x4& m) {
            for (quint32 meshPosition : node.meshes) {
                const int meshIndex = int(meshPosition);
                if (meshIndex >= model.meshes.size())
                    continue;
                const Mesh& mesh = model.meshes[meshIndex];
                if (mesh.primitiveTypes != kTrianglePrimitives)
                    continue;
                const Mesh* anim = flexible && meshIndex < model.animMeshes.size() ? &model.animMeshes[meshIndex] : nullptr;
                auto position = [&](int i) {
                    QVector3D p = mesh.vertices[i];
                    if (anim && i < anim->vertices.size())
                        p += (anim->vertices[i] - p) * t;
                    return m.map(p);
                };
                int inside = 0;
                int outside = 0;
                CountVerticesInsidePlanes(mesh, anim, t, m, planes, inside, outside);
                if (outside == 0) {
                    for (int i = 0; i < mesh.vertices.size(); ++i)
                        points.append(ProjectOutlinePoint(position(i), view));
                    continue;
                }
                QVector<QVector3D> triangles;
                const int faceCount = mesh.faces.FaceCount();
                triangles.reserve(faceCount * 3);
                for (int f = 0; f < faceCount; ++f) {
                    const uint* face = mesh.faces.Face(f);
                    if (!face || mesh.faces.FaceVertexCount(f) < 3)
                        continue;
                    if (face[0] >= uint(mesh.vertices.size()) || face[1] >= uint(mesh.vertices.size())
                        || face[2] >= uint(mesh.vertices.size()))
                        continue;
                    for (int k = 0; k < 3; ++k)
                        triangles.append(position(int(face[k])));
                }
                QVector<QVector3D> clipped;
                ClipTrianglesByPlanes(triangles, planes, clipped);
                for (const QVector3D& p : clipped)
                    points.append(ProjectOutlinePoint(p, view));
            }
        });
    }
    return OutlineHull(points);
}

} // namespace ka
