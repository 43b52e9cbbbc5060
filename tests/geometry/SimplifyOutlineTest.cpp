// The smooth curve through outline points, checked against the cubic pieces worked out here from
// their definition (midpoint control points split by the span lengths).

#include "geometry/SimplifyOutline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

QVector2D Cubic(const QVector2D& p0, const QVector2D& c0, const QVector2D& c1, const QVector2D& p1, double t)
{
    const double s = 1.0 - t;
    return p0 * float(s * s * s) + c0 * float(3 * s * s * t) + c1 * float(3 * s * t * t) + p1 * float(t * t * t);
}

TEST(SimplifyOutline, PiecesPassThroughEveryPointWithSharedTangents)
{
    EXPECT_TRUE(ka::SimplifyOutline({}, 0.0f).isEmpty());
    EXPECT_TRUE(ka::SimplifyOutline({{0, 0}, {1, 1}}, 5.0f).isEmpty());

    const QVector<QVector2D> points{{0, 0}, {4, 3}, {4, 10}, {-2, 12}, {-2, 20}};
    const QVector<QVector2D> curve = ka::SimplifyOutline(points, 0.0f, 7.0f);
    ASSERT_EQ(curve.size(), 4 * 24 + 1);
    for (int i = 0; i < points.size(); ++i)
        EXPECT_EQ(curve[24 * i], points[i]) << i;

    // The second piece by hand: point 1's outgoing and point 2's incoming control points.
    auto control = [&](int i, bool out) {
        const QVector2D a = (points[i - 1] + points[i]) * 0.5f, b = (points[i] + points[i + 1]) * 0.5f;
        const float l1 = (points[i] - points[i - 1]).length(), l2 = (points[i + 1] - points[i]).length();
        const QVector2D split = a + (b - a) * (l1 / (l1 + l2));
        return points[i] + ((out ? b : a) - split);
    };
    for (int k = 0; k <= 24; ++k) {
        const QVector2D expected = Cubic(points[1], control(1, true), control(2, false), points[2], k / 24.0);
        EXPECT_NEAR(curve[24 + k].x(), expected.x(), 1e-4) << k;
        EXPECT_NEAR(curve[24 + k].y(), expected.y(), 1e-4) << k;
    }
    // Smooth at the joins: the pieces either side of point 2 leave it in one direction.
    const QVector2D before = (curve[48] - curve[47]).normalized(), after = (curve[49] - curve[48]).normalized();
    EXPECT_GT(QVector2D::dotProduct(before, after), 0.99f);
    // Without guides the ends start straight towards their neighbour's control point.
    const QVector2D start = Cubic(points[0], points[0], control(1, false), points[1], 1.0 / 24.0);
    EXPECT_NEAR(curve[1].x(), start.x(), 1e-4);
    EXPECT_NEAR(curve[1].y(), start.y(), 1e-4);

    // Guides bend the end pieces towards a vertical start and finish, the points still on it.
    const QVector<QVector2D> guided = ka::SimplifyOutline(points, 10.0f);
    ASSERT_EQ(guided.size(), curve.size());
    EXPECT_EQ(guided.first(), points.first());
    EXPECT_EQ(guided.last(), points.last());
    EXPECT_NE(guided[1], curve[1]);
    const QVector2D lead = guided[1] - guided[0];
    EXPECT_LT(std::abs(lead.x()) / lead.length(), std::abs((curve[1] - curve[0]).x()) / (curve[1] - curve[0]).length());

    // Coincident points make no NaN.
    for (const QVector2D& p : ka::SimplifyOutline({{1, 1}, {1, 1}, {1, 1}}, 0.0f)) {
        EXPECT_NEAR(p.x(), 1.0f, 1e-6f);
        EXPECT_NEAR(p.y(), 1.0f, 1e-6f);
    }
}

} // namespace
