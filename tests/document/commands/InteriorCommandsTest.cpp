#include "document/commands/AddBottleFill.h"
#include "document/commands/AddBottleInterior.h"
#include "document/commands/AddChildNode.h"
#include "document/commands/AddMaterial.h"
#include "document/commands/AddNode.h"
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "document/commands/ModifyLabelFlags.h"
#include "document/commands/OverwriteMesh.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QUndoStack>

namespace {

using ka::testing::BoxMeshBetween;
using ka::testing::DocumentWith;
using ka::testing::FileModel;
using ka::testing::SavedProject;

class InteriorCommands : public ::testing::Test
{
protected:
    QString m_folder = ka::testing::MakeTempFolder(QStringLiteral("interior-commands"));
};

TEST_F(InteriorCommands, ApplyInteriorFillUndoneGivesTheModelBack)
{
    // The container is the child node's mesh: the fill hangs beside it under the root.
    auto document = DocumentWith({FileModel("Bottle"), FileModel("Other")});
    const QByteArray start = SavedProject(*document, m_folder);
    QUndoStack stack;
    stack.beginMacro(QStringLiteral("Apply Interior Fill"));
    stack.push(new ka::AddBottleInterior(document, 0, 1, BoxMeshBetween(QVector3D(), QVector3D(1, 1, 1)), -1, ka::Mesh()));
    // The fill command is built after the interior's redo, so its copy holds the interior.
    stack.push(new ka::AddBottleFill(document, 0, 1, BoxMeshBetween(QVector3D(), QVector3D(1, 0.5f, 1)),
                                     ka::Material(true, false)));
    stack.endMacro();
    EXPECT_EQ(stack.text(0), QStringLiteral("Apply Interior Fill"));
    ASSERT_EQ(document->models[0].nodes.size(), 3);
    const QVector<uint> ids = ka::testing::AllIds(document->models[0]);
    const QByteArray filled = SavedProject(*document, m_folder);
    stack.undo();
    EXPECT_TRUE(SavedProject(*document, m_folder) == start);
    stack.redo();
    EXPECT_EQ(ka::testing::AllIds(document->models[0]), ids) << "the fill node keeps its identifier";
    EXPECT_TRUE(SavedProject(*document, m_folder) == filled);
}

TEST_F(InteriorCommands, OverwriteMesh)
{
    auto document = DocumentWith({FileModel("A")});
    const uint modelId = uint(document->models[0].Id());
    const ka::Mesh old = document->models[0].meshes[1];
    const ka::Mesh displaced = BoxMeshBetween(QVector3D(), QVector3D(3, 3, 3));
    QUndoStack stack;
    stack.push(new ka::OverwriteMesh(document, modelId, 999999, displaced));
    stack.push(new ka::OverwriteMesh(document, modelId, old.Id(), displaced));
    EXPECT_EQ(stack.text(1), QString());
    EXPECT_EQ(document->models[0].meshes[1].vertices, displaced.vertices);
    EXPECT_EQ(document->models[0].meshes[0].vertices, old.vertices) << "an unknown mesh changes nothing";
    stack.undo();
    EXPECT_EQ(document->models[0].meshes[1].vertices, old.vertices);
    stack.undo();
    EXPECT_EQ(document->models[0].meshes[1].vertices, old.vertices);
}

TEST_F(InteriorCommands, AddedNodesAndMaterialsGoByTheirOwnEntry)
{
    auto document = DocumentWith({FileModel("A"), FileModel("B")});
    ka::Model& model = document->models[0];
    const uint modelId = uint(model.Id());
    ka::Node node;
    node.name = QStringLiteral("Displaced");
    node.parent = 0;
    ka::Material material(false, false);
    material.meta.name = QStringLiteral("Displacement");
    QUndoStack stack;
    stack.push(new ka::AddNode(document, modelId, node));
    stack.push(new ka::AddMaterial(document, modelId, material));
    stack.push(new ka::AddChildNode(document, uint(model.nodes[0].Id()), node.Id()));
    // A child of the other model is not linked.
    stack.push(new ka::AddChildNode(document, uint(model.nodes[0].Id()), document->models[1].nodes[1].Id()));
    EXPECT_EQ(model.nodes.size(), 3);
    EXPECT_EQ(model.nodes[0].children, QVector<quint32>({1, 2}));
    EXPECT_EQ(model.materials.size(), 2);
    stack.undo();
    stack.undo();
    EXPECT_EQ(model.nodes[0].children, QVector<quint32>({1}));
    stack.redo();
    stack.redo();
    EXPECT_EQ(model.nodes[0].children, QVector<quint32>({1, 2}));
    stack.undo();
    stack.undo();
    // Edits without a command append after the commands' entries.
    ka::Node direct;
    direct.name = QStringLiteral("Direct");
    document->AddNode(0, direct);
    document->AddMaterial(0, ka::Material(true, true));
    stack.undo();
    stack.undo();
    ASSERT_EQ(model.nodes.size(), 3);
    EXPECT_EQ(model.nodes[2].Id(), direct.Id());
    ASSERT_EQ(model.materials.size(), 2);
    EXPECT_TRUE(model.materials[1] == ka::Material(true, true));
    stack.redo();
    EXPECT_EQ(model.nodes.size(), 4) << "one node per redo";
    EXPECT_EQ(model.nodes[3].Id(), node.Id());
}

TEST_F(InteriorCommands, ModifyLabelFlagsUndoGivesTheFormerBits)
{
    ka::Model model = FileModel("A");
    model.labels.append(ka::Label(QStringLiteral("L"), 1 | 8, 10, 10));
    auto document = DocumentWith({model});
    const uint labelId = model.labels[0].id;
    const qint32& flags = document->models[0].labels[0].flags;
    QUndoStack stack;
    stack.push(new ka::ModifyLabelFlags(document, labelId, 1 | 2, true));
    EXPECT_EQ(flags, 1 | 2 | 8);
    stack.undo();
    EXPECT_EQ(flags, 1 | 8) << "a bit set before stays set";
    stack.push(new ka::ModifyLabelFlags(document, labelId, 8 | 32, false));
    EXPECT_EQ(flags, 1);
    stack.undo();
    EXPECT_EQ(flags, 1 | 8);
}

} // namespace
