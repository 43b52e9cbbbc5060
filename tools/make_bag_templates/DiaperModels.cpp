// The diaper pack template model. The film is wrapped around the pack from front to back (front,
// bottom, back, seam across the middle of the top) and folded closed at both ends, so the flat
// sheet is w + d wide and 2h + 2d high: read from its top edge, half the top (d/2), the front (h),
// the bottom (d), the back (h), the other half of the top (d/2); across, the end flaps (d/2 each)
// either side of the panel width w. Each end of the pack shows the flaps of the front and back
// panels, half its depth each. Texture set 0 places every vertex where it lies on that sheet
// (top edge of the sheet at v = 1), so the layout's fold lines fall on the pack's edges.
//
// The body is a round-edged box made of one vertex grid per face panel (the top and both ends are
// split at the seam line z = 0, where the sheet is cut); neighbouring panels share their border
// positions exactly, so the pack is closed once positions are welded.

#include "DiaperModels.h"

#include "RigidTemplates.h"

#include "model/FaceArray.h"
#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Node.h"

#include <QVector2D>
#include <QVector3D>

#include <algorithm>
#include <cmath>

namespace diaper {

namespace {

constexpr float kEdgeRadius = 10.0f;
/// How far the slack film sinks into each face at its middle, per millimetre of the pack across it.
constexpr float kSlack = 0.04f;
constexpr float kFlatStep = 10.0f;
constexpr int kRoundSteps = 4;

const QVector3D& Half()
{
    static const QVector3D half(kWidth / 2.0f, kHeight / 2.0f, kDepth / 2.0f);
    return half;
}

/// Grid positions along one axis from -half to +half: four steps over each rounded band, about
/// one per centimetre between them, and the middle (the seam line) always.
QVector<float> AxisSamples(int axis)
{
    const float half = Half()[axis];
    const float flat = half - kEdgeRadius;
    QVector<float> samples;
    for (int i = 0; i < kRoundSteps; ++i)
        samples.append(-half + kEdgeRadius * float(i) / float(kRoundSteps));
    const int steps = 2 * int(std::ceil(flat / kFlatStep));
    for (int i = 0; i <= steps; ++i)
        samples.append(i == steps / 2 ? 0.0f : -flat + 2.0f * flat * float(i) / float(steps));
    for (int i = 1; i < kRoundSteps; ++i)
        samples.append(flat + kEdgeRadius * float(i) / float(kRoundSteps));
    samples.append(half);
    return samples;
}

QVector<float> Within(const QVector<float>& samples, float low, float high)
{
    QVector<float> out;
    for (float s : samples) {
        if (s >= low && s <= high)
            out.append(s);
    }
    return out;
}

/// The point of the round-edged box over the point p of the sharp box's surface.
QVector3D Rounded(const QVector3D& p, QVector3D& normal)
{
    QVector3D inner;
    for (int axis = 0; axis < 3; ++axis) {
        const float flat = Half()[axis] - kEdgeRadius;
        inner[axis] = std::clamp(p[axis], -flat, flat);
    }
    normal = (p - inner).normalized();
    return inner + normal * kEdgeRadius;
}

/// 1 at the middle of a face, 0 from the start of its rounded edges on.
float Bulge(float c, int axis)
{
    const float flat = Half()[axis] - kEdgeRadius;
    const float t = c / flat;
    return std::fabs(t) >= 1.0f ? 0.0f : 1.0f - t * t;
}

/// Where the point p of the face facing side * axis lies on the flat sheet (x across, y down).
QVector2D SheetPoint(const QVector3D& p, int axis, float side)
{
    const float w = kWidth, h = kHeight, d = kDepth;
    const float x = p.x(), y = p.y(), z = p.z();
    const float across = d / 2.0f + x + w / 2.0f;
    const float front = d / 2.0f + h / 2.0f - y;
    const float back = 1.5f * d + h + y + h / 2.0f;
    switch (axis) {
    case 2:
        return QVector2D(across, side > 0.0f ? front : back);
    case 1:
        if (side < 0.0f)
            return QVector2D(across, d / 2.0f + h + d / 2.0f - z);
        return QVector2D(across, z >= 0.0f ? z : 2.0f * (h + d) + z);
    default: {
        const float flap = side < 0.0f ? std::fabs(z) : d / 2.0f + w + d / 2.0f - std::fabs(z);
        return QVector2D(flap, z >= 0.0f ? front : back);
    }
    }
}

struct Body {
    ka::Mesh full, slack;
    QVector<QVector3D> uvs;
};

/// One panel of the face facing side * axis, over the given ranges of its two other axes (in the
/// order axis + 1, axis + 2), its faces turned outwards.
void AddPanel(Body& body, int axis, float side, const QVector<float>& first, const QVector<float>& second)
{
    const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
    const float sheetWidth = kWidth + kDepth, sheetHeight = 2.0f * (kHeight + kDepth);
    const uint start = uint(body.full.vertices.size());
    for (float t : second) {
        for (float s : first) {
            QVector3D p;
            p[axis] = side * Half()[axis];
            p[a1] = s;
            p[a2] = t;
            QVector3D normal;
            const QVector3D full = Rounded(p, normal);
            QVector3D slack = full;
            slack[axis] -= side * kSlack * 2.0f * Half()[axis] * Bulge(s, a1) * Bulge(t, a2);
            body.full.vertices.append(full);
            body.full.normals.append(normal);
            body.slack.vertices.append(slack);
            body.slack.normals.append(normal);
            const QVector2D sheet = SheetPoint(p, axis, side);
            body.uvs.append(QVector3D(sheet.x() / sheetWidth, 1.0f - sheet.y() / sheetHeight, 0.0f));
        }
    }
    const uint columns = uint(first.size());
    for (uint j = 0; j + 1 < uint(second.size()); ++j) {
        for (uint i = 0; i + 1 < columns; ++i) {
            const uint a = start + j * columns + i, b = a + 1, c = b + columns, d = a + columns;
            // (axis, a1, a2) is right-handed: a, b, c, d runs counter-clockwise about +axis.
            if (side > 0.0f) {
                body.full.faces.AddTriangle(a, b, c);
                body.full.faces.AddTriangle(a, c, d);
            } else {
                body.full.faces.AddTriangle(a, c, b);
                body.full.faces.AddTriangle(a, d, c);
            }
        }
    }
}

} // namespace

ka::Model DiaperBagModel()
{
    const QVector<float> xs = AxisSamples(0), ys = AxisSamples(1), zs = AxisSamples(2);
    const QVector<float> frontHalf = Within(zs, 0.0f, Half().z()), backHalf = Within(zs, -Half().z(), 0.0f);
    Body body;
    for (float side : {1.0f, -1.0f}) {
        AddPanel(body, 2, side, xs, ys);                // front, back
        AddPanel(body, 0, side, ys, frontHalf);         // the ends, front flaps
        AddPanel(body, 0, side, ys, backHalf);          // the ends, back flaps
    }
    AddPanel(body, 1, 1.0f, frontHalf, xs);             // top, front half
    AddPanel(body, 1, 1.0f, backHalf, xs);              // top, back half
    AddPanel(body, 1, -1.0f, zs, xs);                   // bottom
    body.slack.faces = body.full.faces;

    const QString name = QStringLiteral("Diaper Bag");
    for (ka::Mesh* mesh : {&body.slack, &body.full}) {
        mesh->name = name;
        mesh->textureCoords = {body.uvs};
        mesh->numUVComponents = {2};
    }

    ka::Model model;
    model.metadata.name = name;
    model.metadata.category = QStringLiteral("Flexibles");
    model.metadata.icon = rigid::KindIcon(name, QColor(120, 170, 220));
    model.metadata.modelType = ka::ModelMetaData::Flexible;
    // The pack is shown full.
    model.metadata.interpolation = 1.0f;
    model.meshes = {body.slack};
    model.animMeshes = {body.full};
    const ka::Material film = rigid::PackMaterial(QStringLiteral("Bag"), QColor(235, 235, 235));
    model.materials = {film};
    ka::Node root;
    root.name = QStringLiteral("Root");
    root.children = {1};
    ka::Node pack;
    pack.name = name;
    pack.parent = 0;
    pack.meshes = {0};
    model.nodes = {root, pack};
    model.rootNode = 0;
    return model;
}

} // namespace diaper
