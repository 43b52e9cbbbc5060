#include "ModelBuildUtil.h"

#include "model/Model.h"

#include <gtest/gtest.h>

namespace {

using ka::Model;
using namespace ka::testing;

TEST(ModelSpatialTest, TangentsTakeTheFirstFaceAndDropTheNormalComponentWise)
{
    // Two triangles sharing vertex 0; every vertex has the tilted normal (0.6, 0.8, 0).
    // Face (0, 1, 2) has the raw tangent (1, 0, 0) and bitangent (0, -1, 0); face (0, 3, 4) the
    // raw tangent (0, 1, 0).
    Model model;
    ka::Mesh mesh;
    mesh.primitiveTypes = 4;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}};
    mesh.normals = QVector<QVector3D>(5, QVector3D(0.6f, 0.8f, 0.0f));
    mesh.textureCoords = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}}};
    mesh.numUVComponents = {2, 0, 0, 0, 0, 0, 0, 0};
    mesh.faces.AddTriangle(0, 1, 2);
    mesh.faces.AddTriangle(0, 3, 4);
    model.meshes.append(mesh);
    model.materials.append(ka::Material());
    const int root = AppendNode(model, "root", -1, {0});

    model.ComputeTangents(root, 0);

    const ka::Mesh& out = model.meshes[0];
    ASSERT_EQ(out.tangents.size(), 5);
    ASSERT_EQ(out.bitangents.size(), 5);
    const auto expectVector = [](const QVector3D& actual, const QVector3D& expected, int vertex) {
        EXPECT_LT((actual - expected).length(), 1e-5f)
            << "vertex " << vertex << ": " << actual.x() << "," << actual.y() << "," << actual.z();
    };
    // Each component x becomes x - n_x^2 * x before normalising, so the frame is not rotated into
    // the plane of the normal: (1, 0, 0) stays (1, 0, 0), where a projection would give (0.8, -0.6, 0).
    // Vertex 0 keeps the frame of the first face that uses it.
    for (int v : {0, 1, 2}) {
        expectVector(out.tangents[v], QVector3D(1, 0, 0), v);
        expectVector(out.bitangents[v], QVector3D(0, -1, 0), v);
    }
    for (int v : {3, 4})
        expectVector(out.tangents[v], QVector3D(0, 1, 0), v);

    // No node, or a channel the mesh lacks: nothing changes.
    const ka::Mesh before = model.meshes[0];
    model.ComputeTangents(-1, 0);
    model.ComputeTangents(root, 1);
    EXPECT_EQ(model.meshes[0].tangents, before.tangents);
    EXPECT_EQ(model.meshes[0].bitangents, before.bitangents);
}

} // namespace
