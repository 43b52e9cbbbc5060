#include "geometry/DistortionGrid.h"
#include "geometry/primitives/PointListCheck.h"
#include "model/SurfaceTestModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace ka;
using namespace ka::testing;

using GridFunction = int (*)(const QRectF&, Model&, const QVector<int>&, int, quint32, quint32, float, float, float,
                             QVector<QVector2D>&);

struct Style
{
    const char* name;
    GridFunction grid;
};
const Style kStyles[] = {{"projected", &ProjectedDistortionGrid}, {"wrapped", &WrappedDistortionGrid}};

// A label of 100 x 50 mapped at its size onto a flat mesh facing +z; the mesh's vertex columns
// and rows stay off the grid's planes.
struct FlatLabel
{
    static constexpr float kW = 100.0f, kH = 50.0f;
    Model model = SingleNodeModel({GridMesh(17, 11, QVector3D(-3, 4, 7), QVector2D(kW, kH), true)});
    QVector<int> nodes{model.nodes[0].Id()};
};

QVector<QVector2D> Nominal(const QRectF& rect, int a, int b)
{
    QVector<QVector2D> points;
    for (int j = 0; j < b; ++j) {
        for (int i = 0; i < a; ++i)
            points.append(QVector2D(float(rect.x() + i * rect.width() / (a - 1)),
                                    float(rect.y() - j * std::fabs(rect.height()) / (b - 1))));
    }
    return points;
}

TEST(DistortionGrid, FlatLabelMappedAtItsSizeGivesTheNominalGrid)
{
    FlatLabel label;
    const QRectF rect(20, 40, 60, -30);
    const QVector<QVector2D> nominal = Nominal(rect, 7, 5);
    for (const Style& style : kStyles) {
        for (int orientation : {0, 1, 2}) {
            for (float s : {0.0f, 0.5f, 1.0f}) {
                SCOPED_TRACE(::testing::Message() << style.name << " orientation " << orientation << " s " << s);
                QVector<QVector2D> out;
                ASSERT_EQ(style.grid(rect, label.model, label.nodes, orientation, 7, 5, FlatLabel::kW, FlatLabel::kH, s,
                                     out),
                          0);
                ExpectPoints(out, nominal, 1e-3f);
            }
        }
    }
}

TEST(DistortionGrid, BlendMovesFromTheNominalGridToTheArtworkFound)
{
    // The artwork is printed at half size: the surface shows twice the artwork distance.
    FlatLabel label;
    Mesh half = GridMesh(17, 11, QVector3D(-3, 4, 7), QVector2D(2 * FlatLabel::kW, 2 * FlatLabel::kH), true);
    label.model.meshes[0] = half;
    const QRectF rect(20, 40, 60, -30);
    const QVector<QVector2D> nominal = Nominal(rect, 7, 5);
    // The centre (50, 25) of the artwork lies at twice that on the surface; the grid spans the
    // rectangle's size there, so the artwork found runs at half the nominal steps about the centre.
    QVector<QVector2D> found;
    for (const QVector2D& n : nominal)
        found.append(QVector2D(50, 25) + (n - QVector2D(50, 25)) * 0.5f);
    for (const Style& style : kStyles) {
        for (float s : {0.0f, 0.5f, 1.0f}) {
            SCOPED_TRACE(::testing::Message() << style.name << " s " << s);
            QVector<QVector2D> out;
            ASSERT_EQ(style.grid(rect, label.model, label.nodes, 0, 7, 5, FlatLabel::kW, FlatLabel::kH, s, out), 0);
            QVector<QVector2D> expected;
            for (int k = 0; k < nominal.size(); ++k)
                expected.append(nominal[k] + (found[k] - nominal[k]) * s);
            ExpectPoints(out, expected, 1e-3f);
        }
    }
}

// A can of radius 30 about the y axis, 127 facets round (so that a facet faces +z exactly) and 60
// high, the label's artwork wrapped once round it: u times the label width is the length round
// the facets, v times the height the height from the bottom.
struct CanLabel
{
    static constexpr int kSegments = 127;
    static constexpr float kRadius = 30.0f;
    static constexpr float kHeight = 60.0f;
    Model model = SingleNodeModel({CylinderMesh(kSegments, 12, kRadius, kHeight, true)});
    QVector<int> nodes{model.nodes[0].Id()};
    float W = float(kSegments) * 2.0f * kRadius * float(std::sin(M_PI / kSegments));
    float H = kHeight;
};

TEST(DistortionGrid, WrappedGridPastTheSeamRunsOnEvenly)
{
    CanLabel can;
    // A quarter wider than the can, centred on its front.
    const float w = 1.25f * can.W;
    const QRectF rect(can.W / 2 - w / 2, 42, w, -20);
    const int a = 11, b = 3;
    QVector<QVector2D> out;
    ASSERT_EQ(WrappedDistortionGrid(rect, can.model, can.nodes, 0, a, b, can.W, can.H, 1.0f, out), 0);
    ASSERT_EQ(out.size(), a * b);
    const float spacing = w / float(a - 1);
    for (int j = 0; j < b; ++j) {
        SCOPED_TRACE(j);
        for (int i = 0; i < a; ++i) {
            const QVector2D& p = out[j * a + i];
            EXPECT_NEAR(p.x(), float(rect.x()) + float(i) * spacing, 0.02f) << i;
            EXPECT_NEAR(p.y(), 42.0f - 10.0f * float(j), 0.02f) << i;
            if (i > 0) {
                EXPECT_GT(p.x(), out[j * a + i - 1].x());
            }
        }
    }
    // The outer columns lie beyond the seam: outside the artwork's one turn, at both ends.
    EXPECT_LT(out[0].x(), 0.0f);
    EXPECT_GT(out[a - 1].x(), can.W);
}

TEST(DistortionGrid, ProjectedGridShowsTheForeshorteningOfTheCan)
{
    CanLabel can;
    const QRectF rect(can.W / 2 - 25, 42, 50, -20);
    const int a = 11, b = 3;
    for (int orientation : {0, 2}) {
        SCOPED_TRACE(orientation);
        QVector<QVector2D> out;
        ASSERT_EQ(ProjectedDistortionGrid(rect, can.model, can.nodes, orientation, a, b, can.W, can.H, 1.0f, out), 0);
        ASSERT_EQ(out.size(), a * b);
        for (int j = 0; j < b; ++j) {
            for (int i = 0; i < a; ++i) {
                // Seen from the front, column i lies at x = R sin(theta) from the centre; the
                // artwork there lies R theta round the can.
                const float x = -25.0f + 5.0f * float(i);
                const float around = CanLabel::kRadius * std::asin(x / CanLabel::kRadius);
                EXPECT_NEAR(out[j * a + i].x() - can.W / 2, around, 0.05f) << i << " " << j;
                EXPECT_NEAR(out[j * a + i].y(), 42.0f - 10.0f * float(j), 0.02f) << i << " " << j;
            }
        }
        // 50 units of view show 2 R asin(25 / R) = 59.1 units of artwork.
        EXPECT_GT(out[a - 1].x() - out[0].x(), 58.0f);
    }
}

TEST(DistortionGrid, GridSizesOutsideTheLimitsGiveNoPoints)
{
    FlatLabel label;
    const QRectF rect(20, 40, 60, -30);
    const quint32 huge = std::numeric_limits<quint32>::max();
    struct Case
    {
        quint32 a, b;
        bool valid;
    } cases[] = {{0, 5, false}, {1, 5, false}, {5, 1, false}, {1, 1, false},     {1001, 2, false},
                 {2, 1001, false}, {huge, 2, false}, {2, huge, false}, {huge, huge, false},
                 {2, 2, true},     {1000, 2, true},  {2, 1000, true}};
    for (const Style& style : kStyles) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << style.name << " " << c.a << " x " << c.b);
            EXPECT_EQ(DistortionGridSizeValid(c.a, c.b), c.valid);
            QVector<QVector2D> out(3);
            const int result =
                style.grid(rect, label.model, label.nodes, 0, c.a, c.b, FlatLabel::kW, FlatLabel::kH, 1.0f, out);
            EXPECT_EQ(result, c.valid ? 0 : 1);
            EXPECT_EQ(out.size(), c.valid ? int(c.a * c.b) : 0);
        }
    }
    EXPECT_TRUE(DistortionGridSizeValid(1000, 1000));
    EXPECT_FALSE(DistortionGridSizeValid(1000, 1001));
}

TEST(DistortionGrid, UnusableRequestsLeaveTheGridEmpty)
{
    FlatLabel label;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Style& style : kStyles) {
        SCOPED_TRACE(style.name);
        // The centre lies off the artwork: no points, out untouched.
        QVector<QVector2D> out{QVector2D(1, 2)};
        EXPECT_EQ(style.grid(QRectF(200, 40, 60, -30), label.model, label.nodes, 0, 3, 3, FlatLabel::kW, FlatLabel::kH,
                             1.0f, out),
                  1);
        EXPECT_EQ(out, QVector<QVector2D>{QVector2D(1, 2)});
        // Not among the carrying nodes.
        EXPECT_EQ(style.grid(QRectF(20, 40, 60, -30), label.model, {label.nodes[0] + 1}, 0, 3, 3, FlatLabel::kW,
                             FlatLabel::kH, 1.0f, out),
                  1);
        // A rectangle or a label size that is not a number.
        EXPECT_EQ(style.grid(QRectF(20, nan, 60, -30), label.model, label.nodes, 0, 3, 3, FlatLabel::kW, FlatLabel::kH,
                             1.0f, out),
                  1);
        EXPECT_TRUE(out.isEmpty());
        EXPECT_EQ(style.grid(QRectF(20, 40, 60, -30), label.model, label.nodes, 0, 3, 3, 0.0f, FlatLabel::kH, 1.0f, out),
                  1);
    }
}

TEST(DistortionGrid, MissingRowIsFilledFromItsNeighboursByOneRowStep)
{
    const int a = 4, b = 5;
    const float stepX = 10.0f, stepY = 5.0f;
    QVector<QVector2D> nominal, out;
    for (int j = 0; j < b; ++j) {
        for (int i = 0; i < a; ++i) {
            nominal.append(QVector2D(stepX * float(i), -stepY * float(j)));
            // What was found: shifted by (1, 2) and slightly sheared.
            out.append(nominal.last() + QVector2D(1.0f + 0.1f * float(j), 2.0f));
        }
    }
    const QVector<QVector2D> found = out;
    QHash<QPair<int, int>, int> missing;
    for (int i = 0; i < a; ++i) {
        missing.insert(qMakePair(2, i), 0);
        out[2 * a + i] = QVector2D(-99, -99);
    }
    FillMissingGridPoints(missing, nominal, out, a, b, stepX, stepY);
    EXPECT_TRUE(missing.isEmpty());
    for (int k = 0; k < a * b; ++k) {
        if (k / a == 2)
            continue;
        EXPECT_EQ(out[k], found[k]);
    }
    // x follows the row below at the first point and then the left neighbour; y is one row step
    // above the row below.
    for (int i = 0; i < a; ++i) {
        EXPECT_NEAR(out[2 * a + i].x(), found[3 * a].x() + stepX * float(i), 1e-4f) << i;
        EXPECT_NEAR(out[2 * a + i].y(), found[3 * a + i].y() + stepY, 1e-4f) << i;
    }
}

TEST(DistortionGrid, FillWithoutKnownNeighboursEndsAtTheNominalPoints)
{
    const int a = 3, b = 3;
    QVector<QVector2D> nominal;
    for (int k = 0; k < a * b; ++k)
        nominal.append(QVector2D(float(k % a), -float(k / a)));
    QVector<QVector2D> out(a * b, QVector2D(7, 7));
    QHash<QPair<int, int>, int> missing;
    for (int j = 0; j < b; ++j) {
        for (int i = 0; i < a; ++i)
            missing.insert(qMakePair(j, i), 0);
    }
    FillMissingGridPoints(missing, nominal, out, a, b, 1.0f, 1.0f);
    EXPECT_EQ(out, nominal);
    EXPECT_TRUE(missing.isEmpty());
}

TEST(DistortionGrid, SeamSidesAreFoundOutwardsFromTheMiddle)
{
    const auto samples = [](const QVector<float>& u, int missingAt = -1) {
        QVector<ChainSample> list;
        for (int i = 0; i < u.size(); ++i)
            list.append({QVector3D(), QVector2D(u[i], 0.3f), i != missingAt});
        return list;
    };
    struct Case
    {
        QVector<float> u;
        int missingAt;
        QVector<int> sides;
    } cases[] = {
        {{0.9f, 0.95f, 0.05f, 0.1f, 0.15f, 0.2f}, -1, {1, 1, 0, 0, 0, 0}},
        // A jump next to the middle sample shifts the far side only.
        {{0.8f, 0.85f, 0.9f, 0.95f, 0.02f, 0.07f}, -1, {0, 0, 0, 0, 2, 2}},
        {{0.8f, 0.85f, 0.02f, 0.07f, 0.12f, 0.17f}, -1, {1, 1, 0, 0, 0, 0}},
        {{0.95f, 0.05f, 0.5f, 0.55f, 0.97f, 0.02f}, -1, {1, 0, 0, 0, 0, 2}},
        {{0.9f, 0.95f, 0.05f, 0.1f, 0.15f, 0.2f}, 1, {0, 0, 0, 0, 0, 0}},
        {{0.4f, 0.45f, 0.5f}, -1, {0, 0, 0}},
        {{}, -1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifySeamSides(samples(c.u, c.missingAt), 0), c.sides);
    // Component 1 looks at v.
    EXPECT_EQ(ClassifySeamSides(samples({0.9f, 0.05f, 0.1f}), 1), (QVector<int>{0, 0, 0}));
}

TEST(DistortionGrid, ProbesAndViewFrame)
{
    const auto probes = LabelProbePoints(QRectF(10, 80, 40, -20), 60.0f);
    EXPECT_EQ(probes[0], QPointF(30, 70));
    // The top edge lies above the label's height: the upper probes use the height.
    EXPECT_EQ(probes[1], QPointF(30, 65));
    EXPECT_EQ(probes[2], QPointF(30, 60));

    // A label facing -x with its top towards +z: the frame turns -x to +Z and +z to +Y.
    // The normal's part along the up axis is dropped.
    QVector<ProbeHit> hits{{QVector3D(-5, 1, 2), QVector3D(-1, 0, 0.3f), true},
                           {QVector3D(-5, 1.5f, 4), QVector3D(-1, 0, 0), true},
                           {QVector3D(-5, 1, 7), QVector3D(-1, 0, 0), true}};
    const QMatrix4x4 frame = LabelViewFrame(hits);
    EXPECT_NEAR(frame.mapVector(QVector3D(-1, 0, 0)).distanceToPoint(QVector3D(0, 0, 1)), 0.0f, 1e-5f);
    EXPECT_NEAR(frame.mapVector(QVector3D(0, 0, 1)).distanceToPoint(QVector3D(0, 1, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(frame.mapVector(QVector3D(0, 1, 0)).distanceToPoint(QVector3D(-1, 0, 0)), 0.0f, 1e-5f);
}

} // namespace
