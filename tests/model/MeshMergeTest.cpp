/*
 * Merges small triangle meshes whose normals, colours, coordinates and weights are chosen case by
 * case, and checks that the result stays consistent. MergeTriangle builds the inputs, and
 * ExpectEveryListPerVertex holds the rule the tests share: a list kept per vertex has one entry
 * for each vertex, or is empty where that is allowed. Merge appends vertices without joining equal
 * ones, so two triangles give six.
 */
#include "ModelBuildUtil.h"

#include "model/Mesh.h"

#include <gtest/gtest.h>

namespace {

using ka::Mesh;
using namespace ka::testing;

// A triangle of three vertices at x offset, with the lists asked for.
Mesh MergeTriangle(float x, bool withNormals, int colourChannels, int uvChannels)
{
    Mesh mesh;
    mesh.primitiveTypes = 4;
    mesh.vertices = {QVector3D(x, 0, 0), QVector3D(x + 1, 0, 0), QVector3D(x, 1, 0)};
    if (withNormals)
        mesh.normals = QVector<QVector3D>(3, QVector3D(0, 0, 1));
    // Channel 0 gets red 10 and channel 1 red 20, and below each coordinate's z holds its channel
    // number, so mixed-up channels can be told apart.
    for (int c = 0; c < colourChannels; ++c)
        mesh.colors.append(QVector<QColor>(3, QColor(10 * (c + 1), 0, 0)));
    for (int c = 0; c < uvChannels; ++c) {
        mesh.textureCoords.append(QVector<QVector3D>(3, QVector3D(0.5f, 0.5f, float(c))));
        mesh.numUVComponents.append(2);
        mesh.uvqflags.append(c + 1);
    }
    mesh.faces.AddTriangle(0, 1, 2);
    return mesh;
}

void ExpectEveryListPerVertex(const Mesh& mesh)
{
    const int n = mesh.vertices.size();
    for (const auto* list : {&mesh.normals, &mesh.tangents, &mesh.bitangents})
        EXPECT_TRUE(list->isEmpty() || list->size() == n);
    // A colour or coordinate channel that exists has to be full; an empty one is not accepted,
    // unlike the lists above.
    for (const auto& channel : mesh.colors)
        EXPECT_EQ(channel.size(), n);
    for (const auto& channel : mesh.textureCoords)
        EXPECT_EQ(channel.size(), n);
    EXPECT_TRUE(mesh.weights.isEmpty() || mesh.weights.size() == n);
    EXPECT_TRUE(mesh.uvqflags.isEmpty() || mesh.uvqflags.size() == mesh.textureCoords.size());
    EXPECT_TRUE(mesh.numUVComponents.isEmpty() || mesh.numUVComponents.size() == mesh.textureCoords.size());
    EXPECT_LT(mesh.faces.HighestIndex(), uint(n));
}

TEST(MeshMergeTest, EveryPerVertexListKeepsTheVertexCount)
{
    const struct
    {
        const char* name;
        bool normalsA, normalsB;
        int coloursA, coloursB, uvsA, uvsB;
    } cases[] = {
        {"both alike", true, true, 1, 1, 1, 1},
        {"other without coordinates", true, true, 0, 0, 1, 0},
        {"receiver without coordinates", true, true, 0, 0, 0, 2},
        {"colours on one side", true, true, 2, 0, 0, 0},
        {"normals on one side", false, true, 0, 1, 1, 1},
        {"other without normals", true, false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = MergeTriangle(0, c.normalsA, c.coloursA, c.uvsA);
        const Mesh other = MergeTriangle(5, c.normalsB, c.coloursB, c.uvsB);
        mesh.Merge(other, QMatrix4x4(), QMatrix4x4());
        ASSERT_EQ(mesh.vertices.size(), 6);
        ExpectEveryListPerVertex(mesh);
        EXPECT_EQ(mesh.colors.size(), std::max(c.coloursA, c.coloursB));
        EXPECT_EQ(mesh.textureCoords.size(), std::max(c.uvsA, c.uvsB));
    }

    // Channel j joins channel j; what one side lacks is padded.
    Mesh mesh = MergeTriangle(0, true, 1, 1);
    mesh.Merge(MergeTriangle(5, true, 1, 0), QMatrix4x4(), QMatrix4x4());
    EXPECT_EQ(mesh.colors[0][4], QColor(10, 0, 0));
    EXPECT_EQ(mesh.textureCoords[0][1], QVector3D(0.5f, 0.5f, 0));
    // Index 4 is the second vertex of the other mesh, 3 + 1. That mesh has no coordinates, so its
    // part of the channel is padded with null vectors.
    EXPECT_EQ(mesh.textureCoords[0][4], QVector3D());
}

TEST(MeshMergeTest, WeightsChooseTheMatrixAndFacesFollowTheVertices)
{
    Mesh mesh = MergeTriangle(0, true, 0, 0);
    mesh.weights = {1, 1, 1};
    Mesh other = MergeTriangle(0, true, 0, 0);
    other.weights = {0, 1, 1};
    other.flags = 16;
    other.materialIndex = 3;
    other.facesHD.AddTriangle(2, 1, 0);
    QMatrix4x4 a;
    a.translate(0, 0, 10);
    QMatrix4x4 b;
    b.rotate(90, 0, 1, 0); // normal (0, 0, 1) turns to (1, 0, 0)

    mesh.Merge(other, a, b);
    ASSERT_EQ(mesh.vertices.size(), 6);
    EXPECT_EQ(mesh.vertices[3], QVector3D(0, 0, 10));         // weight 0: a
    // The other mesh's vertex 1 is (1, 0, 0); its weight of 1 picks b, which turns it to (0, 0,
    // -1).
    EXPECT_NEAR(mesh.vertices[4].z(), -1.0f, 1e-6f);          // weight 1: b
    EXPECT_NEAR(mesh.normals[3].z(), 1.0f, 1e-6f);            // a translates only
    EXPECT_NEAR(mesh.normals[4].x(), 1.0f, 1e-6f);
    EXPECT_EQ(mesh.weights, (QVector<float>{1, 1, 1, 0, 1, 1}));
    // Flags and material index end up with the other mesh's values.
    EXPECT_EQ(mesh.flags, 16);
    EXPECT_EQ(mesh.materialIndex, 3u);
    EXPECT_EQ(mesh.name, QString());

    // This mesh's faces, then other's shifted by 3; the detailed list starts from the ordinary one.
    ASSERT_EQ(mesh.faces.FaceCount(), 2);
    // The other mesh's indices move past the three vertices already there: 0 becomes 3, and in the
    // detailed list 2 becomes 5.
    EXPECT_EQ(mesh.faces.Face(1)[0], 3u);
    ASSERT_EQ(mesh.facesHD.FaceCount(), 2);
    // The receiver has no detailed faces, so its ordinary triangle goes in first; otherwise the
    // detailed list would lack the receiver's part.
    EXPECT_EQ(mesh.facesHD.Face(0)[0], 0u);
    EXPECT_EQ(mesh.facesHD.Face(1)[0], 5u);
    ExpectEveryListPerVertex(mesh);

    // Without weights of its own, the receiver stays without.
    Mesh plain = MergeTriangle(0, true, 0, 0);
    plain.Merge(other, a, b);
    EXPECT_TRUE(plain.weights.isEmpty());
    // Into an empty mesh: a copy under the matrices.
    Mesh empty;
    empty.Merge(MergeTriangle(2, true, 1, 1), QMatrix4x4(), QMatrix4x4());
    EXPECT_EQ(empty.vertices, MergeTriangle(2, true, 1, 1).vertices);
    // The empty receiver takes over the component count along with the channel.
    EXPECT_EQ(empty.numUVComponents, (QVector<quint32>{2}));
    ExpectEveryListPerVertex(empty);
}

} // namespace
