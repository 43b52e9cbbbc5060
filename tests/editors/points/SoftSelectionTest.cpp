/*
 * Checks how a soft selection grows from its origins over the faces, which weight each reached
 * point gets and which colour goes to the sink. A test builds points and faces, wraps them with
 * Over, sets the origins and calls ColourSelection, then reads the selection lists, the weights
 * and the recorded colours. Simple chains have expected values worked out by hand; an irregular
 * grid is compared with RecursiveGrowth, a slow second implementation in this file. The remaining
 * tests cover coincident points, their cost on a dense mesh and coordinates that are not numbers.
 */
#include "editors/points/PointColourSink.h"
#include "editors/points/SoftSelection.h"

#include "support/ResourceCost.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

#include <cmath>
#include <functional>
#include <iostream>
#include <random>

namespace {

// The colour of points outside the selection's influence, weight 1 included.
const QVector4D kBlue(0, 0, 1, 1);

// Keeps what the selection paints. Set writes into the list that Fill has sized, so Fill has to
// come first; the count lets a test check that the background was painted just once.
struct ColourList : ka::PointColourSink
{
    QVector<QVector4D> colours;
    int fills = 0;
    void Fill(int count, const QVector4D& colour) override
    {
        ++fills;
        colours = QVector<QVector4D>(count, colour);
    }
    void Set(int point, const QVector4D& colour) override { colours[point] = colour; }
};

// The ramp entry for a weight w below 1 is int(18 * w) in these tests: 0.2 gives 3, 0.5 gives 9
// and 0.99 gives 17.
QVector4D Entry(int k)
{
    return QVector4D(ka::SoftSelection::ColourRamp()[k], 1.0f);
}

/// Points 10 apart along x, each joined to the next by a degenerate triangle.
void Chain(int count, QVector<QVector3D>& points, ka::FaceArray& faces)
{
    for (int i = 0; i < count; ++i)
        points.append(QVector3D(10.0f * i, 0, 0));
    // Repeating the second corner makes a face that joins just two points, so growth can walk
    // along the chain in one line.
    for (int i = 0; i + 1 < count; ++i)
        faces.AddTriangle(uint(i), uint(i + 1), uint(i + 1));
}

ka::SoftSelection Over(const QVector<QVector3D>& points, const ka::FaceArray& faces, float radius)
{
    ka::SoftSelection s;
    s.SetGeometry(points, faces, ka::AABoundingBox(points, 0, points.size()));
    s.softRadius = radius;
    return s;
}

/// The growth written as the recursion it is described by, every ring grown again at every level,
/// to hold the stack-based growth to: same points, same weights.
struct RecursiveGrowth
{
    // Points and faces are held by reference, so the caller's lists must outlive this object.
    const QVector<QVector3D>& p;
    const ka::FaceArray& faces;
    float radius;
    // One set per reached position, holding the vertices at that place. Sets are appended in the
    // order of reach and stay, which is how a later origin finds points already taken.
    QVector<QSet<int>> rings;
    QVector<float> weights;

    bool InAnyRing(int v) const
    {
        for (const QSet<int>& r : rings)
            if (r.contains(v))
                return true;
        return false;
    }
    QSet<int> At(int v) const
    {
        QSet<int> out;
        for (int i = 0; i < p.size(); ++i)
            if (p[i] == p[v])
                out.insert(i);
        return out;
    }
    void Weigh(float d, int k)
    {
        // The minimum lets a later, shorter sum replace an earlier one, and caps the weight at 1.
        for (int v : rings[k])
            weights[v] = std::min(weights[v], std::min(1.0f, d / radius));
    }
    // The ring is taken by value because appending to rings further down can move the storage that
    // a reference to one of its elements would point into.
    void Grow(float d, QSet<int> ring, int o)
    {
        QVector<int> neighbours;
        QVector<QVector3D> seen;
        // Keeps one vertex per position, as At later collects the others at that place.
        auto take = [&](int v) {
            if (!seen.contains(p[v])) {
                seen.append(p[v]);
                neighbours.append(v);
            }
        };
        for (int f = 0; f < faces.FaceCount(); ++f) {
            const uint* c = faces.Face(f);
            const int a = int(c[0]), b = int(c[1]), e = int(c[2]);
            if (ring.contains(a)) { take(b); take(e); }
            if (ring.contains(b)) { take(a); take(e); }
            if (ring.contains(e)) { take(a); take(b); }
        }
        const int first = rings.size();
        // The sum adds the straight distance from the origin, not the length of the last edge, and
        // must stay strictly below the radius.
        for (int v : neighbours)
            if (!InAnyRing(v) && d + (p[v] - p[o]).length() < radius)
                rings.append(At(v));
        // The size is read again on each pass, so rings appended by the nested calls are grown
        // here too, with this level's smaller sum. On a chain with steps of 10, point 2 first gets
        // 10 + 20 = 30 from the nested level and then 0 + 20 = 20 from this one, and Weigh keeps
        // 20.
        for (int k = first; k < rings.size(); ++k) {
            // Any member will do, since the vertices of a ring share one position.
            const int r = *rings[k].begin();
            const float d2 = d + (p[r] - p[o]).length();
            Grow(d2, rings[k], o);
            Weigh(d2, k);
        }
    }
    void Run(const QVector<int>& origins)
    {
        weights = QVector<float>(p.size(), 1.0f);
        // The order of origins matters: what the first one has reached is closed to the next.
        for (int o : origins) {
            rings.append(At(o));
            Weigh(0, rings.size() - 1);
            Grow(0, rings.last(), o);
        }
    }
};

TEST(SoftSelection, ChainWeightsFollowTheStraightDistance)
{
    struct Case
    {
        int origin;
        QSet<int> grown;
    };
    // Distances are summed down the chain of growth: from point 0, point 2 is reached with 10 + 20
    // and point 3 would need 20 + 30, beyond 35.
    const Case cases[] = {{0, {0, 1, 2}}, {5, {3, 4, 5, 6, 7}}, {9, {7, 8, 9}}};
    for (const Case& c : cases) {
        QVector<QVector3D> points;
        ka::FaceArray faces;
        Chain(10, points, faces);
        ka::SoftSelection s = Over(points, faces, 35);
        ColourList sink;
        s.softOrigins = {c.origin};
        s.ColourSelection({c.origin}, {}, false, sink);
        const QSet<int> grown(s.selectedPoints.begin(), s.selectedPoints.end());
        EXPECT_EQ(grown, c.grown) << "origin " << c.origin;
        ASSERT_EQ(s.selectionWeights.size(), s.selectedPoints.size());
        for (int k = 0; k < s.selectedPoints.size(); ++k) {
            const int v = s.selectedPoints[k];
            const float expected = std::min(1.0f, std::abs(points[v].x() - points[c.origin].x()) / 35.0f);
            EXPECT_FLOAT_EQ(s.selectionWeights[k], expected) << "point " << v;
            EXPECT_EQ(s.selectedPositions[k], points[v]);
            EXPECT_EQ(sink.colours[v], QVector4D(ka::SoftSelection::RampColour(expected), 1)) << v;
        }
        // Points that were not reached keep weight 1 and the background colour.
        for (int v = 0; v < points.size(); ++v)
            if (!grown.contains(v)) {
                EXPECT_EQ(s.weights[v], 1.0f);
                EXPECT_EQ(sink.colours[v], kBlue);
            }
    }
}

TEST(SoftSelection, GrowthMatchesTheRecursionOnAnIrregularGrid)
{
    // A jittered 9 × 9 grid with a few doubled points (a seam), two origins.
    std::mt19937 random(7);
    // At most 3 either way on a spacing of 10 leaves neighbouring columns and rows at least 4
    // apart.
    std::uniform_real_distribution<float> jitter(-3.0f, 3.0f);
    QVector<QVector3D> points;
    const int n = 9;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            points.append(QVector3D(10.0f * x + jitter(random), 10.0f * y + jitter(random), jitter(random)));
    ka::FaceArray faces;
    auto at = [&](int x, int y) { return uint(y * n + x); };
    // The copies of column 4 come after the 81 grid points, so they have the indices 81 to 89.
    QVector<uint> seam;
    for (int y = 0; y < n; ++y) {
        seam.append(uint(points.size()));
        points.append(points[int(at(4, y))]);
    }
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            // Right of the seam column the faces use its copies.
            auto v = [&](int xx, int yy) { return xx == 4 && x >= 4 ? seam[yy] : at(xx, yy); };
            faces.AddTriangle(v(x, y), v(x + 1, y), v(x + 1, y + 1));
            faces.AddTriangle(v(x, y), v(x + 1, y + 1), v(x, y + 1));
        }
    for (float radius : {15.0f, 28.0f, 45.0f}) {
        const QVector<int> origins{int(at(3, 3)), int(at(5, 4))};
        RecursiveGrowth reference{points, faces, radius, {}, {}};
        reference.Run(origins);
        ka::SoftSelection s = Over(points, faces, radius);
        ColourList sink;
        s.softOrigins = origins;
        s.ColourSelection(origins, {}, false, sink);
        QSet<int> expected;
        for (const QSet<int>& r : reference.rings)
            expected += r;
        EXPECT_EQ(QSet<int>(s.selectedPoints.begin(), s.selectedPoints.end()), expected) << radius;
        // Equal ring counts show that coincident seam points were taken as one ring and not
        // reached twice.
        EXPECT_EQ(s.RingCount(), reference.rings.size()) << radius;
        for (int v = 0; v < points.size(); ++v)
            EXPECT_FLOAT_EQ(s.weights[v], reference.weights[v]) << "radius " << radius << " point " << v;
    }
}

TEST(SoftSelection, Colours)
{
    QVector<QVector3D> points;
    ka::FaceArray faces;
    Chain(6, points, faces);
    points[5] = points[4];  // 4 and 5 coincide
    struct Case
    {
        const char* name;
        float radius;
        QVector<int> given;           // selection as the caller gives it
        QVector<int> origins;
        QVector<float> weights;
        bool matchCoincident;
        QVector<int> selected;        // selection afterwards
        QVector<QVector4D> colours;
    };
    const QVector4D b = kBlue;
    // Radius 0 makes the origins themselves the selection, with weight 0. A weight list whose
    // length differs from the selection's colours nothing. In the row "coincident lower keeps"
    // points 5 and 4 share a place but have weights of their own, 0.2 and 0.5, so they keep the
    // entries 3 and 9.
    const Case cases[] = {
        {"ramp entries", 50, {0, 1, 2}, {0}, {0.0f, 0.5f, 1.0f}, false, {0, 1, 2}, {Entry(0), Entry(9), b, b, b, b}},
        {"weight above 1", 50, {0, 1}, {0}, {2.0f, 0.99f}, false, {0, 1}, {b, Entry(17), b, b, b, b}},
        {"no origins", 50, {1, 2}, {}, {}, false, {1, 2}, {b, b, b, b, b, b}},
        {"radius 0", 0, {}, {1, 3}, {}, false, {1, 3}, {b, Entry(0), b, Entry(0), b, b}},
        {"wrong length", 50, {0, 1, 2}, {0}, {0.0f, 0.5f}, false, {0, 1, 2}, {b, b, b, b, b, b}},
        {"coincident follows", 50, {4}, {4}, {0.5f}, true, {4}, {b, b, b, b, Entry(9), Entry(9)}},
        {"coincident lower keeps", 50, {5, 4}, {4}, {0.2f, 0.5f}, true, {5, 4},
         {b, b, b, b, Entry(9), Entry(3)}},
        {"coincident unmatched", 50, {4}, {4}, {0.5f}, false, {4}, {b, b, b, b, Entry(9), b}},
    };
    for (const Case& c : cases) {
        ka::SoftSelection s = Over(points, faces, c.radius);
        s.selectedPoints = c.given;
        ColourList sink;
        s.ColourSelection(c.origins, c.weights, c.matchCoincident, sink);
        EXPECT_EQ(sink.fills, 1) << c.name;
        EXPECT_EQ(s.selectedPoints, c.selected) << c.name;
        EXPECT_EQ(sink.colours, c.colours) << c.name;
        // Wrapping the literal in QByteArray compares the text; two plain char pointers would
        // compare addresses.
        if (c.name == QByteArray("radius 0")) {
            EXPECT_EQ(s.weights[1], 0.0f);
            EXPECT_EQ(s.weights[3], 0.0f);
        }
    }
}

TEST(SoftSelection, TwoOriginsFirstReachKeepsItsWeight)
{
    QVector<QVector3D> points;
    ka::FaceArray faces;
    Chain(7, points, faces);
    ka::SoftSelection s = Over(points, faces, 35);
    ColourList sink;
    // Point 2 is reached from origin 0 (20 away) though it lies 10 from origin 3.
    s.softOrigins = {0, 3};
    s.ColourSelection(s.softOrigins, {}, false, sink);
    // Distances along the chain. Point 6 would need 20 + 30 = 50 from origin 3, beyond 35, so it
    // stays unreached and its 35 stands for weight 1.
    const float expected[] = {0, 10, 20, 0, 10, 20, 35};
    for (int v = 0; v < 7; ++v)
        EXPECT_FLOAT_EQ(s.weights[v], expected[v] / 35.0f) << v;
    EXPECT_EQ(sink.colours[2], Entry(int(18 * 20 / 35.0f)));
    EXPECT_EQ(sink.colours[6], kBlue);
    EXPECT_EQ(s.selectedPoints.size(), 6);
}

TEST(SoftSelection, CoincidentColoursOnASmallMeshStayQuick)
{
    // 40,000 points inside 3 units, each position held by two of them (4k + 1 repeats 4k, 4k + 3
    // repeats 4k + 2); every 4k is selected: its twin takes its colour, the other pair stays blue.
    QVector<QVector3D> points;
    for (int i = 0; i < 20000; ++i) {
        // 100 x 100 positions 0.03 apart fill one layer; the second layer lies 0.0001 above it and
        // must not count as coincident.
        const QVector3D p(3.0f * float(i % 100) / 100.0f, 3.0f * float(i / 100 % 100) / 100.0f, 1e-4f * float(i / 10000));
        points << p << p;
    }
    ka::SoftSelection s = Over(points, {}, 0);
    QVector<int> origins;
    for (int i = 0; i < points.size(); i += 4)
        origins << i;
    ColourList sink;
    const qint64 start = ka::testing::ProcessorMs();
    s.ColourSelection(origins, {}, true, sink);
    const qint64 elapsed = ka::testing::ProcessorMs() - start;
    std::cout << "coincident colours, 40k points in 3 units: " << elapsed << " ms" << std::endl;
    EXPECT_LT(elapsed, 1000); // under the sanitizers; comparing each selected point with all takes seconds
    for (int i = 0; i < points.size(); ++i)
        ASSERT_EQ(sink.colours[i], i % 4 < 2 ? Entry(0) : kBlue) << i;
}

TEST(SoftSelection, CoincidentVerticesSkipNotANumber)
{
    const float nan = std::nanf("");
    // A coordinate that is not a number equals nothing, itself included, so vertex 3 does not even
    // find itself. -0 equals 0, so vertex 4 belongs with vertex 1.
    const QVector<QVector3D> points{{1, 2, 3}, {0, 0, 0}, {1, 2, 3}, {nan, 0, 0}, {-0.0f, 0, 0}};
    ka::SoftSelection s = Over(points, {}, 10);
    QSet<int> out;
    s.CoincidentVertices(2, out);
    EXPECT_EQ(out, QSet<int>({0, 2}));
    out.clear();
    s.CoincidentVertices(3, out);
    EXPECT_TRUE(out.isEmpty());
    out.clear();
    s.CoincidentVertices(1, out);
    EXPECT_EQ(out, QSet<int>({1, 4}));
}

} // namespace
