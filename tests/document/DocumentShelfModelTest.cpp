#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using ka::ModelMetaData;
using ka::testing::BoxMeshBetween;
using ka::testing::DocumentWith;
using ka::testing::ScriptedPrompts;
using ka::testing::SignalLog;

const QString kBase = QStringLiteral("ShelfBaseZ14G");

// A flat plate of two triangles at height y over x0..x1, z0..z1.
void AddPlate(ka::Mesh& mesh, float x0, float x1, float z0, float z1, float y)
{
    const uint first = uint(mesh.vertices.size());
    mesh.vertices += {QVector3D(x0, y, z0), QVector3D(x1, y, z0), QVector3D(x1, y, z1), QVector3D(x0, y, z1)};
    mesh.normals += QVector<QVector3D>(4, QVector3D(0, 1, 0));
    mesh.faces.AddTriangle(first, first + 2, first + 1);
    mesh.faces.AddTriangle(first, first + 3, first + 2);
}

// A frame of half-width h: four corner posts 0..50 high (h/10 thick) and, at height 20, a board
// with a square hole of half-width hole around the centre column.
ka::Model Frame(float h, float hole)
{
    ka::Model model;
    model.metadata.name = QStringLiteral("Frame");
    const float post = h / 10;
    for (float x : {-h, h - post}) {
        for (float z : {-h, h - post})
            model.meshes.append(BoxMeshBetween(QVector3D(x, 0, z), QVector3D(x + post, 50, z + post)));
    }
    ka::Mesh board;
    board.primitiveTypes = 4;
    const float in = h - post;
    AddPlate(board, -in, in, hole, in, 20);
    AddPlate(board, -in, in, -in, -hole, 20);
    AddPlate(board, -in, -hole, -hole, hole, 20);
    AddPlate(board, hole, in, -hole, hole, 20);
    model.meshes.append(board);
    ka::Node root;
    root.name = QStringLiteral("Frame");
    for (int m = 0; m < model.meshes.size(); ++m)
        root.meshes.append(quint32(m));
    model.nodes = {root};
    model.rootNode = 0;
    model.materials.append(ka::Material(false, false));
    return model;
}

class DocumentShelfModel : public ::testing::Test
{
protected:
    void SetUp() override { ScriptedPrompts::Instance().Reset(); }
    void TearDown() override
    {
        EXPECT_EQ(ScriptedPrompts::Instance().Unexpected(), 0);
        ScriptedPrompts::Instance().Reset();
    }
    QString m_folder = ka::testing::MakeTempFolder(QStringLiteral("shelf-model"));
};

TEST_F(DocumentShelfModel, AFrameFindsItsBaseThroughWideningBoxes)
{
    auto document = DocumentWith({Frame(50, 8)});
    const ka::Model& model = document->models[0];
    const uint modelId = uint(model.Id());
    SignalLog log(document.data());
    document->SetModelAsShelf(modelId, true, modelId);
    ASSERT_EQ(model.nodes.size(), 2);
    const ka::Node& base = model.nodes[1];
    EXPECT_EQ(base.name, kBase);
    EXPECT_EQ(base.parent, 0);
    EXPECT_EQ(model.nodes[0].children, QVector<quint32>({1}));
    EXPECT_TRUE(model.flags & 0x2);
    EXPECT_EQ(model.metadata.shelfNodeIndex, 0);
    // At the board's height, 10 inside the largest z.
    EXPECT_EQ(base.transformation.map(QVector3D()), QVector3D(0, 20, 40));
    EXPECT_EQ(log.names(), QStringList({"shelfAdded", "updateView"}));
    EXPECT_EQ(log.spy("shelfAdded").at(0).at(1).toUInt(), uint(model.nodes[0].Id()));
}

TEST_F(DocumentShelfModel, ASmallModelIsNotWidenedAndTellsWhy)
{
    // 5 across: 0.9 times that is not above 5, so no box is tried.
    auto document = DocumentWith({Frame(2.5f, 0.2f)});
    const uint modelId = uint(document->models[0].Id());
    const QByteArray before = ka::testing::SavedProject(*document, m_folder);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    document->SetModelAsShelf(modelId, true, modelId);
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Set As Shelf Error"));
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].text,
              QStringLiteral("Unable to find a base for this shelf. Shelf will not be created."));
    EXPECT_TRUE(ka::testing::SavedProject(*document, m_folder) == before);
}

TEST_F(DocumentShelfModel, ACartonAsksFirstAndNoChangesNothing)
{
    ka::Model carton = Frame(50, 8);
    carton.metadata.modelType = ModelMetaData::FoldedCarton;
    auto document = DocumentWith({carton});
    const uint modelId = uint(document->models[0].Id());
    const QByteArray before = ka::testing::SavedProject(*document, m_folder);
    SignalLog log(document.data());
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    document->SetModelAsShelf(modelId, true, modelId);
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Set Carton Model As Shelf"));
    EXPECT_TRUE(log.names().isEmpty());
    EXPECT_TRUE(ka::testing::SavedProject(*document, m_folder) == before);
}

TEST_F(DocumentShelfModel, RemovingLosesEveryBaseAndOneRecordEach)
{
    ka::Model shelf = Frame(50, 8);
    ka::Node upper;
    upper.name = QStringLiteral("Upper");
    upper.parent = 0;
    shelf.nodes.append(upper);
    shelf.nodes[0].children = {1};
    for (int parent : {0, 1}) {
        ka::Node base;
        base.name = kBase;
        base.parent = parent;
        shelf.nodes[parent].children.append(quint32(shelf.nodes.size()));
        shelf.nodes.append(base);
    }
    shelf.flags = 0x2;
    ka::Model other = Frame(50, 8);
    auto document = DocumentWith({shelf, other});
    const ka::Model& model = document->models[0];
    const int modelId = model.Id();
    document->shelfData = {ka::ShelfData(other.Id(), other.nodes[0].Id()), ka::ShelfData(modelId, model.nodes[1].Id()),
                           ka::ShelfData(modelId, model.nodes[0].Id())};
    SignalLog log(document.data());
    document->SetModelAsShelf(uint(modelId), false, 0);
    EXPECT_FALSE(model.flags & 0x2);
    for (const ka::Node& node : model.nodes)
        EXPECT_TRUE(node.name != kBase || node.deleted) << "a base stayed";
    ASSERT_EQ(document->shelfData.size(), 1);
    EXPECT_EQ(document->shelfData[0].modelID, other.Id());
    EXPECT_EQ(log.names().mid(log.names().size() - 2), QStringList({"shelfRemoved", "updateView"}));
}

TEST_F(DocumentShelfModel, TemplateShelvesAreLeftAloneAndBasesMoveOnly)
{
    ka::Model shelf = Frame(50, 8);
    shelf.flags = 0x8;
    ka::Node base;
    base.name = kBase;
    base.parent = 0;
    shelf.nodes.append(base);
    shelf.nodes[0].children = {1};
    auto document = DocumentWith({shelf});
    const uint modelId = uint(document->models[0].Id());
    const QByteArray before = ka::testing::SavedProject(*document, m_folder);
    SignalLog log(document.data());
    document->SetModelAsShelf(modelId, false, 0);
    document->SetModelAsShelf(modelId, true, modelId);
    EXPECT_TRUE(log.names().isEmpty());
    EXPECT_TRUE(ka::testing::SavedProject(*document, m_folder) == before);

    log.clear();
    document->MoveShelfBase(0, 0, 1, 2, 3);
    EXPECT_EQ(document->models[0].nodes[0].transformation, QMatrix4x4());
    document->MoveShelfBase(0, 1, 1, 2, 3);
    document->MoveShelfBase(0, 1, 1, 0, 0);
    EXPECT_EQ(document->models[0].nodes[1].transformation.map(QVector3D()), QVector3D(2, 2, 3));
    EXPECT_EQ(document->models[0].nodes[1].origTransformation, document->models[0].nodes[1].transformation);
    EXPECT_EQ(log.names(), ka::testing::Repeated("updateView", 3));
}

} // namespace
