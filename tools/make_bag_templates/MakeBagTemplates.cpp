// Builds the standard bag template models and the bag pictures the program ships, from formulas,
// so no model or picture is ever fetched. The build runs it; running it again writes the same bytes.
//
//     zuno_make_bag_templates models OUTPUT_FOLDER     the .tpm/.var files of every bag kind
//     zuno_make_bag_templates pictures OUTPUT_FOLDER   the lock and hang-hole pictures (PNG)
//     zuno_make_bag_templates rigid OUTPUT_FOLDER      the rigid packs' .tpm/.var files (RigidTemplates.cpp)
//
// Every bag model is a tube of quads around the pack: u runs once around it, v from the bottom
// edge to the top edge. Mesh 0 (under a node named after the kind's flat mesh) is the empty,
// flat bag; anim mesh 0 the filled one with the same vertices. The seal bands, their corners and
// the reference vertices carry the fitting code colours in colour set 0, and a column of vertices
// sits at every model break of the kind, so the artwork layout maps panels exactly.

#include "DiaperModels.h"
#include "PaperBagModels.h"
#include "RigidTemplates.h"
#include "SackModels.h"

#include "model/core/Exception.h"
#include "model/FaceArray.h"
#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"
#include "model/SingleObjectFile.h"
#include "model/UVDataWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QVector2D>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct BagSpec {
    QString file;
    QString flatName;
    float width, height, depth;
    float topSeal, bottomSeal, sideSeal; // sideSeal 0: no side seals painted
    bool sheets;                          // two sheets (front u 0..0.5) rather than a tube with a rear seam
    bool standing;                        // the empty state already stands open (flat-bottom bag)
    QVector<float> uBreaks, vBreaks;
    bool closedEdges = false; // the sealed outer edges of both sheets meet, so the pack is watertight
    // The artwork page lays front, bottom and back panels down its height (the stand-up pouch): the
    // front sheet takes texture v from vBreaks[2] at its foot to 1 at its top, the back sheet from 0
    // at its top to vBreaks[1] at its foot, so that each panel's artwork keeps its height on the
    // sheet. The sheets then keep vertices of their own along the side they share.
    bool panelsDown = false;
    // The artwork page lays front, gusset, back and gusset across its width (the gusseted bags),
    // the model's u marks in uBreaks: the film, which has no gussets of its own, takes u from 0 at
    // the front's left fold to uBreaks[1] at its right one and from uBreaks[2] to uBreaks[3] round
    // the back, so that front and back artwork keep their widths. The folds keep a column for
    // each side. The pillow (six u marks: back, gusset, front, gusset, back from its rear seam)
    // likewise runs u from 0 at the seam to uBreaks[1] at the left fold, uBreaks[2] to uBreaks[3]
    // over the front and uBreaks[4] to 1 back to the seam.
    bool panelsAround = false;
    // The artwork page runs down the front, over the base and up the back along its width, and
    // across the bag's width (then into the side panels) down its height (the flat-bottom bag):
    // texture u follows the height and v the front's curve, each laid so that, mapped through the
    // model's marks onto the page at its default sizes (FlatBottomPage), the film keeps the page's
    // lengths. The folds keep a column for front and back.
    bool panelsAlong = false;
};

// The flat-bottom bag's artwork page at the template's default sizes: the flat height, the space
// between the main panels and the base, the base, and down the page the side panels' offset,
// depth and spacer.
struct FlatBottomPage {
    float flatHeight = 322.0f, spacer = 12.7f, base = 97.0f;
    float sideOffset = 25.4f, sidePanel = 90.0f, sideSpacer = 6.35f;
    // The model's marks of the page's panels in its own layout (front, base, back in a row).
    QVector<float> marksU{0.0f, 0.055f, 0.42f, 0.436f, 0.564f, 0.58f, 0.945f, 1.0f};
    QVector<float> marksV{0.0f, 0.067f, 0.288f, 0.305f, 0.528f, 0.596f, 1.0f};
};

// Piecewise-linear map of t from the breaks in `from` onto those in `to` (same length, rising).
float MapBreaks(float t, const QVector<float>& from, const QVector<float>& to)
{
    for (int i = 0; i + 1 < from.size(); ++i) {
        if (t <= from[i + 1] || i + 2 == from.size()) {
            const float span = from[i + 1] - from[i];
            const float f = span > 0.0f ? (t - from[i]) / span : 0.0f;
            return to[i] + f * (to[i + 1] - to[i]);
        }
    }
    return t;
}

QVector<float> Sorted(QVector<float> values)
{
    std::sort(values.begin(), values.end());
    QVector<float> out;
    for (float v : values) {
        if (out.isEmpty() || std::fabs(v - out.last()) > 1e-4f)
            out.append(v);
    }
    return out;
}

// Where the front centre of the pack lies along u.
float FrontCentre(const BagSpec& spec)
{
    return spec.sheets ? 0.25f : 0.5f;
}

// The two side edges of the flat pack along u (left, right).
float LeftEdge(const BagSpec& spec)
{
    return FrontCentre(spec) - 0.25f;
}

float RightEdge(const BagSpec& spec)
{
    return FrontCentre(spec) + 0.25f;
}

bool Near(float a, float b)
{
    return std::fabs(a - b) < 1e-4f;
}

float Mix(float a, float b, float t)
{
    return a + (b - a) * t;
}

// sin(pi x), exactly 0 at and beyond the ends of [0, 1]: points meant to meet there meet exactly.
float SinPi(float x)
{
    return x <= 0.0f || x >= 1.0f ? 0.0f : float(std::sin(kPi * double(x)));
}

// cos(pi x / 2) for x in [0, 1], exactly 0 at 1.
float CosHalfPi(float x)
{
    return x >= 1.0f ? 0.0f : float(std::cos(kPi / 2.0 * double(x)));
}

QVector<float> Columns(const BagSpec& spec, float sealU)
{
    QVector<float> u = spec.uBreaks;
    for (int i = 0; i <= 32; ++i)
        u.append(float(i) / 32.0f);
    u.append(LeftEdge(spec) < 0.0f ? LeftEdge(spec) + 1.0f : LeftEdge(spec));
    u.append(RightEdge(spec));
    if (sealU > 0.0f) {
        for (float edge : {LeftEdge(spec), RightEdge(spec)}) {
            for (float s : {-sealU, sealU}) {
                float c = edge + s;
                if (c < 0.0f)
                    c += 1.0f;
                if (c >= 0.0f && c <= 1.0f)
                    u.append(c);
            }
        }
    }
    // The side seal bands hold their edge columns only, like the top and bottom bands.
    // Front and back share their columns, so that the sealed top and bottom edges meet vertex for
    // vertex: every column is mirrored about the side folds.
    for (float c : QVector<float>(u)) {
        float m = 2.0f * LeftEdge(spec) - c;
        while (m < 0.0f)
            m += 1.0f;
        while (m > 1.0f)
            m -= 1.0f;
        u.append(m);
    }
    QVector<float> out;
    for (float c : Sorted(u)) {
        bool inside = false;
        for (float edge : {LeftEdge(spec), LeftEdge(spec) + 1.0f, RightEdge(spec)}) {
            const float distance = std::fabs(c - edge);
            inside = inside || (sealU > 0.0f && distance > 1e-4f && distance < sealU - 1e-4f);
        }
        if (!inside)
            out.append(c);
    }
    return out;
}

QVector<float> Rows(const BagSpec& spec)
{
    QVector<float> v = spec.vBreaks;
    for (int i = 0; i <= 24; ++i)
        v.append(float(i) / 24.0f);
    v.append(spec.bottomSeal / spec.height);
    v.append(1.0f - spec.topSeal / spec.height);
    // The seal bands hold their edge rows only: nothing between the seal line and the pack edge.
    QVector<float> out;
    for (float r : Sorted(v)) {
        const float y = r * spec.height;
        const bool insideTop = y > spec.height - spec.topSeal + 1e-3f && !Near(r, 1.0f);
        const bool insideBottom = y < spec.bottomSeal - 1e-3f && !Near(r, 0.0f);
        if (!insideTop && !insideBottom)
            out.append(r);
    }
    return out;
}

// Flat position of a point u around the pack, as x (the pack centred on x = 0) and side (+1 front).
void FlatPoint(const BagSpec& spec, float u, float& x, float& side)
{
    const float half = spec.width / 2.0f;
    float q = u - LeftEdge(spec);
    if (q < 0.0f)
        q += 1.0f;
    if (q > 1.0f)
        q -= 1.0f;
    if (q <= 0.5f) {
        x = -half + q * 2.0f * spec.width;
        side = 1.0f;
    } else {
        x = half - (q - 0.5f) * 2.0f * spec.width;
        side = -1.0f;
    }
}

QColor CodeColour(const BagSpec& spec, float u, float v, float sealU, int column, int row, int frontColumn,
                  int leftInner, int rightInner, int bodyRow, int topInnerRow, int bottomInnerRow)
{
    const bool left = Near(u, LeftEdge(spec)) || Near(u, LeftEdge(spec) + 1.0f);
    const bool right = Near(u, RightEdge(spec));
    if (Near(v, 1.0f))
        return left ? QColor(49, 0, 0) : right ? QColor(100, 0, 0) : QColor(255, 0, 0);
    if (Near(v, 0.0f))
        return left ? QColor(0, 0, 49) : right ? QColor(0, 0, 100) : QColor(0, 0, 255);
    if (sealU > 0.0f && left)
        return QColor(0, 255, 255);
    if (sealU > 0.0f && right)
        return QColor(255, 0, 255);
    if (row == topInnerRow && column == frontColumn)
        return QColor(0, 255, 0);
    if (row == bottomInnerRow && column == frontColumn)
        return QColor(255, 255, 0);
    if (sealU > 0.0f && row == bodyRow && column == leftInner)
        return QColor(0, 128, 128);
    if (sealU > 0.0f && row == bodyRow && column == rightInner)
        return QColor(128, 0, 128);
    return QColor(255, 255, 255);
}

void ComputeNormals(ka::Mesh& mesh)
{
    QVector<QVector3D> normals(mesh.vertices.size());
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        const uint* face = mesh.faces.Face(f);
        const QVector3D a = mesh.vertices[int(face[0])];
        const QVector3D n = QVector3D::crossProduct(mesh.vertices[int(face[1])] - a, mesh.vertices[int(face[2])] - a);
        for (int k = 0; k < 3; ++k)
            normals[int(face[k])] += n;
    }
    for (QVector3D& n : normals)
        n = n.isNull() ? QVector3D(0, 0, 1) : n.normalized();
    mesh.normals = normals;
}

// Two triangles for every quad of a grid of rows x columns vertices stored row by row; none between
// a column of gaps and the next (two columns standing in the same place).
ka::FaceArray GridTriangles(int rows, int columns, const QVector<int>& gaps = {})
{
    ka::FaceArray faces;
    for (int r = 0; r + 1 < rows; ++r) {
        for (int c = 0; c + 1 < columns; ++c) {
            if (gaps.contains(c))
                continue;
            const uint a = uint(r * columns + c), b = a + 1, d = a + uint(columns), e = d + 1;
            faces.AddTriangle(a, b, e);
            faces.AddTriangle(a, e, d);
        }
    }
    return faces;
}

ka::Model BagModel(const BagSpec& spec)
{
    const float perimeter = 2.0f * spec.width;
    const float sealU = spec.sideSeal > 0.0f ? spec.sideSeal / perimeter : 0.0f;
    QVector<float> u = Columns(spec, sealU);
    const QVector<float> v = Rows(spec);
    // The columns of a fold that two panels share, twice: the first belongs to the panel before
    // it round the pack, the second to the one after.
    QVector<int> doubled;
    const auto doubleColumn = [&](float at) {
        for (int i = 0; i < u.size(); ++i) {
            if (std::fabs(u[i] - at) < 1e-4f) {
                u.insert(i + 1, u[i]);
                doubled.append(i);
                return;
            }
        }
    };
    if (spec.panelsDown)
        doubleColumn(RightEdge(spec));
    const bool aroundFolds = (spec.panelsAround && (spec.uBreaks.size() == 5 || spec.uBreaks.size() == 6)) ||
                             (spec.panelsAlong && spec.uBreaks.size() >= 8 && spec.vBreaks.size() >= 7);
    if (aroundFolds) {
        // The lower one first: a column put in before the other would move it on.
        doubleColumn(std::min(LeftEdge(spec), RightEdge(spec)));
        doubleColumn(std::max(LeftEdge(spec), RightEdge(spec)));
    }
    const int sharedColumn = spec.panelsDown && !doubled.isEmpty() ? doubled.first() : -1;
    // Texture u of column c for panelsAround: along the front from its left fold, then the back.
    const auto pillowU = [&](int c) {
        const float q = u[c], left = LeftEdge(spec), right = RightEdge(spec);
        if (std::fabs(q - left) < 1e-4f)
            return doubled.contains(c) ? spec.uBreaks[1] : spec.uBreaks[2];
        if (std::fabs(q - right) < 1e-4f)
            return doubled.contains(c) ? spec.uBreaks[3] : spec.uBreaks[4];
        if (q < left)
            return Mix(0.0f, spec.uBreaks[1], q / left);
        if (q < right)
            return Mix(spec.uBreaks[2], spec.uBreaks[3], (q - left) / (right - left));
        return Mix(spec.uBreaks[4], 1.0f, (q - right) / (1.0f - right));
    };
    const auto aroundU = [&](int c) {
        if (spec.uBreaks.size() == 6)
            return pillowU(c);
        float q = u[c] - LeftEdge(spec);
        if (q < -1e-4f)
            q += 1.0f;
        // The left fold's first column ends the back; its second starts the front.
        const bool leftFold = std::fabs(q) < 1e-4f || std::fabs(q - 1.0f) < 1e-4f;
        if (leftFold)
            return doubled.contains(c) ? spec.uBreaks[3] : 0.0f;
        if (std::fabs(q - 0.5f) < 1e-4f)
            return doubled.contains(c) ? spec.uBreaks[1] : spec.uBreaks[2];
        return q < 0.5f ? Mix(0.0f, spec.uBreaks[1], q / 0.5f)
                        : Mix(spec.uBreaks[2], spec.uBreaks[3], (q - 0.5f) / 0.5f);
    };
    // panelsAlong: the page point (x along the page, y down it) of column c at height y, and its
    // model coordinates through the marks.
    const auto alongUV = [&](int c, float height) {
        const FlatBottomPage page;
        const float H = spec.height, T = spec.topSeal, F = page.flatHeight, S = page.spacer;
        const float L = 2.0f * F + 2.0f * S + page.base;
        const float o = page.sideOffset, g = page.sidePanel, sp = page.sideSpacer;
        const float A = spec.width + 2.0f * o + 2.0f * g + sp;
        float x = 0.0f, side = 1.0f;
        FlatPoint(spec, u[c], x, side);
        // A fold's first column belongs to the panel before it round the bag, its second to the next.
        const bool leftFold = Near(u[c], LeftEdge(spec)) || Near(u[c], LeftEdge(spec) + 1.0f);
        if (leftFold)
            side = doubled.contains(c) ? -1.0f : 1.0f;
        else if (Near(u[c], RightEdge(spec)))
            side = doubled.contains(c) ? 1.0f : -1.0f;
        // Front and back stand curved (see the flat state below): the page runs along the curve,
        // from the right fold, its middle on the bag's middle.
        const float half = spec.width / 2.0f, depth = spec.depth / 2.0f;
        const auto z = [&](float at) {
            const double t = double(at / half);
            return depth * std::max(float(std::sqrt(std::max(0.0, 1.0 - t * t))), 0.6f);
        };
        constexpr int kSteps = 2000;
        double arc = 0.0, total = 0.0;
        for (int i = 0; i < kSteps; ++i) {
            const float a = half - spec.width * float(i) / kSteps, b = half - spec.width * float(i + 1) / kSteps;
            const double step = std::hypot(double(a - b), double(z(a) - z(b)));
            total += step;
            if (b >= x - 1e-5f)
                arc += step;
        }
        const float pageY = std::clamp(float(arc - (total - double(spec.width)) / 2.0), 0.0f, A);
        const float pageX = side > 0.0f ? H - height : L - (H - height);
        const QVector<float> pageXs{0.0f, T, F, F + S, F + S + page.base, F + 2.0f * S + page.base, L - T, L};
        const QVector<float> pageVs{0.0f, o / A, (o + g) / A, (o + g + sp) / A, (o + 2.0f * g + sp) / A,
                                    (2.0f * o + 2.0f * g + sp) / A, 1.0f};
        return QVector2D(MapBreaks(pageX, pageXs, page.marksU), MapBreaks(1.0f - pageY / A, pageVs, page.marksV));
    };
    const auto columnOf = [&](float value) {
        for (int i = 0; i < u.size(); ++i) {
            if (Near(u[i], value))
                return i;
        }
        return -1;
    };
    const auto rowOf = [&](float value) {
        for (int i = 0; i < v.size(); ++i) {
            if (Near(v[i], value))
                return i;
        }
        return -1;
    };
    const int frontColumn = columnOf(FrontCentre(spec));
    const int leftInner = columnOf(LeftEdge(spec) + sealU);
    const int rightInner = columnOf(RightEdge(spec) - sealU);
    const int topInner = rowOf(1.0f - spec.topSeal / spec.height);
    const int bottomInner = rowOf(spec.bottomSeal / spec.height);
    const int bodyRow = v.size() / 2;

    ka::Mesh flat;
    flat.name = spec.flatName;
    ka::Mesh filled;
    filled.name = spec.flatName;
    QVector<QColor> colours;
    QVector<QVector3D> uvs;
    const float bodyLow = spec.bottomSeal;
    const float bodyHigh = spec.height - spec.topSeal;
    const float half = spec.width / 2.0f;
    const float fullDepth = spec.depth > 0.0f ? spec.depth : 0.3f * spec.width;
    for (int r = 0; r < v.size(); ++r) {
        const float y = v[r] * spec.height;
        const float t = bodyHigh > bodyLow ? std::clamp((y - bodyLow) / (bodyHigh - bodyLow), 0.0f, 1.0f) : 0.0f;
        const float swell = std::sqrt(SinPi(t));
        for (int c = 0; c < u.size(); ++c) {
            float x = 0.0f, side = 1.0f;
            FlatPoint(spec, u[c], x, side);
            const bool edgeColumn = Near(u[c], LeftEdge(spec)) || Near(u[c], LeftEdge(spec) + 1.0f) ||
                                    Near(u[c], RightEdge(spec));
            // The outer edges of the top and bottom seals close the bag: front and back meet there,
            // and sheets sealed along their sides as well.
            const bool sealEdge = !spec.standing && (Near(v[r], 0.0f) || Near(v[r], 1.0f));
            const float gap = sealEdge || (spec.closedEdges && edgeColumn) ? 0.0f : 0.5f;
            const float across = float(std::sqrt(std::max(0.0, 1.0 - double(x / half) * double(x / half))));
            const float standing = spec.standing ? side * fullDepth / 2.0f * std::max(across, 0.6f) : side * gap;
            flat.vertices.append(QVector3D(x, y, standing));
            const float xf = x * (1.0f - 0.08f * swell);
            const float zf = spec.standing ? standing * (1.0f + 0.05f * swell)
                                           : side * (gap + fullDepth / 2.0f * swell * across);
            filled.vertices.append(QVector3D(xf, y, zf));
            colours.append(CodeColour(spec, u[c], v[r], sealU, c, r, frontColumn, leftInner, rightInner, bodyRow,
                                      topInner, bottomInner));
            float texV = v[r];
            if (spec.panelsDown && spec.vBreaks.size() == 4)
                texV = sharedColumn >= 0 && c > sharedColumn ? Mix(spec.vBreaks[1], 0.0f, v[r])
                                                             : Mix(spec.vBreaks[2], 1.0f, v[r]);
            float texU = spec.panelsAround && aroundFolds && doubled.size() == 2 ? aroundU(c) : u[c];
            if (spec.panelsAlong && doubled.size() == 2) {
                const QVector2D uv = alongUV(c, y);
                texU = uv.x();
                texV = uv.y();
            }
            uvs.append(QVector3D(texU, texV, 0.0f));
        }
    }
    flat.faces = GridTriangles(v.size(), u.size(), doubled);
    filled.faces = flat.faces;
    for (ka::Mesh* mesh : {&flat, &filled}) {
        mesh->colors = {colours};
        mesh->textureCoords = {uvs};
        mesh->numUVComponents = {2};
        ComputeNormals(*mesh);
    }

    ka::Model model;
    model.metadata.name = QFileInfo(spec.file).completeBaseName();
    // The template library lists the kinds under their folder with a picture of their own.
    model.metadata.category = QStringLiteral("Flexibles");
    model.metadata.icon = rigid::KindIcon(model.metadata.name, QColor(90, 150, 210));
    model.metadata.modelType = ka::ModelMetaData::Flexible;
    model.meshes = {flat};
    model.animMeshes = {filled};
    const ka::Material material = rigid::PackMaterial(QStringLiteral("Bag"), QColor(235, 235, 235));
    model.materials = {material};
    ka::Node root;
    root.name = QStringLiteral("Root");
    root.children = {1};
    ka::Node bag;
    bag.name = spec.flatName;
    bag.parent = 0;
    bag.meshes = {0};
    model.nodes = {root, bag};
    model.rootNode = 0;
    return model;
}

ka::Model ZipperModel()
{
    // A closure strip 100 long, 6 high and 1.5 thick, lying on z = 0 and facing +z.
    ka::Mesh mesh;
    mesh.name = QStringLiteral("Zipper");
    const float xs[2] = {-50.0f, 50.0f}, ys[2] = {-3.0f, 3.0f}, zs[2] = {0.0f, 1.5f};
    for (float z : zs)
        for (float y : ys)
            for (float x : xs)
                mesh.vertices.append(QVector3D(x, y, z));
    const int quads[6][4] = {{4, 5, 7, 6}, {0, 2, 3, 1}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        mesh.faces.AddTriangle(uint(q[0]), uint(q[1]), uint(q[2]));
        mesh.faces.AddTriangle(uint(q[0]), uint(q[2]), uint(q[3]));
    }
    ComputeNormals(mesh);
    ka::Model model;
    model.metadata.name = QStringLiteral("Zipper");
    model.meshes = {mesh};
    const ka::Material material = rigid::PackMaterial(QStringLiteral("Zipper"), QColor(250, 250, 250));
    model.materials = {material};
    ka::Node node;
    node.name = QStringLiteral("Zipper");
    node.meshes = {0};
    model.nodes = {node};
    model.rootNode = 0;
    return model;
}

// The stand-up pouches with a tap: a body mesh and a separate tap mesh, each closed. The body is
// one web wrapped around the pouch: its panel coordinate p (texture v of the straight-sided
// pouch, u of the curve-sided one) runs through the bands of the flat layout, each point of it
// sitting at a height d of the half-profile (0 the middle of the bottom gusset, 1 the top), on
// the front or the back; across coordinate q runs over the width. The side edges pinch front
// and back together, so the web closes there like a sealed pouch.
struct TapPouchSpec {
    QString file;
    bool straight;          // panels along texture v (straight-sided) or along u (curve-sided)
    float width, height;    // the pouch, at the style's default size
    // The panel bands of the flat layout as texture fractions, in p order.
    QVector<float> bands;
    // d at each band boundary (the same count as bands) and the side (+1 front) of each band.
    QVector<float> depths;
    QVector<float> sides;
    float gussetTop, panelTop; // where along d the gusset ends and the panel ends
    float tapHeight;           // along d, where the tap sits on the front panel
};

// The pouch's half-profile: height and distance from the middle plane at d, on the centre line.
QVector2D TapPouchProfile(const TapPouchSpec& spec, float d, bool filled)
{
    const float H = spec.height;
    if (!filled) {
        // Lying flat: a thin pillow whose bottom gusset is folded in. The panels run the pouch's
        // full height down to the bottom fold and the gusset halves rise inside from there, so
        // that every band is as long on the film as on the artwork page.
        const float g = spec.gussetTop;
        const float y = d >= g ? H * (d - g) / (1.0f - g) : H * g / (1.0f - g) * (1.0f - d / g);
        return QVector2D(y, 1.5f * std::sqrt(SinPi(d)));
    }
    const float floorDepth = 0.22f * spec.width;
    const float shoulder = spec.panelTop < 1.0f ? 0.12f * H : 0.0f; // the rounded top of the curve-sided pouch
    const float shoulderDepth = 0.5f * floorDepth;
    if (d <= spec.gussetTop) {
        // The gusset opens into a flat floor.
        return QVector2D(0.0f, floorDepth * d / spec.gussetTop);
    }
    if (d <= spec.panelTop) {
        const float t = (d - spec.gussetTop) / (spec.panelTop - spec.gussetTop);
        const float top = spec.panelTop < 1.0f ? shoulderDepth : 0.0f;
        const float belly = std::pow(CosHalfPi(t), 0.8f);
        return QVector2D((H - shoulder) * t, top + (floorDepth - top) * belly + 0.06f * spec.width * SinPi(t));
    }
    const float a = (d - spec.panelTop) / (1.0f - spec.panelTop);
    return QVector2D(H - shoulder + shoulder * CosHalfPi(1.0f - a), shoulderDepth * CosHalfPi(a));
}

// How far a point across the width stands out of the middle plane: 0 at the pinched side edges.
float TapPouchAcross(float q)
{
    return std::sqrt(SinPi(q));
}

QVector3D TapPouchPoint(const TapPouchSpec& spec, float d, float side, float q, bool filled)
{
    const QVector2D centre = TapPouchProfile(spec, d, filled);
    const float f = TapPouchAcross(q);
    // Along the side seal the height runs evenly with d, so no two points of the edge meet
    // except the front and back points that are sealed together.
    const float y = Mix(spec.height * d, centre.x(), f);
    return QVector3D(spec.width * (q - 0.5f), y, side * centre.y() * f);
}

// The heights d sampled in [from, to], both ends included.
QVector<float> Samples(float from, float to, int steps)
{
    QVector<float> out;
    for (int i = 0; i <= steps; ++i)
        out.append(Mix(from, to, float(i) / float(steps)));
    return out;
}

QVector<float> TapPouchHeights(const TapPouchSpec& spec)
{
    QVector<float> d = Samples(0.0f, spec.gussetTop, 4) + Samples(spec.gussetTop, spec.panelTop, 36);
    if (spec.panelTop < 1.0f)
        d += Samples(spec.panelTop, 1.0f, 8);
    d.append(spec.tapHeight);
    return Sorted(d);
}

void FaceOutwards(ka::Mesh& mesh)
{
    double volume = 0.0;
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        const uint* face = mesh.faces.Face(f);
        volume += double(QVector3D::dotProduct(mesh.vertices[int(face[0])],
                                               QVector3D::crossProduct(mesh.vertices[int(face[1])],
                                                                       mesh.vertices[int(face[2])])));
    }
    if (volume >= 0.0)
        return;
    ka::FaceArray flipped;
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        const uint* face = mesh.faces.Face(f);
        flipped.AddTriangle(face[0], face[2], face[1]);
    }
    mesh.faces = flipped;
}

void Finish(ka::Mesh& mesh, const QVector<QVector3D>& uvs)
{
    mesh.textureCoords = {uvs};
    mesh.numUVComponents = {2};
    ComputeNormals(mesh);
}

void TapPouchBody(const TapPouchSpec& spec, ka::Mesh& empty, ka::Mesh& filled)
{
    const QVector<float> heights = TapPouchHeights(spec);
    // Columns along p: in each band the sampled heights between its two boundary heights.
    struct Column {
        float p, d, side;
    };
    QVector<Column> columns;
    for (int b = 0; b + 1 < spec.bands.size(); ++b) {
        const float p0 = spec.bands[b], p1 = spec.bands[b + 1];
        const float d0 = spec.depths[b], d1 = spec.depths[b + 1];
        QVector<float> inside;
        for (float d : heights) {
            if (d >= std::min(d0, d1) - 1e-6f && d <= std::max(d0, d1) + 1e-6f)
                inside.append(d);
        }
        if (d0 > d1)
            std::reverse(inside.begin(), inside.end());
        for (int i = columns.isEmpty() ? 0 : 1; i < inside.size(); ++i) {
            const float t = d1 != d0 ? (inside[i] - d0) / (d1 - d0) : 0.0f;
            columns.append({Mix(p0, p1, t), inside[i], spec.sides[b]});
        }
    }
    const QVector<float> across = Samples(0.0f, 1.0f, 24);
    QVector<QVector3D> uvs;
    for (float q : across) {
        for (const Column& c : columns) {
            empty.vertices.append(TapPouchPoint(spec, c.d, c.side, q, false));
            filled.vertices.append(TapPouchPoint(spec, c.d, c.side, q, true));
            uvs.append(spec.straight ? QVector3D(q, c.p, 0.0f) : QVector3D(c.p, q, 0.0f));
        }
    }
    // Both states share the faces, turned outwards by the filled state, which has the volume.
    filled.faces = GridTriangles(across.size(), columns.size());
    FaceOutwards(filled);
    empty.faces = filled.faces;
    Finish(empty, uvs);
    Finish(filled, uvs);
}

// A tap turned about the normal of the front panel: a flange, a barrel and a cap, with one pole
// vertex at each end.
ka::Mesh TapMesh(const QVector3D& base)
{
    const QVector<QVector2D> profile{{18.0f, 0.0f}, {18.0f, 4.0f}, {11.0f, 4.0f},
                                     {11.0f, 26.0f}, {14.0f, 26.0f}, {14.0f, 38.0f}};
    constexpr int segments = 32;
    ka::Mesh mesh;
    mesh.name = QStringLiteral("Tap");
    QVector<QVector3D> uvs;
    mesh.vertices.append(base);
    uvs.append(QVector3D(0.5f, 0.0f, 0.0f));
    for (int k = 0; k < profile.size(); ++k) {
        for (int s = 0; s <= segments; ++s) {
            const double a = s == segments ? 0.0 : 2.0 * kPi * s / segments;
            const float r = profile[k].x();
            mesh.vertices.append(base + QVector3D(r * float(std::cos(a)), r * float(std::sin(a)), profile[k].y()));
            uvs.append(QVector3D(float(s) / segments, float(k + 1) / float(profile.size() + 1), 0.0f));
        }
    }
    mesh.vertices.append(base + QVector3D(0.0f, 0.0f, profile.last().y()));
    uvs.append(QVector3D(0.5f, 1.0f, 0.0f));
    const uint ring = segments + 1;
    const uint top = uint(mesh.vertices.size() - 1);
    for (uint s = 0; s < uint(segments); ++s) {
        mesh.faces.AddTriangle(0, 1 + s + 1, 1 + s);
        for (uint k = 0; k + 1 < uint(profile.size()); ++k) {
            const uint a = 1 + k * ring + s, b = a + 1, c = a + ring, d = b + ring;
            mesh.faces.AddTriangle(a, b, d);
            mesh.faces.AddTriangle(a, d, c);
        }
        const uint last = 1 + uint(profile.size() - 1) * ring;
        mesh.faces.AddTriangle(top, last + s, last + s + 1);
    }
    FaceOutwards(mesh);
    Finish(mesh, uvs);
    return mesh;
}

ka::Model TapPouchModel(const TapPouchSpec& spec)
{
    ka::Mesh body, bodyFilled;
    body.name = bodyFilled.name = QStringLiteral("Pouch");
    TapPouchBody(spec, body, bodyFilled);
    // The tap sits on the middle of the front panel's lower part, sunk 2 into the film.
    const QVector2D on = TapPouchProfile(spec, spec.tapHeight, false);
    const QVector2D onFilled = TapPouchProfile(spec, spec.tapHeight, true);
    ka::Mesh tap = TapMesh(QVector3D(0.0f, on.x(), on.y() - 2.0f));
    ka::Mesh tapFilled = TapMesh(QVector3D(0.0f, onFilled.x(), onFilled.y() - 2.0f));

    ka::Model model;
    model.metadata.name = QFileInfo(spec.file).completeBaseName();
    model.metadata.category = QStringLiteral("Flexibles");
    model.metadata.icon = rigid::KindIcon(model.metadata.name, QColor(90, 150, 210));
    model.metadata.modelType = ka::ModelMetaData::Flexible;
    model.metadata.interpolation = 0.75f;
    const ka::Material plastic = rigid::PackMaterial(QStringLiteral("Tap"), QColor(200, 45, 35));
    const ka::Material film = rigid::PackMaterial(QStringLiteral("Bag"), QColor(235, 235, 235));
    model.materials = {plastic, film};
    body.materialIndex = bodyFilled.materialIndex = 1;
    tap.materialIndex = tapFilled.materialIndex = 0;

    ka::Node root;
    root.name = QStringLiteral("Root");
    root.children = {1, 2};
    ka::Node first, second;
    first.parent = second.parent = 0;
    // The straight-sided file carries the tap first, the curve-sided one the body first; the
    // body's node is the one the artwork label goes on.
    if (spec.straight) {
        model.meshes = {tap, body};
        model.animMeshes = {tapFilled, bodyFilled};
        first.name = QStringLiteral("Tap");
        second.name = QStringLiteral("Pouch");
    } else {
        model.meshes = {body, tap};
        model.animMeshes = {bodyFilled, tapFilled};
        first.name = QStringLiteral("Pouch");
        second.name = QStringLiteral("Tap");
    }
    first.meshes = {0};
    second.meshes = {1};
    model.nodes = {root, first, second};
    model.rootNode = 0;
    return model;
}

QVector<TapPouchSpec> TapPouchSpecs()
{
    // Straight-sided: front panel down from the top seal, half the bottom gusset on each side,
    // back panel up to the top seal; the seam of the web is the top edge.
    // Curve-sided: half the bottom gusset, the front panel, the rounded top band, the back panel;
    // the seam is the back panel's lower edge.
    const float straightGusset = 10.0f / 317.0f;
    const float curveGusset = 0.1f, curveTop = 0.82f;
    return {
        {"/SU Pouch (Tap).tpm", true, 185.0f, 307.0f, {0.0f, 0.485f, 0.499f, 0.513f, 1.0f},
         {1.0f, straightGusset, 0.0f, straightGusset, 1.0f}, {1.0f, 1.0f, -1.0f, -1.0f}, straightGusset, 1.0f, 0.3f},
        {"/SU Pouch (Tap) 01.var", false, 173.5f, 306.0f, {0.0f, 0.05825f, 0.1165f, 0.47f, 0.561f, 0.652f, 1.0f},
         {curveGusset, 0.0f, curveGusset, curveTop, 1.0f, curveTop, curveGusset}, {-1.0f, 1.0f, 1.0f, 1.0f, -1.0f, -1.0f},
         curveGusset, curveTop, 0.35f},
    };
}

QVector<BagSpec> Specs()
{
    const QVector<float> pillow{0.0f, 0.186f, 0.308f, 0.687f, 0.806f, 1.0f};
    const QVector<float> gusseted{0.0f, 0.334f, 0.5f, 0.831f, 1.0f};
    const QVector<float> quatro{0.0f, 0.335f, 0.501f, 0.834f, 1.0f};
    const QVector<float> pouchV{0.0f, 0.476f, 0.528f, 1.0f};
    QVector<float> flatBottomU{0.0f, 0.365f, 0.421f, 0.436f, 0.492f, 0.857f, 0.873f, 1.0f};
    flatBottomU += {0.055f, 0.42f, 0.564f, 0.58f, 0.945f};
    QVector<float> flatBottomV{0.01f, 0.063f, 0.286f, 0.303f, 0.525f, 0.59f, 1.0f};
    flatBottomV += {0.0f, 0.067f, 0.288f, 0.305f, 0.528f, 0.596f};
    QVector<BagSpec> specs;
    const QString pillowMesh = QStringLiteral("NewFlat");
    specs.append({"/Pillow.tpm", pillowMesh, 140, 200, 0, 14, 14, 0, false, false, pillow, {}, false, false, true});
    specs.append({"/Pillow 01.var", pillowMesh, 140, 240, 0, 14, 14, 0, false, false, pillow, {}, false, false, true});
    specs.append({"/Pillow 02.var", pillowMesh, 180, 200, 0, 14, 14, 0, false, false, pillow, {}, false, false, true});
    specs.append({"/Pillow 03.var", pillowMesh, 140, 200, 41.5f, 14, 14, 0, false, false, pillow, {}, false, false, true});
    const QString gussetMesh = QStringLiteral("GussetedBag_Flat_UV_10-01-13");
    specs.append({"/Gusseted Bag.tpm", gussetMesh, 100, 150, 50, 10, 10, 0, false, false, gusseted, {}, false, false, true});
    specs.append({"/Gusseted Bag 01.var", gussetMesh, 100, 180, 50, 10, 10, 0, false, false, gusseted, {}, false, false, true});
    specs.append({"/Gusseted Bag 02.var", gussetMesh, 120, 150, 60, 10, 10, 0, false, false, gusseted, {}, false, false, true});
    const QString quatroMesh = QStringLiteral("QuadSealedBag_Empty_11-01-13");
    specs.append({"/Quatro Gusseted Bag.tpm", quatroMesh, 100, 150, 50, 10, 10, 5, false, false, quatro, {}, false, false, true});
    specs.append({"/Quatro Gusseted Bag 01.var", quatroMesh, 100, 180, 50, 10, 10, 5, false, false, quatro, {}, false, false, true});
    specs.append({"/Quatro Gusseted Bag 02.var", quatroMesh, 120, 150, 60, 10, 10, 5, false, false, quatro, {}, false, false, true});
    const QString plane = QStringLiteral("Plane001"), flatModel = QStringLiteral("Flat Model");
    specs.append({"/Stand Up Pouch.tpm", plane, 140, 165, 0, 10, 5, 10, true, false, {0.0f, 1.0f}, pouchV, true, true});
    specs.append({"/Stand Up Pouch 01.var", flatModel, 140, 165, 0, 10, 5, 10, true, false, {0.0f, 1.0f}, pouchV, true, true});
    specs.append({"/Stand Up Pouch 02.var", flatModel, 160, 200, 0, 10, 5, 10, true, false, {0.0f, 1.0f}, pouchV, true, true});
    specs.append({"/Stand Up Pouch 03.var", plane, 140, 165, 0, 10, 5, 10, true, false, {0.0f, 1.0f}, pouchV, true, true});
    specs.append({"/Stand Up Pouch 04.var", flatModel, 120, 165, 0, 10, 5, 10, true, false, {0.0f, 1.0f}, pouchV, true, true});
    specs.append({"/Stand Up Pouch 05.var", flatModel, 160, 220, 0, 10, 5, 10, true, false, {0.0f, 1.0f}, pouchV, true, true});
    specs.append({"/Sachet.tpm", QStringLiteral("Sachet_Flat_UV_06-01-13"), 100, 120, 0, 5, 5, 5, true, false,
                  {0.0f, 0.5f, 1.0f}, {}, true});
    const QString flatBottom = QStringLiteral("Flat Bottom Bag");
    specs.append({"/Flat Bottom Bag.tpm", flatBottom, 165, 310, 90, 42, 0, 0, false, true, flatBottomU, flatBottomV, false, false, false, true});
    specs.append({"/Flat Bottom Bag 01.var", flatBottom, 165, 322, 90, 42, 0, 0, false, true, flatBottomU, flatBottomV, false, false, false, true});
    specs.append({"/Flat Bottom Bag 02.var", flatBottom, 165, 298, 90, 42, 0, 0, false, true, flatBottomU, flatBottomV, false, false, false, true});
    return specs;
}

// The flat-bottom bag's two artwork layouts as texture-coordinate sets of its base model: front,
// base, back in a row (the model's own coordinates), and front, back, base with the panels moved
// to that layout's boundaries.
QVector<ka::UVDataWriter> FlatBottomLayouts()
{
    QVector<QVector3D> own;
    for (const BagSpec& spec : Specs()) {
        if (spec.file == QLatin1String("/Flat Bottom Bag.tpm"))
            own = BagModel(spec).meshes[0].textureCoords[0];
    }
    const QVector<float> u0 = FlatBottomPage().marksU, v0 = FlatBottomPage().marksV;
    const QVector<float> u1{0.0f, 0.365f, 0.421f, 0.436f, 0.492f, 0.857f, 0.873f, 1.0f};
    const QVector<float> v1{0.01f, 0.063f, 0.286f, 0.303f, 0.525f, 0.59f, 1.0f};
    QVector<QVector3D> other = own;
    for (QVector3D& uv : other)
        uv = QVector3D(MapBreaks(uv.x(), u0, u1), MapBreaks(uv.y(), v0, v1), uv.z());
    return {ka::UVDataWriter(own), ka::UVDataWriter(other)};
}

// Pictures: black is pressed in or cut away, white is untouched.
QImage Blank(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

QImage LockPicture()
{
    // Two interlocking ribs with a shallow groove between them, along the width.
    QImage image = Blank(512, 64);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0));
    p.drawRect(0, 10, 512, 12);
    p.drawRect(0, 42, 512, 12);
    p.setBrush(QColor(128, 128, 128));
    p.drawRect(0, 28, 512, 8);
    return image;
}

QImage HolePicture(int shape)
{
    QImage image = Blank(256, 256);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0));
    QPainterPath path;
    switch (shape) {
    case 1: // round
        path.addEllipse(QRectF(0, 0, 256, 256));
        break;
    case 2: // sombrero: a round crown over a wide brim slot
        path.addEllipse(QRectF(64, 0, 128, 128));
        path.addRoundedRect(QRectF(0, 128, 256, 64), 32, 32);
        break;
    case 3: // butterfly: two round wings joined by a slot
        path.addEllipse(QRectF(0, 64, 128, 128));
        path.addEllipse(QRectF(128, 64, 128, 128));
        path.addRect(QRectF(64, 104, 128, 48));
        break;
    default: // delta: a triangle with its point up
        path.moveTo(128, 0);
        path.lineTo(256, 256);
        path.lineTo(0, 256);
        path.closeSubpath();
        break;
    }
    p.drawPath(path.simplified());
    return image;
}

QImage Turned(const QImage& image)
{
    return image.transformed(QTransform().rotate(90.0));
}

bool SavePng(const QImage& image, const QString& path)
{
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "Unable to write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s models|pictures|rigid OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(folder);
    if (mode == QLatin1String("pictures")) {
        bool ok = SavePng(LockPicture(), folder + "/innolock.png") && SavePng(Turned(LockPicture()), folder + "/innolock90.png");
        const char* names[] = {"round", "sombrero", "butterfly", "delta"};
        for (int shape = 1; shape <= 4; ++shape) {
            ok = ok && SavePng(HolePicture(shape), folder + "/" + names[shape - 1] + ".png");
            if (shape > 1)
                ok = ok && SavePng(Turned(HolePicture(shape)), folder + "/" + names[shape - 1] + "90.png");
        }
        return ok ? 0 : 1;
    }
    if (mode == QLatin1String("rigid")) {
        try {
            return rigid::WriteRigidTemplates(folder) ? 0 : 1;
        } catch (const ka::Exception& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
            return 1;
        }
    }
    if (mode != QLatin1String("models")) {
        std::fprintf(stderr, "unknown mode %s\n", argv[1]);
        return 2;
    }
    try {
        for (const BagSpec& spec : Specs())
            rigid::SaveTemplateModel(folder + spec.file, BagModel(spec));
        for (const TapPouchSpec& spec : TapPouchSpecs())
            rigid::SaveTemplateModel(folder + spec.file, TapPouchModel(spec));
        rigid::SaveTemplateModel(folder + "/Zipper.var", ZipperModel());
        rigid::SaveLibraryEntry(folder, QStringLiteral("Sealed Shrink"), QStringLiteral("Flexibles"), QColor(90, 150, 210));
        rigid::SaveLibraryEntry(folder, QStringLiteral("Shrink Film"), QStringLiteral("Flexibles"), QColor(120, 190, 150));
        // The shaped bag builds its model itself: its entry only lists it.
        rigid::SaveLibraryEntry(folder, QStringLiteral("Shaped Bag"), QStringLiteral("Flexibles"), QColor(200, 110, 170));
        rigid::SaveTemplateModel(folder + "/Diaper Bag.tpm", diaper::DiaperBagModel());
        const QVector<ka::UVDataWriter> layouts = FlatBottomLayouts();
        ka::SaveSingleObject(folder + "/Flat Bottom Bag UV01.var", layouts[0]);
        ka::SaveSingleObject(folder + "/Flat Bottom Bag UV02.var", layouts[1]);
        paperbag::WritePaperBagModels(folder);
        sack::WriteSackModels(folder);
    } catch (const ka::Exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
