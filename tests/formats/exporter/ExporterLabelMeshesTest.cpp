#include "formats/exporter/ExporterUtils.h"

#include "geometry/DisplacementTestUtil.h"
#include "model/Label.h"
#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"
#include "model/Progress.h"
#include "model/SurfaceTestModels.h"
#include "support/TestEnvironment.h"

#include "support/RecordingBaker.h"

#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <QDir>

#include <cmath>

namespace {

using ka::ExporterUtils;
using ka::Label;
using ka::Material;
using ka::Mesh;
using ka::Model;

constexpr int kSegments = 64;
constexpr int kRings = 40;
constexpr float kRadius = 30.0f;
constexpr float kHeight = 80.0f;

// The length once round the cylinder's facets, which the wrap follows.
double FacetPerimeter()
{
    return kSegments * 2.0 * kRadius * std::sin(M_PI / kSegments);
}

// An open cylinder on the root node with one label of width x height centred at the front (+z)
// at mid height, its up along y.
struct LabelledCylinder
{
    Model model;
    int node = 0;

    LabelledCylinder(float width, float height, int extraMeshes = 0)
    {
        QVector<Mesh> meshes{ka::testing::CylinderMesh(kSegments, kRings, kRadius, kHeight, false)};
        for (int i = 0; i < extraMeshes; ++i) {
            // The same cylinder far above: its vertex indices are the first mesh's.
            Mesh copy = ka::testing::CylinderMesh(kSegments, kRings, kRadius, kHeight, false);
            for (QVector3D& v : copy.vertices)
                v += QVector3D(0, 500, 0);
            meshes.append(copy);
        }
        model = ka::testing::SingleNodeModel(meshes);
        node = model.nodes[0].Id();
        Label label(QStringLiteral("Front"), 0, width, height);
        const int face = 2 * (kRings / 2 * kSegments + kSegments / 2);
        label.origin = Label::Origin(uint(node), uint(model.meshes[0].Id()), face, 1, 0, 0);
        label.up = QVector3D(0, 1, 0);
        label.SetValidNodes({uint(node)});
        model.labels.append(label);
    }

    ExporterUtils::LabelMeshTable Build(QVector<Material>& materials, QHash<int, int>* labels = nullptr,
                                        float first = 0.05f, float second = 0.05f)
    {
        ExporterUtils::LabelMeshTable meshes;
        ka::Progress progress;
        ExporterUtils::BuildLabelMeshes(first, second, model, {}, meshes, materials, labels, false, progress);
        return meshes;
    }
};

double Area(const Mesh& mesh, const std::function<bool(int)>& keep = nullptr)
{
    double area = 0.0;
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        const uint* c = mesh.faces.Face(f);
        if (keep && !keep(int(c[0])))
            continue;
        area += 0.5 * double(QVector3D::crossProduct(mesh.vertices[int(c[1])] - mesh.vertices[int(c[0])],
                                                     mesh.vertices[int(c[2])] - mesh.vertices[int(c[0])])
                                 .length());
    }
    return area;
}

// How far a label vertex lies off the cylinder's facets along its own normal: the offset that
// brings it back onto them.
float OffsetOf(const QVector3D& p, const QVector3D& n, float scale = 1.0f)
{
    for (float offset : {0.05f / scale, 0.1f / scale}) {
        const QVector3D q = p - n * offset;
        const float r = std::hypot(q.x(), q.z());
        if (r >= kRadius * float(std::cos(M_PI / kSegments)) - 1e-3f && r <= kRadius + 1e-3f)
            return offset;
    }
    return -1.0f;
}

TEST(ExporterLabelMeshes, LabelOnACylinderFollowsTheSurface)
{
    LabelledCylinder cylinder(100, 50);
    QVector<Material> materials;
    QHash<int, int> labels;
    const ExporterUtils::LabelMeshTable meshes = cylinder.Build(materials, &labels);

    ASSERT_EQ(meshes.keys(), QList<int>{cylinder.node});
    const QVector<Mesh>& list = meshes[cylinder.node];
    ASSERT_EQ(list.size(), 2);
    const Mesh& front = list[0];
    const Mesh& back = list[1];
    ASSERT_EQ(materials.size(), 2);
    const int id = int(cylinder.model.labels[0].id);
    EXPECT_EQ(labels, (QHash<int, int>{{0, id}, {1, id}}));
    EXPECT_EQ(front.materialIndex, 0u);
    EXPECT_EQ(back.materialIndex, 1u);

    // Label coordinates fill the unit square and stop at its edges, where faces are cut.
    ASSERT_EQ(front.textureCoords.size(), 1);
    EXPECT_EQ(front.numUVComponents, QVector<quint32>{2});
    float lowU = 1, highU = 0, lowV = 1, highV = 0;
    for (const QVector3D& uv : front.textureCoords[0]) {
        lowU = std::min(lowU, uv.x()), highU = std::max(highU, uv.x());
        lowV = std::min(lowV, uv.y()), highV = std::max(highV, uv.y());
    }
    EXPECT_GE(lowU, 0.0f);
    EXPECT_LE(highU, 1.0f);
    EXPECT_GE(lowV, 0.0f);
    EXPECT_LE(highV, 1.0f);
    EXPECT_NEAR(lowU, 0.0f, 1e-6f);
    EXPECT_NEAR(highU, 1.0f, 1e-6f);
    EXPECT_NEAR(lowV, 0.0f, 1e-6f);
    EXPECT_NEAR(highV, 1.0f, 1e-6f);
    // v runs up the cylinder, 50 units of it centred at mid height.
    for (int v = 0; v < front.vertices.size(); ++v)
        ASSERT_NEAR(front.vertices[v].y(), (front.textureCoords[0][v].y() - 0.5f) * 50.0f, 1e-3f) << v;

    // Every vertex lies 0.05 off the surface along its normal; the whole label's area is there.
    for (int v = 0; v < front.vertices.size(); ++v)
        ASSERT_EQ(OffsetOf(front.vertices[v], front.normals[v]), 0.05f) << v;
    EXPECT_NEAR(Area(front), 100.0 * 50.0, 0.01 * 100.0 * 50.0);
    // Welded: far fewer vertices than three per triangle.
    EXPECT_LT(front.vertices.size(), front.faces.FaceCount());
    EXPECT_EQ(front.tangents.size(), front.vertices.size());

    // The back mesh is the front mirrored.
    EXPECT_EQ(back.vertices, front.vertices);
    ASSERT_EQ(back.normals.size(), front.normals.size());
    for (int v = 0; v < back.normals.size(); ++v) {
        EXPECT_EQ(back.normals[v], -front.normals[v]);
        EXPECT_EQ(back.tangents[v], -front.tangents[v]);
        EXPECT_EQ(back.bitangents[v], front.bitangents[v]);
    }
    ASSERT_EQ(back.faces.FaceCount(), front.faces.FaceCount());
    for (int f = 0; f < front.faces.FaceCount(); f += 11) {
        const uint* a = front.faces.Face(f);
        const uint* b = back.faces.Face(f);
        EXPECT_EQ(QVector<uint>({b[0], b[1], b[2]}), QVector<uint>({a[2], a[1], a[0]}));
    }
}

TEST(ExporterLabelMeshes, ALabelReachingRoundOntoItselfLiesTwiceWhereItOverlaps)
{
    // 240 units round a cylinder of about 188.4: the ends overlap at the back by about 51.6.
    LabelledCylinder cylinder(240, 50);
    QVector<Material> materials;
    const ExporterUtils::LabelMeshTable meshes = cylinder.Build(materials, nullptr, 0.05f, 0.05f);
    ASSERT_EQ(meshes[cylinder.node].size(), 2);
    const Mesh& front = meshes[cylinder.node][0];

    int outer = 0;
    for (int v = 0; v < front.vertices.size(); ++v) {
        const float offset = OffsetOf(front.vertices[v], front.normals[v]);
        ASSERT_GT(offset, 0.0f) << v;
        if (offset == 0.1f) {
            ++outer;
            // The upper layer only at the back.
            EXPECT_LT(front.vertices[v].z(), 0.0f) << v;
        }
    }
    EXPECT_GT(outer, 0);
    const double overlap = 240.0 - FacetPerimeter();
    auto isOuter = [&front](int v) { return OffsetOf(front.vertices[v], front.normals[v]) == 0.1f; };
    EXPECT_NEAR(Area(front, isOuter), overlap * 50.0, 0.02 * overlap * 50.0);
    // Once round, and the overlap once more: the label's whole area, none of it twice at the
    // front where the two halves of the wrap meet and agree.
    EXPECT_NEAR(Area(front), 240.0 * 50.0, 0.01 * 240.0 * 50.0);
}

TEST(ExporterLabelMeshes, OffsetsAreInWorldUnits)
{
    // The cylinder's node doubled in size: 0.05 in the world is 0.025 of its own units, and the
    // label of 100 x 50 world units covers a quarter of that in them.
    LabelledCylinder cylinder(100, 50);
    cylinder.model.nodes[0].transformation.scale(2.0f);
    QVector<Material> materials;
    const ExporterUtils::LabelMeshTable meshes = cylinder.Build(materials);
    ASSERT_EQ(meshes.value(cylinder.node).size(), 2);
    const Mesh& front = meshes.value(cylinder.node)[0];
    for (int v = 0; v < front.vertices.size(); ++v)
        ASSERT_EQ(OffsetOf(front.vertices[v], front.normals[v], 2.0f), 0.025f) << v;
    EXPECT_NEAR(Area(front), 100.0 * 50.0 / 4.0, 0.01 * 100.0 * 50.0 / 4.0);
}

TEST(ExporterLabelMeshes, ClonesTwoMeshesAndSkippedLabels)
{
    // A clone of the node, carrying the same mesh, moved aside: one set of meshes for both.
    {
        LabelledCylinder cylinder(100, 50);
        const int clone = ka::testing::AppendNode(cylinder.model, "clone", cylinder.model.rootNode, {0});
        cylinder.model.nodes[clone].cloneSource = cylinder.node;
        cylinder.model.nodes[clone].transformation.translate(200, 0, 0);
        QVector<Material> materials;
        const ExporterUtils::LabelMeshTable meshes = cylinder.Build(materials);
        EXPECT_EQ(meshes.size(), 1);
        EXPECT_EQ(meshes.value(cylinder.node).size(), 2);
    }
    // A second mesh of the node off the label, whose vertices are numbered as the first's.
    {
        LabelledCylinder single(100, 50);
        LabelledCylinder twoMeshes(100, 50, 1);
        QVector<Material> materials;
        const ExporterUtils::LabelMeshTable one = single.Build(materials);
        const ExporterUtils::LabelMeshTable two = twoMeshes.Build(materials);
        ASSERT_EQ(two.value(twoMeshes.node).size(), 2);
        const Mesh& front = two.value(twoMeshes.node)[0];
        EXPECT_EQ(front.faces.FaceCount(), one.value(single.node)[0].faces.FaceCount());
        for (const QVector3D& p : front.vertices)
            ASSERT_LT(p.y(), 100.0f);
    }
    // Base artwork and labels left out of the membranes: nothing at all.
    for (qint32 flags : {0x01, 0x10, 0x11}) {
        SCOPED_TRACE(flags);
        LabelledCylinder cylinder(100, 50);
        cylinder.model.labels[0].flags = flags;
        QVector<Material> materials;
        QHash<int, int> labels;
        EXPECT_TRUE(cylinder.Build(materials, &labels).isEmpty());
        EXPECT_TRUE(materials.isEmpty());
        EXPECT_TRUE(labels.isEmpty());
    }
}

TEST(ExporterLabelMeshes, MaterialsComeFromTheLabelsSides)
{
    // The front material serves both sides unless the label is double-sided.
    for (bool doubleSided : {false, true}) {
        SCOPED_TRACE(doubleSided);
        LabelledCylinder cylinder(100, 50);
        Label& label = cylinder.model.labels[0];
        for (auto [material, colour] : {std::pair{&label.labelFrontMaterial, QColor(200, 10, 10)},
                                        std::pair{&label.labelBackMaterial, QColor(10, 10, 200)}}) {
            ka::Material::ColourSource diffuse = material->Source(0);
            diffuse.SetColour(colour);
            material->SetSource(0, diffuse);
        }
        if (doubleSided)
            label.flags |= Label::DoubleSided;
        ExporterUtils::LabelMeshTable meshes;
        QVector<Material> materials{Material()};
        QHash<int, int> labels;
        ka::Progress progress;
        ka::testing::RecordingBakerScope baker;
        ExporterUtils::BuildLabelMeshes(0.01f, 0.01f, cylinder.model, {0}, meshes, materials, &labels, true,
                                        progress);
        ASSERT_EQ(materials.size(), 3);
        // The label's own materials baked (mode 1): the back from its back material, or else the
        // front artwork seen from behind (flag 2).
        const auto& calls = ka::testing::BakeCalls();
        ASSERT_EQ(calls.size(), 2);
        EXPECT_EQ(calls[0].mode, 1);
        EXPECT_FALSE(calls[0].back);
        EXPECT_EQ(calls[0].flags, 0u);
        EXPECT_EQ(calls[1].mode, 1);
        EXPECT_EQ(calls[1].back, doubleSided);
        EXPECT_EQ(calls[1].flags, doubleSided ? 0u : 2u);
        EXPECT_EQ(calls[1].size, QSize(-1, -1));
        EXPECT_EQ(materials[1].Source(0).colour, QColor(200, 10, 10));
        EXPECT_EQ(materials[2].Source(0).colour, doubleSided ? QColor(10, 10, 200) : QColor(200, 10, 10));
        // Filed after the materials already there.
        EXPECT_EQ(labels.keys().size(), 2);
        EXPECT_EQ(labels.value(1), int(label.id));
        EXPECT_EQ(labels.value(2), int(label.id));
        EXPECT_EQ(meshes.value(cylinder.node).value(0).materialIndex, 1u);
        EXPECT_EQ(meshes.value(cylinder.node).value(1).materialIndex, 2u);
    }
}

TEST(ExporterLabelMeshes, CancellingKeepsWhatWasMade)
{
    // Asked before the label and after each of its three steps.
    struct Case
    {
        int cancelAt;
        int materials;
        int meshes;
    };
    for (const Case& c : {Case{1, 0, 0}, Case{2, 1, 0}, Case{3, 2, 0}, Case{4, 2, 2}, Case{100, 2, 2}}) {
        SCOPED_TRACE(c.cancelAt);
        LabelledCylinder cylinder(100, 50);
        ka::testing::CancelAfter progress(c.cancelAt);
        ExporterUtils::LabelMeshTable meshes;
        QVector<Material> materials;
        ExporterUtils::BuildLabelMeshes(0.05f, 0.05f, cylinder.model, {}, meshes, materials, nullptr, false,
                                        progress);
        EXPECT_EQ(materials.size(), c.materials);
        EXPECT_EQ(meshes.value(cylinder.node).size(), c.meshes);
        // Balanced: only the sink's own outermost section is left.
        EXPECT_EQ(progress.Sections().size(), 1);
    }
}

TEST(ExporterLabelMeshes, ExportedAsObjTheyReadBackWithAssimp)
{
    LabelledCylinder cylinder(100, 50);
    QVector<Material> materials;
    const ExporterUtils::LabelMeshTable meshes = cylinder.Build(materials);
    const QVector<Mesh>& list = meshes[cylinder.node];
    ASSERT_EQ(list.size(), 2);

    Model exported;
    exported.materials = materials;
    exported.meshes = list;
    ka::testing::AppendNode(exported, "labels", -1, {0, 1});
    const QString path = QDir(ka::testing::MakeTempFolder("labels")).filePath("labels.obj");
    ASSERT_EQ(exported.BuildExportScene(path, 1, Model::NoOverrides(), QMatrix4x4(), nullptr, 2, 20000, 45),
              Model::ExportWritten);
    ka::testing::KeepArtifact(path);

    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path.toStdString(), 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumMeshes, 2u);
    for (unsigned m = 0; m < 2; ++m) {
        SCOPED_TRACE(m);
        const aiMesh* mesh = scene->mMeshes[m];
        EXPECT_EQ(int(mesh->mNumFaces), list[int(m)].faces.FaceCount());
        ASSERT_TRUE(mesh->HasTextureCoords(0));
        double area = 0.0;
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            ASSERT_EQ(mesh->mFaces[f].mNumIndices, 3u);
            const aiVector3D* v = mesh->mVertices;
            const unsigned* i = mesh->mFaces[f].mIndices;
            area += 0.5 * double(((v[i[1]] - v[i[0]]) ^ (v[i[2]] - v[i[0]])).Length());
        }
        EXPECT_NEAR(area, 100.0 * 50.0, 0.01 * 100.0 * 50.0);
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            const aiVector3D& uv = mesh->mTextureCoords[0][v];
            ASSERT_GE(uv.x, -1e-6f);
            ASSERT_LE(uv.x, 1.0f + 1e-6f);
            ASSERT_GE(uv.y, -1e-6f);
            ASSERT_LE(uv.y, 1.0f + 1e-6f);
        }
    }
}

} // namespace
