#include "document/Document.h"
#include "document/DocumentTestUtil.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using ka::ModelMetaData;
using ka::testing::DocumentWith;
using ka::testing::FileModel;
using ka::testing::SignalLog;

TEST(DocumentMeshEdits, NodesAndChildLinks)
{
    auto document = DocumentWith({FileModel("A")});
    ka::Model& model = document->models[0];
    model.nodes[0].children = {2, 5, 2};
    document->RemoveChildNode(0, 0, 2);
    EXPECT_EQ(model.nodes[0].children, QVector<quint32>({2, 5}));
    document->RemoveChildNode(0, 0, 9);
    EXPECT_EQ(model.nodes[0].children, QVector<quint32>({2, 5}));
    document->AddChildNode(0, 0, 7);
    EXPECT_EQ(model.nodes[0].children, QVector<quint32>({2, 5, 7}));

    ka::Node extra;
    extra.parent = 0;
    document->AddNode(0, extra);
    ASSERT_EQ(model.nodes.size(), 3);
    EXPECT_EQ(model.nodes[2].Id(), extra.Id());
    for (int bad : {-1, 3}) {
        document->RemoveNode(0, bad);
        EXPECT_EQ(model.nodes.size(), 3);
    }
    // A node erased before others leaves their references right.
    model.nodes[0].children = {1, 2};
    model.nodes[2].parent = 0;
    document->RemoveNode(0, 1);
    ASSERT_EQ(model.nodes.size(), 2);
    EXPECT_EQ(model.nodes[0].children, QVector<quint32>({1}));
    EXPECT_EQ(model.nodes[1].Id(), extra.Id());
}

TEST(DocumentMeshEdits, FirstMeshOfObject)
{
    ka::Model a = FileModel("A");
    a.nodes[0].meshes.clear();
    auto document = DocumentWith({FileModel("Z"), a});
    struct Case
    {
        uint id;
        int model;
        int mesh;
    };
    const ka::Model& placed = document->models[1];
    for (const Case& c : {Case{uint(placed.Id()), 1, -1}, Case{uint(placed.nodes[1].Id()), 1, 1},
                          Case{999999u, -1, -1}}) {
        int modelIndex = 5;
        int meshIndex = 5;
        document->FirstMeshOfObject(c.id, &modelIndex, &meshIndex);
        EXPECT_EQ(modelIndex, c.model) << c.id;
        EXPECT_EQ(meshIndex, c.mesh) << c.id;
    }
}

TEST(DocumentMeshEdits, SetMeshAndTextureCoordinates)
{
    auto document = DocumentWith({FileModel("A")});
    SignalLog log(document.data());
    document->SetMesh(0, 2, ka::Mesh(), true);
    EXPECT_TRUE(log.names().isEmpty());
    ka::Mesh replacement = ka::testing::BoxMeshBetween(QVector3D(), QVector3D(1, 1, 1));
    replacement.textureCoords = {QVector<QVector3D>(8)};
    replacement.numUVComponents = {2};
    document->SetMesh(0, 1, replacement, true);
    const ka::Mesh& mesh = document->models[0].meshes[1];
    EXPECT_EQ(mesh.Id(), replacement.Id());
    EXPECT_EQ(mesh.tangents.size(), 8);
    EXPECT_EQ(log.names(), QStringList({"resetVBOs", "resetIBOs", "modelChanged", "updateView"}));

    log.clear();
    QVector<QVector3D> coords(8, QVector3D(0.5f, 0.5f, 0));
    document->SetMeshTextureCoords(0, 1, coords, 0, true);
    EXPECT_EQ(document->models[0].meshes[1].textureCoords[0], coords);
    EXPECT_EQ(log.names(), QStringList({"resetVBOs", "modelChanged", "updateView"}));

    log.clear();
    // A vertex listed twice takes its last value; indices outside the channel are skipped.
    document->MoveTextureCoords(0, 1,
                                {{3, QVector3D(1, 0, 0)}, {3, QVector3D(0, 1, 0)}, {8, QVector3D(9, 9, 9)},
                                 {-1, QVector3D(9, 9, 9)}},
                                0, false);
    coords[3] = QVector3D(0, 1, 0);
    EXPECT_EQ(document->models[0].meshes[1].textureCoords[0], coords);
    EXPECT_EQ(log.names(), QStringList({"modelChanged", "updateView"}));
}

/// The heights at which a vertical ray through (0.6, 0.6) meets the mesh with the identifier.
QVector<float> HeightsHit(ka::Model& model, int meshId)
{
    QVector<float> heights;
    for (const ka::SegmentHit* hit : model.RayIntersect(QVector3D(0.6f, 0.6f, 5), QVector3D(0.6f, 0.6f, -5),
                                                        ka::Model::NoOverrides(), 3)) {
        if (hit->meshId == meshId)
            heights.append(hit->point.z());
        delete hit;
    }
    return heights;
}

TEST(DocumentMeshEdits, SetMeshSearchTreesFollowPositionsAndFaces)
{
    auto document = DocumentWith({FileModel("A")});
    ka::Model& model = document->models[0];
    document->SetMesh(0, 1, ka::testing::BoxMeshBetween(QVector3D(), QVector3D(1, 1, 1)), true);
    const int id = model.meshes[1].Id();
    ASSERT_EQ(HeightsHit(model, id), QVector<float>({1.0f}));
    struct Case
    {
        const char* what;
        std::function<void(ka::Mesh&)> edit;
        float height;
    };
    const Case cases[] = {
        {"new normals", [](ka::Mesh& m) { m.normals.fill(QVector3D(0, 0, 1)); }, 1.0f},
        {"top raised", [](ka::Mesh& m) { for (int v = 4; v < 8; ++v) m.vertices[v].setZ(2); }, 2.0f},
        {"bottom face only",
         [](ka::Mesh& m) {
             const uint bottom[] = {0, 1, 3, 0, 3, 2};
             m.faces.SetTriangles(bottom, 2);
         },
         0.0f},
    };
    for (const Case& c : cases) {
        ka::Mesh edited = model.meshes[1];
        c.edit(edited);
        SignalLog log(document.data());
        document->SetMesh(0, 1, edited, true);
        // The view's buffers reset whatever changed; a ray meets what the mesh now holds.
        EXPECT_EQ(log.names(), QStringList({"resetVBOs", "resetIBOs", "modelChanged", "updateView"})) << c.what;
        EXPECT_EQ(HeightsHit(model, id), QVector<float>({c.height})) << c.what;
        EXPECT_EQ(model.meshes[1], edited) << c.what;
    }
}

TEST(DocumentMeshEdits, CartonGuideLinesAndEditableData)
{
    ka::Model model = FileModel("A");
    model.labels.append(ka::Label(QStringLiteral("L"), 0, 200, 100));
    model.labels[0].aiFileVersion = 3;
    auto document = DocumentWith({model});
    document->SetLabelCartonGuideLines(0, 0, {QLineF(0, 0, 1, 1), QLineF(0.5, 0.25, 0.5, 0.75)});
    EXPECT_EQ(document->models[0].labels[0].cartonGuides, QVector<float>({-100, -50, 100, 50, 0, -25, 0, 25}));
    EXPECT_EQ(document->models[0].labels[0].aiFileVersion, 0.0f);
    document->SetLabelCartonGuideLines(0, 1, {QLineF(0, 0, 1, 1)});
    document->SetEditableData(0, 4, "data");
    EXPECT_EQ(document->models[0].metadata.editableDataType, 4);
    EXPECT_EQ(document->models[0].metadata.editableData, QByteArray("data"));
    document->SetEditableData(1, 5, "other");
    EXPECT_EQ(document->models[0].metadata.editableDataType, 4);
}

ka::Model FlexibleModel(float blend)
{
    ka::Model model = FileModel("Flex");
    model.meshes.append(model.meshes[0]);
    model.nodes[0].meshes.append(2);
    model.metadata.modelType = ModelMetaData::Flexible;
    model.metadata.interpolation = blend;
    for (int i = 0; i < 2; ++i) {
        ka::Mesh shape = model.meshes[i];
        for (QVector3D& v : shape.vertices)
            v += QVector3D(0, 0, 4);
        shape.normals = QVector<QVector3D>(3, QVector3D(0, 3, 0));
        model.animMeshes.append(shape);
    }
    return model;
}

TEST(DocumentMeshEdits, BakeFlexibleModel)
{
    for (float blend : {0.0f, 1.0f}) {
        SCOPED_TRACE(blend);
        const ka::Model flexible = FlexibleModel(blend);
        auto document = DocumentWith({flexible});
        SignalLog log(document.data());
        document->BakeFlexibleModel(0);
        const ka::Model& baked = document->models[0];
        EXPECT_EQ(baked.metadata.modelType, ModelMetaData::Standard);
        EXPECT_EQ(baked.metadata.interpolation, 0.0f);
        EXPECT_TRUE(baked.animMeshes.isEmpty());
        const ka::Mesh& expected = blend == 1.0f ? flexible.animMeshes[0] : flexible.meshes[0];
        EXPECT_EQ(baked.meshes[0].vertices, expected.vertices);
        EXPECT_EQ(baked.meshes[0].normals[0], blend == 1.0f ? QVector3D(0, 1, 0) : QVector3D(0, 0, 1));
        // The third mesh has no second shape and keeps its own.
        EXPECT_EQ(baked.meshes[2].vertices, flexible.meshes[2].vertices);
        EXPECT_EQ(log.names(), QStringList({"resetVBOs", "resetIBOs", "modelChanged", "updateView"}));
    }
}

TEST(DocumentMeshEdits, SetStandardMesh)
{
    auto document = DocumentWith({FlexibleModel(0.5f)});
    const ka::Mesh mesh = ka::testing::BoxMeshBetween(QVector3D(), QVector3D(1, 1, 1));
    document->SetStandardMesh(0, 1, mesh);
    const ka::Model& model = document->models[0];
    EXPECT_EQ(model.metadata.modelType, ModelMetaData::Standard);
    EXPECT_TRUE(model.animMeshes.isEmpty());
    EXPECT_EQ(model.meshes[1].vertices, mesh.vertices);
    EXPECT_EQ(model.meshes[1].Id(), mesh.Id());
}

} // namespace
