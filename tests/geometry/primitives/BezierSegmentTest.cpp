/*
 * Samples a cubic Bezier segment in fixed parameter steps and adaptively, by an angle and a chord
 * length limit. The fixed samples are compared with a separate evaluation in double precision. The
 * adaptive ones are checked against short exact lists, against the shape of an arc, and for
 * staying bounded when the input is not finite or is huge.
 */
#include "geometry/primitives/BezierSegment.h"
#include "geometry/primitives/PointListCheck.h"

#include "support/ResourceCost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using ka::BezierSegment;
using ka::testing::ExpectPoints;

// The curve in double precision, independent of the class's mixed-precision weights.
QVector2D CurvePoint(const QVector2D& p0, const QVector2D& p1, const QVector2D& c0, const QVector2D& c1, double t)
{
    const double u = 1.0 - t;
    // The Bernstein weights sum to 1. At t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
    const double w[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
    // The parameters list both ends before the handles, but the weights need the order along the
    // curve: end, handle, handle, end.
    const QVector2D* points[4] = {&p0, &c0, &c1, &p1};
    double x = 0, y = 0;
    for (int i = 0; i < 4; ++i) {
        x += w[i] * points[i]->x();
        y += w[i] * points[i]->y();
    }
    return QVector2D(float(x), float(y));
}

TEST(BezierSegmentTest, FixedSteps)
{
    const QVector2D p0(1, 2), p1(40, -3), c0(10, 30), c1(35, 25);
    const BezierSegment segment(p0, p1, c0, c1);
    struct Case
    {
        int count;
    };
    for (const Case c : {Case{25}, Case{32}, Case{2}}) {
        // The list starts with a stray point, so the size check fails unless Sample replaces the
        // old contents.
        QVector<QVector2D> out{{9, 9}};
        segment.Sample(c.count, out);
        ASSERT_EQ(out.size(), c.count);
        EXPECT_EQ(out.first(), p0);
        EXPECT_EQ(out.last(), p1);
        for (int k = 0; k < c.count; ++k) {
            // The samples include both ends, so count points leave count - 1 steps: 25 points are
            // 1/24 apart in t.
            const QVector2D expected = CurvePoint(p0, p1, c0, c1, double(k) / (c.count - 1));
            EXPECT_NEAR((out[k] - expected).length(), 0.0f, 1e-4f) << "count " << c.count << " point " << k;
        }
    }
    QVector<QVector2D> out{{9, 9}};
    segment.Sample(0, out);
    EXPECT_TRUE(out.isEmpty());
    segment.Sample(-3, out);
    EXPECT_TRUE(out.isEmpty());
    // A single point leaves no step to divide by, and the result is the start point.
    segment.Sample(1, out);
    EXPECT_EQ(out, QVector<QVector2D>{p0});
}

TEST(BezierSegmentTest, AdaptiveExamples)
{
    struct Case
    {
        const char* name;
        BezierSegment segment;
        float angle, maxLength;
        QVector<QVector2D> expected;
    };
    // Even a straight segment gets its middle point. With a chord limit of 2 the length 8 is
    // halved to 4 and then to 2, which no longer exceeds the limit. In the last case the middle is
    // (0.5, 0.6), about 0.78 from the start, so splitting stops there despite the tight limits.
    const Case cases[] = {
        {"straight, no length limit", BezierSegment({0, 0}, {30, 60}, {10, 20}, {20, 40}), 2, -1,
         {{0, 0}, {15, 30}, {30, 60}}},
        {"straight, chords of 2", BezierSegment({0, 0}, {8, 0}, {8.0f / 3, 0}, {16.0f / 3, 0}), 2, 2,
         {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 0}}},
        {"shorter than 1 to its middle", BezierSegment({0, 0}, {1, 0}, {0, 0.8f}, {1, 0.8f}), 0.01f, 0.1f,
         {{0, 0}, {0.5f, 0.6f}, {1, 0}}},
    };
    for (const Case& c : cases) {
        QVector<QVector2D> out{{9, 9}};
        c.segment.SampleAdaptive(c.angle, c.maxLength, out);
        SCOPED_TRACE(c.name);
        ExpectPoints(out, c.expected, 1e-5f);
    }
}

TEST(BezierSegmentTest, AdaptiveFollowsACurve)
{
    // A quarter-circle-like arc of radius 100.
    const float k = 100 * 0.5523f;
    // With these handles the middle of the curve is about (70.71, 70.71), again at radius 100,
    // which is why the radius can be checked at every sample.
    const QVector2D p0(100, 0), p1(0, 100), c0(100, k), c1(k, 100);
    const BezierSegment segment(p0, p1, c0, c1);
    QVector<QVector2D> coarse, fine;
    segment.SampleAdaptive(10, -1, coarse);
    segment.SampleAdaptive(1, -1, fine);
    EXPECT_GT(coarse.size(), 3);
    EXPECT_GT(fine.size(), coarse.size());
    for (const QVector<QVector2D>* points : {&coarse, &fine}) {
        EXPECT_EQ(points->first(), p0);
        EXPECT_EQ(points->last(), p1);
        for (int i = 1; i < points->size(); ++i) {
            // In parameter order: the arc runs anticlockwise, so the angle grows.
            EXPECT_GT(std::atan2((*points)[i].y(), (*points)[i].x()),
                      std::atan2((*points)[i - 1].y(), (*points)[i - 1].x()));
            EXPECT_NEAR((*points)[i].length(), 100.0f, 0.05f);
        }
    }
}

TEST(BezierSegmentTest, AdaptiveEndsOnBadInput)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        BezierSegment segment;
        // An upper bound on the result. Three points are the two ends and the middle; 2^19 + 1
        // points are the ends of 2^19 pieces.
        int maxPoints;
    };
    const Case cases[] = {
        {"nan handle", BezierSegment({0, 0}, {100, 0}, {nan, 5}, {50, 50}), 3},
        {"infinite end", BezierSegment({0, 0}, {inf, 0}, {10, 5}, {50, 50}), 3},
        {"huge coordinates", BezierSegment({0, 0}, {1e30f, 0}, {0, 1e30f}, {1e30f, 1e30f}), (1 << 19) + 1},
    };
    for (const Case& c : cases) {
        const qint64 start = ka::testing::ProcessorMs();
        QVector<QVector2D> out;
        // Chords of a curve 1e30 wide cannot come near a limit of 0.001 within that bound, so
        // something other than the limits has to end the splitting.
        c.segment.SampleAdaptive(0.5f, 0.001f, out);
        EXPECT_GE(out.size(), 3) << c.name;
        EXPECT_LE(out.size(), c.maxPoints) << c.name;
        EXPECT_LT(ka::testing::ProcessorMs() - start, 20000) << c.name;
    }
}

} // namespace
