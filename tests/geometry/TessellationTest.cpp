/*
 * Checks how polygons with holes, flat or in space, and ready-made triangle primitives become
 * indexed triangle lists. The polygon tests rely on properties that hold for any valid
 * triangulation, such as total area, facing and distinct vertices, and fix a triangle count only
 * where a case gives one. Orientation drives the results: a region is filled where the contours
 * wind round it counter-clockwise on balance. The output arrays are replaced by each polygon call
 * and are left empty when it fails.
 */
#include "geometry/Tessellation.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cmath>
#include <limits>

namespace {

using Contour = QVector<QVector2D>;

// The corners run counter-clockwise only while x0 < x1 and y0 < y1. Reversing the list changes the
// orientation and keeps the same points.
Contour Rectangle(float x0, float y0, float x1, float y1, bool counterClockwise)
{
    Contour c{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (!counterClockwise)
        std::reverse(c.begin(), c.end());
    return c;
}

// Signed areas of the output triangles (positive when counter-clockwise seen from +z).
QVector<double> PlanarTriangleAreas(const QVector<QVector2D>& vertices, const QVector<uint>& indices)
{
    // Half the cross product of two edges, so a clockwise triangle comes out negative. Callers can
    // thus check facing and sum the area from the same numbers.
    QVector<double> areas;
    for (int i = 0; i + 2 < indices.size(); i += 3) {
        const QVector2D a = vertices[int(indices[i])], b = vertices[int(indices[i + 1])],
                        c = vertices[int(indices[i + 2])];
        areas << 0.5 * (double(b.x() - a.x()) * (c.y() - a.y()) - double(b.y() - a.y()) * (c.x() - a.x()));
    }
    return areas;
}

TEST(TessellationTest, OutlinesAndHoles)
{
    // The edges cross at (1, 1). The lower lobe, with corners (0, 0), (2, 0) and (1, 1), has area
    // 1; the upper one winds the other way and is not filled.
    const Contour figureEight{{0, 0}, {2, 0}, {0, 2}, {2, 2}}; // lower lobe CCW, upper lobe CW
    struct Case
    {
        const char* name;
        Contour outline;
        QVector<Contour> holes;
        int triangles; // -1: any number
        // A clockwise hole cancels the outline's winding: 16 - 4 = 12. A counter-clockwise one
        // raises it to two, which still counts as inside, so the area stays 16. A clockwise
        // outline alone has negative winding and yields nothing.
        double area;
    };
    const Case cases[] = {
        {"ccw square", Rectangle(0, 0, 1, 1, true), {}, 2, 1},
        {"cw square", Rectangle(0, 0, 1, 1, false), {}, 0, 0},
        {"ccw square with cw hole", Rectangle(0, 0, 4, 4, true), {Rectangle(1, 1, 3, 3, false)}, 8, 12},
        {"hole of the same orientation is filled over", Rectangle(0, 0, 4, 4, true), {Rectangle(1, 1, 3, 3, true)},
         -1, 16},
        {"two holes", Rectangle(0, 0, 10, 4, true), {Rectangle(1, 1, 3, 3, false), Rectangle(6, 1, 9, 2, false)},
         -1, 40 - 4 - 3},
        {"figure of eight", figureEight, {}, 1, 1},
        {"two points", {{0, 0}, {1, 1}}, {}, 0, 0},
        {"empty", {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        // Filled beforehand to show that old contents are dropped: a leftover index would break
        // the multiple of three checked below.
        QVector<QVector2D> vertices{{5, 5}};
        QVector<uint> indices{7};
        // An outline that encloses nothing is still a success, with no triangles.
        EXPECT_TRUE(ka::TessellatePolygon(c.outline, c.holes, vertices, indices)) << c.name;
        ASSERT_EQ(indices.size() % 3, 0) << c.name;
        if (c.triangles >= 0) {
            EXPECT_EQ(indices.size() / 3, c.triangles) << c.name;
        }
        for (uint index : indices)
            ASSERT_LT(int(index), vertices.size()) << c.name;
        double total = 0;
        for (double area : PlanarTriangleAreas(vertices, indices)) {
            // Checked one by one, because in the sum a flipped triangle could be hidden by an
            // overlapping one.
            EXPECT_GT(area, 0) << c.name << ": every triangle faces +z";
            total += area;
        }
        EXPECT_NEAR(total, c.area, 1e-5) << c.name;
        // No vertex is listed twice.
        QSet<QPair<float, float>> distinct;
        for (const QVector2D& v : vertices)
            distinct.insert({v.x(), v.y()});
        EXPECT_EQ(distinct.size(), vertices.size()) << c.name;
    }
}

TEST(TessellationTest, SharedAndCombinedVertices)
{
    QVector<QVector2D> vertices;
    QVector<uint> indices;
    // A square with one corner listed twice in a row.
    ASSERT_TRUE(ka::TessellatePolygon({{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}, {}, vertices, indices));
    // The repeated corner is merged, leaving one vertex for each distinct position.
    EXPECT_EQ(vertices.size(), 4);
    QSet<QPair<float, float>> input{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const QVector2D& v : vertices)
        EXPECT_TRUE(input.contains({v.x(), v.y()})) << v.x() << ", " << v.y();
    double total = 0;
    for (double area : PlanarTriangleAreas(vertices, indices))
        total += area;
    EXPECT_NEAR(total, 1, 1e-6);

    // The figure of eight gets a new vertex where its edges cross.
    ASSERT_TRUE(ka::TessellatePolygon({{0, 0}, {2, 0}, {0, 2}, {2, 2}}, {}, vertices, indices));
    // The arrays still held the square's triangles before this call, so a count of three also
    // shows that they were replaced.
    ASSERT_EQ(indices.size(), 3);
    QSet<QPair<float, float>> corners;
    for (uint i : indices)
        corners.insert({vertices[int(i)].x(), vertices[int(i)].y()});
    // Compared as a set, since the triangle may start at any corner.
    EXPECT_EQ(corners, (QSet<QPair<float, float>>{{0, 0}, {2, 0}, {1, 1}}));
}

TEST(TessellationTest, InSpace)
{
    // A 4 x 4 square with a 2 x 2 hole in the plane x + y + z = 1, given counter-clockwise seen
    // from the tip of (1, 1, 1).
    const QVector3D origin(1, 0, 0);
    const QVector3D e1 = QVector3D(-1, 1, 0).normalized();
    const QVector3D normal = QVector3D(1, 1, 1).normalized();
    // In this order e1, e2 and normal form a right-handed frame, so a contour that is
    // counter-clockwise in the plane stays so when seen from the tip of the normal. Swapping the
    // operands would mirror it.
    const QVector3D e2 = QVector3D::crossProduct(normal, e1);
    auto place = [&](const Contour& c) {
        QVector<QVector3D> out;
        for (const QVector2D& p : c)
            out << origin + p.x() * e1 + p.y() * e2;
        return out;
    };
    const QVector<QVector3D> outline = place(Rectangle(0, 0, 4, 4, true));
    const QVector<QVector<QVector3D>> holes{place(Rectangle(1, 1, 3, 3, false))};
    struct Case
    {
        const char* name;
        QVector3D normal;
        double area;
    };
    // Seen from behind, the same outline runs clockwise, so nothing is filled, yet the call
    // succeeds.
    const Case cases[] = {{"seen from the normal", normal, 12}, {"seen from behind", -normal, 0}};
    for (const Case& c : cases) {
        QVector<QVector3D> vertices;
        QVector<uint> indices;
        ASSERT_TRUE(ka::TessellatePolygon3D(outline, holes, vertices, indices, c.normal)) << c.name;
        double total = 0;
        for (int i = 0; i + 2 < indices.size(); i += 3) {
            const QVector3D a = vertices[int(indices[i])], b = vertices[int(indices[i + 1])],
                            d = vertices[int(indices[i + 2])];
            const QVector3D n = QVector3D::crossProduct(b - a, d - a);
            // The triangles must face the normal that was passed in, which fixes the order of
            // their corners.
            EXPECT_GT(QVector3D::dotProduct(n, c.normal), 0) << c.name;
            total += 0.5 * n.length();
        }
        EXPECT_NEAR(total, c.area, 1e-4) << c.name;
        // Positions come back as given, not projected.
        for (const QVector3D& v : vertices)
            EXPECT_TRUE(outline.contains(v) || holes[0].contains(v)) << c.name;
    }
}

TEST(TessellationTest, NonFiniteInputFailsCleanly)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        Contour outline;
        QVector<Contour> holes;
    };
    const Case cases[] = {
        {"nan in the outline", {{0, 0}, {1, 0}, {nan, 1}, {0, 1}}, {}},
        {"infinity in a hole", Rectangle(0, 0, 4, 4, true), {{{1, 1}, {1, inf}, {2, 2}}}},
    };
    for (const Case& c : cases) {
        // Both arrays start with contents, so the checks below show that a failure empties them
        // and leaves no stale triangles.
        QVector<QVector2D> vertices{{1, 1}};
        QVector<uint> indices{1};
        EXPECT_FALSE(ka::TessellatePolygon(c.outline, c.holes, vertices, indices)) << c.name;
        EXPECT_TRUE(vertices.isEmpty());
        EXPECT_TRUE(indices.isEmpty());
    }
    QVector<QVector3D> vertices;
    QVector<uint> indices;
    // The same refusal through the version in space, with the NaN in the coordinate along the
    // normal.
    EXPECT_FALSE(ka::TessellatePolygon3D({{0, 0, 0}, {1, 0, nan}, {0, 1, 0}}, {}, vertices, indices, {0, 0, 1}));
}

TEST(TessellationTest, PrimitivesBecomeTriangles)
{
    // Point i is (i, i * i, 0), so the points of one primitive are distinct, and equal i in two
    // primitives gives equal positions that can be merged.
    auto primitive = [](int type, int count) {
        ka::TessellationPrimitive p;
        p.type = type;
        for (int i = 0; i < count; ++i)
            p.positions << QVector3D(float(i), float(i * i), 0);
        return p;
    };
    struct Case
    {
        const char* name;
        QVector<ka::TessellationPrimitive> primitives;
        QVector<uint> indices;
        int vertices;
    };
    // A strip alternates its winding, so its second triangle is listed as 3, 2, 1 to face the same
    // way as the first. Primitives that yield no triangles add no vertices either: after the
    // skipped one the indices still start at 0. In the last case the strip reuses three of the
    // fan's points, leaving 4 vertices rather than 7.
    const Case cases[] = {
        {"triangles", {primitive(4, 6)}, {0, 1, 2, 3, 4, 5}, 6},
        {"strip turns every other triangle", {primitive(5, 5)}, {0, 1, 2, 3, 2, 1, 2, 3, 4}, 5},
        {"fan", {primitive(6, 5)}, {0, 1, 2, 0, 2, 3, 0, 3, 4}, 5},
        {"short strip and fan", {primitive(5, 2), primitive(6, 2)}, {}, 0},
        {"other types skipped", {primitive(1, 4), primitive(4, 3)}, {0, 1, 2}, 3},
        {"shared between primitives", {primitive(6, 4), primitive(5, 3)}, {0, 1, 2, 0, 2, 3, 0, 1, 2}, 4},
    };
    for (const Case& c : cases) {
        ka::TessellationData data;
        data.primitives = c.primitives;
        QVector<uint> indices;
        QVector<QVector3D> vertices;
        // The indices come before the vertices here, the reverse of the polygon functions.
        ka::BuildTriangleList(data, indices, vertices);
        EXPECT_EQ(indices, c.indices) << c.name;
        EXPECT_EQ(vertices.size(), c.vertices) << c.name;
    }
}

} // namespace
