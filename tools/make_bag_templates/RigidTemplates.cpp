// The rigid pack template models: display tray, wrapper, pallet, single shelf and the shelf style
// projects ("Groups"), magazine and media case ("Print") and the two shippers with their flap
// variants ("Carton"). Every board is a closed solid built from flat quads with their own corners
// (flat shading), so a mesh is closed where the positions of its faces meet exactly. Mesh 0 holds
// the printed board with the fitting code colours in its colour sets and texture set 0 laid out as
// the flat die-line of the template's model-break table.

#include "RigidTemplates.h"

#include "LibraryMaterials.h"

#include "document/Document.h"
#include "scene/Environment.h"
#include "model/FaceArray.h"
#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"
#include "model/SingleObjectFile.h"

#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QVector2D>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace {

const QColor kWhite(255, 255, 255);

struct Colours
{
    QColor first = kWhite;
    QColor second = kWhite;
};

/// Collects flat quads and triangles (corners counter-clockwise seen from outside) into a mesh.
class SolidBuilder
{
public:
    using ColourOf = std::function<Colours(const QVector3D&)>;

    explicit SolidBuilder(const QString& name, ColourOf colourOf = {}) : m_colourOf(std::move(colourOf))
    {
        m_mesh.name = name;
    }

    void Polygon(const QVector<QVector3D>& p, const QVector<QVector2D>& uv)
    {
        const QVector3D normal = QVector3D::crossProduct(p[1] - p[0], p[2] - p[0]).normalized();
        const uint base = uint(m_mesh.vertices.size());
        for (int i = 0; i < p.size(); ++i) {
            m_mesh.vertices.append(p[i]);
            m_mesh.normals.append(normal);
            m_uvs.append(QVector3D(uv[i].x(), uv[i].y(), 0.0f));
            const Colours c = m_colourOf ? m_colourOf(p[i]) : Colours();
            m_first.append(c.first);
            m_second.append(c.second);
        }
        for (int i = 1; i + 1 < p.size(); ++i)
            m_mesh.faces.AddTriangle(base, base + uint(i), base + uint(i + 1));
    }

    void Quad(const QVector3D& a, const QVector3D& b, const QVector3D& c, const QVector3D& d, const QVector2D& ua,
              const QVector2D& ub, const QVector2D& uc, const QVector2D& ud)
    {
        Polygon({a, b, c, d}, {ua, ub, uc, ud});
    }

    /// A quad whose corners all take the texture coordinate uv.
    void Quad(const QVector3D& a, const QVector3D& b, const QVector3D& c, const QVector3D& d, const QVector2D& uv)
    {
        Polygon({a, b, c, d}, {uv, uv, uv, uv});
    }

    ka::Mesh Finish(quint32 material, bool twoColourSets)
    {
        m_mesh.materialIndex = material;
        m_mesh.textureCoords = {m_uvs};
        m_mesh.numUVComponents = {2};
        m_mesh.colors = twoColourSets ? QVector<QVector<QColor>>{m_first, m_second} : QVector<QVector<QColor>>{m_first};
        return m_mesh;
    }

private:
    ka::Mesh m_mesh;
    ColourOf m_colourOf;
    QVector<QVector3D> m_uvs;
    QVector<QColor> m_first, m_second;
};

using UvOf = std::function<QVector2D(const QVector3D& corner, const QVector3D& cellCentre)>;

/// One face of an axis-aligned box at coordinate `at` of axis `axis`, facing `+axis` when outward
/// is positive, split at the given breaks of the two other axes (in axis order).
void GridFace(SolidBuilder& solid, int axis, float at, bool outward, const QVector<float>& first,
              const QVector<float>& second, const UvOf& uvOf)
{
    const int a1 = (axis + 1) % 3;
    const int a2 = (axis + 2) % 3;
    const auto point = [&](float s, float t) {
        QVector3D p;
        p[axis] = at;
        p[a1] = s;
        p[a2] = t;
        return p;
    };
    // (axis, axis + 1, axis + 2) is right-handed, so s then t runs counter-clockwise about +axis.
    const QVector<float>& s = first;
    const QVector<float>& t = second;
    for (int i = 0; i + 1 < s.size(); ++i) {
        for (int j = 0; j + 1 < t.size(); ++j) {
            QVector<QVector3D> corners{point(s[i], t[j]), point(s[i + 1], t[j]), point(s[i + 1], t[j + 1]),
                                       point(s[i], t[j + 1])};
            if (!outward)
                std::reverse(corners.begin(), corners.end());
            const QVector3D centre = (corners[0] + corners[2]) / 2.0f;
            QVector<QVector2D> uv;
            for (const QVector3D& c : corners)
                uv.append(uvOf(c, centre));
            solid.Polygon(corners, uv);
        }
    }
}

/// A closed box split at the breaks of each axis (the first and last break of an axis are its faces).
void GriddedBox(SolidBuilder& solid, const std::array<QVector<float>, 3>& breaks, const UvOf& uvOf)
{
    for (int axis = 0; axis < 3; ++axis) {
        const QVector<float>& own = breaks[size_t(axis)];
        const QVector<float>& first = breaks[size_t((axis + 1) % 3)];
        const QVector<float>& second = breaks[size_t((axis + 2) % 3)];
        GridFace(solid, axis, own.first(), false, first, second, uvOf);
        GridFace(solid, axis, own.last(), true, first, second, uvOf);
    }
}

QVector3D V(float x, float y, float z)
{
    return QVector3D(x, y, z);
}

QVector2D T(float u, float v)
{
    return QVector2D(u, v);
}

ka::Material Board(const QString& name, const QColor& colour)
{
    return rigid::PackMaterial(name, colour);
}

/// A template model: node 0 the root, node 1 the pack holding the given meshes.
ka::Model PackModel(const QString& kind, const QString& category, const QString& nodeName,
                    const QVector<ka::Mesh>& meshes, const QVector<ka::Material>& materials, const QColor& iconColour)
{
    ka::Model model;
    model.metadata.name = kind;
    model.metadata.category = category;
    model.metadata.icon = rigid::KindIcon(kind, iconColour);
    model.meshes = meshes;
    model.materials = materials;
    ka::Node root;
    root.name = QStringLiteral("Root");
    root.children = {1};
    ka::Node pack;
    pack.name = nodeName;
    pack.parent = 0;
    for (int i = 0; i < meshes.size(); ++i)
        pack.meshes.append(quint32(i));
    model.nodes = {root, pack};
    model.rootNode = 0;
    return model;
}

// ---------------------------------------------------------------------------------------------
// Open boxes (display tray, wrapper): four walls of board t thick round a base, open at the top.
// The lip wall (+z) is cut down to the lip height; the side walls' tops run from the back height
// down to the lip between the inner faces of the back and lip walls. Every position at the lip
// height on the lip side is pure green (the fitting's lip region).

struct OpenBox
{
    float w, h, d, lip, t;
    /// Outer texture coordinate of a point of wall k (0 back, 1 left, 2 lip wall, 3 right), and of
    /// the outer base; inside and rim take `inside`.
    std::function<QVector2D(int wall, const QVector3D& p)> outer;
    QVector2D inside;
};

ka::Mesh OpenBoxMesh(const OpenBox& box, const QString& name)
{
    const float x1 = box.w / 2.0f, x0 = -x1, z1 = box.d / 2.0f, z0 = -z1;
    const float t = box.t, h = box.h, lip = box.lip;
    const float xi0 = x0 + t, xi1 = x1 - t, zi0 = z0 + t, zi1 = z1 - t;
    SolidBuilder solid(name, [&](const QVector3D& p) {
        Colours c;
        if (std::fabs(p.y() - lip) < 1e-4f && p.z() >= zi1 - 1e-4f)
            c.first = QColor(0, 255, 0);
        return c;
    });
    const auto o = [&](int wall, const QVector3D& p) { return box.outer(wall, p); };
    const QVector2D in = box.inside;
    // Outer base, split where the side walls change column.
    const QVector<float> baseZ{z0, zi0, zi1, z1};
    for (int j = 0; j + 1 < baseZ.size(); ++j) {
        const QVector3D a = V(x0, 0, baseZ[j]), b = V(x1, 0, baseZ[j]), c = V(x1, 0, baseZ[j + 1]),
                        e = V(x0, 0, baseZ[j + 1]);
        solid.Quad(a, b, c, e, o(4, a), o(4, b), o(4, c), o(4, e));
    }
    // Outer back (-z) and lip (+z) walls.
    {
        const QVector3D a = V(x1, 0, z0), b = V(x0, 0, z0), c = V(x0, h, z0), e = V(x1, h, z0);
        solid.Quad(a, b, c, e, o(0, a), o(0, b), o(0, c), o(0, e));
        const QVector3D f = V(x0, 0, z1), g = V(x1, 0, z1), k = V(x1, lip, z1), l = V(x0, lip, z1);
        solid.Quad(f, g, k, l, o(2, f), o(2, g), o(2, k), o(2, l));
    }
    // Outer side walls in three columns: flat back top, sloping top, flat lip top.
    for (int side = 0; side < 2; ++side) {
        const float x = side == 0 ? x0 : x1;
        const int wall = side == 0 ? 1 : 3;
        const float zs[4] = {z0, zi0, zi1, z1};
        const float tops[4] = {h, h, lip, lip};
        for (int j = 0; j < 3; ++j) {
            QVector<QVector3D> p{V(x, 0, zs[j]), V(x, 0, zs[j + 1]), V(x, tops[j + 1], zs[j + 1]), V(x, tops[j], zs[j])};
            // Listed counter-clockwise about -x; the +x wall runs the other way.
            if (side == 1)
                std::reverse(p.begin(), p.end());
            QVector<QVector2D> uv;
            for (const QVector3D& c : p)
                uv.append(o(wall, c));
            solid.Polygon(p, uv);
        }
    }
    // Inside: floor and four walls, facing inwards.
    solid.Quad(V(xi0, t, zi0), V(xi0, t, zi1), V(xi1, t, zi1), V(xi1, t, zi0), in);
    solid.Quad(V(xi0, t, zi0), V(xi1, t, zi0), V(xi1, h, zi0), V(xi0, h, zi0), in);
    solid.Quad(V(xi1, t, zi1), V(xi0, t, zi1), V(xi0, lip, zi1), V(xi1, lip, zi1), in);
    solid.Quad(V(xi0, t, zi1), V(xi0, t, zi0), V(xi0, h, zi0), V(xi0, lip, zi1), in);
    solid.Quad(V(xi1, t, zi0), V(xi1, t, zi1), V(xi1, lip, zi1), V(xi1, h, zi0), in);
    // The rim along the tops of the walls.
    solid.Quad(V(x0, h, z0), V(xi0, h, zi0), V(xi1, h, zi0), V(x1, h, z0), in);
    solid.Quad(V(x1, lip, z1), V(xi1, lip, zi1), V(xi0, lip, zi1), V(x0, lip, z1), in);
    solid.Quad(V(x0, h, zi0), V(x0, lip, zi1), V(xi0, lip, zi1), V(xi0, h, zi0), in);
    solid.Quad(V(x1, lip, zi1), V(x1, h, zi0), V(xi1, h, zi0), V(xi1, lip, zi1), in);
    solid.Polygon({V(x0, h, z0), V(x0, h, zi0), V(xi0, h, zi0)}, {in, in, in});
    solid.Polygon({V(x1, h, z0), V(xi1, h, zi0), V(x1, h, zi0)}, {in, in, in});
    solid.Polygon({V(x0, lip, z1), V(xi0, lip, zi1), V(x0, lip, zi1)}, {in, in, in});
    solid.Polygon({V(x1, lip, z1), V(x1, lip, zi1), V(xi1, lip, zi1)}, {in, in, in});
    return solid.Finish(0, false);
}

// Moves a mesh down by dy: the packs that others stand on or in carry their base node at y = 0,
// so their deck, board or floor is built with its top there.
ka::Mesh Lowered(ka::Mesh mesh, float dy)
{
    for (QVector3D& v : mesh.vertices)
        v.setY(v.y() - dy);
    return mesh;
}

ka::Model DisplayTray()
{
    // Template layout: back W0, side D0, front W0, side D0 and a 50 mm glue flap across; a 190 mm
    // base band below the body height H0.
    const float w = 404.0f, h = 204.0f, d = 304.0f, band = 190.0f;
    const float total = 2.0f * w + 2.0f * d + 50.0f;
    const float b1 = w / total, b2 = (w + d) / total, b3 = (2 * w + d) / total, b4 = (2 * w + 2 * d) / total;
    const float vb0 = band / (h + band);
    const auto body = [=](float y) { return vb0 + y / h * (1.0f - vb0); };
    OpenBox box{w, h, d, 100.0f, 3.0f, {}, T((b4 + 1.0f) / 2.0f, vb0 / 2.0f)};
    box.outer = [=](int wall, const QVector3D& p) {
        switch (wall) {
        case 0: // back, seen from behind: +x on the left
            return T((w / 2 - p.x()) / w * b1, body(p.y()));
        case 1: // left side, back to front
            return T(b1 + (p.z() + d / 2) / d * (b2 - b1), body(p.y()));
        case 2: // front
            return T(b2 + (p.x() + w / 2) / w * (b3 - b2), body(p.y()));
        case 3: // right side, front to back
            return T(b3 + (d / 2 - p.z()) / d * (b4 - b3), body(p.y()));
        default: // the base: the front and back panels' base flaps meet in the middle
            if (p.z() >= 0.0f)
                return T(b2 + (p.x() + w / 2) / w * (b3 - b2), vb0 * (1.0f - (d / 2 - p.z()) / band));
            return T((w / 2 - p.x()) / w * b1, vb0 * (1.0f - (p.z() + d / 2) / band));
        }
    };
    return PackModel(QStringLiteral("Display Tray"), QStringLiteral("Groups"), QStringLiteral("Tray"),
                     {Lowered(OpenBoxMesh(box, QStringLiteral("Tray")), box.t)}, {Board(QStringLiteral("Board"), QColor(235, 232, 225))},
                     QColor(196, 150, 92));
}

ka::Model Wrapper()
{
    // Template layout across: glue strip M, front W, side D, back W, side D (model breaks 0.032,
    // 0.322, 0.516, 0.807); down: the flap band below v = 0.355, the body above.
    const float w = 386.0f, h = 231.0f, d = 257.0f;
    const float m1 = 0.032f, m2 = 0.322f, m3 = 0.516f, m4 = 0.807f, vb = 0.355f;
    const auto body = [=](float y) { return vb + y / h * (1.0f - vb); };
    OpenBox box{w, h, d, h, 3.0f, {}, T(m1 / 2.0f, vb / 2.0f)};
    box.outer = [=](int wall, const QVector3D& p) {
        switch (wall) {
        case 0: // the front, on the -z side here
            return T(m1 + (w / 2 - p.x()) / w * (m2 - m1), body(p.y()));
        case 1:
            return T(m2 + (p.z() + d / 2) / d * (m3 - m2), body(p.y()));
        case 2: // the back, whose top is the lip
            return T(m3 + (p.x() + w / 2) / w * (m4 - m3), body(p.y()));
        case 3:
            return T(m4 + (d / 2 - p.z()) / d * (1.0f - m4), body(p.y()));
        default:
            if (p.z() >= 0.0f)
                return T(m3 + (p.x() + w / 2) / w * (m4 - m3), vb * (1.0f - (d / 2 - p.z()) / 124.0f));
            return T(m1 + (w / 2 - p.x()) / w * (m2 - m1), vb * (1.0f - (p.z() + d / 2) / 124.0f));
        }
    };
    return PackModel(QStringLiteral("Wrapper (D1)"), QStringLiteral("Groups"), QStringLiteral("Wrapper"),
                     {Lowered(OpenBoxMesh(box, QStringLiteral("Wrapper")), box.t)},
                     {Board(QStringLiteral("Board"), QColor(235, 232, 225))}, QColor(170, 130, 80));
}

// ---------------------------------------------------------------------------------------------
// Column solids (pallet): a grid of cells over x and z, each a column from its own bottom up to
// one common top; neighbouring columns of different bottoms are joined by vertical walls.

ka::Mesh ColumnSolid(const QString& name, const QVector<float>& xs, const QVector<float>& zs, float top,
                     const std::function<float(int i, int j)>& bottomOf)
{
    SolidBuilder solid(name);
    const auto uv = [&](const QVector3D& p) {
        return T((p.x() - xs.first()) / (xs.last() - xs.first()), (p.z() - zs.first()) / (zs.last() - zs.first()));
    };
    const int nx = xs.size() - 1, nz = zs.size() - 1;
    QVector<float> heights{top};
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < nz; ++j)
            heights.append(bottomOf(i, j));
    std::sort(heights.begin(), heights.end());
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
    // A vertical wall from p to q (in x-z, outward on the right of p -> q seen from above) between
    // y0 and y1, split at every height in between so the neighbouring walls meet at shared corners.
    const auto wall = [&](const QVector3D& p, const QVector3D& q, float y0, float y1) {
        for (int k = 0; k + 1 < heights.size(); ++k) {
            const float a = heights[k], b = heights[k + 1];
            if (a < y0 - 1e-4f || b > y1 + 1e-4f)
                continue;
            const QVector3D c0 = V(p.x(), a, p.z()), c1 = V(q.x(), a, q.z()), c2 = V(q.x(), b, q.z()),
                            c3 = V(p.x(), b, p.z());
            solid.Quad(c1, c0, c3, c2, uv(c1), uv(c0), uv(c3), uv(c2));
        }
    };
    for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < nz; ++j) {
            const float y = bottomOf(i, j);
            const QVector3D a = V(xs[i], 0, zs[j]), b = V(xs[i + 1], 0, zs[j]), c = V(xs[i + 1], 0, zs[j + 1]),
                            e = V(xs[i], 0, zs[j + 1]);
            const auto at = [](QVector3D p, float yy) { return V(p.x(), yy, p.z()); };
            solid.Quad(at(a, top), at(e, top), at(c, top), at(b, top), uv(a), uv(e), uv(c), uv(b));
            solid.Quad(at(a, y), at(b, y), at(c, y), at(e, y), uv(a), uv(b), uv(c), uv(e));
            // Walls toward lower neighbours (or outside) on the four sides.
            const float left = i > 0 ? bottomOf(i - 1, j) : top;
            const float right = i + 1 < nx ? bottomOf(i + 1, j) : top;
            const float back = j > 0 ? bottomOf(i, j - 1) : top;
            const float front = j + 1 < nz ? bottomOf(i, j + 1) : top;
            if (left > y)
                wall(e, a, y, left);
            if (right > y)
                wall(b, c, y, right);
            if (back > y)
                wall(a, b, y, back);
            if (front > y)
                wall(c, e, y, front);
        }
    }
    return solid.Finish(0, false);
}

ka::Model Pallet()
{
    // 1219 x 150 x 1017: a 22 mm deck on nine 100 mm blocks.
    const float w = 1219.0f, d = 1017.0f, top = 150.0f, deck = 128.0f, block = 100.0f;
    const QVector<float> xs{-w / 2, -w / 2 + block, -block / 2, block / 2, w / 2 - block, w / 2};
    const QVector<float> zs{-d / 2, -d / 2 + block, -block / 2, block / 2, d / 2 - block, d / 2};
    const ka::Mesh mesh = Lowered(ColumnSolid(QStringLiteral("Pallet"), xs, zs, top,
                                              [=](int i, int j) { return i % 2 == 0 && j % 2 == 0 ? 0.0f : deck; }),
                                  top);
    return PackModel(QStringLiteral("Pallet"), QStringLiteral("Groups"), QStringLiteral("Pallet"), {mesh},
                     {Board(QStringLiteral("Wood"), QColor(201, 164, 112))}, QColor(201, 164, 112));
}

// ---------------------------------------------------------------------------------------------
// Covers (magazine, media case): a closed box whose back, spine and front carry the spread
// (back | spine | front across, w + d + w), the other three faces the pages or the case edge.

void CoveredBox(float w, float h, float d, ka::Mesh& covers, ka::Mesh& edges, const QString& name)
{
    const float x0 = -w / 2, x1 = w / 2, z0 = -d / 2, z1 = d / 2, total = 2 * w + d;
    SolidBuilder cover(name);
    SolidBuilder edge(name + QStringLiteral(" Edges"));
    const auto spread = [&](const QVector3D& p, const QVector3D&) {
        if (std::fabs(p.z() - z1) < 1e-4f && std::fabs(p.x() - x0) > 1e-4f)
            return T((w + d + (p.x() - x0)) / total, p.y() / h);
        if (std::fabs(p.z() - z0) < 1e-4f && std::fabs(p.x() - x0) > 1e-4f)
            return T((x1 - p.x()) / total, p.y() / h);
        return T((w + (p.z() - z0)) / total, p.y() / h);
    };
    const auto plain = [](const QVector3D&, const QVector3D&) { return T(0.5f, 0.5f); };
    const std::array<QVector<float>, 3> breaks{QVector<float>{x0, x1}, QVector<float>{0.0f, h}, QVector<float>{z0, z1}};
    // The spine lies at -x; the covers at -z (back) and +z (front).
    GridFace(cover, 0, x0, false, breaks[1], breaks[2], spread);
    GridFace(cover, 2, z0, false, breaks[0], breaks[1], spread);
    GridFace(cover, 2, z1, true, breaks[0], breaks[1], spread);
    GridFace(edge, 0, x1, true, breaks[1], breaks[2], plain);
    GridFace(edge, 1, 0.0f, false, breaks[2], breaks[0], plain);
    GridFace(edge, 1, h, true, breaks[2], breaks[0], plain);
    covers = cover.Finish(0, false);
    edges = edge.Finish(1, false);
}

ka::Model Magazine()
{
    ka::Mesh covers, pages;
    CoveredBox(210.0f, 300.0f, 7.0f, covers, pages, QStringLiteral("Magazine"));
    return PackModel(QStringLiteral("Magazine"), QStringLiteral("Print"), QStringLiteral("Magazine"), {covers, pages},
                     {Board(QStringLiteral("Cover"), QColor(245, 245, 245)),
                      Board(QStringLiteral("Pages"), QColor(238, 236, 228))},
                     QColor(80, 120, 200));
}

ka::Model MediaCase()
{
    const float w = 130.0f, h = 185.0f, d = 13.0f;
    ka::Mesh sleeve, edges;
    CoveredBox(w, h, d, sleeve, edges, QStringLiteral("Case"));
    ka::Model model = PackModel(QStringLiteral("Media Case"), QStringLiteral("Print"), QStringLiteral("Case"),
                                {sleeve, edges},
                                {Board(QStringLiteral("Case"), QColor(30, 30, 34)),
                                 Board(QStringLiteral("Case Edge"), QColor(20, 20, 24))},
                                QColor(40, 40, 48));
    // The printed sleeve travels in the file: a private project adds it to the case's spread.
    const QSharedPointer<ka::Document> project = QSharedPointer<ka::Document>::create(false, ka::Environment::PlainEnvironment());
    project->models.append(model);
    project->AddLabel(0, QStringLiteral("Base Artwork"), 1, {uint(project->models[0].nodes[1].Id())}, true,
                      2 * w + d, h, 10.0f, 0.0f, 0, 0.0f, 0.0f, w, h, d, 0.0f, {}, {w, w + d}, {}, {});
    return project->models[0];
}

// ---------------------------------------------------------------------------------------------
// Shippers: a closed box whose end faces are split where the end flaps end, with the flap
// corners and flap ends marked in two colour sets for the end-flap fitting.

ka::Model ShipperVert(bool flapsOutside, bool glueAtBottom)
{
    const float w = 319.7f, h = 301.5f, d = 239.5f, e = 116.0f;
    const float x0 = -w / 2, x1 = w / 2, y0 = -h / 2, y1 = h / 2, z0 = -d / 2, z1 = d / 2;
    const QVector<float> vb = glueAtBottom ? QVector<float>{0.042f, 0.257f, 0.525f, 0.737f, 1.0f}
                                           : QVector<float>{0.0f, 0.212f, 0.48f, 0.692f, 0.96f};
    // Panels round the x axis (v): bottom (d, back to front), front (h), top (d, front to back),
    // back (h, top to bottom).
    const auto panelV = [&](int panel, float along) { return vb[panel] + along * (vb[panel + 1] - vb[panel]); };
    const auto bodyU = [&](float x) { return 0.21f + (x - x0) / w * 0.58f; };
    const auto near = [](float a, float b) { return std::fabs(a - b) < 1e-3f; };
    const auto uv = [&](const QVector3D& p, const QVector3D& c) {
        if (!near(std::fabs(c.x()), x1)) {
            if (near(c.y(), y0))
                return T(bodyU(p.x()), panelV(0, (p.z() - z0) / d));
            if (near(c.z(), z1))
                return T(bodyU(p.x()), panelV(1, (p.y() - y0) / h));
            if (near(c.y(), y1))
                return T(bodyU(p.x()), panelV(2, (z1 - p.z()) / d));
            return T(bodyU(p.x()), panelV(3, (y1 - p.y()) / h));
        }
        // End faces: the cell's flap is the nearest panel's; where two flaps overlap, the top and
        // bottom flaps lie outside when folded inside, the front and back ones when outside.
        const float toBottom = c.y() - y0, toTop = y1 - c.y(), toFront = z1 - c.z(), toBack = c.z() - z0;
        const float bottomTop = std::min(toBottom, toTop), frontBack = std::min(toFront, toBack);
        const bool both = bottomTop < e && frontBack < e;
        const bool depthFlap = both ? !flapsOutside : bottomTop <= frontBack;
        float s = 0.0f, v = 0.0f;
        if (depthFlap) {
            s = toBottom < toTop ? p.y() - y0 : y1 - p.y();
            v = toBottom < toTop ? panelV(0, (p.z() - z0) / d) : panelV(2, (z1 - p.z()) / d);
        } else {
            s = toFront < toBack ? z1 - p.z() : p.z() - z0;
            v = toFront < toBack ? panelV(1, (p.y() - y0) / h) : panelV(3, (y1 - p.y()) / h);
        }
        const float flap = std::clamp(s / e, 0.0f, 1.0f) * 0.21f;
        return T(c.x() < 0.0f ? 0.21f - flap : 0.79f + flap, v);
    };
    const auto colours = [&](const QVector3D& p) {
        Colours c;
        const bool top = near(p.y(), y1), bottom = near(p.y(), y0), front = near(p.z(), z1), back = near(p.z(), z0);
        if (top && back)
            c.first = QColor(255, 0, 0);
        else if (top && front)
            c.first = QColor(0, 255, 0);
        else if (bottom && front)
            c.first = QColor(0, 0, 255);
        else if (bottom && back)
            c.first = QColor(255, 0, 255);
        // The flap ends: M1 and M3 rows in the first set, M2 and M4 columns in the second.
        if (near(p.y(), y1 - e))
            c.first = QColor(100, 0, 0);
        else if (near(p.y(), y0 + e))
            c.first = QColor(0, 0, 100);
        if (near(p.z(), z1 - e))
            c.second = QColor(0, 100, 0);
        else if (near(p.z(), z0 + e))
            c.second = QColor(100, 0, 100);
        return c;
    };
    SolidBuilder solid(QStringLiteral("Shipper"), colours);
    GriddedBox(solid, {QVector<float>{x0, x1}, QVector<float>{y0, y0 + e, y1 - e, y1},
                       QVector<float>{z0, z0 + e, z1 - e, z1}},
               uv);
    ka::Model model = PackModel(QStringLiteral("Box (Shipper Vert)"), QStringLiteral("Carton"), QStringLiteral("Shipper"),
                                {solid.Finish(0, true)}, {Board(QStringLiteral("Corrugated"), QColor(214, 180, 130))},
                                QColor(214, 180, 130));
    return model;
}

ka::Model ShipperHoriz(bool flapsOutside, bool glueAtRight)
{
    const float w = 346.1f, h = 279.4f, d = 212.7f, e = 104.8f;
    const float x0 = -w / 2, x1 = w / 2, y0 = -h / 2, y1 = h / 2, z0 = -d / 2, z1 = d / 2;
    const QVector<float> ub = glueAtRight ? QVector<float>{0.0f, 0.299f, 0.484f, 0.785f, 0.970f}
                                          : QVector<float>{0.034f, 0.331f, 0.515f, 0.817f, 1.0f};
    const float vb0 = 0.216f, vb1 = 0.784f;
    // Panels round the y axis (u): front (+z, w), right side (d), back (w), left side (d).
    const auto panelU = [&](int panel, float along) { return ub[panel] + along * (ub[panel + 1] - ub[panel]); };
    const auto bodyV = [&](float y) { return vb0 + (y - y0) / h * (vb1 - vb0); };
    const auto near = [](float a, float b) { return std::fabs(a - b) < 1e-3f; };
    // Where the end flaps' tips meet: the side flaps end at +-v across x, the long flaps 1.5 mm
    // either side of the middle across z.
    const float tipX = (w - d) / 2 + 1.5f;
    const auto uv = [&](const QVector3D& p, const QVector3D& c) {
        if (near(c.z(), z1))
            return T(panelU(0, (p.x() - x0) / w), bodyV(p.y()));
        if (near(c.x(), x1))
            return T(panelU(1, (z1 - p.z()) / d), bodyV(p.y()));
        if (near(c.z(), z0))
            return T(panelU(2, (x1 - p.x()) / w), bodyV(p.y()));
        if (near(c.x(), x0))
            return T(panelU(3, (p.z() - z0) / d), bodyV(p.y()));
        // Top and bottom: the cell's flap by the nearer side; the side flaps reach tipX, the long
        // flaps the middle. Outside folding shows the long flaps over the side flaps.
        const bool inSide = std::fabs(c.x()) > tipX;
        const bool sideFlap = inSide && !flapsOutside ? true : inSide && std::fabs(c.z()) > d / 2 - e ? false : inSide;
        float s = 0.0f, u = 0.0f;
        if (sideFlap) {
            s = c.x() > 0 ? x1 - p.x() : p.x() - x0;
            u = c.x() > 0 ? panelU(1, (z1 - p.z()) / d) : panelU(3, (p.z() - z0) / d);
        } else {
            s = c.z() > 0 ? z1 - p.z() : p.z() - z0;
            u = c.z() > 0 ? panelU(0, (p.x() - x0) / w) : panelU(2, (x1 - p.x()) / w);
        }
        const float flap = std::clamp(s / e, 0.0f, 1.0f) * vb0;
        return T(u, c.y() > 0 ? vb1 + flap : vb0 - flap);
    };
    const auto colours = [&](const QVector3D& p) {
        Colours c;
        const bool top = near(p.y(), y1);
        if (near(p.x(), tipX))
            c.first = top ? QColor(49, 0, 0) : QColor(0, 49, 0);
        else if (near(p.x(), -tipX))
            c.first = top ? QColor(100, 0, 0) : QColor(0, 100, 0);
        if (near(p.z(), -1.5f))
            c.second = QColor(0, 255, 255);
        else if (near(p.z(), 1.5f))
            c.second = QColor(255, 0, 255);
        return c;
    };
    SolidBuilder solid(QStringLiteral("Shipper"), colours);
    GriddedBox(solid, {QVector<float>{x0, -tipX, tipX, x1}, QVector<float>{y0, y1}, QVector<float>{z0, -1.5f, 1.5f, z1}},
               uv);
    ka::Model model =
        PackModel(QStringLiteral("Box (Shipper Horiz)"), QStringLiteral("Carton"), QStringLiteral("Shipper"),
                  {solid.Finish(0, true)}, {Board(QStringLiteral("Corrugated"), QColor(214, 180, 130))},
                  QColor(200, 168, 120));
    return model;
}

// ---------------------------------------------------------------------------------------------
// Shelves: boards of plain boxes; price labels are thin boxes 0.5 mm in front of a shelf's edge.

ka::Mesh PlainBox(const QString& name, const QVector3D& lo, const QVector3D& hi, quint32 material)
{
    SolidBuilder solid(name);
    const auto uv = [&](const QVector3D& p, const QVector3D&) {
        return T((p.x() - lo.x()) / (hi.x() - lo.x()), (p.y() - lo.y()) / (hi.y() - lo.y()));
    };
    GriddedBox(solid, {QVector<float>{lo.x(), hi.x()}, QVector<float>{lo.y(), hi.y()}, QVector<float>{lo.z(), hi.z()}},
               uv);
    return solid.Finish(material, false);
}

/// A model of boxes: each box its own node under the root, named like its mesh.
ka::Model BoxesModel(const QString& name, const QVector<ka::Mesh>& meshes, const QVector<ka::Material>& materials)
{
    ka::Model model;
    model.metadata.name = name;
    model.meshes = meshes;
    model.materials = materials;
    ka::Node root;
    root.name = QStringLiteral("Root");
    model.nodes = {root};
    for (int i = 0; i < meshes.size(); ++i) {
        ka::Node node;
        node.name = meshes[i].name;
        node.parent = 0;
        node.meshes = {quint32(i)};
        model.nodes[0].children.append(quint32(model.nodes.size()));
        model.nodes.append(node);
    }
    model.rootNode = 0;
    return model;
}

QVector<ka::Material> ShelfMaterials()
{
    return {Board(QStringLiteral("Shelf"), QColor(225, 225, 228)), Board(QStringLiteral("Price Label"), QColor(250, 250, 250))};
}

/// A shelf board from x0 to x1 at height y (its top), depth d from the back at z0, with n price
/// labels along its front edge.
QVector<ka::Mesh> ShelfBoard(float x0, float x1, float y, float z0, float d, int n, const QString& labelName)
{
    QVector<ka::Mesh> meshes{PlainBox(QStringLiteral("Shelf"), V(x0, y - 35.0f, z0), V(x1, y, z0 + d), 0)};
    for (int i = 0; i < n; ++i) {
        const float c = x0 + (x1 - x0) * (float(i) + 0.5f) / float(n);
        meshes.append(PlainBox(labelName, V(c - 40.0f, y - 32.0f, z0 + d + 0.5f), V(c + 40.0f, y - 3.0f, z0 + d + 2.0f), 1));
    }
    return meshes;
}

/// Hangs the shelf base under the node: items put on the shelf stand on its plane at `at`.
void AddShelfBase(ka::Model& model, int node, const QVector3D& at)
{
    ka::Node base;
    base.name = QStringLiteral("ShelfBaseZ14G");
    base.parent = node;
    model.nodes.append(base);
    model.nodes[node].children.append(quint32(model.nodes.size() - 1));
    model.SetNodeTranslation(model.nodes.size() - 1, {}, at.x(), at.y(), at.z());
}

/// One shelf of a unit, a shelf as it comes: its board (and labels, as ShelfBoard), with its base
/// on the board's top, across its middle and 35 mm inside its front edge, as the single shelf has it.
ka::Model UnitShelf(float x0, float x1, float y, float z0, float d, int n, const QString& labelName)
{
    ka::Model shelf = BoxesModel(QStringLiteral("Shelf"), ShelfBoard(x0, x1, y, z0, d, n, labelName), ShelfMaterials());
    shelf.flags |= 2;
    AddShelfBase(shelf, 1, V((x0 + x1) * 0.5f, y, z0 + d - 35.0f));
    return shelf;
}

ka::Model SingleShelf()
{
    ka::Model model = BoxesModel(QStringLiteral("Shelf Visualiser"),
                                 ShelfBoard(-502.5f, 502.5f, 0.0f, -200.0f, 400.0f, 3, QStringLiteral("PriceLabel")),
                                 ShelfMaterials());
    model.metadata.name = QStringLiteral("Shelf Visualiser");
    model.metadata.category = QStringLiteral("Groups");
    model.metadata.icon = rigid::KindIcon(model.metadata.name, QColor(150, 160, 175));
    return model;
}

QVector<ka::Model> StyleModels(int style)
{
    QVector<ka::Model> models;
    const QVector<ka::Material> materials = ShelfMaterials();
    switch (style) {
    case 1: { // five-shelf gondola: back panel, base and five shelves
        QVector<ka::Mesh> frame{PlainBox(QStringLiteral("Back Panel"), V(-500, 0, -260), V(500, 1800, -240), 0),
                                PlainBox(QStringLiteral("Base"), V(-500, 0, -240), V(500, 120, 200), 0)};
        models.append(BoxesModel(QStringLiteral("Gondola"), frame, materials));
        for (int i = 0; i < 5; ++i)
            models.append(UnitShelf(-495, 495, 450.0f + 320.0f * float(i), -238, 400, 3, QStringLiteral("PriceLabel")));
        break;
    }
    case 2: { // open refrigerated unit: cabinet body, canopy and four shelves
        QVector<ka::Mesh> body{PlainBox(QStringLiteral("Cabinet"), V(-625, 0, -450), V(625, 600, 350), 0),
                               PlainBox(QStringLiteral("Canopy"), V(-625, 1900, -450), V(625, 2000, 100), 0),
                               PlainBox(QStringLiteral("Back"), V(-625, 600, -450), V(625, 1900, -420), 0)};
        models.append(BoxesModel(QStringLiteral("Open Chiller"), body, materials));
        for (int i = 0; i < 4; ++i)
            models.append(UnitShelf(-615, 615, 900.0f + 280.0f * float(i), -415, 350, 4, QStringLiteral("PriceLabel")));
        break;
    }
    case 3: { // glass door chiller: the cabinet, then five shelves behind each of its two doors
        // Walls, top, base, back and doors of the library's clear glass, the products on the
        // shelves seen through them; the cabinet's outer box is the one the shelves are laid in
        // (42 mm inside its sides when the unit is stretched).
        const QVector<ka::Mesh> cabinet{
            PlainBox(QStringLiteral("Left Wall"), V(-700, 0, -400), V(-680, 2000, 300), 0),
            PlainBox(QStringLiteral("Right Wall"), V(680, 0, -400), V(700, 2000, 300), 0),
            PlainBox(QStringLiteral("Base"), V(-680, 0, -400), V(680, 60, 300), 0),
            PlainBox(QStringLiteral("Top"), V(-680, 1960, -400), V(680, 2000, 300), 0),
            PlainBox(QStringLiteral("Back"), V(-680, 60, -400), V(680, 1960, -385), 0),
            PlainBox(QStringLiteral("Left Door"), V(-680, 60, 285), V(-1, 1960, 300), 0),
            PlainBox(QStringLiteral("Right Door"), V(1, 60, 285), V(680, 1960, 300), 0)};
        models.append(BoxesModel(QStringLiteral("Chiller Cabinet"), cabinet, {library::ShippedMaterial("Clear Glass")}));
        for (int door = 0; door < 2; ++door) {
            const float x0 = door == 0 ? -700.0f + 42.0f : 10.0f;
            const float x1 = door == 0 ? -10.0f : 700.0f - 42.0f;
            for (int i = 0; i < 5; ++i)
                models.append(UnitShelf(x0, x1, 300.0f + 330.0f * float(i), -380, 500, 1, QStringLiteral("Price Label")));
        }
        break;
    }
    case 4: { // dynamic shelf: a tilted-looking stack of three gravity shelves on a frame
        QVector<ka::Mesh> frame{PlainBox(QStringLiteral("Frame Left"), V(-520, 0, -300), V(-500, 1400, 300), 0),
                                PlainBox(QStringLiteral("Frame Right"), V(500, 0, -300), V(520, 1400, 300), 0)};
        models.append(BoxesModel(QStringLiteral("Dynamic Frame"), frame, materials));
        for (int i = 0; i < 3; ++i)
            models.append(UnitShelf(-498, 498, 400.0f + 400.0f * float(i), -298, 596, 3, QStringLiteral("PriceLabel")));
        break;
    }
    default: { // container: one invisible shelf that groups what stands on it
        ka::Model container = BoxesModel(QStringLiteral("Container"),
                                         {PlainBox(QStringLiteral("Shelf"), V(-500, 0, -200), V(500, 10, 200), 0)},
                                         materials);
        // What goes into it is centred on its lowest plane, where its base lies, 10 mm inside its
        // front as a model made a shelf has it (a container is never made one: it comes as one).
        AddShelfBase(container, 1, V(0.0f, 0.0f, 190.0f));
        models.append(container);
        break;
    }
    }
    return models;
}

bool Save(const QString& path, const ka::Model& model)
{
    rigid::SaveTemplateModel(path, model);
    return true;
}

} // namespace

namespace rigid {

void SaveLibraryEntry(const QString& folder, const QString& kind, const QString& category, const QColor& colour)
{
    ka::Model model;
    model.metadata.name = kind;
    model.metadata.category = category;
    model.metadata.icon = KindIcon(kind, colour);
    SaveTemplateModel(folder + QLatin1Char('/') + kind + QStringLiteral(".tpm"), model);
}

void SaveTemplateModel(const QString& path, ka::Model model)
{
    // Meshes of triangles say so, as an imported model's do: the program computes tangent frames
    // (which the relief of the bag layouts needs to be lit) and edits meshes only when they do.
    for (QVector<ka::Mesh>* list : {&model.meshes, &model.animMeshes}) {
        for (ka::Mesh& mesh : *list) {
            if (mesh.faces.FaceCount() > 0 && mesh.faces.FaceCount(3) == mesh.faces.FaceCount())
                mesh.primitiveTypes = 4;
        }
    }
    ka::SaveSingleObject(path, model);
}

ka::Material PackMaterial(const QString& name, const QColor& colour, bool twoSided)
{
    ka::Material material(false, twoSided);
    material.SetName(name);
    material.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(colour));
    // A material without a shininess reads as 0, which the view's shading takes for a surface
    // that shows its plain colour: every face of a box alike. Matte board has a faint sheen.
    material.SetSource(ka::Material::Specular, ka::Material::ColourSource(QColor(60, 60, 60)));
    material.SetSource(ka::Material::Shininess, ka::Material::ColourSource(0.5f));
    return material;
}

QIcon KindIcon(const QString& kind, const QColor& colour)
{
    // A box in the kind's colour with the kind's initials, on a transparent ground.
    QPixmap pixmap(128, 128);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPolygonF topFace(QVector<QPointF>{QPointF(64, 14), QPointF(114, 38), QPointF(64, 62), QPointF(14, 38)});
    const QPolygonF leftFace(QVector<QPointF>{QPointF(14, 38), QPointF(64, 62), QPointF(64, 116), QPointF(14, 92)});
    const QPolygonF rightFace(QVector<QPointF>{QPointF(64, 62), QPointF(114, 38), QPointF(114, 92), QPointF(64, 116)});
    p.setPen(QPen(colour.darker(170), 2));
    p.setBrush(colour.lighter(125));
    p.drawPolygon(topFace);
    p.setBrush(colour);
    p.drawPolygon(leftFace);
    p.setBrush(colour.darker(130));
    p.drawPolygon(rightFace);
    QString initials;
    for (const QString& word : kind.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word.at(0).isLetterOrNumber())
            initials.append(word.at(0).toUpper());
    }
    QFont font;
    // Three initials at the two-letter size run off the face ("MWB").
    font.setPixelSize(initials.size() > 2 ? 17 : 22);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(14, 60, 50, 40), Qt::AlignCenter, initials.left(3));
    p.end();
    return QIcon(pixmap);
}

bool WriteRigidTemplates(const QString& folder)
{
    const QString groups = folder + QStringLiteral("/Groups"), print = folder + QStringLiteral("/Print"),
                  carton = folder + QStringLiteral("/Carton"), bottles = folder + QStringLiteral("/Bottles"),
                  effects = folder + QStringLiteral("/Effects");
    for (const QString& path : {groups, print, carton, bottles, effects})
        QDir().mkpath(path);
    // The interior and fill has no model of its own: it is dropped onto a container in the scene.
    SaveLibraryEntry(bottles, QStringLiteral("Interior & Fill"), QStringLiteral("Bottles"), QColor(200, 150, 60));
    // The tube builds its model itself: its entry only lists it.
    const QString containers = folder + QStringLiteral("/Containers");
    QDir().mkpath(containers);
    SaveLibraryEntry(containers, QStringLiteral("Tube"), QStringLiteral("Containers"), QColor(230, 120, 90));
    // The shape modeller stacks its own shapes: the entry only opens it.
    SaveLibraryEntry(containers, QStringLiteral("Shape Modeller"), QStringLiteral("Containers"), QColor(90, 140, 200));
    // The bottle is drawn in its own dialog: the entry only opens it.
    SaveLibraryEntry(bottles, QStringLiteral("2D Spinner"), QStringLiteral("Bottles"), QColor(60, 150, 110));
    Save(groups + QStringLiteral("/Display Tray.tpm"), DisplayTray());
    Save(groups + QStringLiteral("/Wrapper (D1).tpm"), Wrapper());
    Save(groups + QStringLiteral("/Pallet.tpm"), Pallet());
    Save(groups + QStringLiteral("/Shelf Visualiser.tpm"), SingleShelf());
    for (int style = 1; style <= 5; ++style) {
        ka::Document project(false, ka::Environment::PlainEnvironment());
        project.models = StyleModels(style);
        project.Save(groups + QStringLiteral("/Shelf0%1.var").arg(style), false, ka::archive::kStreamVersion);
    }
    Save(print + QStringLiteral("/Magazine.tpm"), Magazine());
    Save(print + QStringLiteral("/Media Case.tpm"), MediaCase());
    SaveLibraryEntry(carton, QStringLiteral("Carton Fold Up"), QStringLiteral("Carton"), QColor(190, 150, 100));
    // Dragged onto a model in the view: the entry carries the name, category and icon only.
    SaveLibraryEntry(effects, QStringLiteral("Bump Displacement"), QStringLiteral("Effects"), QColor(150, 120, 190));
    const char* suffixes[4] = {".tpm", " 01.var", " 02.var", " 03.var"};
    for (int variant = 0; variant < 4; ++variant) {
        const bool outside = variant % 2 == 1, second = variant >= 2;
        Save(carton + QStringLiteral("/Box (Shipper Vert)") + QLatin1String(suffixes[variant]),
             ShipperVert(outside, second));
        Save(carton + QStringLiteral("/Box (Shipper Horiz)") + QLatin1String(suffixes[variant]),
             ShipperHoriz(outside, second));
    }
    return true;
}

} // namespace rigid
