#include "shrink/SealedShrinkwrapNoPhysics.h"

#include <gtest/gtest.h>

#include <QSet>
#include <functional>

namespace {

using Line = ka::SealedShrinkwrap::Line;

// Closed outline through the points; seams[i] is the seal index of the segment starting at point i.
QVector<Line> MembraneOutline(const QVector<QPointF>& points, const QVector<int>& seams = {})
{
    QVector<Line> lines;
    for (int i = 0; i < points.size(); ++i)
        lines << Line{QLineF(points[i], points[(i + 1) % points.size()]), i < seams.size() ? seams[i] : -1};
    return lines;
}

// Rectangle (x0, y0)-(x1, y1) run as the bag outlines run: the right side top to bottom, the bottom
// right to left, the left side up, the top left to right; seams in that order.
QVector<Line> MembraneRectangle(double x0, double y0, double x1, double y1, const QVector<int>& seams = {})
{
    return MembraneOutline({{x1, y1}, {x1, y0}, {x0, y0}, {x0, y1}}, seams);
}

struct MembraneInput
{
    QVector<Line> lines;
    QVector<QVector2D> seamvecs;
    QVector<QLineF> seamlines;
    QVector<QVector<QVector2D>> holes;
};

struct MembraneCase
{
    const char* name;
    MembraneInput input;
    int frontVertices;
    int frontTriangles;
    std::function<void(const ka::SealedShrinkwrapNoPhysics::MembraneData&)> check;
};

// Signed area of a triangle in the x-y plane.
float MembraneTriangleArea(const ka::SealedShrinkwrapNoPhysics::MembraneData& m, int t)
{
    const QVector3D a = m.positions[int(m.indices[3 * t])];
    const QVector3D b = m.positions[int(m.indices[3 * t + 1])];
    const QVector3D c = m.positions[int(m.indices[3 * t + 2])];
    return 0.5f * ((b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x()));
}

TEST(SealedShrinkwrapNoPhysicsTest, BuildsTheFlatMembrane)
{
    const QLineF sealAbove(-5, 20, 25, 20);
    const MembraneCase cases[] = {
        {"a square without seals", {MembraneRectangle(0, 0, 10, 10), {}, {}, {}}, 4, 2,
         [](const auto& m) {
             for (const QVector2D& uv : m.uvs)
                 EXPECT_EQ(uv, QVector2D(0.1f, 0.0f));
             EXPECT_FLOAT_EQ(MembraneTriangleArea(m, 0) + MembraneTriangleArea(m, 1), 100.0f);
         }},
        {"points 0.0009 apart collapse",
         {MembraneOutline({{0, 0}, {10, 0}, {10.0009, 0}, {10, 10}, {0, 10}}), {}, {}, {}}, 4, 2,
         [](const auto&) {}},
        {"a top-sealed rectangle gets one flange quad",
         {MembraneRectangle(0, 0, 20, 10, {-1, -1, -1, 0}), {QVector2D(0, 1)}, {sealAbove}, {}}, 6, 4,
         [](const auto& m) {
             EXPECT_EQ(m.positions[4].toVector2D(), QVector2D(20, 20));
             EXPECT_EQ(m.positions[5].toVector2D(), QVector2D(0, 20));
             for (int i = 0; i < 4; ++i)
                 EXPECT_EQ(m.uvs[i], QVector2D(0.1f, 0.0f)) << i;
             for (int i : {4, 5, 10, 11})
                 EXPECT_EQ(m.uvs[i], QVector2D(0.0f, 0.0f)) << i;
             EXPECT_EQ(m.uvs[8], QVector2D(0.1f, 0.0f));
             // The flange triangles wind as the bag's, so both face the front.
             EXPECT_FLOAT_EQ(MembraneTriangleArea(m, 2) + MembraneTriangleArea(m, 3), 200.0f);
         }},
        {"a hole in the flange quad is cut out with the quad's own corners",
         {MembraneRectangle(0, 0, 20, 10, {-1, -1, -1, 0}),
          {QVector2D(0, 1)},
          {sealAbove},
          {{QVector2D(8, 13), QVector2D(12, 13), QVector2D(12, 17), QVector2D(8, 17)}}},
         10, -1,
         [](const auto& m) {
             const int front = m.positions.size() / 2;
             const int frontTriangles = m.indices.size() / 6;
             float flangeArea = 0.0f;
             QSet<quint32> used;
             for (int t = 2; t < frontTriangles; ++t) {
                 flangeArea += MembraneTriangleArea(m, t);
                 for (int k = 0; k < 3; ++k)
                     used << m.indices[3 * t + k];
             }
             EXPECT_GT(frontTriangles, 4);
             EXPECT_NEAR(flangeArea, 200.0f - 16.0f, 1e-3f);
             EXPECT_EQ(used, (QSet<quint32>{0, 3, 4, 5, 6, 7, 8, 9}));
             for (int i = 0; i < front; ++i) {
                 for (int j = i + 1; j < front; ++j)
                     EXPECT_NE(m.positions[i], m.positions[j]) << i << " " << j;
             }
             for (int i = 6; i < front; ++i)
                 EXPECT_EQ(m.uvs[i], QVector2D(0, 0));
         }},
        {"a seal ray that meets no seal edge leaves its corner unsealed",
         {MembraneRectangle(10, 10, 30, 20, {-1, -1, 1, 0}), {QVector2D(0, 1), QVector2D(-1, 0)},
          {QLineF(5, 30, 35, 30)}, {}},
         5, 2,
         [](const auto& m) {
             EXPECT_EQ(m.positions[4].toVector2D(), QVector2D(30, 30));
             for (const QVector3D& p : m.positions)
                 EXPECT_NE(p.toVector2D(), QVector2D(0, 0));
         }},
        {"an empty outline", {{}, {}, {}, {}}, 0, 0, [](const auto&) {}},
    };
    for (const MembraneCase& c : cases) {
        SCOPED_TRACE(c.name);
        ka::SealedShrinkwrapNoPhysics membrane;
        EXPECT_EQ(membrane.ChangeFlags(), 29);
        membrane.SetChangeFlags(0);
        membrane.Build(c.input.lines, c.input.seamvecs, 3, QVector3D(40, 50, 7), c.input.seamlines, c.input.holes);
        EXPECT_EQ(membrane.ChangeFlags(), 0x0F);
        const auto& m = membrane.Data();
        EXPECT_EQ(membrane.VertexCount(), 2 * c.frontVertices);
        if (c.frontTriangles >= 0) {
            EXPECT_EQ(membrane.TriangleCount(), 2 * c.frontTriangles);
        }
        ASSERT_EQ(m.normals.size(), m.positions.size());
        ASSERT_EQ(m.uvs.size(), m.positions.size());
        const int front = m.positions.size() / 2;
        const int frontIndices = m.indices.size() / 2;
        for (int i = 0; i < front; ++i) {
            EXPECT_EQ(m.positions[i + front], m.positions[i]);
            EXPECT_EQ(m.positions[i].z(), 7.0f);
            EXPECT_EQ(m.normals[i], QVector3D(0, 0, 1));
            EXPECT_EQ(m.normals[i + front], QVector3D(0, 0, -1));
            EXPECT_EQ(m.uvs[i + front], m.uvs[i]);
        }
        for (int k = 0; k < frontIndices; k += 3) {
            EXPECT_EQ(m.indices[frontIndices + k], m.indices[k + 2] + quint32(front));
            EXPECT_EQ(m.indices[frontIndices + k + 2], m.indices[k] + quint32(front));
        }
        for (quint32 index : m.indices)
            EXPECT_LT(index, quint32(m.positions.size()));
        EXPECT_EQ(membrane.LineCount(), 0);
        EXPECT_EQ(membrane.LabelURange(), QVector2D(0.1f, 1.0f));
        if (front > 0) {
            EXPECT_EQ(membrane.BoundingBox().minima.z(), 7.0f);
            std::vector<float> xyz(size_t(3 * membrane.VertexCount()));
            membrane.GetVertices(xyz.data());
            EXPECT_EQ(xyz[3 * size_t(front - 1) + 1], m.positions[front - 1].y());
        }
        if (!testing::Test::HasFailure())
            c.check(m);

        // Copies share the arrays; clearing one leaves the other whole.
        ka::SealedShrinkwrapNoPhysics copy = membrane;
        EXPECT_EQ(&copy.Data(), &membrane.Data());
        copy.Clear();
        EXPECT_EQ(copy.VertexCount(), 0);
        EXPECT_EQ(copy.TriangleCount(), 0);
        EXPECT_EQ(membrane.VertexCount(), 2 * c.frontVertices);
    }
}

} // namespace
