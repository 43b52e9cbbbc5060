/*
 * Checks that commands which merge, convert or replace models can be undone and redone without a
 * trace. The usual path is to build a document, keep the bytes of its saved project, push the
 * command, then compare the bytes again after undo and after redo. Because the whole project is
 * compared, a change to something a test does not name still shows up. Identifiers are compared
 * separately where a redo has to bring back the same objects. The order of the snapshots matters:
 * each is taken just before the step it is later compared with.
 */
#include "document/commands/ConvertCartonToMesh.h"
#include "document/commands/ConvertLabelsToMeshes.h"
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "document/commands/FlexiModelToStandardModel.h"
#include "document/commands/MergeModels.h"
#include "document/commands/MergeMultipleMeshes.h"
#include "document/commands/ReplaceModelAndLabel.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QUndoStack>

namespace {

using ka::ModelMetaData;
using ka::TimeLineElement;
using ka::testing::DocumentWith;
using ka::testing::FileModel;
using ka::testing::SavedProject;

QStringList ModelNames(const ka::Document& document)
{
    QStringList names;
    for (const ka::Model& model : document.models)
        names.append(model.metadata.name);
    return names;
}

class ConversionCommands : public ::testing::Test
{
protected:
    // GoogleTest creates a new fixture for each test, so this initializer runs once per test and
    // the snapshots of one test share a folder.
    QString m_folder = ka::testing::MakeTempFolder(QStringLiteral("conversion-commands"));
};

TEST_F(ConversionCommands, MergeModelsAndUndo)
{
    auto document = DocumentWith({FileModel("A"), FileModel("B"), FileModel("C")});
    // Copied before the merge, since the document's own list loses A and C and its indexes shift.
    // The copies still supply the identifiers for the later lookups.
    const QVector<ka::Model> models = document->models;
    // Gives A a key at time 1 and C one at time 3, so that the merge has animation to drop and
    // undo has animation to restore.
    for (int m : {0, 2})
        document->timeLine.AddElement(TimeLineElement(1.0f + m, {models[m].Id()}, models[m].Id(), QVector3D(m, 1, 1)));
    const QByteArray before = SavedProject(*document, m_folder);
    QUndoStack stack;
    stack.push(new ka::MergeModels(document, {models[0], models[2]}, QStringLiteral("Merged Model")));
    EXPECT_EQ(stack.text(0), QStringLiteral("Merge Models"));
    // The merged model goes to the end of the list and not into A's old place, hence index 1
    // below.
    EXPECT_EQ(ModelNames(*document), QStringList({"B", "Merged Model"}));
    EXPECT_TRUE(document->timeLine.ElementsForModel(models[0].Id()).isEmpty());
    const uint mergedId = uint(document->models[1].Id());
    const QVector<uint> mergedIds = ka::testing::AllIds(document->models[1]);
    const QByteArray after = SavedProject(*document, m_folder);
    stack.undo();
    EXPECT_EQ(ModelNames(*document), QStringList({"A", "B", "C"}));
    // One key was added for C, but two are expected: the time line also holds one at time 0.
    EXPECT_EQ(document->timeLine.ElementsForModel(models[2].Id()).size(), 2);
    EXPECT_TRUE(SavedProject(*document, m_folder) == before);
    stack.redo();
    // Redo has to bring back the model with its old identifiers instead of creating a new one, or
    // commands pushed later that name those identifiers would miss it.
    EXPECT_EQ(uint(document->models[1].Id()), mergedId);
    EXPECT_EQ(ka::testing::AllIds(document->models[1]), mergedIds) << "the same merged model again";
    EXPECT_TRUE(SavedProject(*document, m_folder) == after);

    // Two neighbours.
    auto second = DocumentWith({FileModel("A"), FileModel("B"), FileModel("C")});
    QUndoStack other;
    // With adjacent models the undo has to put both back after A and in their own order; the first
    // case had B between them.
    other.push(new ka::MergeModels(second, {second->models[1], second->models[2]}, QStringLiteral("BC")));
    EXPECT_EQ(ModelNames(*second), QStringList({"A", "BC"}));
    other.undo();
    EXPECT_EQ(ModelNames(*second), QStringList({"A", "B", "C"}));
}

TEST_F(ConversionCommands, MergeMultipleMeshesUndoRestoresTheBeforeList)
{
    auto document = DocumentWith({FileModel("A", true), FileModel("B"), FileModel("C")});
    // The mesh of B's root and both of C's: C is left empty and goes.
    QVector<ka::Model> after;
    QVector<ka::Model> before;
    QVector<int> changed;
    QVector<int> removed;
    // The two lists are read in pairs of model and mesh: (0, 0), (1, 0), (2, 0) and (2, 1). The
    // call fills the last four arguments, which are then handed to the command in the same order.
    document->MergeMeshSelection({0, 1, 2, 2}, {0, 0, 0, 1}, after, before, changed, removed);
    // Without a removed model the size check below would hold trivially and the undo would have no
    // model to put back.
    ASSERT_FALSE(removed.isEmpty());
    // Taken after the selection was worked out, so the comparison after undo covers the command
    // alone.
    const QByteArray start = SavedProject(*document, m_folder);
    QUndoStack stack;
    stack.push(new ka::MergeMultipleMeshes(document, after, before, changed, removed));
    EXPECT_EQ(stack.text(0), QStringLiteral("Merge Multiple Meshes"));
    EXPECT_EQ(document->models.size(), 3 - removed.size());
    const QByteArray merged = SavedProject(*document, m_folder);
    stack.undo();
    EXPECT_TRUE(SavedProject(*document, m_folder) == start);
    stack.redo();
    EXPECT_TRUE(SavedProject(*document, m_folder) == merged);
}

TEST_F(ConversionCommands, ConversionsUndoToTheExactModel)
{
    ka::Model carton = FileModel("Carton", true);
    carton.metadata.modelType = ModelMetaData::FoldedCarton;
    ka::Model labelled = FileModel("Labelled", true);
    // Ties the label to a node of its own model by identifier, so there is a link that the
    // conversion's undo must restore too.
    labelled.labels[0].SetValidNodes({uint(labelled.nodes[0].Id())});
    auto document = DocumentWith({carton, labelled});
    const QByteArray start = SavedProject(*document, m_folder);
    QUndoStack stack;
    stack.push(new ka::ConvertCartonToMesh(document, 0));
    // Index 1 is still right after the first conversion, which changes the carton in place and
    // leaves the list's order alone.
    stack.push(new ka::ConvertLabelsToMeshes(document, 1));
    EXPECT_EQ(ka::testing::UndoTexts(stack), QStringList({"Convert Carton to Mesh", "Convert Labels To Meshes"}));
    EXPECT_TRUE(document->models[1].labels.isEmpty());
    // The identifiers of both converted models in one list. Meshes made by a conversion must carry
    // the same ones after redo.
    const QVector<uint> ids = ka::testing::AllIds(document->models[0]) + ka::testing::AllIds(document->models[1]);
    const QByteArray converted = SavedProject(*document, m_folder);
    // The stack undoes the labels first and then the carton, so each undo meets the state its own
    // redo left.
    stack.undo();
    stack.undo();
    EXPECT_TRUE(SavedProject(*document, m_folder) == start);
    stack.redo();
    stack.redo();
    EXPECT_EQ(ka::testing::AllIds(document->models[0]) + ka::testing::AllIds(document->models[1]), ids);
    EXPECT_TRUE(SavedProject(*document, m_folder) == converted);
}

TEST_F(ConversionCommands, FlexibleModelToStandard)
{
    ka::Model flexible = FileModel("Flex");
    flexible.metadata.modelType = ModelMetaData::Flexible;
    flexible.metadata.interpolation = 0.5f;
    // The second shape starts as a copy, so it has the same vertices in the same order and can be
    // blended point by point.
    flexible.animMeshes = flexible.meshes;
    for (ka::Mesh& mesh : flexible.animMeshes) {
        for (QVector3D& v : mesh.vertices)
            v += QVector3D(0, 0, 2);
    }
    auto document = DocumentWith({flexible, FileModel("Plain")});
    const QByteArray start = SavedProject(*document, m_folder);
    QUndoStack stack;
    stack.push(new ka::FlexiModelToStandardModel(document, uint(document->models[0].Id())));
    // The second model is not flexible. The command is pushed all the same, and its undo must
    // leave that model as it was.
    stack.push(new ka::FlexiModelToStandardModel(document, uint(document->models[1].Id())));
    EXPECT_EQ(stack.text(0), QStringLiteral("Convert flexible model"));
    EXPECT_EQ(document->models[0].metadata.modelType, ModelMetaData::Standard);
    // The standard model gets the blended shape: the first vertex is at z 0 in one shape and z 2
    // in the other, and 0 + 0.5 * (2 - 0) = 1.
    EXPECT_EQ(document->models[0].meshes[0].vertices[0], QVector3D(0, 0, 1));
    stack.undo();
    stack.undo();
    EXPECT_EQ(document->models[0].metadata.modelType, ModelMetaData::Flexible);
    EXPECT_TRUE(SavedProject(*document, m_folder) == start);
}

TEST_F(ConversionCommands, ReplaceModelAndLabelUndo)
{
    ka::Model old = FileModel("Old", true);
    auto document = DocumentWith({old});
    const QByteArray start = SavedProject(*document, m_folder);
    ka::Document::LabelValues values;
    values.name = QStringLiteral("Template label");
    values.width = 50;
    values.height = 25;
    QUndoStack stack;
    // Built without the label flag that the old model had, so the label found after the push is
    // the command's doing.
    const ka::Model regenerated = FileModel("New");
    stack.push(new ka::ReplaceModelAndLabel(document, 0, regenerated, values));
    EXPECT_EQ(stack.text(0), QStringLiteral("Add Label"));
    // The replacement brings its own identifier along, so the model at index 0 is known by another
    // one until undo.
    EXPECT_EQ(document->models[0].Id(), regenerated.Id());
    EXPECT_EQ(document->models[0].labels[0].name, QStringLiteral("Template label"));
    stack.undo();
    EXPECT_TRUE(SavedProject(*document, m_folder) == start);
    EXPECT_EQ(document->models[0].Id(), old.Id());
}

} // namespace
