/*
 * Runs three undo commands through a QUndoStack and checks the document after push, undo and redo:
 * inserting a model into a shelf, turning a label's rear seal, and setting a carton's fold angle.
 * Small model builders feed DocumentWith, and the commands then address models, nodes and labels
 * by id. QUndoStack::push calls redo at once, so a state checked right after a push is the result
 * of the first redo. Results are compared field by field or as whole saved projects, and a
 * SignalLog has to exist before the step whose signals are read.
 */
#include "carton/engine/CartonFold.h"
#include "document/commands/AddModelToModel.h"
#include "document/commands/ChangeRearSealDirection.h"
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "document/commands/SetCartonFoldAngleCmd.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QUndoStack>

namespace {

using ka::ModelMetaData;
using ka::TimeLineElement;
using ka::testing::BoxMeshBetween;
using ka::testing::DocumentWith;
using ka::testing::SignalLog;

// The fold record, the hinge modifier and the command all name this edge; they must agree for the
// command to find the fold.
constexpr int kHingeEdge = 41;

// A root with a board node and the shelf base; flagged a shelf.
ka::Model ShelfModel()
{
    ka::Model shelf;
    shelf.meshes = {BoxMeshBetween(QVector3D(0, 0, 0), QVector3D(100, 2, 40))};
    ka::Node root;
    root.name = QStringLiteral("Shelf");
    // Children and parents are positions in shelf.nodes, so these numbers hold only while the list
    // below keeps the order root, board, base.
    root.children = {1, 2};
    ka::Node board;
    board.parent = 0;
    board.meshes = {0};
    ka::Node base;
    base.name = QStringLiteral("ShelfBaseZ14G");
    base.parent = 0;
    shelf.nodes = {root, board, base};
    shelf.rootNode = 0;
    shelf.flags = 0x2;
    shelf.materials.append(ka::Material(false, false));
    return shelf;
}

ka::Model PackModel()
{
    // FileModel has to supply at least one mesh, since the first is replaced. The box is 10 by 10
    // at its base, small against the 100 by 40 board.
    ka::Model pack = ka::testing::FileModel(QStringLiteral("Pack"));
    pack.meshes[0] = BoxMeshBetween(QVector3D(0, 0, 0), QVector3D(10, 20, 10));
    return pack;
}

uint DuplicationId(const SignalLog& log)
{
    // Reads the first argument of the latest signal, or 0 if none came since the log was made or
    // cleared. The insertion test rules out 0 as an item id, so 0 cannot pass for a real item
    // there.
    return log.spy("updateShelfDuplication").isEmpty() ? 0u : log.spy("updateShelfDuplication").last().at(0).toUInt();
}

// The command does not create the new item's shelf record, yet undo has to remove that record and
// redo has to bring it back with the counts it had when undone, 3 across and 2 deep.
TEST(PackCommands, InsertModelUndoRedoGivesBackTheItemWithItsCounts)
{
    auto document = DocumentWith({ShelfModel()});
    const ka::Model& shelf = document->models[0];
    const uint shelfId = uint(shelf.Id());
    document->shelfData = {ka::ShelfData(shelf.Id(), shelf.nodes[0].Id())};
    // An item already standing there, whose counts the user changes after the insertion.
    document->shelfData[0].shelfItems.append(ka::ShelfItemData(shelf.nodes[1].Id(), 1, 1, 1, QIcon(), "Old"));
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("pack-commands"));
    // The saved bytes stand for the whole project. The old item still has numAcross 1 here, which
    // matters for the comparison after the undo.
    const QByteArray start = ka::testing::SavedProject(*document, folder);
    QUndoStack stack;
    stack.push(new ka::AddModelToModel(document, shelfId, PackModel(), 0, false, true));
    EXPECT_EQ(stack.text(0), QStringLiteral("Insert Model"));
    ASSERT_EQ(document->shelfData[0].shelfItems.size(), 1) << "the first redo leaves the record to the dock";
    // The shelf dock adds the record of the new item; then the user changes counts.
    uint item = 0;
    // The id of the inserted node is known only after the push, so the node is looked up by name;
    // item stays 0 if it is not there and the assertion below ends the test.
    for (const ka::Node& node : document->models[0].nodes) {
        if (node.name == QStringLiteral("Item0"))
            item = uint(node.Id());
    }
    ASSERT_NE(item, 0u);
    document->shelfData[0].shelfItems.append(ka::ShelfItemData(int(item), 3, 2, 1, QIcon(), "Pack"));
    // Written straight into the document, not through a command, so the undo has no business
    // reverting it.
    document->shelfData[0].shelfItems[0].numAcross = 4;
    const QByteArray beforeUndo = ka::testing::SavedProject(*document, folder);

    SignalLog log(document.data());
    stack.undo();
    EXPECT_EQ(DuplicationId(log), 0xFFFFFFFFu);
    ASSERT_EQ(document->shelfData[0].shelfItems.size(), 1);
    EXPECT_EQ(document->shelfData[0].shelfItems[0].numAcross, 4) << "count changes of other items survive";
    // start was saved with a count of 1, so the 4 is taken out for this comparison and put back
    // afterwards, because beforeUndo was saved with 4.
    document->shelfData[0].shelfItems[0].numAcross = 1;
    EXPECT_TRUE(ka::testing::SavedProject(*document, folder) == start);
    document->shelfData[0].shelfItems[0].numAcross = 4;

    log.clear();
    stack.redo();
    EXPECT_EQ(DuplicationId(log), item);
    const QVector<ka::ShelfItemData>& items = document->shelfData[0].shelfItems;
    ASSERT_EQ(items.size(), 2);
    // The record returns at the end of the list with the same node id as before, so the redone
    // node must keep its id as well.
    EXPECT_EQ(uint(items[1].nodeID), item);
    EXPECT_EQ(items[1].numAcross, 3);
    EXPECT_EQ(items[1].numDeep, 2);
    EXPECT_TRUE(ka::testing::SavedProject(*document, folder) == beforeUndo);
    stack.undo();
    stack.redo();
    EXPECT_TRUE(ka::testing::SavedProject(*document, folder) == beforeUndo) << "a second round";

    // With no shelf record left, a redo adds no item record.
    stack.undo();
    // Cleared while the insertion is undone, so the following redo finds no shelf to put the kept
    // record into.
    document->shelfData.clear();
    stack.redo();
    EXPECT_TRUE(document->shelfData.isEmpty());
}

// Each row gives the type before, the direction and the type after redo. In {2, true, 2} the redo
// changes nothing; an undo that merely applied the opposite direction would produce 8 there, as
// {2, false, 8} shows.
TEST(PackCommands, RearSealDirection)
{
    struct Case
    {
        int type;
        bool direction;
        int redone;
    };
    for (const Case& c : {Case{3, true, 4}, Case{2, true, 2}, Case{2, false, 8}, Case{1, true, 7}}) {
        ka::Model model = ka::testing::FileModel(QStringLiteral("Bag"));
        model.labels.append(ka::Label(QStringLiteral("Seal"), 0, 10, 10));
        model.labels[0].artLayoutDetails.rearFlapSize = 5;
        model.labels[0].artLayoutDetails.rearFlapType = c.type;
        auto document = DocumentWith({model});
        QUndoStack stack;
        // The id comes from the local model, so this relies on the label keeping its id inside the
        // document.
        stack.push(new ka::ChangeRearSealDirection(document, model.labels[0].id, c.direction));
        EXPECT_EQ(document->models[0].labels[0].artLayoutDetails.rearFlapType, c.redone) << c.type;
        stack.undo();
        // A seal the redo left alone is not turned the other way by the undo.
        EXPECT_EQ(document->models[0].labels[0].artLayoutDetails.rearFlapType, c.type) << c.type;
    }
}

// A folded carton: a tree model whose child node hinges on one fold.
ka::Model FoldedCarton()
{
    ka::Model model = ka::testing::FileModel(QStringLiteral("Carton"));
    model.metadata.modelType = ModelMetaData::FoldedCarton;
    // The angle is held twice, in the fold record and in the child node's modifier, and both start
    // at 30. The test reads the modifier's copy.
    ka::PFoldData fold;
    fold.edgeID = kHingeEdge;
    fold.angle = 30.0f;
    model.physicalFoldData.folds = {fold};
    ka::NodeModifier hinge(ka::NodeModifier::Fold);
    hinge.edgeid = kHingeEdge;
    hinge.foldangle = 30.0f;
    model.nodes[1].modifiers.append(hinge);
    return model;
}

// The command has two targets. Outside animation mode it changes the carton's own angle from 30 to
// 75; in animation mode it adds key frames and the carton stays at 30.
TEST(PackCommands, FoldAngleOnTheCartonOrAsKeyFrames)
{
    auto document = DocumentWith({FoldedCarton()});
    const ka::Model& carton = document->models[0];
    const uint cartonId = uint(carton.Id());
    const uint foldNode = uint(carton.nodes[1].Id());
    QUndoStack stack;
    SignalLog log(document.data());
    stack.push(new ka::SetCartonFoldAngleCmd(document, cartonId, kHingeEdge, foldNode, 75.0f, false));
    EXPECT_EQ(stack.text(0), QStringLiteral("Set Fold Angle"));
    EXPECT_EQ(ka::FoldModifierAngle(carton.nodes[1]), 75.0f);
    EXPECT_EQ(log.spy("externalFoldAngleChanged").size(), 1);
    stack.undo();
    EXPECT_EQ(ka::FoldModifierAngle(carton.nodes[1]), 30.0f);
    // The log is not cleared in between, so the count of 2 is one signal from the push and one
    // from the undo.
    EXPECT_EQ(log.spy("externalFoldAngleChanged").size(), 2);
    stack.clear();

    // Animating at time 2: the fold key frame and the base key frame the time line adds at 0.
    for (bool centre : {false, true}) {
        SCOPED_TRACE(centre);
        document->animationMode = true;
        document->timeLine.SetTime(2.0f);
        stack.push(new ka::SetCartonFoldAngleCmd(document, cartonId, kHingeEdge, foldNode, 75.0f, centre));
        EXPECT_EQ(ka::FoldModifierAngle(carton.nodes[1]), 30.0f) << "the carton itself stays";
        QVector<float> times;
        for (const TimeLineElement& e : document->timeLine.Elements()) {
            if (e.type == TimeLineElement::HingeAngle)
                times.append(e.time);
        }
        EXPECT_EQ(times, QVector<float>({0.0f, 2.0f}));
        const bool translated = std::any_of(document->timeLine.Elements().cbegin(), document->timeLine.Elements().cend(),
                                            [](const TimeLineElement& e) { return e.type == TimeLineElement::NodeTransform; });
        // The command's last argument decides whether a node transform key frame accompanies the
        // hinge angle ones.
        EXPECT_EQ(translated, centre);
        stack.undo();
        // Undo must also remove the base key frame at 0, or the next pass would start with
        // leftovers in the time line.
        EXPECT_TRUE(document->timeLine.Elements().isEmpty());
        stack.clear();
    }
}

} // namespace
