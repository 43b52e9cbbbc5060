// The glued multi-wall sacks: a box-shaped tube (x across the face, y along the tube, z across the
// gusset) closed by an end face at each end, with the top and the bottom flap lying on the end
// faces as thin closed slabs. Mesh 0 is the empty sack, whose faces and gussets sag in, anim
// mesh 0 the filled one; both have the same ends and the same extents.
//
// The texture is the flat sheet: u runs once around the tube over its four panels, v from the
// free edge of the bottom flap over the tube to the free edge of the top flap. The end blocks
// carry the code colours the sack dialog reshapes by: the flap attached at the front edge of its
// end face is red over a green end face, the one attached at the back edge blue over a yellow one.

#include "SackModels.h"

#include "RigidTemplates.h"

#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"
#include "model/SingleObjectFile.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <functional>

namespace sack {

namespace {

// The stored size of every sack model (the dialog scales it to the sizes asked for).
constexpr float kWidth = 406.5f, kHeight = 616.0f, kDepth = 101.6f;
// The flaps: their thickness, their gap above the end face, how far they stop short of the end
// face's sides and of its front and back edges.
constexpr float kFlapThickness = 0.8f, kFlapGap = 0.2f, kFlapInset = 1.0f, kFlapEdge = 0.5f;
// How far the empty sack's faces and gussets sag in, per millimetre of gusset depth.
constexpr float kFaceSag = 0.1f, kGussetSag = 0.35f;

const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kYellow(255, 255, 0), kPlain(255, 255, 255);

struct SackVariant {
    const char* file;
    int style; // 0 PBOM, 1 PVSE top attached front, 2 PVSE top attached back
    bool lapRight;
};

const SackVariant kVariants[] = {
    {"/Multi Wall Bag.tpm", 0, false},    {"/Multi Wall Bag 01.var", 0, true}, {"/Multi Wall Bag 02.var", 1, false},
    {"/Multi Wall Bag 03.var", 1, true}, {"/Multi Wall Bag 04.var", 2, false}, {"/Multi Wall Bag 05.var", 2, true},
};

float SinPi(float t)
{
    return t <= 0.0f || t >= 1.0f ? 0.0f : float(std::sin(3.14159265358979323846 * double(t)));
}

QVector<float> Steps(float from, float to, int steps)
{
    QVector<float> out;
    for (int i = 0; i <= steps; ++i)
        out.append(i == steps ? to : from + (to - from) * float(i) / float(steps));
    return out;
}

// Where the panels and flaps of the sheet lie on the texture.
struct SheetMap {
    QVector<float> u; // the panel boundaries across, 0 to 1
    float vLow = 0.0f, vHigh = 1.0f;
    bool lapRight = false;

    float Across(int panel, float t) const { return u[panel] + std::clamp(t, 0.0f, 1.0f) * (u[panel + 1] - u[panel]); }
    // Left lap: front, right gusset, back, left gusset; right lap: left gusset, front, right gusset, back.
    float Front(float x) const { return Across(lapRight ? 1 : 0, (x + kWidth / 2.0f) / kWidth); }
    float Right(float z) const { return Across(lapRight ? 2 : 1, (kDepth / 2.0f - z) / kDepth); }
    float Back(float x) const { return Across(lapRight ? 3 : 2, (kWidth / 2.0f - x) / kWidth); }
    float Left(float z) const { return Across(lapRight ? 0 : 3, (z + kDepth / 2.0f) / kDepth); }
    float Along(float y, float halfLength) const
    {
        return vLow + (y + halfLength) / (2.0f * halfLength) * (vHigh - vLow);
    }
    // A point of an end face under the flap that folds over it from its front or back edge.
    QVector3D Flap(float x, float z, bool top, bool front) const
    {
        const float e = std::clamp(front ? (kDepth / 2.0f - z) / kDepth : (z + kDepth / 2.0f) / kDepth, 0.0f, 1.0f);
        const float v = top ? vHigh + e * (1.0f - vHigh) : vLow * (1.0f - e);
        return QVector3D(front ? Front(x) : Back(x), v, 0.0f);
    }
};

struct GridPoint {
    QVector3D filled, empty, uv;
};

struct SackMesh {
    ka::Mesh empty, filled;
    QVector<QColor> colours;
    QVector<QVector3D> uvs;

    // A grid of as x bs points facing outward; its border points are those of the neighbouring
    // grids, so the surface closes where they meet.
    void Grid(const QVector<float>& as, const QVector<float>& bs, const std::function<GridPoint(float, float)>& at,
              const QColor& colour, const QVector3D& outward)
    {
        const int na = as.size(), nb = bs.size();
        const uint base = uint(empty.vertices.size());
        QVector<GridPoint> points;
        for (float b : bs) {
            for (float a : as)
                points.append(at(a, b));
        }
        const auto normal = [&](int i, int j, QVector3D GridPoint::*state) {
            const auto p = [&](int ii, int jj) {
                return points[std::clamp(jj, 0, nb - 1) * na + std::clamp(ii, 0, na - 1)].*state;
            };
            QVector3D n = QVector3D::crossProduct(p(i + 1, j) - p(i - 1, j), p(i, j + 1) - p(i, j - 1));
            if (QVector3D::dotProduct(n, outward) < 0.0f)
                n = -n;
            return n.isNull() ? outward : n.normalized();
        };
        for (int j = 0; j < nb; ++j) {
            for (int i = 0; i < na; ++i) {
                const GridPoint& p = points[j * na + i];
                empty.vertices.append(p.empty);
                filled.vertices.append(p.filled);
                empty.normals.append(normal(i, j, &GridPoint::empty));
                filled.normals.append(normal(i, j, &GridPoint::filled));
                uvs.append(p.uv);
                colours.append(colour);
            }
        }
        for (int j = 0; j + 1 < nb; ++j) {
            for (int i = 0; i + 1 < na; ++i) {
                const uint a = base + uint(j * na + i), b = a + 1, c = a + uint(na) + 1, d = a + uint(na);
                const QVector3D pa = points[j * na + i].filled;
                const QVector3D n = QVector3D::crossProduct(points[j * na + i + 1].filled - pa,
                                                            points[(j + 1) * na + i + 1].filled - pa);
                if (QVector3D::dotProduct(n, outward) >= 0.0f) {
                    empty.faces.AddTriangle(a, b, c);
                    empty.faces.AddTriangle(a, c, d);
                } else {
                    empty.faces.AddTriangle(a, c, b);
                    empty.faces.AddTriangle(a, d, c);
                }
            }
        }
    }

    // A flap lying on an end face: a thin closed slab from the edge it is attached at to the
    // opposite edge, textured as the flap of the sheet.
    void Flap(const SheetMap& map, bool top, bool front)
    {
        const float x1 = kWidth / 2.0f - kFlapInset, z1 = kDepth / 2.0f - kFlapEdge;
        const float y0 = kHeight / 2.0f - kFlapThickness, y1 = kHeight / 2.0f;
        const float low = top ? y0 : -y1, high = top ? y1 : -y0;
        const QVector<float> xs = Steps(-x1, x1, 16), zs = Steps(-z1, z1, 8), ys = {low, high};
        const QColor colour = front ? kRed : kBlue;
        const auto fixed = [&](const QVector3D& p) { return GridPoint{p, p, map.Flap(p.x(), p.z(), top, front)}; };
        Grid(xs, zs, [&](float x, float z) { return fixed(QVector3D(x, high, z)); }, colour, QVector3D(0, 1, 0));
        Grid(xs, zs, [&](float x, float z) { return fixed(QVector3D(x, low, z)); }, colour, QVector3D(0, -1, 0));
        for (float side : {1.0f, -1.0f}) {
            Grid(xs, ys, [&](float x, float y) { return fixed(QVector3D(x, y, side * z1)); }, colour,
                 QVector3D(0, 0, side));
            Grid(zs, ys, [&](float z, float y) { return fixed(QVector3D(side * x1, y, z)); }, colour,
                 QVector3D(side, 0, 0));
        }
    }
};

ka::Model SackModel(const SackVariant& variant)
{
    SheetMap map;
    map.lapRight = variant.lapRight;
    map.u = variant.lapRight ? QVector<float>{0.0f, 0.099f, 0.499f, 0.599f, 1.0f}
                             : QVector<float>{0.0f, 0.399f, 0.499f, 0.9f, 1.0f};
    map.vLow = variant.style == 2 ? 0.122f : 0.121f;
    map.vHigh = variant.style == 2 ? 0.871f : 0.879f;
    // The top flap folds over from the front edge, the bottom one from the back edge; the last
    // style has the top flap on the back.
    const bool topFront = variant.style != 2;

    const float w = kWidth, d = kDepth, half = kHeight / 2.0f - kFlapThickness - kFlapGap;
    const QVector<float> xs = Steps(-w / 2.0f, w / 2.0f, 16), zs = Steps(-d / 2.0f, d / 2.0f, 4);
    const QVector<float> ys = Steps(-half, half, 24);
    const auto sag = [&](float across, float y) { return SinPi(across) * SinPi((y + half) / (2.0f * half)); };

    SackMesh sack;
    for (float side : {1.0f, -1.0f}) {
        // The front (side 1) and the back face.
        sack.Grid(xs, ys, [&](float x, float y) {
            const float z = side * d / 2.0f;
            const float in = kFaceSag * d * sag((x + w / 2.0f) / w, y);
            return GridPoint{QVector3D(x, y, z), QVector3D(x, y, z - side * in),
                             QVector3D(side > 0.0f ? map.Front(x) : map.Back(x), map.Along(y, half), 0.0f)};
        }, kPlain, QVector3D(0, 0, side));
        // The right (side 1) and the left gusset.
        sack.Grid(zs, ys, [&](float z, float y) {
            const float x = side * w / 2.0f;
            const float in = kGussetSag * d * sag((z + d / 2.0f) / d, y);
            return GridPoint{QVector3D(x, y, z), QVector3D(x - side * in, y, z),
                             QVector3D(side > 0.0f ? map.Right(z) : map.Left(z), map.Along(y, half), 0.0f)};
        }, kPlain, QVector3D(side, 0, 0));
        // The top (side 1) and the bottom end face, marked as the reference of the flap on it.
        const bool top = side > 0.0f;
        const bool front = top == topFront;
        sack.Grid(xs, zs, [&](float x, float z) {
            const QVector3D p(x, side * half, z);
            return GridPoint{p, p, map.Flap(x, z, top, front)};
        }, front ? kGreen : kYellow, QVector3D(0, side, 0));
        sack.Flap(map, top, front);
    }
    sack.filled.faces = sack.empty.faces;

    const QString name = QFileInfo(QLatin1String(variant.file)).completeBaseName();
    for (ka::Mesh* mesh : {&sack.empty, &sack.filled}) {
        mesh->name = QStringLiteral("Multi Wall Bag");
        mesh->colors = {sack.colours};
        mesh->textureCoords = {sack.uvs};
        mesh->numUVComponents = {2};
    }
    ka::Model model;
    model.metadata.name = name;
    model.metadata.category = QStringLiteral("Flexibles");
    model.metadata.icon = rigid::KindIcon(name, QColor(190, 150, 95));
    model.metadata.modelType = ka::ModelMetaData::Flexible;
    model.metadata.interpolation = 1.0f;
    model.meshes = {sack.empty};
    model.animMeshes = {sack.filled};
    const ka::Material paper = rigid::PackMaterial(QStringLiteral("Sack"), QColor(205, 175, 130));
    model.materials = {paper};
    ka::Node root;
    root.name = QStringLiteral("Root");
    root.children = {1};
    ka::Node body;
    body.name = QStringLiteral("Multi Wall Bag");
    body.parent = 0;
    body.meshes = {0};
    model.nodes = {root, body};
    model.rootNode = 0;
    return model;
}

} // namespace

void WriteSackModels(const QString& folder)
{
    for (const SackVariant& variant : kVariants)
        rigid::SaveTemplateModel(folder + QLatin1String(variant.file), SackModel(variant));
}

} // namespace sack
