/*
 * Checks geometric queries on triangles, segments, planes, cylinders and spheres, and the clipping
 * of triangle lists by planes. Each test runs a table of named cases through one query or a few
 * related ones, comparing the hit flag first and the outputs mostly when a hit is expected. The
 * parameter t is not uniform: most segment queries return a fraction of the segment, but the
 * sphere query returns a distance. Small helpers compare points by axis, add up areas and supply
 * the planes of a unit cube.
 */
#include "geometry/primitives/Intersection.h"

#include "model/core/Plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

void ExpectNear3(const QVector3D& actual, const QVector3D& expected, float tolerance, const char* name)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << name;
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << name;
    EXPECT_NEAR(actual.z(), expected.z(), tolerance) << name;
}

// Takes each three consecutive points as a triangle. The length of the cross product has no sign,
// so the winding does not matter and pieces cannot cancel each other out.
float TriangleListArea(const QVector<QVector3D>& triangles)
{
    double area = 0;
    for (int i = 0; i + 2 < triangles.size(); i += 3)
        area += 0.5 * QVector3D::crossProduct(triangles[i + 1] - triangles[i], triangles[i + 2] - triangles[i]).length();
    return float(area);
}

// The six planes of the unit cube [0, 1]^3, normals pointing out of it.
QVector<ka::Plane> UnitCubePlanes()
{
    // A plane holds the points whose dot product with the normal equals the second argument, so
    // the face x = 0 with its normal pointing to -x has distance 0. Points inside the cube have a
    // negative or zero distance to all six.
    return {ka::Plane(QVector3D(1, 0, 0), 1),  ka::Plane(QVector3D(-1, 0, 0), 0), ka::Plane(QVector3D(0, 1, 0), 1),
            ka::Plane(QVector3D(0, -1, 0), 0), ka::Plane(QVector3D(0, 0, 1), 1),  ka::Plane(QVector3D(0, 0, -1), 0)};
}

TEST(IntersectionTest, NormalsBarycentricAndClosestPoints)
{
    // The normal has unit length and follows the order of the corners, so swapping two flips it.
    // Corners on one line give the zero vector.
    EXPECT_EQ(ka::TriangleNormal({0, 0, 0}, {2, 0, 0}, {0, 3, 0}), QVector3D(0, 0, 1));
    EXPECT_EQ(ka::TriangleNormal({0, 0, 0}, {0, 3, 0}, {2, 0, 0}), QVector3D(0, 0, -1));
    EXPECT_EQ(ka::TriangleNormal({0, 0, 0}, {1, 1, 1}, {3, 3, 3}), QVector3D(0, 0, 0));

    // The triangle lies in a plane of constant z, so dropping z keeps its shape and the 2D
    // overload must return the same weights as the 3D one.
    const QVector3D a(1, 0, 2), b(4, 1, 2), c(0, 5, 2);
    struct Case
    {
        QVector3D p;
        float u, v, w;
    };
    const Case cases[] = {{a, 1, 0, 0}, {b, 0, 1, 0}, {c, 0, 0, 1}, {(a + b + c) / 3, 1.0f / 3, 1.0f / 3, 1.0f / 3},
                          {(b + c) / 2 + QVector3D(0, 0, 7), 0, 0.5f, 0.5f}}; // projected into the plane
    for (const Case& k : cases) {
        float u, v, w;
        ka::Barycentric(k.p, a, b, c, u, v, w);
        EXPECT_NEAR(u, k.u, 1e-5f);
        EXPECT_NEAR(v, k.v, 1e-5f);
        EXPECT_NEAR(w, k.w, 1e-5f);
        ka::Barycentric(k.p.toVector2D(), a.toVector2D(), b.toVector2D(), c.toVector2D(), u, v, w);
        EXPECT_NEAR(u, k.u, 1e-5f);
        EXPECT_NEAR(v, k.v, 1e-5f);
        EXPECT_NEAR(w, k.w, 1e-5f);
    }
    ExpectNear3(ka::BarycentricPoint(a, b, c, 0.2f, 0.3f, 0.5f), 0.2f * a + 0.3f * b + 0.5f * c, 1e-6f, "point");

    struct ClosestCase
    {
        QVector3D a, b, p, expected;
    };
    // The projection on the segment is clamped to its ends. For (-2, 3, 0) it falls at -2/4 and
    // gives a, for (9, 1, 0) at 9/4 and gives b, and for (1, 5, 0) at 1/4 and gives (1, 0, 0).
    const ClosestCase closest[] = {
        {{0, 0, 0}, {4, 0, 0}, {-2, 3, 0}, {0, 0, 0}},
        {{0, 0, 0}, {4, 0, 0}, {9, 1, 0}, {4, 0, 0}},
        {{0, 0, 0}, {4, 0, 0}, {1, 5, 0}, {1, 0, 0}},
        {{1, 1, 0}, {1, 1, 0}, {7, 7, 0}, {1, 1, 0}}, // zero length gives b
    };
    for (const ClosestCase& k : closest) {
        QVector3D point;
        ka::ClosestPointOnSegment(k.a, k.b, k.p, point);
        EXPECT_EQ(point, k.expected);
        QVector2D planar;
        ka::ClosestPointOnSegment2D(k.a.toVector2D(), k.b.toVector2D(), k.p.toVector2D(), planar);
        EXPECT_EQ(planar, k.expected.toVector2D());
    }
}

TEST(IntersectionTest, PointInTriangle)
{
    const QVector3D a(0, 0, 1), b(4, 0, 1), c(0, 4, 1);
    struct Case
    {
        QVector3D p;
        bool inside;
    };
    // Points on the border count as inside: the list has a corner, a point on the slanted edge and
    // one on the edge ab.
    const Case cases[] = {{{1, 1, 1}, true}, {{0, 0, 1}, true}, {{2, 2, 1}, true}, {{3, 3, 1}, false},
                          {{-0.1f, 1, 1}, false}, {{2, 0, 1}, true}};
    for (const Case& k : cases) {
        EXPECT_EQ(ka::PointInTriangle(k.p, a, b, c), k.inside) << k.p.x() << ", " << k.p.y();
        EXPECT_EQ(ka::PointInTriangle(k.p, a, c, b), k.inside) << "clockwise";
        EXPECT_EQ(ka::PointInTriangle2D(k.p.toVector2D(), a.toVector2D(), b.toVector2D(), c.toVector2D()), k.inside);
    }
    // Unlike the 3D test, the 2D one depends on the winding: with b and c swapped, a point well
    // inside is reported as outside.
    EXPECT_FALSE(ka::PointInTriangle2D({1, 1}, a.toVector2D(), c.toVector2D(), b.toVector2D()));
    // The sign is opposite to the usual 2D cross product: the result is a.y * b.x - a.x * b.y, so
    // (2, 3) and (4, 5) give 12 - 10 = 2.
    EXPECT_EQ(ka::Cross2D({1, 0}, {0, 1}), -1.0f);
    EXPECT_EQ(ka::Cross2D({2, 3}, {4, 5}), 2.0f);
}

TEST(IntersectionTest, SegmentAgainstTriangle)
{
    const QVector3D a(0, 0, 0), b(1, 0, 0), c(0, 1, 0); // faces +z
    struct Case
    {
        const char* name;
        QVector3D p, q;
        bool hit;
        float t;
    };
    // A hit needs the segment to arrive from the side the normal points to. From z = 1 to z = -3
    // the plane is met after a quarter of the way. Being 0.0004 outside a corner is still
    // accepted, 0.01 is not.
    const Case cases[] = {
        {"front to back", {0.25f, 0.25f, 1}, {0.25f, 0.25f, -3}, true, 0.25f},
        {"back to front", {0.25f, 0.25f, -1}, {0.25f, 0.25f, 1}, false, 0},
        {"stops short", {0.25f, 0.25f, 2}, {0.25f, 0.25f, 1}, false, 0},
        {"through a vertex", {0, 0, 1}, {0, 0, -1}, true, 0.5f},
        {"just off a vertex, within tolerance", {-0.0004f, -0.0004f, 1}, {-0.0004f, -0.0004f, -1}, true, 0.5f},
        {"off a vertex", {-0.01f, -0.01f, 1}, {-0.01f, -0.01f, -1}, false, 0},
        {"beside", {0.8f, 0.8f, 1}, {0.8f, 0.8f, -1}, false, 0},
        {"parallel", {0.1f, 0.1f, 0}, {0.2f, 0.2f, 0}, false, 0},
    };
    for (const Case& k : cases) {
        float u, v, w, t;
        const bool hit = ka::IntersectSegmentTriangle(k.p, k.q, a, b, c, u, v, w, t);
        EXPECT_EQ(hit, k.hit) << k.name;
        // The weights and t are declared without values, so they are read only when a hit is both
        // expected and reported.
        if (hit && k.hit) {
            EXPECT_NEAR(t, k.t, 1e-6f) << k.name;
            EXPECT_FLOAT_EQ(u + v + w, 1.0f) << k.name;
            // Two ways to the same point: along the segment by t, and from the corners by their
            // weights. The second lies in the plane of the triangle, hence the 0 for z.
            const QVector3D at = k.p + t * (k.q - k.p);
            ExpectNear3(ka::BarycentricPoint(a, b, c, u, v, w), QVector3D(at.x(), at.y(), 0), 1e-5f, k.name);
        }
    }
}

TEST(IntersectionTest, SegmentAgainstPlane)
{
    const ka::Plane plane(QVector3D(0, 0, 1), 2); // z = 2
    // The tolerance is a fraction of the segment, not a distance. From z = 2.01 to 4.01 the plane
    // z = 2 lies at t = -0.01 / 2 = -0.005, which is within 0.01.
    const float tolerance = 0.01f;
    struct Case
    {
        const char* name;
        QVector3D a, b;
        bool hit, tolerantHit;
        // With a tolerance, a t slightly outside 0 to 1 is accepted and clamped, so -0.005 is
        // returned as 0 and 1.005 as 1. The values in rows without a hit are not compared.
        float t, tolerantT;
    };
    const Case cases[] = {
        {"crossing", {0, 0, 0}, {0, 0, 4}, true, true, 0.5f, 0.5f},
        {"in the plane", {0, 0, 2}, {5, 0, 2}, false, false, 0, 0},
        {"parallel", {0, 0, 1}, {5, 0, 1}, false, false, 0, 0},
        {"begins half the tolerance past", {0, 0, 2.01f}, {0, 0, 4.01f}, false, true, -0.005f, 0},
        {"ends half the tolerance early", {0, 0, 0}, {0, 0, 2 / 1.005f}, false, true, 1.005f, 1},
        {"too far", {0, 0, 0}, {0, 0, 1}, false, false, 2, 2},
    };
    for (const Case& k : cases) {
        float t, tolerantT;
        EXPECT_EQ(ka::IntersectSegmentPlane(k.a, k.b, plane, t), k.hit) << k.name;
        EXPECT_EQ(ka::IntersectSegmentPlane(k.a, k.b, plane, tolerantT, tolerance), k.tolerantHit) << k.name;
        if (k.hit) {
            EXPECT_NEAR(t, k.t, 1e-5f) << k.name;
        }
        if (k.tolerantHit) {
            EXPECT_NEAR(tolerantT, k.tolerantT, 1e-5f) << k.name;
        }
    }
}

TEST(IntersectionTest, SegmentAgainstCylinder)
{
    // Radius 1 around the z axis from z = 0 to z = 1.
    const QVector3D p(0, 0, 0), q(0, 0, 1);
    struct Case
    {
        const char* name;
        QVector3D sa, sb;
        // The capped query treats the cylinder as a solid, so a start inside it is a hit at t = 0.
        // The wall query knows just the curved side between the end planes and finds nothing for a
        // segment that enters through a cap.
        bool capped, wall;
        float t;
    };
    // Entering through the p cap, z runs from -1 to 0.5 and reaches 0 after 1 / 1.5 = 2/3. In the
    // case beyond the q cap, the infinite cylinder is met at t = 0.25 with z = 2.25, and the plane
    // z = 1 at t = 2/3 with x = 2.33, outside the radius.
    const Case cases[] = {
        {"across the wall", {-2, 0, 0.5f}, {2, 0, 0.5f}, true, true, 0.25f},
        {"parallel inside", {0.5f, 0, 0.2f}, {0.5f, 0, 0.8f}, true, false, 0},
        {"parallel through the p cap", {0, 0, -1}, {0, 0, 0.5f}, true, false, 2.0f / 3},
        {"parallel outside", {2, 0, -1}, {2, 0, 2}, false, false, 0},
        {"oblique through the q cap", {0, 0, 3}, {0.5f, 0, -1}, true, false, 0.5f},
        // Meets the infinite cylinder above the q cap and crosses the cap plane outside the disc:
        // it never touches the capped cylinder, nor its wall between the end planes.
        {"beyond the q cap", {-3, 0, 3}, {5, 0, 0}, false, false, 0},
        {"wholly beyond the p end", {0, 0, -3}, {0, 0, -2}, false, false, 0},
        {"misses beside", {-2, 1.5f, 0.5f}, {2, 1.5f, 0.5f}, false, false, 0},
        {"ends before the wall", {-3, 0, 0.5f}, {-2, 0, 0.5f}, false, false, 0},
    };
    for (const Case& k : cases) {
        float t = -1;
        EXPECT_EQ(ka::IntersectSegmentCylinder(k.sa, k.sb, p, q, 1, t), k.capped) << k.name;
        if (k.capped) {
            EXPECT_NEAR(t, k.t, 1e-5f) << k.name;
        }
        float tw = -1;
        EXPECT_EQ(ka::IntersectSegmentCylinderWall(k.sa, k.sb, p, q, 1, tw), k.wall) << k.name << " (wall)";
        if (k.wall) {
            EXPECT_NEAR(tw, k.t, 1e-5f) << k.name << " (wall)";
        }
    }
}

TEST(IntersectionTest, SegmentAgainstSphere)
{
    const QVector3D centre(0, 0, 0);
    struct Case
    {
        const char* name;
        QVector3D p, q;
        bool hit;
        // This t is a distance along the segment: from x = -5 towards a sphere of radius 2 it is
        // 3, where a fraction of the 10 units would be 0.3.
        float t;
    };
    const Case cases[] = {
        {"towards", {-5, 0, 0}, {5, 0, 0}, true, 3},
        {"starts inside", {0.5f, 0, 0}, {5, 0, 0}, true, 0},
        {"points away", {3, 0, 0}, {5, 0, 0}, false, 0},
        {"passes beside", {-5, 2.5f, 0}, {5, 2.5f, 0}, false, 0},
        {"ends before", {-5, 0, 0}, {-3, 0, 0}, false, 0},
    };
    for (const Case& k : cases) {
        float t = -1;
        EXPECT_EQ(ka::IntersectSegmentSphere(k.p, k.q, centre, 2, t), k.hit) << k.name;
        if (k.hit) {
            EXPECT_NEAR(t, k.t, 1e-5f) << k.name;
        }
    }
}

TEST(IntersectionTest, SnapToAxisTakesTheNearestWorldAxisAndTheFirstOnATie)
{
    // The component with the largest absolute value picks the axis and its sign is kept. On a tie
    // x goes before y and y before z, and the zero vector gives +x.
    const struct
    {
        QVector3D v, axis;
    } cases[] = {
        {{0.2f, 0.9f, 0.1f}, {0, 1, 0}},   {{0.1f, -0.3f, -5}, {0, 0, -1}}, {{-2, 0.5f, 0}, {-1, 0, 0}},
        {{0, 0, 0}, {1, 0, 0}},            {{1, 1, 0}, {1, 0, 0}},          {{0, -1, 1}, {0, -1, 0}},
        {{0.1f, -0.99f, 0}, {0, -1, 0}},   {{0, 0, 3}, {0, 0, 1}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(ka::SnapToAxis(k.v), k.axis) << k.v.x() << " " << k.v.y() << " " << k.v.z();
}

TEST(IntersectionTest, MovingSphereAgainstPlane)
{
    const ka::Plane plane(QVector3D(0, 0, 1), 0);
    struct Case
    {
        const char* name;
        QVector3D p0, p1;
        bool hit, embedded;
        float t;
        QVector3D contact;
    };
    // The sphere has radius 1, so falling from z = 5 to -5 its centre reaches z = 1 after 4 / 10
    // of the way, and the contact is the point below it in the plane. If it starts within the
    // radius, t is 0 and the contact is the start centre itself. A centre that starts behind the
    // plane gives no hit even when it moves through.
    const Case cases[] = {
        {"falls onto it", {1, 2, 5}, {1, 2, -5}, true, false, 0.4f, {1, 2, 0}},
        {"starts within the radius", {1, 2, 0.5f}, {1, 2, 9}, true, true, 0, {1, 2, 0.5f}},
        {"moves away", {1, 2, 5}, {1, 2, 9}, false, false, 0, {}},
        {"parallel", {1, 2, 5}, {7, 2, 5}, false, false, 0, {}},
        {"starts behind", {1, 2, -5}, {1, 2, 5}, false, false, 0, {}},
        {"stops short", {1, 2, 5}, {1, 2, 3}, false, false, 0, {}},
    };
    for (const Case& k : cases) {
        QVector3D contact;
        float t = -1;
        // Starts as the opposite of the expected value, so the query has to write the flag in
        // every case, misses included.
        bool embedded = !k.embedded;
        EXPECT_EQ(ka::IntersectMovingSpherePlane(k.p0, k.p1, plane, 1, contact, t, embedded), k.hit) << k.name;
        EXPECT_EQ(embedded, k.embedded) << k.name;
        if (k.hit) {
            EXPECT_NEAR(t, k.t, 1e-6f) << k.name;
            ExpectNear3(contact, k.contact, 1e-5f, k.name);
        }
    }
}

TEST(IntersectionTest, MovingSphereAgainstTriangle)
{
    const QVector3D a(0, 0, 0), b(10, 0, 0), c(0, 10, 0); // faces +z
    struct Case
    {
        const char* name;
        QVector3D a, b, c, p0, p1;
        bool hit, embedded;
        float t;
        QVector3D contact;
    };
    // On its way to edge ab the centre has y = -(3 - 4t) and z = 3 - 4t, so its distance from the
    // edge is sqrt(2) * (3 - 4t). That equals the radius 1 at this t, about 0.573.
    const float edgeT = (3 - std::sqrt(0.5f)) / 4;
    // Being embedded is decided by the plane of the triangle alone, which is why a start 100 units
    // to the side still counts. For the corner past an edge's end, the centre at t = 4/9 is (-2/3,
    // -2/3, 1/3), at distance 1 from a. Three corners on one line have no normal, and the result
    // is no hit.
    const Case cases[] = {
        {"onto the face", a, b, c, {2, 2, 5}, {2, 2, -5}, true, false, 0.4f, {2, 2, 0}},
        {"embedded far sideways", a, b, c, {100, 100, 0.5f}, {100, 100, -9}, true, true, 0, {100, 100, 0.5f}},
        {"onto edge ab", a, b, c, {5, -3, 3}, {5, 1, -1}, true, false, edgeT, {5, 0, 0}},
        // Meets the line through a and b beyond a at t = 0.4, where it is still 1.28 from a:
        // the first real contact is with the corner a, at t = 4/9.
        {"onto the corner past an edge's end", a, b, c, {-2, -2, 3}, {1, 1, -3}, true, false, 4.0f / 9, a},
        // Skims in over the corner a (t = 0.1174) and later reaches the wall of edge bc (t near 0.6).
        {"corner before a later edge", a, b, c, {-1.2f, -1.2f, 1.05f}, {8, 8, 0.5f}, true, false, 0.11737f, a},
        {"beside it", a, b, c, {-5, -5, 3}, {-5, -5, -3}, false, false, 0, {}},
        {"from behind", a, b, c, {2, 2, -5}, {2, 2, 5}, false, false, 0, {}},
        {"no area", a, QVector3D(1, 0, 0), QVector3D(2, 0, 0), {50, 50, 50}, {50, 50, -50}, false, false, 0, {}},
    };
    for (const Case& k : cases) {
        QVector3D contact;
        float t = -1;
        bool embedded = false;
        const bool hit = ka::IntersectMovingSphereTriangle(k.p0, k.p1, k.a, k.b, k.c, 1, contact, t, embedded);
        EXPECT_EQ(hit, k.hit) << k.name;
        if (k.hit) {
            // Unlike in the plane test, the flag is compared just for hits.
            EXPECT_EQ(embedded, k.embedded) << k.name;
            EXPECT_NEAR(t, k.t, 1e-5f) << k.name;
            ExpectNear3(contact, k.contact, 1e-4f, k.name);
        }
    }
}

TEST(IntersectionTest, SegmentAgainstTriangleEdges2D)
{
    const QVector2D a(0, 0), b(4, 0), c(0, 4);
    struct Case
    {
        const char* name;
        QVector2D p, q;
        int skipped;
        bool hit;
        int edge;
        float t;
    };
    // Edges are numbered 0 for ab, 1 for bc and 2 for ca. The line y = 1 from x = -1 to 5 crosses
    // ca at x = 0, t = 1/6, and bc at x = 3, t = 2/3; the smaller t wins unless that edge is the
    // skipped one. Passing -1 skips none.
    const Case cases[] = {
        {"enters through ab", {1, -1}, {1, 1}, -1, true, 0, 0.5f},
        {"crosses two edges, first wins", {-1, 1}, {5, 1}, -1, true, 2, 1.0f / 6},
        {"first edge skipped", {-1, 1}, {5, 1}, 2, true, 1, 2.0f / 3},
        {"inside only", {1, 1}, {1.5f, 1.5f}, -1, false, -1, 0},
        {"collinear with an edge", {-1, 0}, {5, 0}, -1, false, -1, 0},
    };
    for (const Case& k : cases) {
        // Starts at a value that is no edge number, so the check after a miss proves that the
        // query sets it to -1.
        int edge = 99;
        float t = -1;
        EXPECT_EQ(ka::IntersectSegmentTriangleEdges2D(k.p, k.q, a, b, c, edge, t, k.skipped), k.hit) << k.name;
        EXPECT_EQ(edge, k.edge) << k.name;
        if (k.hit) {
            EXPECT_NEAR(t, k.t, 1e-5f) << k.name;
        }
    }
}

TEST(IntersectionTest, ClipByCubeGivesTheSectionArea)
{
    struct Case
    {
        const char* name;
        QVector<QVector3D> triangle;
        float area;
    };
    // Large enough for the triangle to reach past the cube on every side, so what remains after
    // clipping is the full cross-section.
    const float s = 20;
    const Case cases[] = {
        // The plane z = 0.5 cuts the unit cube in a unit square.
        {"square section", {{-s, -s, 0.5f}, {3 * s, -s, 0.5f}, {-s, 3 * s, 0.5f}}, 1},
        // x + y + z = 1.5 cuts it in the regular hexagon of side sqrt(1/2).
        {"hexagon section", {{30, -14.25f, -14.25f}, {-14.25f, 30, -14.25f}, {-14.25f, -14.25f, 30}},
         3 * std::sqrt(3.0f) / 4},
        {"hexagon section, clockwise", {{30, -14.25f, -14.25f}, {-14.25f, -14.25f, 30}, {-14.25f, 30, -14.25f}},
         3 * std::sqrt(3.0f) / 4},
    };
    for (const Case& k : cases) {
        QVector<QVector3D> out;
        EXPECT_TRUE(ka::ClipTrianglesByPlanes(k.triangle, UnitCubePlanes(), out)) << k.name;
        ASSERT_EQ(out.size() % 3, 0);
        // The area does not depend on how the section is split into triangles. For a hexagon of
        // side sqrt(1/2) it is 3 * sqrt(3) / 2 * 1/2, about 1.299.
        EXPECT_NEAR(TriangleListArea(out), k.area, 1e-4f) << k.name;
        for (const QVector3D& point : out)
            for (const ka::Plane& plane : UnitCubePlanes())
                EXPECT_LE(plane.Distance(point), 1e-4f) << k.name;
    }
}

TEST(IntersectionTest, ClipKeepsDropsAndFans)
{
    const QVector<QVector3D> inside{{0.1f, 0.1f, 0.5f}, {0.9f, 0.1f, 0.5f}, {0.1f, 0.9f, 0.5f}};
    const QVector<QVector3D> outside{{2, 2, 2}, {3, 2, 2}, {2, 3, 2}};
    const QVector<QVector3D> inPlane{{1, 0.1f, 0.1f}, {1, 0.9f, 0.1f}, {1, 0.1f, 0.9f}}; // lies in x = 1
    // One corner past x = 1: what is left is a quadrilateral, split as a fan from its first point.
    const QVector<QVector3D> quad{{0, 0, 0.5f}, {2, 0, 0.5f}, {0, 1, 0.5f}};
    const QVector<ka::Plane> xMax{ka::Plane(QVector3D(1, 0, 0), 1)};
    struct Case
    {
        const char* name;
        QVector<QVector3D> triangles;
        QVector<ka::Plane> planes;
        // True when a triangle was sliced by a plane. Keeping or dropping whole triangles leaves
        // it false, so false does not mean that the output equals the input.
        bool cut;
        QVector<QVector3D> expected;
    };
    // For the fan, the edge from (2, 0) to (0, 1) meets x = 1 at y = 0.5. The remaining corners
    // (0, 0), (1, 0), (1, 0.5) and (0, 1) become two triangles that share the first corner and
    // keep the winding.
    const Case cases[] = {
        {"no planes copies", inside + outside, {}, false, inside + outside},
        {"inside kept", inside, UnitCubePlanes(), false, inside},
        {"outside dropped", outside, UnitCubePlanes(), false, {}},
        {"in a plane dropped", inPlane, UnitCubePlanes(), false, {}},
        {"quad fanned", quad, xMax, true,
         {{0, 0, 0.5f}, {1, 0, 0.5f}, {1, 0.5f, 0.5f}, {0, 0, 0.5f}, {1, 0.5f, 0.5f}, {0, 1, 0.5f}}},
    };
    for (const Case& k : cases) {
        // The list starts with one point to show that results are added behind existing contents,
        // so a caller that wants a fresh list has to clear it first.
        QVector<QVector3D> out{{7, 7, 7}};
        EXPECT_EQ(ka::ClipTrianglesByPlanes(k.triangles, k.planes, out), k.cut) << k.name;
        EXPECT_EQ(out.first(), QVector3D(7, 7, 7)) << "appends";
        EXPECT_EQ(out.mid(1), k.expected) << k.name;
    }
}

} // namespace
