// The paper bag models, one per style of the paper bag dialog. Each is a tube of a side gusset,
// the front panel, the other gusset and the back panel (texture u 0, 0.168, 0.5, 0.665 and 1, the
// order of the flat web) over a base flap: texture v runs from 0 at the flap's free edge to the
// style's flap fraction at the base line, then up the body to 1 at the mouth. The flap closes the
// bottom, its free edge running onto the middle line of the base, so the body is open at its
// mouth only.
//
// Mesh 0 is the empty bag lying flat, its gussets tucked in and its base pushed up inside the bag
// to the base fold, d above the base line; anim mesh 0 is the bag standing open on its w x d base.
// Mesh 0 carries the base line in green (0, 255, 0) and the flap in red (255, 0, 0): the dialog
// finds the base by them and stands the fold d above the line whatever the depth.

#include "PaperBagModels.h"

#include "RigidTemplates.h"

#include "model/FaceArray.h"
#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"
#include "model/SingleObjectFile.h"

#include <QFileInfo>
#include <QVector2D>
#include <QVector3D>

#include <algorithm>
#include <cmath>

namespace paperbag {

namespace {

// The stored size of every model: the dialog's defaults.
constexpr float kWidth = 200.0f, kHeight = 250.0f, kDepth = 100.0f;
// Half the thickness of the bag lying flat.
constexpr float kFlatHalf = 3.0f;
constexpr int kPanelSteps = 16, kGussetSteps = 8, kFlapSteps = 8, kBodySteps = 24;

struct Style {
    const char* file;
    /// Where the base line lies along texture v.
    float flapV;
    /// The fold of the flat bag dips towards the gussets.
    bool vFold;
    /// Where the pushed-in base meets, as a part of the flat half thickness (+ towards the front).
    float lean;
    /// The pushed-in base has a second crease half-way up.
    bool dualFold;
};

const Style kStyles[] = {
    {"/Paper Bag.tpm", 0.333f, false, 0.0f, false},     // Square Flap
    {"/Paper Bag 01.var", 0.243f, true, 0.0f, false},   // V Shape Flap
    {"/Paper Bag 02.var", 0.333f, false, 0.6f, false},  // Square Base Single Fold Front
    {"/Paper Bag 03.var", 0.333f, false, 0.6f, true},   // Square Base Dual Fold Front
    {"/Paper Bag 04.var", 0.333f, false, -0.6f, false}, // Square Base Single Fold Rear
    {"/Paper Bag 05.var", 0.333f, false, -0.6f, true},  // Square Base Dual Fold Rear
};

/// One column of the tube: its texture u, where it stands around the open bag and around the flat
/// one (x, z), and the point of the base's middle line its flap runs to (x).
struct Column {
    float u;
    QVector2D standing, flat;
    float middle;
};

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

float SinPi(float t)
{
    return t <= 0.0f || t >= 1.0f ? 0.0f : float(std::sin(3.14159265358979323846 * double(t)));
}

QVector<Column> Columns()
{
    const float W = kWidth / 2.0f, D = kDepth / 2.0f, e = kFlatHalf;
    const float inner = W - D; // the base's middle line runs from -inner to +inner
    // Shared tables, so that the front and the back meet exactly where the flap closes.
    QVector<float> xs, zs;
    for (int i = 0; i <= kPanelSteps; ++i)
        xs.append(-W + kWidth * float(i) / float(kPanelSteps));
    for (int k = 0; k <= kGussetSteps; ++k)
        zs.append(-D + kDepth * float(k) / float(kGussetSteps));
    const auto tuck = [&](int k) { return D * (1.0f - std::fabs(2.0f * float(k) / float(kGussetSteps) - 1.0f)); };
    const auto across = [&](int k) { return e * (2.0f * float(k) / float(kGussetSteps) - 1.0f); };

    QVector<Column> columns;
    // Left gusset, from the back edge to the front edge.
    for (int k = 0; k < kGussetSteps; ++k)
        columns.append({0.168f * float(k) / float(kGussetSteps), {-W, zs[k]}, {-W + tuck(k), across(k)}, -inner});
    for (int i = 0; i < kPanelSteps; ++i)
        columns.append({Lerp(0.168f, 0.5f, float(i) / float(kPanelSteps)), {xs[i], D}, {xs[i], e},
                        std::clamp(xs[i], -inner, inner)});
    // Right gusset, from the front edge to the back edge.
    for (int k = 0; k < kGussetSteps; ++k)
        columns.append({Lerp(0.5f, 0.665f, float(k) / float(kGussetSteps)), {W, zs[kGussetSteps - k]},
                        {W - tuck(k), -across(k)}, inner});
    for (int j = 0; j <= kPanelSteps; ++j) {
        const float x = xs[kPanelSteps - j];
        columns.append({j == kPanelSteps ? 1.0f : Lerp(0.665f, 1.0f, float(j) / float(kPanelSteps)), {x, -D}, {x, -e},
                        std::clamp(x, -inner, inner)});
    }
    return columns;
}

/// Vertex normals of a grid of rows x columns stored row by row, from the neighbours in both
/// directions (the first and last columns are one seam); fallback where the grid collapses.
QVector<QVector3D> GridNormals(const QVector<QVector3D>& p, int rows, int columns, const QVector3D& fallback)
{
    QVector<QVector3D> normals;
    const auto at = [&](int r, int c) { return p[r * columns + c]; };
    for (int r = 0; r < rows; ++r) {
        const int below = std::max(r - 1, 0), above = std::min(r + 1, rows - 1);
        for (int c = 0; c < columns; ++c) {
            const int left = c > 0 ? c - 1 : columns - 2, right = c + 1 < columns ? c + 1 : 1;
            const QVector3D n = QVector3D::crossProduct(at(r, right) - at(r, left), at(above, c) - at(below, c));
            normals.append(n.lengthSquared() > 1e-12f ? n.normalized() : fallback);
        }
    }
    return normals;
}

ka::Model PaperBagModel(const Style& style)
{
    const QVector<Column> columns = Columns();
    const float W = kWidth / 2.0f, e = kFlatHalf;
    struct Row {
        float v, t, y; // t: the way along the flap from the base line (0) to its free edge (1)
        bool flap;
    };
    QVector<Row> rows;
    for (int j = 0; j <= kFlapSteps; ++j)
        rows.append({style.flapV * float(j) / float(kFlapSteps), 1.0f - float(j) / float(kFlapSteps), 0.0f, true});
    for (int k = 1; k <= kBodySteps; ++k)
        rows.append({k == kBodySteps ? 1.0f : Lerp(style.flapV, 1.0f, float(k) / float(kBodySteps)), 0.0f,
                     kHeight * float(k) / float(kBodySteps), false});

    ka::Mesh flat, standing;
    flat.name = standing.name = QStringLiteral("Paper Bag");
    QVector<QColor> colours;
    QVector<QVector3D> uvs;
    for (const Row& row : rows) {
        for (const Column& c : columns) {
            uvs.append(QVector3D(c.u, row.v, 0.0f));
            if (!row.flap) {
                standing.vertices.append(QVector3D(c.standing.x(), row.y, c.standing.y()));
                flat.vertices.append(QVector3D(c.flat.x(), row.y, c.flat.y()));
                colours.append(QColor(255, 255, 255));
                continue;
            }
            const float t = row.t;
            standing.vertices.append(
                QVector3D(Lerp(c.standing.x(), c.middle, t), 0.0f, Lerp(c.standing.y(), 0.0f, t)));
            const float fold = kDepth * (style.vFold ? 1.0f - 0.25f * std::fabs(c.middle) / W : 1.0f);
            const float crease = style.dualFold ? -0.8f * style.lean * e * SinPi(t) : 0.0f;
            flat.vertices.append(
                QVector3D(Lerp(c.flat.x(), c.middle, t), t * fold, Lerp(c.flat.y(), style.lean * e, t) + crease));
            colours.append(t > 0.0f ? QColor(255, 0, 0) : QColor(0, 255, 0));
        }
    }
    const int R = rows.size(), C = columns.size();
    // Columns run around the bag and rows up it, so these triangles face outwards.
    ka::FaceArray faces;
    for (int r = 0; r + 1 < R; ++r) {
        for (int c = 0; c + 1 < C; ++c) {
            const uint a = uint(r * C + c), b = a + 1, above = a + uint(C);
            faces.AddTriangle(a, b, above + 1);
            faces.AddTriangle(a, above + 1, above);
        }
    }
    flat.faces = standing.faces = faces;
    flat.normals = GridNormals(flat.vertices, R, C, QVector3D(0.0f, 0.0f, 1.0f));
    standing.normals = GridNormals(standing.vertices, R, C, QVector3D(0.0f, -1.0f, 0.0f));
    for (ka::Mesh* mesh : {&flat, &standing}) {
        mesh->colors = {colours};
        mesh->textureCoords = {uvs};
        mesh->numUVComponents = {2};
    }

    ka::Model model;
    model.metadata.name = QFileInfo(QString::fromLatin1(style.file)).completeBaseName();
    model.metadata.category = QStringLiteral("Flexibles");
    model.metadata.icon = rigid::KindIcon(model.metadata.name, QColor(190, 150, 100));
    model.metadata.modelType = ka::ModelMetaData::Flexible;
    // The preview opens on the bag standing open.
    model.metadata.interpolation = 1.0f;
    model.meshes = {flat};
    model.animMeshes = {standing};
    // Paper is seen from inside through the mouth too.
    const ka::Material paper = rigid::PackMaterial(QStringLiteral("Paper"), QColor(240, 236, 228), true);
    model.materials = {paper};
    ka::Node root;
    root.name = QStringLiteral("Root");
    root.children = {1};
    ka::Node bag;
    bag.name = QStringLiteral("Paper Bag");
    bag.parent = 0;
    bag.meshes = {0};
    model.nodes = {root, bag};
    model.rootNode = 0;
    return model;
}

} // namespace

void WritePaperBagModels(const QString& folder)
{
    for (const Style& style : kStyles)
        rigid::SaveTemplateModel(folder + QLatin1String(style.file), PaperBagModel(style));
}

} // namespace paperbag
