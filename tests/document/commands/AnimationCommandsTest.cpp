/*
 * Exercises the undoable edits of the time line: moving a key frame, deleting one, and deleting
 * the whole animation of an object. The fixture fills a document with a box and a carton that
 * carry node, camera and fold keys. The tests mostly push commands onto a QUndoStack, whose push
 * runs redo at once, and read the effect back as a list of key times through TimesOf. Within a
 * test the steps build on each other, so a later move must start from the time an earlier one left
 * behind.
 */
#include "document/commands/DeleteAnimationCmd.h"
#include "document/commands/DeleteKeyFrameCmd.h"
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "document/commands/MoveKeyFrameCmd.h"

#include <gtest/gtest.h>

#include <QUndoStack>

namespace {

using ka::Document;
using ka::TimeLineElement;

class AnimationCommandsTest : public ka::testing::EmptySettingsTest
{
protected:
    void SetUp() override
    {
        // GoogleTest calls just the most derived SetUp, so the base class's preparation has to be
        // run explicitly, and before the document is built.
        EmptySettingsTest::SetUp();
        ka::Model carton = ka::testing::TreeModel(QStringLiteral("Carton"));
        carton.metadata.modelType = ka::ModelMetaData::CurvedCarton;
        document = ka::testing::DocumentWith({ka::testing::TreeModel(QStringLiteral("Box")), carton});
        const ka::Model& box = document->models[0];
        node = ka::testing::NodeId(box, 1);
        // Keys are added at 1 and 2 only, yet the tests expect {0, 1, 2}: the time line also holds
        // a key at time 0 for the node. The camera keys below show the same, with {0, 1, 3} before
        // any move.
        document->timeLine.AddElement(TimeLineElement(1.0f, {int(node)}, box.Id(), QVector3D(1, 0, 0)));
        document->timeLine.AddElement(TimeLineElement(2.0f, {int(node)}, box.Id(), QVector3D(2, 0, 0)));
        document->timeLine.AddElement(TimeLineElement(1.0f, 5.0f, 15.0f, QVector3D(0, 0, 1), QVector3D()));
        document->timeLine.AddElement(TimeLineElement(3.0f, 6.0f, 16.0f, QVector3D(0, 0, 2), QVector3D()));
        const ka::Model& c = document->models[1];
        cartonRoot = ka::testing::NodeId(c, 0);
        document->timeLine.AddElement(
            TimeLineElement(1.0f, 30.0f, {int(ka::testing::NodeId(c, 1))}, int(cartonRoot), QVector<uint>{7}));
    }
    // Collects the times in the order the time line stores them, so a comparison with a literal
    // list checks the order as well as the times.
    QVector<float> TimesOf(int type, uint id) const
    {
        QVector<float> times;
        for (const TimeLineElement& e : document->timeLine.Elements()) {
            // Camera keys are matched by type alone and the id is ignored, which is why callers
            // pass 0 for them.
            if (e.type == type && (type == TimeLineElement::Camera || e.RefersTo(int(id))))
                times.append(e.time);
        }
        return times;
    }

    QSharedPointer<Document> document;
    uint node = 0;
    uint cartonRoot = 0;
    QUndoStack stack;
};

TEST_F(AnimationCommandsTest, TheStepsOfOneDragAreOneEntryAndOtherMovesStayApart)
{
    const int nodeType = TimeLineElement::NodeTransform;
    // Each step starts where the previous one ended (2 to 2.5, 2.5 to 3, 3 to 4), as a drag would
    // deliver them. A start time that no longer matches a key would find nothing to move.
    stack.push(new ka::MoveKeyFrameCmd(document, node, 2.0f, nodeType, 2.5f, true));
    stack.push(new ka::MoveKeyFrameCmd(document, node, 2.5f, nodeType, 3.0f, true));
    stack.push(new ka::MoveKeyFrameCmd(document, node, 3.0f, nodeType, 4.0f, true));
    EXPECT_EQ(ka::testing::UndoTexts(stack), QStringList{"Move Key Frame"});
    EXPECT_EQ(TimesOf(nodeType, node), (QVector<float>{0, 1, 4}));
    // The merged entry keeps the first step's start, so a single undo goes from 4 back to 2 and
    // not to 3.
    stack.undo();
    EXPECT_EQ(TimesOf(nodeType, node), (QVector<float>{0, 1, 2}));
    stack.redo();
    EXPECT_EQ(TimesOf(nodeType, node), (QVector<float>{0, 1, 4}));

    // The camera (object 0) is another object; a step without the merge flag starts a gesture.
    stack.push(new ka::MoveKeyFrameCmd(document, 0, 3.0f, TimeLineElement::Camera, 3.5f, true));
    // This step continues from 4, where the drag ended, but its merge flag is false. The count of
    // 3 is therefore the merged drag, the camera move and this move.
    stack.push(new ka::MoveKeyFrameCmd(document, node, 4.0f, nodeType, 4.5f, false));
    EXPECT_EQ(stack.count(), 3);
    EXPECT_EQ(TimesOf(TimeLineElement::Camera, 0), (QVector<float>{0, 1, 3.5f}));

    // Onto the time of the node's other key frame and back: each keeps its own value.
    stack.push(new ka::MoveKeyFrameCmd(document, node, 4.5f, nodeType, 1.0f, false));
    // Two keys of one node may share a time: the moved key neither replaces nor absorbs the one
    // already at 1.
    EXPECT_EQ(TimesOf(nodeType, node), (QVector<float>{0, 1, 1}));
    stack.undo();
    // Fatal on purpose: the two lookups below are dereferenced and need keys at exactly 1 and 4.5.
    // The translations then tell whether undo took back the right one of the two keys that shared
    // time 1.
    ASSERT_EQ(TimesOf(nodeType, node), (QVector<float>{0, 1, 4.5f}));
    EXPECT_EQ(document->timeLine.FindElement(nodeType, {int(node)}, 1.0f)->translation, QVector3D(1, 0, 0));
    EXPECT_EQ(document->timeLine.FindElement(nodeType, {int(node)}, 4.5f)->translation, QVector3D(2, 0, 0));

    // A merging move of another key of the same object is a gesture of its own: redone after an
    // undo of both, each key is where its own move put it.
    stack.push(new ka::MoveKeyFrameCmd(document, 0, 1.0f, TimeLineElement::Camera, 5.0f, true));
    // The previous move ended at 5 and this one starts at 3.5, so it does not continue that
    // gesture although object, type and flag agree. Two undos are needed below because the moves
    // remain two entries.
    stack.push(new ka::MoveKeyFrameCmd(document, 0, 3.5f, TimeLineElement::Camera, 5.5f, true));
    EXPECT_EQ(TimesOf(TimeLineElement::Camera, 0), (QVector<float>{0, 5, 5.5f}));
    stack.undo();
    stack.undo();
    EXPECT_EQ(TimesOf(TimeLineElement::Camera, 0), (QVector<float>{0, 1, 3.5f}));
    stack.redo();
    stack.redo();
    EXPECT_EQ(TimesOf(TimeLineElement::Camera, 0), (QVector<float>{0, 5, 5.5f}));
}

TEST_F(AnimationCommandsTest, AFoldKeyFrameMovesUnderItsCartonsRootNode)
{
    // Whichever of the carton's objects the caller names.
    const ka::Model& carton = document->models[1];
    // The model, a child node and a mesh are all resolved to the root node, under which the fold
    // key is found.
    for (uint given : {uint(carton.Id()), ka::testing::NodeId(carton, 1), ka::testing::MeshId(carton, 2)}) {
        ka::MoveKeyFrameCmd move(document, given, 1.0f, TimeLineElement::CartonFold, 1.5f, true);
        // QUndoStack offers a command for merging only if its id equals that of the command on
        // top, so the id has to be the same whichever part of the carton was named.
        EXPECT_EQ(move.id(), int(cartonRoot));
        move.redo();
        EXPECT_TRUE(TimesOf(TimeLineElement::CartonFold, cartonRoot).contains(1.5f));
        // The command is run by hand without a stack. This undo also resets the key to 1.0, where
        // the next round's move expects it.
        move.undo();
        EXPECT_TRUE(TimesOf(TimeLineElement::CartonFold, cartonRoot).contains(1.0f));
    }
}

TEST_F(AnimationCommandsTest, DeletedKeyFramesComeBackAsTheyWere)
{
    // A copy by value, so it keeps the original list while the commands change the document.
    const QVector<TimeLineElement> before = document->timeLine.Elements();
    // Compares type, time and node identifiers position by position, but no values. That is why
    // the translation of the restored key is checked separately further down.
    const auto sameList = [&] {
        const QVector<TimeLineElement>& now = document->timeLine.Elements();
        if (now.size() != before.size())
            return false;
        for (int i = 0; i < now.size(); ++i) {
            if (now[i].type != before[i].type || now[i].time != before[i].time || now[i].nodeIDs != before[i].nodeIDs)
                return false;
        }
        return true;
    };
    stack.push(new ka::DeleteAnimationCmd(document, 0));
    // All camera keys are gone, the one at time 0 included, while the box's node keys are
    // untouched.
    EXPECT_TRUE(TimesOf(TimeLineElement::Camera, 0).isEmpty());
    EXPECT_FALSE(TimesOf(TimeLineElement::NodeTransform, node).isEmpty());
    stack.undo();
    EXPECT_TRUE(sameList());

    stack.push(new ka::DeleteKeyFrameCmd(document, node, 1.0f, TimeLineElement::NodeTransform));
    // Index 0 again, because pushing after an undo discards the undone command.
    EXPECT_EQ(stack.text(0), QStringLiteral("Delete Key Frame"));
    EXPECT_EQ(TimesOf(TimeLineElement::NodeTransform, node), (QVector<float>{0, 2}));
    stack.undo();
    EXPECT_TRUE(sameList());
    const TimeLineElement* back =
        document->timeLine.FindElement(TimeLineElement::NodeTransform, {int(node)}, 1.0f);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->translation, QVector3D(1, 0, 0));

    // Nothing there: nothing removed, nothing put back.
    stack.push(new ka::DeleteKeyFrameCmd(document, node, 7.0f, TimeLineElement::NodeTransform));
    // No key stands at 7, so the command has nothing stored and its undo must not insert an empty
    // key.
    stack.undo();
    EXPECT_TRUE(sameList());
}

} // namespace
