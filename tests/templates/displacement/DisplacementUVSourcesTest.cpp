#include "model/FaceArray.h"
#include "templates/displacement/DisplacementUVSources.h"

#include <gtest/gtest.h>

namespace {

using ka::DisplacementUVSourceBaseLabel;
using ka::DisplacementUVSourceLabelUVs;

// Vertices 0-2: the triangle under test, (u0, 0), (0.95, 0), (0.9, 1): winding sign u0 - 0.95.
// Vertices 3-5 make two faces of the majority winding (positive, or negative when reversed).
struct SeamCase
{
    const char* what;
    float u0;
    bool majorityPositive;
    bool seam;
    bool mirror;
    QVector<float> expectedU;
};

TEST(DisplacementUVSources, BaseLabelRepairsSeamsAndMirrors)
{
    const SeamCase cases[] = {
        {"against a positive majority: 0 becomes 1", 0.0f, true, true, false, {1.0f, 0.95f, 0.9f}},
        {"following a negative majority: unchanged", 0.0f, false, true, false, {0.0f, 0.95f, 0.9f}},
        {"1 exactly against a negative majority becomes 0", 1.0f, false, true, false, {0.0f, 0.95f, 0.9f}},
        {"0.9999 stays", 0.9999f, false, true, false, {0.9999f, 0.95f, 0.9f}},
        {"without seam correction nothing is repaired", 0.0f, true, false, false, {0.0f, 0.95f, 0.9f}},
        {"mirror after the repair", 0.0f, true, true, true, {0.0f, 0.05f, 0.1f}},
        {"mirror 0.25", 0.25f, true, false, true, {0.75f, 0.05f, 0.1f}},
    };
    for (const SeamCase& c : cases) {
        const QVector<QVector3D> channel{{c.u0, 0, 0}, {0.95f, 0, 0}, {0.9f, 1, 0}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
        ka::FaceArray faces;
        faces.AddTriangle(0, 1, 2);
        for (int i = 0; i < 2; ++i) {
            if (c.majorityPositive)
                faces.AddTriangle(3, 4, 5);
            else
                faces.AddTriangle(3, 5, 4);
        }
        DisplacementUVSourceBaseLabel source(c.seam, c.mirror);
        source.Setup(faces, channel);
        EXPECT_EQ(source.Orientation(), c.majorityPositive ? (c.u0 - 0.95f < 0 ? 1 : 3) : (c.u0 - 0.95f < 0 ? -3 : -1))
            << c.what;
        const int triangle[3] = {0, 1, 2};
        const QVector<QVector3D> uvs = source.FaceUVs(0, triangle);
        ASSERT_EQ(uvs.size(), 3) << c.what;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(uvs[i].x(), c.expectedU[i], 1e-6f) << c.what << " corner " << i;
        EXPECT_FLOAT_EQ(uvs[2].y(), 1.0f);
        EXPECT_EQ(source.ClampToEdge(), !c.seam);
        EXPECT_EQ(source.SourceKind(), 1);
    }
}

TEST(DisplacementUVSources, IndicesOutsideTheChannelGiveNoCoordinates)
{
    ka::FaceArray faces;
    faces.AddTriangle(0, 1, 2);
    DisplacementUVSourceBaseLabel none(true, false);
    none.Setup(faces, {});
    const int triangle[3] = {0, 1, 2};
    EXPECT_TRUE(none.FaceUVs(0, triangle).isEmpty()) << "a mesh without a texture channel";
    DisplacementUVSourceBaseLabel some(false, false);
    some.Setup(faces, {{0, 0, 0}, {1, 0, 0}});
    EXPECT_TRUE(some.FaceUVs(0, triangle).isEmpty());
    const int negative[3] = {0, -1, 1};
    EXPECT_TRUE(some.FaceUVs(0, negative).isEmpty());
    EXPECT_TRUE(some.FaceUVs(0, nullptr).isEmpty());
}

TEST(DisplacementUVSources, LabelCoordinatesNegateOnTheBack)
{
    QHash<int, ka::LabelCoordinateEntry> vertices;
    for (int v = 0; v < 3; ++v) {
        ka::LabelCoordinateEntry entry;
        entry.setA = true;
        entry.a = QVector2D(0.25f + 0.1f * v, 0.5f);
        vertices.insert(v, entry);
    }
    ka::LabelCoordinateEntry unset;
    vertices.insert(3, unset);
    const int triangle[3] = {0, 1, 2};
    const DisplacementUVSourceLabelUVs front(vertices, false);
    const DisplacementUVSourceLabelUVs back(vertices, true);
    ASSERT_EQ(front.FaceUVs(0, triangle).size(), 3);
    EXPECT_FLOAT_EQ(front.FaceUVs(0, triangle)[0].x(), 0.25f);
    EXPECT_FLOAT_EQ(back.FaceUVs(0, triangle)[0].x(), -0.25f);
    EXPECT_FLOAT_EQ(back.FaceUVs(0, triangle)[1].y(), 0.5f);
    EXPECT_TRUE(front.ClampToEdge());
    EXPECT_EQ(front.SourceKind(), 2);
    const int noUV[3] = {0, 1, 3};
    const int missing[3] = {0, 1, 9};
    const int negative[3] = {-1, 1, 2};
    EXPECT_TRUE(front.FaceUVs(0, noUV).isEmpty());
    EXPECT_TRUE(front.FaceUVs(0, missing).isEmpty());
    EXPECT_TRUE(front.FaceUVs(0, negative).isEmpty());
}

} // namespace
