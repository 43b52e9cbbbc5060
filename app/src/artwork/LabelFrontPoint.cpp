#include "artwork/LabelFrontPoint.h"

#include "model/Label.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"
#include "model/Progress.h"

#include <QVector2D>

#include <algorithm>
#include <limits>
#include <optional>

namespace ka {

namespace {

// Labels laid on a copy of the model bake a material each; the size does not matter here.
const QSize kLayoutTextureSize(8, 8);

// The faces of the mesh in world space with their label coordinates; filled, a bag between its
// flat and filled shape by its fill, as the view shows it.
void AppendTriangles(const Model& model, int meshIndex, const QMatrix4x4& world, bool filled,
                     QVector<LabelTriangle>& out)
{
    const Mesh& mesh = model.meshes[meshIndex];
    if (mesh.textureCoords.isEmpty() || mesh.textureCoords[0].size() < mesh.vertices.size())
        return;
    const Mesh* shape = filled && meshIndex < model.animMeshes.size() &&
                                model.animMeshes[meshIndex].vertices.size() == mesh.vertices.size()
                            ? &model.animMeshes[meshIndex]
                            : nullptr;
    const float fill = model.metadata.interpolation;
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        if (mesh.faces.FaceVertexCount(f) != 3)
            continue;
        const uint* c = mesh.faces.Face(f);
        LabelTriangle t;
        bool inside = true;
        for (int i = 0; i < 3 && inside; ++i) {
            inside = int(c[i]) < mesh.vertices.size();
            if (!inside)
                break;
            const QVector3D flat = mesh.vertices[int(c[i])];
            t.p[i] = world.map(shape ? flat + (shape->vertices[int(c[i])] - flat) * fill : flat);
            t.uv[i] = mesh.textureCoords[0][int(c[i])].toVector2D();
        }
        if (inside)
            out.append(t);
    }
}

} // namespace

QVector<LabelTriangle> LabelTriangles(const Model& model, int labelIndex, bool filled)
{
    QVector<LabelTriangle> triangles;
    const Label& label = model.labels[labelIndex];
    const QHash<int, QMatrix4x4> worlds = model.WorldTransforms();
    if (label.flags & Label::BaseArtwork) {
        for (const Node& node : model.nodes)
            if (!node.deleted && node.baseArtworkIndex == labelIndex && !node.meshes.isEmpty() &&
                int(node.meshes[0]) < model.meshes.size())
                AppendTriangles(model, int(node.meshes[0]), worlds.value(node.Id()), filled, triangles);
        return triangles;
    }
    Model laid = model;
    laid.labels = {label};
    for (Node& node : laid.nodes)
        node.baseArtworkIndex = -1;
    const int before = laid.meshes.size();
    Progress silent;
    laid.ConvertLabelsToMeshes(kLayoutTextureSize, silent);
    const QHash<int, QMatrix4x4> laidWorlds = laid.WorldTransforms();
    for (const Node& node : laid.nodes)
        for (quint32 m : node.meshes)
            if (int(m) >= before && int(m) < laid.meshes.size() && !node.deleted)
                AppendTriangles(laid, int(m), laidWorlds.value(node.Id()), filled, triangles);
    return triangles;
}

std::optional<QPointF> LabelFrontPoint(const Model& model, int labelIndex, bool back)
{
    if (labelIndex < 0 || labelIndex >= model.labels.size())
        return std::nullopt;
    const Label& label = model.labels[labelIndex];
    if (label.width <= 0.0f || label.height <= 0.0f)
        return std::nullopt;
    const QVector<LabelTriangle> triangles = LabelTriangles(model, labelIndex, true);
    QVector3D low(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), 0.0f);
    QVector3D high = -low;
    for (const LabelTriangle& t : triangles)
        for (const QVector3D& p : t.p) {
            low = QVector3D(std::min(low.x(), p.x()), std::min(low.y(), p.y()), 0.0f);
            high = QVector3D(std::max(high.x(), p.x()), std::max(high.y(), p.y()), 0.0f);
        }
    if (triangles.isEmpty())
        return std::nullopt;
    // The line of sight through the middle of the pack: the nearest face it meets is what the
    // Front view shows there.
    const QVector2D middle((low.x() + high.x()) / 2.0f, (low.y() + high.y()) / 2.0f);
    float nearest = -std::numeric_limits<float>::max();
    QVector2D uv;
    bool hit = false;
    for (const LabelTriangle& t : triangles) {
        const QVector2D a = t.p[0].toVector2D(), e1 = t.p[1].toVector2D() - a, e2 = t.p[2].toVector2D() - a;
        const QVector2D d = middle - a;
        const float det = e1.x() * e2.y() - e1.y() * e2.x();
        if (std::abs(det) < 1e-9f)
            continue;
        const float b1 = (d.x() * e2.y() - d.y() * e2.x()) / det;
        const float b2 = (e1.x() * d.y() - e1.y() * d.x()) / det;
        if (b1 < 0.0f || b2 < 0.0f || b1 + b2 > 1.0f)
            continue;
        const float z = t.p[0].z() + b1 * (t.p[1].z() - t.p[0].z()) + b2 * (t.p[2].z() - t.p[0].z());
        if (z <= nearest)
            continue;
        nearest = z;
        uv = t.uv[0] + b1 * (t.uv[1] - t.uv[0]) + b2 * (t.uv[2] - t.uv[0]);
        hit = true;
    }
    if (!hit)
        return std::nullopt;
    qreal x = qBound(0.0, qreal(uv.x()) * label.width, qreal(label.width));
    const qreal y = qBound(0.0, (1.0 - qreal(uv.y())) * label.height, qreal(label.height));
    if (back)
        x = label.width - x;
    return QPointF(x, y);
}

} // namespace ka
