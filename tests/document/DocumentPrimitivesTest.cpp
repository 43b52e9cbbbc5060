#include "carton/records/CartonEdge.h"
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "document/PrimitiveBuilders.h"
#include "model/core/Exception.h"
#include "model/Mesh.h"
#include "model/PhysicalFoldData.h"
#include "model/SingleObjectFile.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>

#include <functional>
#include <memory>
#include <vector>

namespace {

using ka::Document;
using ka::Mesh;
using ka::ModelMetaData;
using ka::testing::DocumentWith;
using ka::testing::SignalLog;

// Six times the enclosed volume, from the triangles' signed tetrahedra with the origin: positive
// when every triangle faces outwards.
double SixVolume(const Mesh& mesh)
{
    double sum = 0;
    for (int f = 0; f < mesh.faces.FaceCount(-1); ++f) {
        const uint* t = mesh.faces.Face(f);
        const QVector3D a = mesh.vertices[int(t[0])], b = mesh.vertices[int(t[1])], c = mesh.vertices[int(t[2])];
        sum += double(QVector3D::dotProduct(a, QVector3D::crossProduct(b, c)));
    }
    return sum;
}

// The layout every builder shares: one texture channel per vertex, triangles, material 0,
// component counts 2 and 0, every index inside the mesh.
void ExpectCommonLayout(const Mesh& mesh)
{
    ASSERT_EQ(mesh.textureCoords.size(), 1);
    EXPECT_EQ(mesh.textureCoords[0].size(), mesh.vertices.size());
    EXPECT_EQ(mesh.normals.size(), mesh.vertices.size());
    EXPECT_EQ(mesh.primitiveTypes, 4u);
    EXPECT_EQ(mesh.materialIndex, 0u);
    EXPECT_EQ(mesh.numUVComponents, (QVector<quint32>{2, 0}));
    EXPECT_EQ(mesh.faces.FaceCount(3), mesh.faces.FaceCount(-1));
    for (int f = 0; f < mesh.faces.FaceCount(-1); ++f)
        for (int k = 0; k < 3; ++k)
            ASSERT_LT(int(mesh.faces.Face(f)[k]), mesh.vertices.size());
}

TEST(PrimitiveBuilders, CountsWindingAndLayout)
{
    using Builder = std::function<void(Mesh&)>;
    struct Case
    {
        const char* name;
        Builder build;
        int vertices;
        int triangles;
        bool closed;
    };
    const float w = 2, h = 3, d = 4;
    const Case cases[] = {
        {"box 1x1x1", [&](Mesh& m) { ka::BuildCubePrimitive(1, 1, 1, m, w, h, d); }, 24, 12, true},
        {"box 2x3x4", [&](Mesh& m) { ka::BuildCubePrimitive(2, 3, 4, m, w, h, d); }, 94, 104, true},
        {"sphere 8x12", [&](Mesh& m) { ka::BuildSpherePrimitive(8, 12, 0, m, w, h, d); }, 9 * 13, 2 * 8 * 12, true},
        {"cylinder k8 m3 c1", [&](Mesh& m) { ka::BuildCylinderPrimitive(8, 3, 1, m, w, h, d); },
         4 * 9 + 2 * (1 + 9), 2 * 8 * 3 + 2 * 8, true},
        {"cylinder k6 m2 c3", [&](Mesh& m) { ka::BuildCylinderPrimitive(6, 2, 3, m, w, h, d); },
         3 * 7 + 2 * (1 + 3 * 7), 2 * 6 * 2 + 2 * (6 + 2 * 2 * 6), true},
        {"plane 3x2", [&](Mesh& m) { ka::BuildPlanePrimitive(3, 0, 2, m, w, h, d); }, 4 * 3, 2 * 3 * 2, false},
        {"pyramid b1", [&](Mesh& m) { ka::BuildPyramidPrimitive(0, 1, 0, m, w, h, d); }, 10, 6, true},
        {"pyramid b3", [&](Mesh& m) { ka::BuildPyramidPrimitive(0, 3, 0, m, w, h, d); }, 3 * 5 + 1 + 4, 2 * 2 * 4 + 4 + 2,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        c.build(mesh);
        ExpectCommonLayout(mesh);
        EXPECT_EQ(mesh.vertices.size(), c.vertices);
        EXPECT_EQ(mesh.faces.FaceCount(-1), c.triangles);
        if (c.closed) {
            EXPECT_GT(SixVolume(mesh), 0.0);
        }
        // Every vertex lies inside the w x h x d box centred on the origin.
        for (const QVector3D& v : mesh.vertices) {
            EXPECT_LE(std::abs(v.x()), w / 2 + 1e-4f);
            EXPECT_LE(std::abs(v.y()), h / 2 + 1e-4f);
            EXPECT_LE(std::abs(v.z()), d / 2 + 1e-4f);
        }
    }
}

TEST(PrimitiveBuilders, ShapeDetails)
{
    // The box's exact volume, faces along the six axes and the texture ranges of its faces.
    Mesh box;
    ka::BuildCubePrimitive(1, 1, 1, box, 2, 3, 4);
    EXPECT_NEAR(SixVolume(box) / 6.0, 24.0, 1e-4);
    const QVector<QVector3D> axes{{0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (int face = 0; face < 6; ++face)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(box.normals[face * 4 + k], axes[face]) << face;
    // Back face u and top face v run 0 to -1.
    EXPECT_FLOAT_EQ(box.textureCoords[0][4].x(), 0.0f);
    EXPECT_FLOAT_EQ(box.textureCoords[0][5].x(), -1.0f);
    EXPECT_FLOAT_EQ(box.textureCoords[0][16].y(), 0.0f);
    EXPECT_FLOAT_EQ(box.textureCoords[0][18].y(), -1.0f);

    // A wide box still has 101 vertices in a row of its front face.
    Mesh wide;
    ka::BuildCubePrimitive(100, 1, 1, wide, 2000, 10, 10);
    EXPECT_EQ(wide.vertices.size(), 2 * (101 * 2) * 2 + 2 * 4);
    EXPECT_FLOAT_EQ(wide.vertices[100].x(), 1000.0f);
    EXPECT_FLOAT_EQ(wide.vertices[101].x(), -1000.0f);

    // The sphere starts at its bottom pole and ends at its top pole.
    Mesh sphere;
    ka::BuildSpherePrimitive(4, 6, 0, sphere, 10, 20, 30);
    EXPECT_NEAR(sphere.vertices.first().y(), -10.0f, 1e-5f);
    EXPECT_NEAR(sphere.vertices.first().x(), 0.0f, 1e-5f);
    EXPECT_NEAR(sphere.vertices.last().y(), 10.0f, 1e-5f);

    // The cylinder's side v is the height itself, cap rings 1, the bottom centre 0.
    Mesh cylinder;
    ka::BuildCylinderPrimitive(4, 1, 1, cylinder, 2, 6, 2);
    EXPECT_FLOAT_EQ(cylinder.textureCoords[0][0].y(), -3.0f);
    EXPECT_FLOAT_EQ(cylinder.textureCoords[0][5].y(), 3.0f);
    const int topCentre = 2 * 5;
    EXPECT_FLOAT_EQ(cylinder.textureCoords[0][topCentre].y(), 1.0f);
    EXPECT_FLOAT_EQ(cylinder.textureCoords[0][topCentre + 1].y(), 1.0f);
    const int bottomCentre = topCentre + 1 + 5;
    EXPECT_EQ(cylinder.vertices[bottomCentre], QVector3D(0, -3, 0));
    EXPECT_FLOAT_EQ(cylinder.textureCoords[0][bottomCentre].y(), 0.0f);

    // The pyramid's rings for b = 3, h = 100, and its single apex.
    Mesh pyramid;
    ka::BuildPyramidPrimitive(0, 3, 0, pyramid, 10, 100, 10);
    EXPECT_FLOAT_EQ(pyramid.vertices[0].y(), -50.0f);
    EXPECT_FLOAT_EQ(pyramid.vertices[5].y(), -50.0f + 100.0f / 3.0f);
    EXPECT_FLOAT_EQ(pyramid.vertices[10].y(), -50.0f + 200.0f / 3.0f);
    EXPECT_EQ(pyramid.vertices[15], QVector3D(0, 50, 0));
    EXPECT_FLOAT_EQ(pyramid.textureCoords[0][4].x(), 1.32f);
}

// A carton data file of two 100 x 100 panels joined by a fold at x = 100 (withFold), or of the
// loose cuts alone.
QString WriteOutlineFile(bool withFold)
{
    std::vector<std::unique_ptr<ka::CartonEdge>> owned;
    QVector<ka::CartonEdge*> edges;
    const auto add = [&](QPointF a, QPointF b, int type) {
        owned.push_back(std::make_unique<ka::CartonEdge>(quint32(owned.size())));
        owned.back()->edgeType = type;
        owned.back()->foldAngle = 90.0f;
        owned.back()->edgeLines.append(QLineF(a, b));
        edges.append(owned.back().get());
    };
    if (withFold) {
        const QVector<QPointF> ring{{0, 0}, {100, 0}, {200, 0}, {200, 100}, {100, 100}, {0, 100}};
        for (int i = 0; i < ring.size(); ++i)
            add(ring[i], ring[(i + 1) % ring.size()], ka::CartonEdge::EdgeCut);
        add({100, 0}, {100, 100}, ka::CartonEdge::EdgeFold);
    }
    const QString path = ka::testing::MakeTempFolder(QStringLiteral("outline")) + QStringLiteral("/blank.crt");
    ka::SaveSingleObject(path, edges);
    return path;
}

TEST(DocumentPrimitives, NewBoxModel)
{
    auto document = DocumentWith({ka::testing::FileModel(QStringLiteral("other"))});
    SignalLog log(document.data());
    document->AddPrimitive(-1, 0, 1, 1, 1, 10, 20, 30, QString());
    ASSERT_EQ(document->models.size(), 2);
    const ka::Model& model = document->models[1];
    EXPECT_EQ(model.metadata.name, QStringLiteral("Cube Primitive"));
    ASSERT_EQ(model.nodes.size(), 2);
    EXPECT_EQ(model.nodes[0].name, QStringLiteral("Root"));
    EXPECT_EQ(model.nodes[0].children, QVector<quint32>{1});
    EXPECT_EQ(model.nodes[1].name, QStringLiteral("Cube Primitive"));
    EXPECT_EQ(model.nodes[1].meshes, QVector<quint32>{0});
    EXPECT_TRUE(model.nodes[1].transformation.isIdentity());
    ASSERT_EQ(model.meshes.size(), 1);
    EXPECT_EQ(model.meshes[0].name, QStringLiteral("Cube Primitive"));
    EXPECT_EQ(model.meshes[0].tangents.size(), 24);
    ASSERT_EQ(model.materials.size(), 1);
    EXPECT_EQ(model.materials[0].Source(ka::Material::Diffuse).colour, QColor(200, 200, 200));
    EXPECT_EQ(model.materials[0].Source(ka::Material::Specular).colour, QColor(200, 200, 200));
    EXPECT_FLOAT_EQ(model.materials[0].Source(ka::Material::Shininess).value, 0.5f);
    EXPECT_EQ(model.metadata.modelType, ModelMetaData::Standard);
    EXPECT_EQ(log.names(), (QStringList{"modelAdd", "modified"}));
    EXPECT_EQ(log.spy("modelAdd").at(0).at(0).toInt(), 1);
    EXPECT_TRUE(log.spy("modified").at(0).at(0).toBool());

    // Unknown kinds add nothing.
    log.clear();
    document->AddPrimitive(-1, 6, 1, 1, 1, 10, 20, 30, QString());
    document->AddPrimitive(-1, -1, 1, 1, 1, 10, 20, 30, QString());
    EXPECT_EQ(document->models.size(), 2);
    EXPECT_TRUE(log.names().isEmpty());
}

TEST(DocumentPrimitives, AddedToExistingModels)
{
    ka::Model flexible = ka::testing::FileModel(QStringLiteral("flexible"));
    flexible.metadata.modelType = ModelMetaData::Flexible;
    flexible.animMeshes = flexible.meshes;
    ka::Model rootless = ka::testing::FileModel(QStringLiteral("rootless"));
    rootless.rootNode = -1;
    auto document = DocumentWith({flexible, rootless});
    SignalLog log(document.data());
    document->AddPrimitive(0, 1, 6, 4, 0, 10, 10, 10, QString());
    const ka::Model& model = document->models[0];
    ASSERT_EQ(model.meshes.size(), 3);
    ASSERT_EQ(model.nodes.size(), 3);
    EXPECT_EQ(model.meshes[2].name, QStringLiteral("Sphere Primitive"));
    EXPECT_EQ(model.meshes[2].materialIndex, 1u);
    EXPECT_EQ(model.nodes[2].parent, model.rootNode);
    EXPECT_EQ(model.nodes[2].meshes, QVector<quint32>{2});
    EXPECT_TRUE(model.nodes[model.rootNode].children.contains(2));
    EXPECT_EQ(model.materials.size(), 2);
    // The flexible model's two mesh lists stay matched by index.
    ASSERT_EQ(model.animMeshes.size(), 3);
    EXPECT_EQ(model.animMeshes[2].vertices, model.meshes[2].vertices);
    EXPECT_EQ(log.names(), (QStringList{"resetVBOs", "resetIBOs", "updateView", "modified"}));
    EXPECT_EQ(log.spy("resetVBOs").at(0).at(0).value<QVector<uint>>(), QVector<uint>{uint(model.Id())});

    // A model without a root gets nothing.
    log.clear();
    document->AddPrimitive(1, 0, 1, 1, 1, 1, 1, 1, QString());
    EXPECT_EQ(document->models[1].meshes.size(), 2);
    EXPECT_TRUE(log.names().isEmpty());
}

TEST(DocumentPrimitives, OutlineCarton)
{
    auto document = DocumentWith({});
    SignalLog log(document.data());
    document->AddPrimitive(-1, 5, 1, 1, 1, 0, 0, 0, WriteOutlineFile(true));
    ASSERT_EQ(document->models.size(), 1);
    const ka::Model& model = document->models[0];
    EXPECT_EQ(model.metadata.modelType, ModelMetaData::CurvedCarton);
    ASSERT_EQ(model.nodes.size(), 3);
    EXPECT_EQ(model.nodes[0].children, (QVector<quint32>{1, 2}));
    EXPECT_EQ(model.nodes[1].name, QStringLiteral("Outline Primitive"));
    EXPECT_EQ(model.nodes[2].name, QStringLiteral("Outline Primitive-Back"));
    ASSERT_EQ(model.meshes.size(), 2);
    const Mesh& front = model.meshes[0];
    const Mesh& back = model.meshes[1];
    EXPECT_EQ(front.flags, 4);
    EXPECT_EQ(back.flags, 8);
    EXPECT_EQ(front.materialIndex, 0u);
    EXPECT_EQ(back.materialIndex, 1u);
    EXPECT_NE(front.Id(), back.Id());
    EXPECT_EQ(model.materials.size(), 2);
    // The flat carton lies in the X-Y plane, two panels of 100 x 100.
    ASSERT_FALSE(front.vertices.isEmpty());
    for (const QVector3D& v : front.vertices)
        EXPECT_FLOAT_EQ(v.z(), front.vertices[0].z());
    // The back: opposite winding, normals negated, u mirrored.
    ASSERT_EQ(back.faces.FaceCount(-1), front.faces.FaceCount(-1));
    for (int f = 0; f < front.faces.FaceCount(-1); ++f) {
        const uint* a = front.faces.Face(f);
        const uint* b = back.faces.Face(f);
        EXPECT_EQ(QVector<uint>({a[0], a[1], a[2]}), QVector<uint>({b[2], b[1], b[0]}));
    }
    for (int i = 0; i < front.vertices.size(); ++i) {
        EXPECT_EQ(back.normals[i], -front.normals[i]);
        EXPECT_FLOAT_EQ(back.textureCoords[0][i].x(), 1.0f - front.textureCoords[0][i].x());
        EXPECT_FLOAT_EQ(back.textureCoords[0][i].y(), front.textureCoords[0][i].y());
    }
    // Both mesh nodes carry a fold modifier and show label 0.
    for (int n = 1; n <= 2; ++n) {
        ASSERT_NE(model.nodes[n].FindModifier(ka::NodeModifier::Fold), nullptr);
        EXPECT_EQ(model.nodes[n].baseArtworkIndex, 0);
    }
    EXPECT_FALSE(model.physicalFoldData.folds.isEmpty());
    EXPECT_EQ(model.physicalFoldData.meshID, 0u);
    EXPECT_EQ(model.physicsCartonMesh.vertices, front.vertices);
    ASSERT_EQ(model.labels.size(), 1);
    const ka::Label& label = model.labels[0];
    EXPECT_EQ(label.name, QStringLiteral("Carton Artwork"));
    EXPECT_EQ(label.flags, 9);
    EXPECT_EQ(label.validNodes, QVector<quint32>{quint32(model.nodes[1].Id())});
    EXPECT_FLOAT_EQ(label.GetWidth(), 200.0f);
    EXPECT_FLOAT_EQ(label.GetHeight(), 100.0f);
    EXPECT_EQ(log.names(), (QStringList{"labelAdded", "modelAdd", "modified", "cartonAdded"}));

    // On an existing model only the front mesh comes along.
    log.clear();
    document->models.append(ka::testing::FileModel(QStringLiteral("plain")));
    document->AddPrimitive(1, 5, 1, 1, 1, 0, 0, 0, WriteOutlineFile(true));
    EXPECT_EQ(document->models[1].meshes.size(), 3);
    EXPECT_TRUE(document->models[1].labels.isEmpty());
    EXPECT_EQ(document->models[1].metadata.modelType, ModelMetaData::Standard);
}

TEST(DocumentPrimitives, OutlineFailures)
{
    auto document = DocumentWith({});
    SignalLog log(document.data());
    // No cuts or folds: nothing is added, nothing said.
    document->AddPrimitive(-1, 5, 1, 1, 1, 0, 0, 0, WriteOutlineFile(false));
    EXPECT_TRUE(document->models.isEmpty());
    EXPECT_TRUE(log.names().isEmpty());
    // A missing or foreign file is the loader's exception.
    const QString folder = ka::testing::MakeTempFolder();
    EXPECT_THROW(document->AddPrimitive(-1, 5, 1, 1, 1, 0, 0, 0, folder + QStringLiteral("/missing.crt")),
                 ka::Exception);
    QFile junk(folder + QStringLiteral("/junk.crt"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a carton file at all");
    junk.close();
    EXPECT_THROW(document->AddPrimitive(-1, 5, 1, 1, 1, 0, 0, 0, junk.fileName()), ka::Exception);
    EXPECT_TRUE(document->models.isEmpty());
}

} // namespace
