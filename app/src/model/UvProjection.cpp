// Texture coordinates projected onto a box: planar, two-sided planar, cylindrical and cylindrical
// with caps. They give a model without usable coordinates a mapping for base artwork.

#include "model/Model.h"
#include "model/NodeWalk.h"

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

// offset / extent, or 0 when the box has no extent there (a flat box would give inf or NaN).
float UvRatio(float offset, float extent)
{
    return extent > 0.0f && std::isfinite(extent) ? offset / extent : 0.0f;
}

// Makes channel 0 ready for n coordinates: present, long enough, two components, flag 0.
void UvPrepareChannel(Mesh& mesh)
{
    const int n = mesh.vertices.size();
    if (mesh.textureCoords.isEmpty())
        mesh.textureCoords.append(QVector<QVector3D>(n));
    if (mesh.textureCoords[0].size() < n)
        mesh.textureCoords[0].resize(n);
    if (mesh.numUVComponents.isEmpty())
        mesh.numUVComponents.append(2u);
    mesh.numUVComponents[0] = 2u;
    mesh.uvqflags.resize(mesh.numUVComponents.size());
    mesh.uvqflags[0] = 0;
}

// The node and its descendants, depth first in pre-order; each node once.
QVector<int> UvSubtree(const Model& model, int nodeIndex)
{
    QVector<int> order;
    NodeWalk walk(model.nodes, nodeIndex, QMatrix4x4());
    NodeWalk::Visit visit;
    while (walk.Next(visit)) {
        order.append(visit.node);
        walk.PushChildren(model.nodes[visit.node].children, visit.parent);
    }
    return order;
}

// Sets channel 0 of every mesh in the subtree of nodeIndex from each vertex's world position and
// world normal (zero where the mesh has none), then the tangents of the mesh's node.
template <typename Coordinate>
void UvProjectSubtree(Model& model, int nodeIndex, Coordinate coordinate)
{
    for (int at : UvSubtree(model, nodeIndex)) {
        const QMatrix4x4 world = model.NodeWorldMatrix(at);
        const QMatrix4x4 normalMatrix(world.normalMatrix());
        for (quint32 meshIndex : model.nodes[at].meshes) {
            if (meshIndex >= quint32(model.meshes.size()))
                continue;
            Mesh& mesh = model.meshes[meshIndex];
            UvPrepareChannel(mesh);
            for (int v = 0; v < mesh.vertices.size(); ++v) {
                const QVector3D p = world.map(mesh.vertices[v]);
                const QVector3D n = v < mesh.normals.size() ? normalMatrix.mapVector(mesh.normals[v]) : QVector3D();
                mesh.textureCoords[0][v] = coordinate(p, n);
            }
            model.ComputeTangents(at, 0);
        }
    }
}

// The first mesh of the node, which the cylindrical projections map; null when there is none.
Mesh* UvFirstMesh(Model& model, int nodeIndex)
{
    if (nodeIndex < 0 || nodeIndex >= model.nodes.size() || model.nodes[nodeIndex].meshes.isEmpty())
        return nullptr;
    const quint32 meshIndex = model.nodes[nodeIndex].meshes.first();
    return meshIndex < quint32(model.meshes.size()) ? &model.meshes[meshIndex] : nullptr;
}

// u of the cylindrical projection about the centre: 0.5 towards +z, growing towards +x, the seam
// at -z.
float UvCylinderU(const QVector3D& p, const QVector3D& centre)
{
    const QVector3D d = (p - centre).normalized();
    if (d.y() == 1.0f || d.y() == -1.0f)
        return 0.5f;
    const double a = std::acos(double(d.y()));
    const double s = std::clamp(double(d.z()) / std::sin(a), -1.0, 1.0);
    float u = float(std::acos(s) / 6.283185307179586 + 0.5);
    if (d.x() <= 0.0f)
        u = 1.0f - u;
    return u;
}

} // namespace

void Model::GeneratePlanarUVs(int nodeIndex, const AABoundingBox& box)
{
    const QVector3D min = box.minima;
    const QVector3D extent = box.maxima - box.minima;
    UvProjectSubtree(*this, nodeIndex, [&](const QVector3D& p, const QVector3D&) {
        return QVector3D(UvRatio(p.x() - min.x(), extent.x()), UvRatio(p.y() - min.y(), extent.y()), 0.0f);
    });
}

void Model::GenerateTwoSidedUVs(int nodeIndex, const AABoundingBox& box, float share)
{
    const QVector3D min = box.minima;
    const QVector3D extent = box.maxima - box.minima;
    UvProjectSubtree(*this, nodeIndex, [&](const QVector3D& p, const QVector3D& n) {
        const float u = UvRatio(p.x() - min.x(), extent.x());
        const float t = UvRatio(p.y() - min.y(), extent.y()) * share;
        const float vv = n.z() >= 0.0f ? t + (1.0f - share) : share - t;
        return QVector3D(u, vv, 0.0f);
    });
}

void Model::BoxMapNode(int nodeIndex, const AABoundingBox& box)
{
    const QVector3D min = box.minima;
    const QVector3D extent = box.maxima - box.minima;
    UvProjectSubtree(*this, nodeIndex, [&](const QVector3D& p, const QVector3D& n) {
        const float fx = UvRatio(p.x() - min.x(), extent.x());
        const float fy = UvRatio(p.y() - min.y(), extent.y());
        const float fz = UvRatio(p.z() - min.z(), extent.z());
        const float ax = std::fabs(n.x());
        const float ay = std::fabs(n.y());
        const float az = std::fabs(n.z());
        if (ax > ay && ax > az)
            return QVector3D(n.x() > 0.0f ? 1.0f - fz : fz, fy, 0.0f);
        if (ay > az)
            return QVector3D(fx, n.y() > 0.0f ? 1.0f - fz : fz, 0.0f);
        return QVector3D(n.z() >= 0.0f ? fx : 1.0f - fx, fy, 0.0f);
    });
}

void Model::GenerateUVs(int nodeIndex, const AABoundingBox& box, int degrees)
{
    Mesh* const first = UvFirstMesh(*this, nodeIndex);
    if (!first)
        return;
    const QVector3D centre = box.valid ? (box.minima + box.maxima) * 0.5f : QVector3D();
    const QMatrix4x4 world = NodeWorldMatrix(nodeIndex);
    const float dy = box.maxima.y() - box.minima.y();
    Mesh& mesh = *first;
    UvPrepareChannel(mesh);
    for (int v = 0; v < mesh.vertices.size(); ++v) {
        const QVector3D p = world.map(mesh.vertices[v]);
        float u = UvCylinderU(p, centre);
        if (degrees > 0) {
            u += float(degrees) * (1.0f / 360.0f);
            if (u > 1.0f)
                u -= 1.0f;
        }
        mesh.textureCoords[0][v] = QVector3D(u, UvRatio(p.y() - box.minima.y(), dy), 0.0f);
    }
    ComputeTangents(nodeIndex, 0);
}

void Model::GenerateCappedCylinderUVs(int nodeIndex, const AABoundingBox& box)
{
    Mesh* const first = UvFirstMesh(*this, nodeIndex);
    if (!first)
        return;
    const QMatrix4x4 world = NodeWorldMatrix(nodeIndex);
    const QMatrix4x4 normalMatrix(world.normalMatrix());
    const QVector3D min = box.minima;
    const QVector3D max = box.maxima;
    const float dx = max.x() - min.x();
    const float dy = max.y() - min.y();
    const float dz = max.z() - min.z();
    const float margin = dy * 0.02f;
    const QVector3D centre = box.valid ? (min + max) * 0.5f : QVector3D();
    Mesh& mesh = *first;
    UvPrepareChannel(mesh);

    // 1 top cap, 2 bottom cap, 0 side, by the world position and normal; the cap boxes are taken
    // in world space too, like the box and the positions they are compared with.
    const int count = mesh.vertices.size();
    QVector<int> part(count, 0);
    AABoundingBox top;
    AABoundingBox bottom;
    for (int v = 0; v < count; ++v) {
        const QVector3D q = world.map(mesh.vertices[v]);
        const QVector3D n = v < mesh.normals.size() ? normalMatrix.mapVector(mesh.normals[v]) : QVector3D();
        if (q.y() > max.y() - margin && n.y() > 0.5f) {
            part[v] = 1;
            top.AddPoint(q);
        } else if (q.y() < min.y() + margin && -n.y() > 0.5f) {
            part[v] = 2;
            bottom.AddPoint(q);
        }
    }
    const QVector3D topExtent = top.maxima - top.minima;
    const QVector3D bottomExtent = bottom.maxima - bottom.minima;
    const float height = topExtent.z() + bottomExtent.z() + dy;
    const float perimeter = 2.0f * (dz + dx);
    const float fTop = UvRatio(topExtent.z(), height);
    const float fBottom = UvRatio(bottomExtent.z(), height);
    const float wTop = UvRatio(topExtent.x(), perimeter);
    const float wBottom = UvRatio(bottomExtent.x(), perimeter);

    for (int v = 0; v < count; ++v) {
        const QVector3D p = world.map(mesh.vertices[v]);
        float u = 0.0f;
        float vv = 0.0f;
        if (part[v] == 0) {
            u = UvCylinderU(p, centre);
            vv = UvRatio(p.y() - min.y(), dy) * (1.0f - fTop - fBottom) + fBottom;
        } else {
            const AABoundingBox& cap = part[v] == 1 ? top : bottom;
            const QVector3D capExtent = cap.maxima - cap.minima;
            const float w = part[v] == 1 ? wTop : wBottom;
            const float s = std::fabs(UvRatio(p.x() - cap.minima.x(), capExtent.x()));
            const float r = std::fabs(UvRatio(p.z() - cap.minima.z(), capExtent.z()));
            u = std::clamp(std::fabs(s * w + (1.0f - w) * 0.5f), 0.0f, 1.0f);
            vv = part[v] == 1 ? std::fabs(r * fTop + (1.0f - fTop)) : std::fabs(r * fBottom);
            vv = std::clamp(vv, 0.0f, 1.0f);
        }
        mesh.textureCoords[0][v] = QVector3D(u, vv, 0.0f);
    }
    ComputeTangents(nodeIndex, 0);
}

} // namespace ka
