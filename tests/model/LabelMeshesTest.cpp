#include "ModelBuildUtil.h"

#include "model/Model.h"
#include "model/Progress.h"

#include "support/RecordingBaker.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ka::Label;
using ka::LabelCoordinateEntry;
using ka::LabelCoordinateTable;
using ka::Mesh;
using ka::Model;
using namespace ka::testing;

// Twice the signed area of the 2D triangle.
float Area2D(const QVector2D& a, const QVector2D& b, const QVector2D& c)
{
    return (b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y());
}

TEST(LabelMeshesTest, ClippingToTheLabelSquare)
{
    const struct
    {
        const char* name;
        QVector2D a, b, c;
        bool cut;
        int points;   // of the result
        float area;   // total, of the triangles left
    } cases[] = {
        {"inside", {0.1f, 0.1f}, {0.9f, 0.1f}, {0.1f, 0.9f}, false, 3, 0.32f},
        {"across the right edge", {0.5f, 0.1f}, {1.5f, 0.1f}, {0.5f, 0.9f}, true, 6, 0.3f},
        {"covering the square", {-1, -1}, {3, -1}, {-1, 3}, true, 6, 1.0f},
        {"wholly right of the square", {1.5f, 0.1f}, {2.5f, 0.1f}, {1.5f, 0.9f}, false, 0, 0},
        {"wholly below, touching", {0.2f, 0}, {0.8f, 0}, {0.5f, -1}, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVector<QVector2D> out;
        EXPECT_EQ(ka::ClipToUnitSquare(c.a, c.b, c.c, out), c.cut);
        ASSERT_EQ(out.size(), c.points);
        float area = 0;
        for (int i = 0; i + 2 < out.size(); i += 3) {
            area += std::fabs(Area2D(out[i], out[i + 1], out[i + 2])) / 2;
            for (int k = i; k < i + 3; ++k) {
                EXPECT_GE(out[k].x(), -1e-6f);
                EXPECT_LE(out[k].x(), 1 + 1e-6f);
                EXPECT_GE(out[k].y(), -1e-6f);
                EXPECT_LE(out[k].y(), 1 + 1e-6f);
            }
        }
        EXPECT_NEAR(area, c.area, 1e-5f);
    }
}

TEST(LabelMeshesTest, CoordinateHelpers)
{
    const auto weights = ka::BarycentricCoordinates2D({0, 0}, {2, 0}, {0, 2}, {{0, 0}, {2, 0}, {0.5f, 0.5f}});
    ASSERT_EQ(weights.size(), 3);
    EXPECT_EQ(weights[0], QVector3D(1, 0, 0));
    EXPECT_EQ(weights[1], QVector3D(0, 1, 0));
    EXPECT_EQ(weights[2], QVector3D(0.5f, 0.25f, 0.25f));
    EXPECT_EQ(ka::BarycentricCoordinates2D({1, 1}, {1, 1}, {1, 1}, {{0, 0}})[0], QVector3D(1, 0, 0));

    QHash<int, LabelCoordinateEntry> vertices;
    vertices[0] = {true, {0, 0}, true, {1, 1}};
    vertices[1] = {true, {0.5f, 0}, true, {1, 1}};
    vertices[2] = {false, {}, true, {1, 1}};
    bool firstIsA = false;
    EXPECT_EQ(ka::FaceLabelCoordinates(vertices, 0, 1, 1, &firstIsA).size(), 6);
    EXPECT_TRUE(firstIsA);
    const auto onlyB = ka::FaceLabelCoordinates(vertices, 0, 1, 2, &firstIsA);
    EXPECT_EQ(onlyB.size(), 3);
    EXPECT_FALSE(firstIsA);
    EXPECT_TRUE(ka::FaceLabelCoordinates(vertices, 0, 1, 3).isEmpty());

    QMatrix4x4 m;
    m.translate(100, -40, 7);
    m.scale(10);
    EXPECT_NEAR(ka::InverseScale(m), 0.1f, 1e-6f);
}

// A 60 x 60 quad of two triangles in the plane z = 0 facing +z, under a root with that matrix.
struct QuadModel
{
    Model model;
    int quad = 0;
};

QuadModel BuildQuadModel(const QMatrix4x4& rootMatrix)
{
    QuadModel q;
    Mesh mesh;
    mesh.primitiveTypes = 4;
    mesh.vertices = {QVector3D(-30, -30, 0), QVector3D(30, -30, 0), QVector3D(30, 30, 0), QVector3D(-30, 30, 0)};
    mesh.normals = QVector<QVector3D>(4, QVector3D(0, 0, 1));
    mesh.textureCoords = {QVector<QVector3D>(4)};
    mesh.numUVComponents = {2};
    mesh.faces.AddTriangle(0, 1, 2);
    mesh.faces.AddTriangle(0, 2, 3);
    q.model.meshes = {mesh};
    q.model.materials = {ka::Material()};
    const int root = AppendNode(q.model, "root", -1);
    q.model.nodes[root].transformation = rootMatrix;
    q.quad = AppendNode(q.model, "quad", root, {0});
    return q;
}

// What the wrap of a flat 40 x 40 label centred on the quad reaches: every vertex, from both
// halves.
LabelCoordinateTable FlatLabelTable(const QuadModel& q, float labelSize)
{
    LabelCoordinateTable table;
    const Mesh& mesh = q.model.meshes[0];
    for (int v = 0; v < mesh.vertices.size(); ++v) {
        const QVector2D uv(0.5f + mesh.vertices[v].x() / labelSize, 0.5f + mesh.vertices[v].y() / labelSize);
        table[q.model.nodes[q.quad].Id()][v] = {true, uv, true, uv};
    }
    return table;
}

// The roots the label tests run under, and how many node units one world unit spans.
struct RootCase
{
    const char* name;
    QMatrix4x4 root;
    float scale;
};

QVector<RootCase> RootCases()
{
    QMatrix4x4 scaled;
    scaled.scale(10);
    return {{"plain", QMatrix4x4(), 1.0f}, {"root scaled by 10", scaled, 10.0f}};
}

// A label mesh made from a 40 x 40 label over the flat quad: triangles 0.001 and 0.002 world
// units above it, each lift covering the label's square once, coordinates in [0, 1] telling where
// on the label each vertex lies.
void ExpectLiftedLabelCopies(const Mesh& made, float scale)
{
    ASSERT_FALSE(made.vertices.isEmpty());
    EXPECT_EQ(made.flags, 0);
    EXPECT_EQ(made.primitiveTypes, 4u);
    ASSERT_EQ(made.textureCoords.size(), 1);
    ASSERT_EQ(made.vertices.size() % 3, 0);
    EXPECT_EQ(made.faces.FaceCount(), made.vertices.size() / 3);
    EXPECT_EQ(made.tangents.size(), made.vertices.size());
    float areaA = 0, areaB = 0;
    for (int t = 0; t < made.vertices.size(); t += 3) {
        const float z = made.vertices[t].z() * scale;
        const bool isA = std::fabs(z - 0.001f) < 1e-6f;
        ASSERT_TRUE(isA || std::fabs(z - 0.002f) < 1e-6f) << z;
        (isA ? areaA : areaB) += std::fabs(Area2D(made.vertices[t].toVector2D(), made.vertices[t + 1].toVector2D(),
                                                  made.vertices[t + 2].toVector2D())) / 2;
        for (int k = t; k < t + 3; ++k) {
            const QVector3D uv = made.textureCoords[0][k];
            ASSERT_TRUE(uv.x() >= 0 && uv.x() <= 1 && uv.y() >= 0 && uv.y() <= 1) << uv.x() << "," << uv.y();
            EXPECT_NEAR(uv.x(), 0.5f + made.vertices[k].x() * scale / 40, 1e-4f);
            EXPECT_NEAR(uv.y(), 0.5f + made.vertices[k].y() * scale / 40, 1e-4f);
            EXPECT_EQ(made.normals[k], QVector3D(0, 0, 1));
        }
    }
    const float labelArea = (40 / scale) * (40 / scale);
    EXPECT_NEAR(areaA, labelArea, labelArea * 1e-4f);
    EXPECT_NEAR(areaB, labelArea, labelArea * 1e-4f);
}

TEST(LabelMeshesTest, LabelMeshesAreClippedLiftedCopiesOfTheCoveredSurface)
{
    RecordingBakerScope baker;
    for (const RootCase& c : RootCases()) {
        SCOPED_TRACE(c.name);
        QuadModel q = BuildQuadModel(c.root);
        Label label("Front", 0, 40, 40);
        QHash<int, int> counts{{q.model.nodes[q.quad].Id(), 1}, {q.model.nodes[q.model.rootNode].Id(), 0}};
        q.model.BuildLabelMeshes(q.model.rootNode, label, QSize(-1, -1), FlatLabelTable(q, 40 / c.scale),
                                 QMatrix4x4(), counts);

        const ka::Node& quad = q.model.nodes[q.quad];
        ASSERT_EQ(quad.meshes.size(), 2); // one label mesh for the one mesh covered
        const Mesh& made = q.model.meshes[int(quad.meshes[1])];
        ExpectLiftedLabelCopies(made, c.scale);
        EXPECT_EQ(made.numUVComponents, (QVector<quint32>{2}));
        // The label's material baked, appended for the mesh.
        ASSERT_EQ(q.model.materials.size(), 2);
        EXPECT_EQ(made.materialIndex, 1u);
        EXPECT_EQ(q.model.materials[1].Name(), "Front baked");
    }
}

TEST(LabelMeshesTest, ConvertingLabelsWrapsThemOverTheSurfaceOnce)
{
    RecordingBakerScope baker;
    for (const RootCase& c : RootCases()) {
        SCOPED_TRACE(c.name);
        QuadModel q = BuildQuadModel(c.root);
        Model& model = q.model;
        const int quadId = model.nodes[q.quad].Id();
        Label label("Front", 0, 40, 40);
        // Centred on the quad, on the diagonal of its first face.
        label.origin = Label::Origin(uint(quadId), uint(model.meshes[0].Id()), 0, 0.5f, 0, 0.5f);
        label.up = QVector3D(0, 1, 0);
        label.SetValidNodes({uint(quadId)});
        model.labels.append(label);

        BakeCalls().clear();
        model.ConvertLabelsToMeshes(QSize(300, 200), ka::DefaultProgress());
        EXPECT_TRUE(model.labels.isEmpty());
        // The label mesh carries the label's own material baked for its front.
        ASSERT_EQ(BakeCalls().size(), 1);
        EXPECT_EQ(BakeCalls()[0].label, QStringLiteral("Front"));
        EXPECT_EQ(BakeCalls()[0].mode, 1);
        EXPECT_FALSE(BakeCalls()[0].back);
        EXPECT_EQ(BakeCalls()[0].flags, 0u);
        EXPECT_EQ(BakeCalls()[0].size, QSize(300, 200));
        EXPECT_EQ(model.materials.last().Name(), QStringLiteral("Front baked"));
        const ka::Node& quad = model.nodes[q.quad];
        ASSERT_EQ(quad.meshes.size(), 2);
        // Both halves of the wrap reach every vertex of the flat quad, so the label lies there twice.
        ExpectLiftedLabelCopies(model.meshes[int(quad.meshes[1])], c.scale);

        // A second conversion finds no labels and does nothing.
        const int meshes = model.meshes.size();
        const int materials = model.materials.size();
        model.ConvertLabelsToMeshes(QSize(-1, -1), ka::DefaultProgress());
        EXPECT_EQ(model.meshes.size(), meshes);
        EXPECT_EQ(model.materials.size(), materials);
    }
}

TEST(LabelMeshesTest, FacesOutsideTheLabelAreNotCopied)
{
    RecordingBakerScope baker;
    QuadModel q = BuildQuadModel(QMatrix4x4());
    Label label("Small", 0, 40, 40);
    // The label sits in the lower right corner: only the first triangle reaches it.
    LabelCoordinateTable table;
    const Mesh& mesh = q.model.meshes[0];
    for (int v = 0; v < 4; ++v) {
        const QVector2D uv(0.5f + (mesh.vertices[v].x() - 25) / 40, 0.5f + (mesh.vertices[v].y() + 25) / 40);
        table[q.model.nodes[q.quad].Id()][v] = {true, uv, false, {}};
    }
    QHash<int, int> counts{{q.model.nodes[q.quad].Id(), 1}};
    q.model.BuildLabelMeshes(q.model.rootNode, label, QSize(-1, -1), table, QMatrix4x4(), counts);
    const Mesh& made = q.model.meshes.last();
    ASSERT_EQ(q.model.meshes.size(), 2);
    for (const QVector3D& v : made.vertices) {
        EXPECT_GE(v.x(), 5 - 1e-4f);  // nothing of the second triangle (x <= y) beyond the label
        EXPECT_LE(v.y(), -5 + 1e-4f);
    }
    // Without a vertex table or with no meshes counted, nothing is made.
    q.model.BuildLabelMeshes(q.model.rootNode, label, QSize(-1, -1), {}, QMatrix4x4(), counts);
    q.model.BuildLabelMeshes(q.model.rootNode, label, QSize(-1, -1), table, QMatrix4x4(), {});
    EXPECT_EQ(q.model.meshes.size(), 2);
}

TEST(LabelMeshesTest, PlacementInWorldSpace)
{
    RecordingBakerScope baker;
    QMatrix4x4 turned;
    turned.translate(5, 0, 0);
    turned.rotate(90, 0, 0, 1);
    QuadModel q = BuildQuadModel(turned);
    const int quadId = q.model.nodes[q.quad].Id();
    const int meshId = q.model.meshes[0].Id();

    const ka::SurfacePointInfo corner = q.model.SurfacePoint(quadId, meshId, 1, 1, 0, 0, -1);
    EXPECT_LT((corner.position - turned.map(QVector3D(-30, -30, 0))).length(), 1e-4f);
    EXPECT_LT((corner.normal - QVector3D(0, 0, 1)).length(), 1e-6f);
    EXPECT_EQ(corner.faceVertexIndices, (QVector<uint>{0, 2, 3}));
    const ka::SurfacePointInfo middle = q.model.SurfacePoint(quadId, meshId, 0, 0.5f, 0.5f, 0, -1);
    EXPECT_LT((middle.position - turned.map(QVector3D(0, -30, 0))).length(), 1e-4f);
    EXPECT_TRUE(q.model.SurfacePoint(quadId, meshId, 2, 1, 0, 0, -1).faceVertexIndices.isEmpty());
    EXPECT_TRUE(q.model.SurfacePoint(quadId + 1000, meshId, 0, 1, 0, 0, -1).faceVertexIndices.isEmpty());

    Label label;
    label.origin = Label::Origin(uint(quadId), uint(meshId), 0, 1, 0, 0);
    label.up = QVector3D(0, 2, 0);
    EXPECT_LT((q.model.LabelWorldUp(label) - QVector3D(-1, 0, 0)).length(), 1e-6f);
    q.model.SetLabelWorldUp(label, QVector3D(0, 1, 0));
    EXPECT_LT((label.up - QVector3D(1, 0, 0)).length(), 1e-6f);
    EXPECT_LT((q.model.LabelWorldUp(label) - QVector3D(0, 1, 0)).length(), 1e-6f);
    // An origin on a node that is gone: the stored direction, normalised.
    label.origin.node = uint(quadId + 1000);
    label.up = QVector3D(0, 0, 3);
    EXPECT_EQ(q.model.LabelWorldUp(label), QVector3D(0, 0, 1));
}

TEST(LabelMeshesTest, BaseArtworkMaterialsAreMadeOnceAndLabelsGo)
{
    RecordingBakerScope baker;
    QuadModel q = BuildQuadModel(QMatrix4x4());
    Model& model = q.model;
    // A second node shares the quad's mesh and so its material.
    AppendNode(model, "copy", model.rootNode, {0});
    model.nodes[q.quad].baseArtworkIndex = 0;
    model.nodes.last().baseArtworkIndex = 0;
    model.labels.append(Label("Base", Label::BaseArtwork | 0x4, 40, 40));
    ka::NodeModifier emboss(ka::NodeModifier::EmbossA);
    model.nodes[q.quad].modifiers = {emboss};
    model.labels[0].labelFrontMaterial.SetName("Base artwork");
    // The product is red and shiny; the label's own material is plain white.
    model.materials[0].SetSource(ka::Material::Diffuse, ka::Material::ColourSource(QColor(200, 10, 20)));
    model.materials[0].SetSource(ka::Material::Specular, ka::Material::ColourSource(QColor(90, 90, 90)));
    model.labels[0].labelFrontMaterial.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(Qt::white));

    model.ConvertLabelsToMeshes(QSize(-1, -1), ka::DefaultProgress());
    EXPECT_TRUE(model.labels.isEmpty());
    ASSERT_EQ(model.materials.size(), 1);
    // Baked once over the product's own material, as the view bakes a base artwork: mode from the
    // label's flag 2, seamless for its flag 4, the node's modifiers.
    ASSERT_EQ(BakeCalls().size(), 1);
    EXPECT_EQ(BakeCalls()[0].mode, 0);
    EXPECT_FALSE(BakeCalls()[0].back);
    EXPECT_EQ(BakeCalls()[0].flags, 1u);
    EXPECT_EQ(BakeCalls()[0].modifiers, 1);
    EXPECT_EQ(model.materials[0].Name(), QStringLiteral("Base baked"));
    const QColor diffuse = model.materials[0].Source(ka::Material::Diffuse).colour;
    EXPECT_NEAR(diffuse.red(), 200, 1);
    EXPECT_NEAR(diffuse.green(), 10, 1);
    EXPECT_NEAR(diffuse.blue(), 20, 1);
    EXPECT_EQ(model.materials[0].Source(ka::Material::Specular).colour, QColor(90, 90, 90));
    EXPECT_EQ(model.meshes.size(), 1); // base artwork adds no mesh
    for (const ka::Node& node : model.nodes)
        EXPECT_EQ(node.baseArtworkIndex, -1);

    // Without labels: nothing changes.
    const Model before = model;
    model.ConvertLabelsToMeshes(QSize(-1, -1), ka::DefaultProgress());
    EXPECT_EQ(model.meshes.size(), before.meshes.size());
    EXPECT_EQ(model.materials.size(), before.materials.size());
}

// The sections of a turned product share its one material while each may carry artwork of its
// own: each artwork is baked once over the product's material, and a section without artwork
// keeps that material as it is.
TEST(LabelMeshesTest, SectionsSharingAMaterialKeepTheirOwnBaseArtwork)
{
    constexpr int kNone = -1;
    const struct
    {
        const char* name;
        int artwork[3];         // base label of each section
        const char* shown[3];   // name of the material each section's mesh ends on
        int materials;
        int bakes;
    } cases[] = {
        {"two labels and an unlabelled section", {0, 1, kNone}, {"A baked", "B baked", "Glass"}, 3, 2},
        {"one label on two sections", {0, 0, kNone}, {"A baked", "A baked", "Glass"}, 2, 1},
        {"one label on every section", {0, 0, 0}, {"A baked", "A baked", "A baked"}, 1, 1},
        {"two labels, every section labelled", {0, 1, 1}, {"A baked", "B baked", "B baked"}, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingBakerScope baker;
        Model model;
        model.materials = {ka::Material()};
        model.materials[0].SetName(QStringLiteral("Glass"));
        model.materials[0].SetSource(ka::Material::Diffuse, ka::Material::ColourSource(QColor(20, 120, 60)));
        const int root = AppendNode(model, "root", -1);
        model.labels = {Label("A", Label::BaseArtwork, 40, 40), Label("B", Label::BaseArtwork, 40, 40)};
        for (int i = 0; i < 3; ++i) {
            model.meshes.append(BuildBoxMesh(2, QVector3D(0, float(i) * 3, 0)));
            const int node = AppendNode(model, QStringLiteral("section %1").arg(i), root, {quint32(i)});
            model.nodes[node].baseArtworkIndex = c.artwork[i];
        }

        model.ConvertLabelsToMeshes(QSize(-1, -1), ka::DefaultProgress());
        EXPECT_EQ(model.materials.size(), c.materials);
        EXPECT_EQ(BakeCalls().size(), c.bakes);
        for (int i = 0; i < 3; ++i) {
            const quint32 m = model.meshes[i].materialIndex;
            ASSERT_LT(m, quint32(model.materials.size()));
            EXPECT_EQ(model.materials[int(m)].Name().toStdString(), c.shown[i]) << "section " << i;
            // Every bake starts from the product's own material, none from another's bake.
            EXPECT_EQ(model.materials[int(m)].Source(ka::Material::Diffuse).colour, QColor(20, 120, 60));
        }
        EXPECT_EQ(model.meshes.size(), 3);
    }
}

} // namespace
