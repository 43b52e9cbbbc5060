#include "gl/GeometryBackfaceCull.h"
#include "model/Mesh.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ka::GeometryBackfaceCull;

// Three triangles: one facing +z, one facing -z, one in the x-z plane (facing -y).
ka::Mesh CullMesh()
{
    ka::Mesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    mesh.faces.AddTriangle(0, 1, 2);
    mesh.faces.AddTriangle(0, 2, 1);
    mesh.faces.AddFace({0, 3, 1, 2});
    return mesh;
}

std::vector<uint> Indices(const ka::Mesh& mesh)
{
    std::vector<uint> indices;
    for (int i = 0; i < mesh.faces.FaceCount(-1); ++i)
        for (int k = 0; k < 3; ++k)
            indices.push_back(mesh.faces.Face(i)[k]);
    return indices;
}

TEST(GeometryBackfaceCullTest, OppositeDirectionsSwitchComplementaryTriangles)
{
    const ka::Mesh mesh = CullMesh();
    const GeometryBackfaceCull cull(mesh);
    ASSERT_EQ(cull.Entries().size(), 3);
    std::vector<uint> indices = Indices(mesh);

    struct Case
    {
        QVector3D direction;
        std::vector<uint> expected;
    };
    const Case cases[] = {
        {{0, 0, 1}, {0, 1, 2, 0, 2, 2, 0, 3, 1}},
        {{0, 0, -1}, {0, 1, 1, 0, 2, 1, 0, 3, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(cull.Cull(c.direction, indices.data() + 2, 3));
        EXPECT_EQ(indices, c.expected);
    }
    EXPECT_TRUE(cull.Reset(indices.data() + 2, 3));
    EXPECT_EQ(indices, Indices(mesh));
}

TEST(GeometryBackfaceCullTest, FacesHDWinAndBadFacesStayOn)
{
    ka::Mesh mesh = CullMesh();
    mesh.facesHD.AddTriangle(0, 2, 1);
    mesh.facesHD.AddTriangle(0, 9, 1); // names a vertex the mesh lacks
    const GeometryBackfaceCull cull(mesh);
    ASSERT_EQ(cull.Entries().size(), 2);
    uint indices[] = {0, 2, 1, 0, 9, 1};
    cull.Cull({0, 0, -1}, indices + 2, 3);
    EXPECT_EQ(indices[2], 1u);
    cull.Cull({0, 0, 1}, indices + 2, 3);
    EXPECT_EQ(indices[2], 2u);
    EXPECT_EQ(indices[5], 1u);

    const GeometryBackfaceCull empty{ka::Mesh()};
    uint untouched = 7;
    EXPECT_TRUE(empty.Cull({0, 0, 1}, &untouched, 3));
    EXPECT_TRUE(empty.Reset(&untouched, 3));
    EXPECT_EQ(untouched, 7u);
}

} // namespace
