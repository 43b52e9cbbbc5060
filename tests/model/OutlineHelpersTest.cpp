/*
 * Checks the outline functions on small shapes whose results can be worked out by hand, and the
 * hull also against an external program on a random cloud. Outlines are lists of 2D points, and
 * the closed ones do not repeat their first point at the end. Tables of cases cover the ordinary
 * shapes together with empty, single-point and non-finite input. The last test counts mesh
 * vertices on the inner side of a set of planes.
 */
#include "model/OutlineHelpers.h"

#include "model/Mesh.h"
#include "model/core/Plane.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMatrix4x4>
#include <QRandomGenerator>
#include <QStringList>

#include <cmath>
#include <limits>
#include <set>
#include <utility>

namespace {

using Outline = QVector<QVector2D>;

// Runs counter-clockwise from the lower left corner (x0, y0) and has four points; the closing side
// is implied.
Outline Square(float x0, float y0, float side)
{
    return {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
}

// Runs counter-clockwise from (radius, 0). The last point lies one step before the first, so the
// start is not repeated.
Outline Circle(float radius, int count)
{
    Outline circle;
    for (int i = 0; i < count; ++i) {
        const double a = 2.0 * M_PI * i / count;
        circle.append(QVector2D(float(radius * std::cos(a)), float(radius * std::sin(a))));
    }
    return circle;
}

// Distance from p to the boundary of the axis-aligned square [x0, x0 + side]^2.
float DistanceToSquareBoundary(const QVector2D& p, float x0, float side)
{
    const float dx = std::min(std::abs(p.x() - x0), std::abs(p.x() - x0 - side));
    const float dy = std::min(std::abs(p.y() - x0), std::abs(p.y() - x0 - side));
    const bool insideX = p.x() >= x0 - 1e-4f && p.x() <= x0 + side + 1e-4f;
    const bool insideY = p.y() >= x0 - 1e-4f && p.y() <= x0 + side + 1e-4f;
    if (insideX && insideY)
        return std::min(dx, dy);
    // A point more than the small slack outside the square gets the largest float, so it fails
    // whatever limit the caller sets.
    return std::numeric_limits<float>::max();
}

TEST(OutlineHelpersTest, Hull)
{
    struct Case
    {
        const char* name;
        Outline points;
        Outline hull;
    };
    // The hull starts at the leftmost point, the lower one on a tie, and runs counter-clockwise
    // whatever the input order. Points in the middle of a side are dropped, so a line leaves its
    // two ends, and a single point leaves nothing.
    const Case cases[] = {
        {"square and centre", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"shuffled, repeated", {{1, 1}, {0.5f, 0.5f}, {0, 1}, {1, 0}, {0, 0}, {1, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"collinear points dropped", {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}, {0, 1}}, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
        {"points on a line", {{2, 2}, {0, 0}, {1, 1}}, {{0, 0}, {2, 2}}},
        {"two points", {{3, 1}, {-1, 4}}, {{-1, 4}, {3, 1}}},
        {"one point", {{3, 1}}, {}},
        {"none", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ka::OutlineHull(c.points), c.hull) << c.name;
}

// A random cloud against qhull's own hull: same vertices, counter-clockwise, leftmost first.
TEST(OutlineHelpersTest, HullMatchesQhull)
{
    if (!ka::testing::HaveTool(QStringLiteral("qconvex")))
        GTEST_SKIP() << "qconvex (qhull-bin) is missing";
    QRandomGenerator random(12);
    Outline cloud;
    QString input = QStringLiteral("2\n300\n");
    for (int i = 0; i < 300; ++i) {
        // Whole numbers within 500 of zero are exact both as floats and in the text file, so the
        // two hulls can be compared without a tolerance.
        const QVector2D p(float(random.bounded(1000)) - 500.0f, float(random.bounded(700)) - 350.0f);
        cloud.append(p);
        input += QStringLiteral("%1 %2\n").arg(double(p.x())).arg(double(p.y()));
    }
    const QString path = ka::testing::MakeTempFolder(QStringLiteral("hull")) + QStringLiteral("/cloud.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(input.toLatin1());
    file.close();
    QString output;
    // Fx: the indices of the extreme points.
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("qconvex Fx < ") + path},
                                      &output),
              0)
        << output.toStdString();
    QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    const int count = lines.takeFirst().trimmed().toInt();
    // Sets of coordinates, because the order of the two hulls may differ and two cloud points with
    // different indices may coincide.
    std::set<std::pair<float, float>> expected;
    for (int i = 0; i < count; ++i) {
        const QVector2D p = cloud[lines[i].trimmed().toInt()];
        expected.insert({p.x(), p.y()});
    }

    const Outline hull = ka::OutlineHull(cloud);
    std::set<std::pair<float, float>> got;
    for (const QVector2D& p : hull)
        got.insert({p.x(), p.y()});
    EXPECT_EQ(got, expected);
    ASSERT_EQ(hull.size(), int(got.size())) << "no point twice";
    for (int i = 0; i < hull.size(); ++i) {
        const QVector2D a = hull[i], b = hull[(i + 1) % hull.size()], c = hull[(i + 2) % hull.size()];
        // The cross product of a to b and a to c is positive for a strict left turn, so this rules
        // out clockwise order and also points on a straight side.
        EXPECT_GT((b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x()), 0.0f) << i;
        EXPECT_TRUE(hull[0].x() < a.x() || (hull[0].x() == a.x() && hull[0].y() <= a.y())) << i;
    }
}

// Without an extension just the segments that have a neighbour on both sides are sampled, and the
// last point is appended. Three points have no such segment and give one point, two points give
// none, and four points give 24 + 1 = 25.
TEST(OutlineHelpersTest, SmoothOpenOutline)
{
    const Outline three = {{0, 0}, {10, 5}, {20, 0}};
    EXPECT_EQ(ka::SmoothOpenOutline(three, 10.0f, 0.0f), Outline{QVector2D(20, 0)});
    EXPECT_TRUE(ka::SmoothOpenOutline({{0, 0}, {10, 5}}, 10.0f, 0.0f).isEmpty());

    // Four points: the middle segment sampled at 24 steps (its end dropped), then the last point.
    const Outline four = {{0, 0}, {10, 0}, {20, 10}, {30, 10}};
    const Outline curve = ka::SmoothOpenOutline(four, 0.1f, 0.0f);
    ASSERT_EQ(curve.size(), 25);
    EXPECT_EQ(curve.first(), four[1]);
    EXPECT_EQ(curve.last(), four[3]);
    EXPECT_NEAR(curve[12].x(), 15.0f, 1e-4f) << "symmetric about the middle of the segment";
    EXPECT_NEAR(curve[12].y(), 5.0f, 1e-4f);
    for (int i = 1; i < 24; ++i)
        EXPECT_GT(curve[i].x(), curve[i - 1].x()) << i;
    EXPECT_LT((curve[23] - four[2]).length(), 1.0f);

    // An extension lengthens the ends, so every segment of the polyline is smoothed.
    const Outline extended = ka::SmoothOpenOutline(three, 10.0f, 2.0f);
    // Both segments are sampled now, 24 points each plus the last point, so index 24 is where the
    // second segment starts.
    ASSERT_EQ(extended.size(), 2 * 24 + 1);
    EXPECT_EQ(extended.first(), three[0]);
    EXPECT_EQ(extended[24], three[1]);
    EXPECT_EQ(extended.last(), three[2]);
}

TEST(OutlineHelpersTest, SmoothClosedOutlinePassesThroughEveryPoint)
{
    const Outline square = Square(-50, -50, 100);
    const Outline smooth = ka::SmoothClosedOutline(square);
    ASSERT_GT(smooth.size(), 4 * 8);
    EXPECT_EQ(smooth.first(), square[0]);
    // Index of the corner expected next. Corner 0 was checked above, and the comparison is exact,
    // so the curve has to hit the corners themselves.
    int next = 1;
    for (const QVector2D& p : smooth) {
        ASSERT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
        if (next < 4 && p == square[next])
            ++next;
        // Bulging out between the corners, never inside the square's inscribed circle.
        EXPECT_GT(p.length(), 50.0f);
        // The corners lie 70.7 from the centre, so 75 leaves little room for overshoot. The middle
        // of a straight side would lie at exactly 50 and fail the strict lower limit.
        EXPECT_LT(p.length(), 75.0f);
    }
    EXPECT_EQ(next, 4) << "every corner, in order";
    EXPECT_NE(smooth.last(), square[0]) << "the first point is not repeated";
    EXPECT_TRUE(ka::SmoothClosedOutline({}).isEmpty());
}

TEST(OutlineHelpersTest, IsOutlineCircular)
{
    struct Case
    {
        const char* name;
        Outline outline;
        float tolerance;
        bool circular;
        float radius;
    };
    // An impossible radius, preset to show whether the function wrote to its output.
    constexpr float kUnchanged = -7.0f;
    // The box is tested first: 2 by 1 is refused and the radius stays untouched. Then the
    // distances from its centre are compared: the fifth point of the uneven case lies 0.71 away
    // and the others 1, so the answer is false although the radius has been set to 1.
    const Case cases[] = {
        {"square: only the points count", {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}, 0.1f, true, std::sqrt(2.0f)},
        {"2 by 1 rectangle: not square enough", {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, 0.5f, false, kUnchanged},
        {"circle off the origin", [] {
             Outline c = Circle(3, 90);
             for (QVector2D& p : c)
                 p += QVector2D(10, -4);
             return c;
         }(), 0.01f, true, 3.0f},
        {"square box, uneven distances", {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {0.5f, 0.5f}}, 0.1f, false, 1.0f},
        {"empty", {}, 0.1f, false, kUnchanged},
    };
    for (const Case& c : cases) {
        float radius = kUnchanged;
        EXPECT_EQ(ka::IsOutlineCircular(c.outline, radius, c.tolerance), c.circular) << c.name;
        EXPECT_NEAR(radius, c.radius, 1e-4f) << c.name;
    }
}

TEST(OutlineHelpersTest, LengthAndOffset)
{
    EXPECT_FLOAT_EQ(ka::ClosedOutlineLength(Square(0, 0, 10)), 40.0f);
    EXPECT_FLOAT_EQ(ka::ClosedOutlineLength({{0, 0}, {3, 4}}), 10.0f);
    EXPECT_FLOAT_EQ(ka::ClosedOutlineLength({{3, 4}}), 0.0f);
    EXPECT_FLOAT_EQ(ka::ClosedOutlineLength({}), 0.0f);

    // Centre (1, 0): the middle of the bounding box, not of the points.
    const Outline offset = ka::OffsetOutlineFromCentre({{1, 1}, {-1, 1}, {-1, -1}, {3, 0}, {1, 0}}, 1.0f);
    // The points move by 1 away from the centre. From (1, 0) to (-1, 1) the direction is (-2, 1) /
    // sqrt(5), which gives (-1 - 2 * r5, 1 + r5). The point on the centre has no direction and
    // stays where it is.
    const float r5 = 1.0f / std::sqrt(5.0f);
    const Outline expected = {{1, 2}, {-1 - 2 * r5, 1 + r5}, {-1 - 2 * r5, -1 - r5}, {4, 0}, {1, 0}};
    ASSERT_EQ(offset.size(), expected.size());
    for (int i = 0; i < offset.size(); ++i)
        EXPECT_LT((offset[i] - expected[i]).length(), 1e-5f) << i;
    EXPECT_EQ(ka::OffsetOutlineFromCentre({{2, 2}}, 5.0f), Outline{QVector2D(2, 2)});
    EXPECT_TRUE(ka::OffsetOutlineFromCentre({}, 5.0f).isEmpty());
}

TEST(OutlineHelpersTest, FitOutlineLength)
{
    const Outline circle = Circle(1, 720);
    // The length of a circle of radius 2, so the points of the unit circle have to move out to a
    // distance of 2.
    const float target = float(2.0 * M_PI * 2.0);
    const Outline fitted = ka::FitOutlineLength(circle, target);
    ASSERT_EQ(fitted.size(), circle.size());
    EXPECT_NEAR(ka::ClosedOutlineLength(fitted), target, 1e-4f);
    for (const QVector2D& p : fitted)
        ASSERT_NEAR(p.length(), 2.0f, 1e-4f);

    const Outline square = Square(0, 0, 10);
    EXPECT_EQ(ka::FitOutlineLength(square, 40.0f), square) << "already that long";
    EXPECT_NEAR(ka::ClosedOutlineLength(ka::FitOutlineLength(square, 30.0f)), 30.0f, 1e-4f);
}

TEST(OutlineHelpersTest, ResampleSquare)
{
    // Step 10 lands on the start again (gap 0), so the step shrinks (10 - 10 / 5 = 8, ...) until
    // the closing gap is nearly one step. So does 7 (its gap of 5 is too short); a step just over
    // a sixth of the length leaves a closing gap of one step at once.
    struct Case
    {
        float step;
        float largestResult;
        int count;
    };
    // The result may be smaller than the step asked for, hence an upper limit; a count of 0 means
    // it is not checked. With 6.6677 the points reach 5 * 6.6677 = 33.34 of 40, which leaves a gap
    // of 6.66 and so six points.
    for (const Case& c : {Case{10.0f, 8.0f, 0}, Case{7.0f, 6.67f, 0}, Case{6.6677f, 6.6677f, 6}}) {
        const Outline resampled = ka::ResampleClosedOutline(Square(0, 0, 10), c.step);
        ASSERT_GE(resampled.size(), 5) << c.step;
        if (c.count > 0) {
            EXPECT_EQ(resampled.size(), c.count) << c.step;
        }
        EXPECT_EQ(resampled.first(), QVector2D(0, 0)) << c.step;
        // Arc length along the square from the start, x axis first.
        const auto arc = [](const QVector2D& p) {
            // Runs from 0 to 40 around the square: (10, 4) gives 14, (3, 10) gives 27 and (0, 6)
            // gives 34.
            return p.y() < 1e-3f ? p.x() : p.x() > 10 - 1e-3f ? 10 + p.y() : p.y() > 10 - 1e-3f ? 30 - p.x() : 40 - p.y();
        };
        const float step = arc(resampled[1]);
        EXPECT_LE(step, c.largestResult) << c.step;
        for (int i = 0; i < resampled.size(); ++i) {
            EXPECT_LT(DistanceToSquareBoundary(resampled[i], 0, 10), 1e-3f) << c.step << " " << i;
            EXPECT_NEAR(arc(resampled[i]), step * float(i), 1e-2f) << c.step << " " << i;
        }
        // The slack of 0.01 is needed because the closing gap may be slightly shorter than a step,
        // as 6.6615 is against 6.6677.
        EXPECT_GT((resampled.first() - resampled.last()).length(), step - 0.01f) << c.step << ": no closing point";
    }
}

TEST(OutlineHelpersTest, ResampleDegenerateInputEnds)
{
    struct Case
    {
        const char* name;
        Outline outline;
        float step;
    };
    // Input that cannot be resampled comes back unchanged. A step of 1e-9 would otherwise ask for
    // 4e10 points on a length of 40.
    const Case cases[] = {
        {"step 0", Square(0, 0, 10), 0.0f},
        {"negative step", Square(0, 0, 10), -3.0f},
        {"NaN step", Square(0, 0, 10), std::nanf("")},
        {"tiny step", Square(0, 0, 10), 1e-9f},
        {"no length", {{2, 2}, {2, 2}, {2, 2}}, 1.0f},
        {"one point", {{2, 2}}, 1.0f},
        {"empty", {}, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ka::ResampleClosedOutline(c.outline, c.step), c.outline) << c.name;

    // Much shorter than the step: ends, on the outline.
    const Outline small = ka::ResampleClosedOutline(Square(0, 0, 1), 10.0f);
    ASSERT_FALSE(small.isEmpty());
    for (const QVector2D& p : small)
        EXPECT_LT(DistanceToSquareBoundary(p, 0, 1), 1e-3f);
}

TEST(OutlineHelpersTest, RotateOutlineToSeam)
{
    struct Case
    {
        const char* name;
        Outline outline;
        bool alongX;
        Outline expected;
    };
    const Outline ccw = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const Outline cw = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    // For "across x" the vertical centre line is crossed at the bottom, at (0, -1). Going back 2
    // along the clockwise outline passes the corner (1, -1) and ends at (1, 0), which is inserted
    // as a fifth point.
    const Case cases[] = {
        // Counter-clockwise input is reversed; the horizontal centre line is crossed on the right,
        // and the seam lies a quarter of the length (2) back from there.
        {"across y", ccw, false, {{0, 1}, {1, 1}, {1, -1}, {-1, -1}, {-1, 1}}},
        {"across x", ccw, true, {{1, 0}, {1, -1}, {-1, -1}, {-1, 1}, {1, 1}}},
        {"clockwise kept", cw, false, {{0, 1}, {1, 1}, {1, -1}, {-1, -1}, {-1, 1}}},
        // A quarter of the length back from (1, 0) ends on the corner (0, 1): no point is inserted.
        {"seam on a corner", {{0, -1}, {-1, 0}, {0, 1}, {1, 0}}, false, {{0, 1}, {1, 0}, {0, -1}, {-1, 0}}},
        {"one point", {{5, 5}}, false, {{5, 5}}},
        {"empty", {}, true, {}},
    };
    for (const Case& c : cases) {
        const Outline got = ka::RotateOutlineToSeam(c.outline, c.alongX);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (int i = 0; i < got.size(); ++i)
            EXPECT_LT((got[i] - c.expected[i]).length(), 1e-5f) << c.name << " " << i;
    }
    const Outline broken = {{0, 0}, {std::nanf(""), 1}, {1, 1}, {1, 0}};
    EXPECT_EQ(ka::RotateOutlineToSeam(broken, false).size(), 4) << "points that are not finite end the walk";
}

TEST(OutlineHelpersTest, CountVerticesInsidePlanes)
{
    ka::Mesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    ka::Mesh anim;
    anim.vertices = {{2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}};
    QMatrix4x4 shift;
    shift.translate(-1, 0, 0);
    // A point is inside when its dot product with the normal does not exceed the distance, here x
    // <= 2. The second plane of the band reads -x <= -1, that is x >= 1.
    const QVector<ka::Plane> belowTwo = {ka::Plane(QVector3D(1, 0, 0), 2.0f)};
    const QVector<ka::Plane> band = {ka::Plane(QVector3D(1, 0, 0), 2.0f), ka::Plane(QVector3D(-1, 0, 0), -1.0f)};

    struct Case
    {
        const char* name;
        const ka::Mesh* anim;
        float t;
        QMatrix4x4 m;
        QVector<ka::Plane> planes;
        int inside;
    };
    // Halfway to the anim mesh the x values are 1, 2, 3, 4, of which two are at most 2. Shifted by
    // -1 they become 0, 1, 2, 3, and two lie in the band.
    const Case cases[] = {
        {"no planes", nullptr, 0, QMatrix4x4(), {}, 4},
        {"x <= 2, the plane itself inside", nullptr, 0, QMatrix4x4(), belowTwo, 3},
        {"1 <= x <= 2", nullptr, 0, QMatrix4x4(), band, 2},
        {"mapped first", nullptr, 0, shift, belowTwo, 4},
        {"halfway to the anim mesh", &anim, 0.5f, QMatrix4x4(), belowTwo, 2},
        {"blended, then mapped", &anim, 0.5f, shift, band, 2},
    };
    for (const Case& c : cases) {
        // Preset to -1, which no count can be, so an output that is not written fails the checks.
        int inside = -1, outside = -1;
        ka::CountVerticesInsidePlanes(mesh, c.anim, c.t, c.m, c.planes, inside, outside);
        EXPECT_EQ(inside, c.inside) << c.name;
        EXPECT_EQ(outside, 4 - c.inside) << c.name;
    }
}

} // namespace
