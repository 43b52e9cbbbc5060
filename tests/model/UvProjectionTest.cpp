#include "ModelBuildUtil.h"

#include "model/Model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ka::AABoundingBox;
using ka::Mesh;
using ka::Model;
using namespace ka::testing;

// Vertices on the unit box around the origin, with their normals, carried by a node moved by
// (10, 0, 0): caps up and down, sides, a point straight above the centre.
Mesh ProjectionMesh()
{
    Mesh mesh;
    mesh.primitiveTypes = 4;
    const QVector3D up(0, 1, 0), down(0, -1, 0), px(1, 0, 0), mx(-1, 0, 0), pz(0, 0, 1), mz(0, 0, -1);
    const QVector<QPair<QVector3D, QVector3D>> points = {
        {{1, 1, 1}, up},   {{-1, 1, -1}, up}, {{-1, -1, -1}, down}, {{1, -1, 1}, down}, {{1, 0, 0}, px},
        {{-1, 0, 0}, mx},  {{0, 0, 1}, pz},   {{0, 1, 0}, pz},      {{0, 0, -1}, mz},   {{0, 1, -1}, mz},
    };
    for (const auto& p : points) {
        mesh.vertices.append(p.first);
        mesh.normals.append(p.second);
    }
    for (uint f = 0; f + 2 < uint(points.size()); ++f)
        mesh.faces.AddTriangle(f, f + 1, f + 2);
    // Three channels: only the first is projected into.
    for (int c = 0; c < 3; ++c)
        mesh.textureCoords.append(QVector<QVector3D>(points.size(), QVector3D(7, 7, float(c))));
    return mesh;
}

struct ProjectionModel
{
    Model model;
    int node = 0;
    AABoundingBox box;
};

ProjectionModel BuildProjectionModel()
{
    ProjectionModel p;
    p.model.meshes = {ProjectionMesh(), ProjectionMesh()};
    const int root = AppendNode(p.model, "root", -1);
    p.node = AppendNode(p.model, "pack", root, {0, 1});
    p.model.nodes[p.node].transformation.translate(10, 0, 0);
    p.box = p.model.BoundingBox();
    return p;
}

enum class Projection { Planar, TwoSided, Cylinder, Capped };

void Project(ProjectionModel& p, Projection kind)
{
    switch (kind) {
    case Projection::Planar: p.model.GeneratePlanarUVs(p.node, p.box); break;
    case Projection::TwoSided: p.model.GenerateTwoSidedUVs(p.node, p.box, 0.5f); break;
    case Projection::Cylinder: p.model.GenerateUVs(p.node, p.box, 0); break;
    case Projection::Capped: p.model.GenerateCappedCylinderUVs(p.node, p.box); break;
    }
}

TEST(UvProjectionTest, CoordinatesOfEachProjection)
{
    const float third = 1.0f / 3.0f;
    const struct
    {
        Projection kind;
        int vertex;
        float u, v;
        const char* what;
    } cases[] = {
        {Projection::Planar, 0, 1, 1, "box maximum"},
        {Projection::Planar, 2, 0, 0, "box minimum"},
        {Projection::Planar, 4, 1, 0.5f, "side"},
        {Projection::TwoSided, 7, 0.5f, 1, "front at the top"},
        {Projection::TwoSided, 9, 0.5f, 0, "back at the top"},
        {Projection::TwoSided, 6, 0.5f, 0.75f, "front at mid height"},
        {Projection::TwoSided, 8, 0.5f, 0.25f, "back at mid height"},
        {Projection::Cylinder, 7, 0.5f, 1, "straight above the centre"},
        {Projection::Cylinder, 6, 0.5f, 0.5f, "towards +z"},
        {Projection::Cylinder, 4, 0.75f, 0.5f, "towards +x"},
        {Projection::Cylinder, 5, 0.25f, 0.5f, "towards -x"},
        {Projection::Cylinder, 8, 0, 0.5f, "seam at -z"},
        {Projection::Capped, 0, 0.625f, 1, "top cap corner"},
        {Projection::Capped, 1, 0.375f, 2 * third, "other top cap corner"},
        {Projection::Capped, 2, 0.375f, 0, "bottom cap corner"},
        {Projection::Capped, 3, 0.625f, third, "other bottom cap corner"},
        {Projection::Capped, 4, 0.75f, 0.5f, "side band"},
        {Projection::Capped, 7, 0.5f, 2 * third, "side band top, above the centre"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectionModel p = BuildProjectionModel();
        Project(p, c.kind);
        const Mesh& mesh = p.model.meshes[0];
        const QVector3D uv = mesh.textureCoords[0][c.vertex];
        EXPECT_NEAR(uv.x(), c.u, 1e-5f);
        EXPECT_NEAR(uv.y(), c.v, 1e-5f);
        EXPECT_EQ(uv.z(), 0.0f);
        EXPECT_EQ(mesh.numUVComponents.value(0), 2u);
        EXPECT_EQ(mesh.uvqflags.value(0, -1), 0);
        EXPECT_EQ(mesh.textureCoords[2][c.vertex], QVector3D(7, 7, 2)); // other channels untouched
        EXPECT_EQ(mesh.tangents.size(), mesh.vertices.size());
    }
}

TEST(UvProjectionTest, CylindersTreatTheFirstMeshOnlyAndFlatBoxesStayFinite)
{
    for (Projection kind : {Projection::Cylinder, Projection::Capped, Projection::Planar}) {
        ProjectionModel p = BuildProjectionModel();
        Project(p, kind);
        const bool second = p.model.meshes[1].textureCoords[0][0] != QVector3D(7, 7, 0);
        EXPECT_EQ(second, kind == Projection::Planar);
    }

    // A mesh without coordinates gets one channel; a flat box divides by nothing.
    ProjectionModel p = BuildProjectionModel();
    p.model.meshes[0].textureCoords.clear();
    AABoundingBox flat(QVector3D(9, 0, -1), QVector3D(11, 0, 1));
    for (Projection kind : {Projection::Planar, Projection::TwoSided, Projection::Cylinder, Projection::Capped}) {
        p.box = flat;
        Project(p, kind);
        ASSERT_EQ(p.model.meshes[0].textureCoords.size(), 1);
        for (const QVector3D& uv : p.model.meshes[0].textureCoords[0])
            ASSERT_TRUE(std::isfinite(uv.x()) && std::isfinite(uv.y()));
    }
}

} // namespace
