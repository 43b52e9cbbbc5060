/*
 * Drives a transform dock against an in-memory document of two box models and checks both
 * directions: what the fields, labels and buttons show for a selection, and what typing or
 * clicking writes back into the nodes. A test places nodes directly through the document, selects
 * ids, acts on a widget, then reads the node, the undo stack or the refresh counters. The undo
 * stack, the settings and the scripted prompts are shared beyond a single test, so the fixture
 * resets them around the tests. Changes made directly to a node need a new selection, an explicit
 * update or a turn of the event loop before the dock is read.
 */
#include "docks/TransformDockWidget.h"
#include "common/AppGlobals.h"
#include "document/DocumentTestUtil.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMatrix4x4>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <cstring>
#include <memory>

namespace {

using ka::testing::BoxMeshBetween;
using ka::testing::NodeId;

/// A model whose root holds a 50 × 50 × 10 box from Y -12.5 and whose child node holds a small
/// box; the root is moved to x.
ka::Model BoxModel(const QString& name)
{
    // The Y range is deliberately not centred or grounded: the box runs from -12.5 to 37.5, so
    // putting it on the ground needs a lift of 12.5.
    ka::Model model;
    model.metadata.name = name;
    model.meshes = {BoxMeshBetween(QVector3D(0, -12.5f, 0), QVector3D(50, 37.5f, 10)),
                    BoxMeshBetween(QVector3D(0, 0, 0), QVector3D(2, 2, 2))};
    ka::Node root;
    root.name = name + QStringLiteral(" root");
    root.meshes = {0};
    // Nodes refer to each other and to meshes by index in this model's lists, so this entry, the
    // child's parent index and the order in model.nodes must agree.
    root.children = {1};
    ka::Node child;
    child.name = name + QStringLiteral(" child");
    child.parent = 0;
    child.meshes = {1};
    model.nodes = {root, child};
    model.rootNode = 0;
    model.materials.append(ka::Material(false, false));
    return model;
}

// Gives the bit pattern of a float for comparisons without any tolerance; even 0.0 and -0.0 differ
// here, though they compare equal as floats. The copy through memcpy avoids reading the float
// through a pointer of another type.
quint32 Bits(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Looks the node up anew on each call, so the result reflects the latest edit. The id must exist
// in the document because the pointer is used unchecked.
QVector3D Translation(const ka::Document& document, uint id)
{
    return document.NodeById(id)->m_translation;
}

class TransformDockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Commands left by an earlier test would refer to that test's document and spoil the step
        // counts checked here.
        stack()->clear();
        // With the key removed the dock falls back to millimetres, which the expected label texts
        // rely on.
        ka::AppGlobals::Settings()->remove(QStringLiteral("Preferences/systemUnits"));
        ka::testing::ScriptedPrompts::Instance().Reset();
        document = ka::testing::DocumentWith({BoxModel("Left"), BoxModel("Right")});
        // The second model starts at X 20 while the first stays at 0; the expected middles and
        // differences below build on these two positions.
        document->SetNodeTranslation(root(1), 20, 0, 0);
        dock = std::make_unique<ka::TransformDockWidget>(document, QStringLiteral("Transformation"));
        for (QWidget* group : {static_cast<QWidget*>(dock->translateGroup), static_cast<QWidget*>(dock->scaleGroup),
                               static_cast<QWidget*>(dock->rotateGroup)})
            group->show();
    }
    void TearDown() override
    {
        // The dock is destroyed before the stack and settings are cleared, so it cannot react to
        // either.
        dock.reset();
        stack()->clear();
        ka::AppGlobals::Settings()->remove(QStringLiteral("Preferences/systemUnits"));
    }
    static QUndoStack* stack() { return ka::AppGlobals::UndoStack(); }
    // The index is that of the model in the document; node 0 is the root and node 1 the child, as
    // BoxModel lays them out. A root's node id is distinct from the id of its model, and the dock
    // translates the latter into the former.
    uint root(int model) const { return NodeId(document->models[model], 0); }
    uint child(int model) const { return NodeId(document->models[model], 1); }
    uint modelId(int model) const { return uint(document->models[model].Id()); }
    // Tests read widgets straight after this call without running the event loop, so the dock has
    // to follow a selection change at once.
    void Select(const QVector<uint>& ids) { document->SetSelection(ids, {}); }
    /// Types text into the field as the user does and confirms it with Return.
    static void Type(QAbstractSpinBox* box, const QString& text)
    {
        box->setFocus();
        // Without selecting the old text first, the typed characters would be inserted into it
        // rather than replace it.
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    QSharedPointer<ka::Document> document;
    std::unique_ptr<ka::TransformDockWidget> dock;
};

TEST_F(TransformDockTest, ShowsTheSelectedObjectsPlacement)
{
    document->SetNodeRotation(root(0), 0, 90, 0, QVector3D(), false);
    // Scaling applies before rotation: the depth of 10 becomes 20, and the quarter turn lays it
    // along X while the width of 50 goes to Z. The child's small box stays inside and adds nothing
    // to the extent.
    document->SetNodeScaling(root(0), 1, 1, 2);
    Select({modelId(0)});
    EXPECT_FLOAT_EQ(dock->transXSpinBox->value(), 0.0);
    EXPECT_EQ(dock->rotateYSpinBox->value(), 90);
    EXPECT_DOUBLE_EQ(dock->scaleZSpinBox->value(), 200.0);
    // The whole model's world box: the root's box turned by 90 about Y and doubled in Z first.
    EXPECT_EQ(dock->xBoundsLabel->text(), QStringLiteral("20.00 mm"));
    EXPECT_EQ(dock->yBoundsLabel->text(), QStringLiteral("50.00 mm"));
    EXPECT_EQ(dock->zBoundsLabel->text(), QStringLiteral("50.00 mm"));

    // The model with its own child keeps the model.
    Select({modelId(0), child(0)});
    EXPECT_EQ(dock->CurrentSelection(), QVector<uint>{root(0)});

    struct Case
    {
        // A null second rotation marks a case with a single selected model; otherwise both models
        // are selected.
        QVector3D first, second;
        // Angles wrap into one turn and then lose their fraction: -90 gives 270, 725.5 gives 5.5
        // and shows 5, and -0.5 gives 359.5 and shows 359, not 0.
        int shownY;
    };
    // One node's rotation shows wrapped and cut; two equal ones show theirs, two unequal show 0.
    const Case cases[] = {{{0, 90, 0}, {0, 90, 0}, 90}, {{0, 90, 0}, {0, 45, 0}, 0},
                          {{0, -90, 0}, {}, 270},         {{0, 725.5f, 0}, {}, 5},
                          {{0, -0.5f, 0}, {}, 359}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first.y());
        document->SetNodeRotation(root(0), c.first.x(), c.first.y(), c.first.z(), QVector3D(), false);
        document->SetNodeRotation(root(1), c.second.x(), c.second.y(), c.second.z(), QVector3D(), false);
        Select(c.second.isNull() ? QVector<uint>{modelId(0)} : QVector<uint>{modelId(0), modelId(1)});
        // Successive cases can select the same ids, so the fields are refilled explicitly rather
        // than relying on a selection change to do it.
        dock->UpdateFromSelection(dock->CurrentSelection());
        EXPECT_EQ(dock->rotateYSpinBox->value(), c.shownY);
    }

    // Two models at 0 and 20 show the middle; different scales show 100 %.
    Select({modelId(0), modelId(1)});
    EXPECT_DOUBLE_EQ(dock->transXSpinBox->value(), 10.0);
    // The first model still has its Z scale of 2 from the start of the test and the second has 1,
    // so there is no common factor to show.
    EXPECT_DOUBLE_EQ(dock->scaleZSpinBox->value(), 100.0);
    EXPECT_EQ(dock->xPosLabel->text(), QStringLiteral("10.00 mm"));

    // A factor of 20 is 2000 %, more than the field can hold, so it stops at 999.
    document->SetNodeScaling(root(0), 20, 1, 1);
    Select({modelId(0)});
    EXPECT_DOUBLE_EQ(dock->scaleXSpinBox->value(), 999.0);

    // The new unit takes effect with the next selection: 20 mm / 25.4 is 0.787, shown as 0.79 in
    // both the label and the field.
    ka::AppGlobals::Settings()->setValue(QStringLiteral("Preferences/systemUnits"), 1);
    Select({modelId(1)});
    EXPECT_EQ(dock->xPosLabel->text(), QStringLiteral("0.79 in"));
    EXPECT_NEAR(dock->transXSpinBox->value(), 0.79, 1e-9);
}

TEST_F(TransformDockTest, ButtonsFollowTheSelection)
{
    struct Case
    {
        const char* name;
        QVector<uint> ids;
        bool options, duplicate;
    };
    // Centre, Ground and Reset accept one node or several whole models, but not several child
    // nodes or a mesh. Duplicate is stricter and needs whole models.
    const Case cases[] = {{"nothing", {}, false, false},
                          {"one child", {child(0)}, true, false},
                          {"two children", {child(0), child(1)}, false, false},
                          {"two models", {modelId(0), modelId(1)}, true, true},
                          {"a mesh", {uint(document->models[0].meshes[0].Id())}, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from a whole model with Duplicate checked makes the final check state the
        // result of this case's selection alone.
        Select({modelId(0)});
        dock->dupButton->setChecked(true);
        Select(c.ids);
        EXPECT_EQ(dock->centerButton->isEnabled(), c.options);
        EXPECT_EQ(dock->groundButton->isEnabled(), c.options);
        EXPECT_EQ(dock->resetButton->isEnabled(), c.options);
        EXPECT_EQ(dock->dupButton->isEnabled(), c.duplicate);
        // A single node that is not a whole model unchecks Duplicate; other disabled cases keep it.
        EXPECT_EQ(dock->dupButton->isChecked(), std::strcmp(c.name, "one child") != 0);
    }
}

TEST_F(TransformDockTest, TheToolGroupChoosesThePanel)
{
    struct Case
    {
        const char* action;
        bool move, scale, rotate;
    };
    const Case cases[] = {{"actionTransform", true, false, false},
                          {"actionScale", false, true, false},
                          {"actionRotate", false, false, true},
                          {"actionZoom", false, false, false}};
    for (const Case& c : cases) {
        QAction action;
        // The dock recognises the tool by its object name; the action carries nothing else.
        action.setObjectName(QLatin1String(c.action));
        dock->actionTriggered(&action);
        // The dock itself is not shown in this test, so isVisible() would be false for its
        // children whatever the tool. isHidden() tells whether the group itself was hidden.
        EXPECT_EQ(!dock->translateGroup->isHidden(), c.move) << c.action;
        EXPECT_EQ(!dock->scaleGroup->isHidden(), c.scale) << c.action;
        EXPECT_EQ(!dock->rotateGroup->isHidden(), c.rotate) << c.action;
        // These two groups stay for any tool in the table, including one that has no panel of its
        // own.
        EXPECT_FALSE(dock->infoGroupBox->isHidden());
        EXPECT_FALSE(dock->groupBox->isHidden());
    }
}

TEST_F(TransformDockTest, PlaybackMovesPositionAndRotationOnly)
{
    document->timeLine.SetNumFrames(100);
    // The recording calls take no time argument, so the timeline must stand at the wanted frame
    // before they run.
    document->timeLine.SetTime(1.0f);
    document->animationMode = true;
    ka::TimeLineElement previous;
    bool replaced = false;
    document->RecordTranslateKeyFrame(QVector3D(30, 0, 0), root(1), previous, replaced);
    document->RecordRotateKeyFrame(QVector3D(0, 40, 0), root(1), previous, replaced, QVector3D());
    // Leaving animation mode and going back to time 0 puts the model at its base X of 20 before it
    // is selected.
    document->animationMode = false;
    document->timeLine.SetTime(0.0f);
    Select({modelId(1)});
    // Set without Return, unlike Type(), this stands for a size not yet confirmed. Moving the
    // timeline must leave it and the percentage next to it alone.
    dock->scaleXSizeSpinBox->setValue(77);
    const double percent = dock->scaleXSpinBox->value();

    document->timeLine.SetTime(1.0f);
    QTest::qWait(1);
    EXPECT_FALSE(dock->RefreshPending());
    EXPECT_DOUBLE_EQ(dock->transXSpinBox->value(), 30.0);
    EXPECT_EQ(dock->rotateYSpinBox->value(), 40);
    EXPECT_EQ(dock->xPosLabel->text(), QStringLiteral("30.00 mm"));
    EXPECT_DOUBLE_EQ(dock->scaleXSpinBox->value(), percent);
    EXPECT_DOUBLE_EQ(dock->scaleXSizeSpinBox->value(), 77.0);

    // Outside animation mode an edit stores the base value: the frame's offset is not kept twice.
    Type(dock->transXSpinBox, QStringLiteral("35"));
    // The frame shows 30 over a base of 20. Typing 35 is a move of 5 from what is shown, so the
    // base becomes 25; storing 35 would add the frame's offset of 10 again.
    EXPECT_FLOAT_EQ(Translation(*document, root(1)).x(), 25.0f);
}

TEST_F(TransformDockTest, TypedValuesMoveEveryNodeByTheDifference)
{
    Select({modelId(0), modelId(1)});
    // The field already shows the middle, 10, so the difference is zero and both nodes stay put.
    Type(dock->transXSpinBox, QStringLiteral("10"));
    EXPECT_FLOAT_EQ(Translation(*document, root(0)).x(), 0.0f);
    EXPECT_FLOAT_EQ(Translation(*document, root(1)).x(), 20.0f);
    // The difference of 5 goes to each node, which keeps their distance of 20.
    Type(dock->transXSpinBox, QStringLiteral("15"));
    EXPECT_FLOAT_EQ(Translation(*document, root(0)).x(), 5.0f);
    EXPECT_FLOAT_EQ(Translation(*document, root(1)).x(), 25.0f);
    Type(dock->transXSpinBox, QStringLiteral("16"));
    EXPECT_EQ(stack()->count(), 1) << "two translation edits are one step";
    // The merged step returns to the position before the first of the edits, not to the one
    // between them.
    stack()->undo();
    EXPECT_FLOAT_EQ(Translation(*document, root(1)).x(), 20.0f);

    stack()->clear();
    Select({modelId(0)});
    Type(dock->scaleXSpinBox, QStringLiteral("150"));
    Type(dock->scaleXSpinBox, QStringLiteral("120"));
    EXPECT_EQ(stack()->count(), 2) << "every scale edit is its own step";

    // An arrow step is an edit too.
    stack()->clear();
    // No Return follows: the key press alone must commit the step of 1.
    QTest::keyClick(dock->transYSpinBox, Qt::Key_Up);
    EXPECT_FLOAT_EQ(Translation(*document, root(0)).y(), 1.0f);
}

TEST_F(TransformDockTest, AnEditChangesTheEditedAxisOnly)
{
    // Values the fields cannot show exactly.
    document->SetNodeTranslation(root(0), 12.3456f, -3.21987f, 0.004f);
    // The fields show whole degrees, so writing all three back after an edit would cut -90.25 and
    // 725.5 on the axes the user did not touch.
    document->SetNodeRotation(root(0), -90.25f, 33.7f, 725.5f, QVector3D(), false);
    document->SetNodeScaling(root(0), 0.00051f, 12.5f, 1.23456f);
    // This is a copy that keeps the old values, while the node below is a reference and shows the
    // later edits as well.
    const ka::Node before = *document->NodeById(root(0));
    Select({modelId(0)});

    Type(dock->rotateYSpinBox, QStringLiteral("43"));
    const ka::Node& node = *document->NodeById(root(0));
    EXPECT_EQ(Bits(node.rotation.x()), Bits(before.rotation.x()));
    EXPECT_EQ(Bits(node.rotation.z()), Bits(before.rotation.z()));
    // The field showed 33 for 33.7, so typing 43 turns by 10 and the hidden fraction survives as
    // 43.7.
    EXPECT_NEAR(node.rotation.y(), 43.7f, 1e-4f);

    Type(dock->transZSpinBox, QStringLiteral("7"));
    EXPECT_EQ(node.m_translation.x(), before.m_translation.x());
    EXPECT_EQ(node.m_translation.y(), before.m_translation.y());
    // Translation differs from rotation here: the node lands on 7 itself, not on 7.004, so the
    // move is not measured from the rounded 0.00 in the field.
    EXPECT_FLOAT_EQ(node.m_translation.z(), 7.0f);

    Type(dock->scaleYSpinBox, QStringLiteral("300"));
    EXPECT_EQ(node.scaling.x(), before.scaling.x());
    EXPECT_EQ(node.scaling.z(), before.scaling.z());
    // A typed percentage replaces the factor: 300 % gives 3, regardless of the earlier 12.5.
    EXPECT_FLOAT_EQ(node.scaling.y(), 3.0f);
}

TEST_F(TransformDockTest, ScaleTogetherPercentAndActualSize)
{
    document->SetNodeScaling(root(0), 1, 2, 1);
    Select({root(0)});
    dock->scaleTogetherCheckBox->setChecked(true);
    Type(dock->scaleXSpinBox, QStringLiteral("150"));
    // With the axes tied, a percentage is written to all three, so the earlier 1:2:1 proportion is
    // lost.
    EXPECT_EQ(document->NodeById(root(0))->scaling, QVector3D(1.5f, 1.5f, 1.5f));

    stack()->undo();
    // Selecting another model and coming back refills the fields after the undo, so the width read
    // next is not that of the undone scale.
    Select({modelId(1)});
    Select({root(0)});
    const double width = dock->scaleXSizeSpinBox->value();
    // A typed size acts as a ratio instead: 75 over 50 is 1.5, and multiplying each factor by it
    // turns (1, 2, 1) into (1.5, 3, 1.5), keeping the proportion.
    Type(dock->scaleXSizeSpinBox, QString::number(width * 1.5, 'f', 2));
    const QVector3D s = document->NodeById(root(0))->scaling;
    EXPECT_FLOAT_EQ(s.x(), 1.5f);
    EXPECT_FLOAT_EQ(s.y(), 3.0f);
    EXPECT_FLOAT_EQ(s.z(), 1.5f);

    // Sizes that give no factor are refused and the field shows the size again.
    stack()->clear();
    ka::Model flat = BoxModel("Flat");
    flat.meshes[0] = BoxMeshBetween(QVector3D(0, 0, 0), QVector3D(10, 0, 10));
    // The child's box is 2 high and would give the model a height, so it has to go for the Y size
    // to be zero. The root's child index is dropped along with the node it points to.
    flat.nodes[0].children.clear();
    flat.nodes.removeLast();
    document->models.append(flat);
    Select({uint(document->models.last().Id())});
    // No factor can turn a height of 0 into 5.
    Type(dock->scaleYSizeSpinBox, QStringLiteral("5"));
    EXPECT_DOUBLE_EQ(dock->scaleYSizeSpinBox->value(), 0.0);
    // Here the factor would be 0, which would flatten the model and leave no size to scale back
    // from.
    Type(dock->scaleXSizeSpinBox, QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(dock->scaleXSizeSpinBox->value(), 10.0);
    // A refused size leaves no undo step behind.
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_EQ(document->models.last().nodes[0].scaling, QVector3D(1, 1, 1));
}

TEST_F(TransformDockTest, QuarterTurns)
{
    struct Case
    {
        float start;
        bool plus;
        int shown;
    };
    // Stored angles wrap into the range 0 to 360: 300 + 90 = 390 becomes 30, and 45 - 90 = -45
    // becomes 315. Exactly 360 is kept as it is.
    const Case cases[] = {{300, true, 30}, {45, false, 315}, {270, true, 360}, {0, false, 270}};
    Select({modelId(0)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        document->SetNodeRotation(root(0), 0, c.start, 0, QVector3D(), false);
        // The rotation was set directly while the selection stayed the same, so the dock must load
        // the new starting angle before the click.
        dock->UpdateFromSelection(dock->CurrentSelection());
        QTest::mouseClick(c.plus ? dock->plusRotYButton : dock->minusRotYButton, Qt::LeftButton);
        // The node may hold 360 while the field shows 0, hence the remainder for the field and the
        // plain value for the node.
        EXPECT_EQ(dock->rotateYSpinBox->value(), c.shown % 360);
        EXPECT_FLOAT_EQ(document->NodeById(root(0))->rotation.y(), float(c.shown));
    }
}

TEST_F(TransformDockTest, NudgesDuplicatesGroundAndCentre)
{
    Select({modelId(0)});
    // The step is the width of the selected model, 50.
    QTest::mouseClick(dock->plusWidthButton, Qt::LeftButton);
    EXPECT_FLOAT_EQ(Translation(*document, root(0)).x(), 50.0f);
    stack()->undo();

    // Duplicate mode leaves a row of copies one width apart, the newest selected.
    dock->UpdateFromSelection(dock->CurrentSelection());
    dock->dupButton->setChecked(true);
    QTest::mouseClick(dock->plusWidthButton, Qt::LeftButton);
    // The first copy is now the selection, so this click copies that one and lands at 100, while
    // the original stays at 0.
    QTest::mouseClick(dock->plusWidthButton, Qt::LeftButton);
    // The indexes 2 and 3 used next exist only if both copies were made, so the test stops here
    // otherwise.
    ASSERT_EQ(document->models.size(), 4);
    EXPECT_FLOAT_EQ(document->models[2].BoundingBox().minima.x(), 50.0f);
    EXPECT_FLOAT_EQ(document->models[3].BoundingBox().minima.x(), 100.0f);
    const ka::Model& newest = document->models[3];
    EXPECT_EQ(dock->CurrentSelection(), QVector<uint>{uint(newest.nodes[newest.rootNode].Id())});
    EXPECT_EQ(document->Selection(), dock->CurrentSelection());
    EXPECT_FLOAT_EQ(Translation(*document, root(0)).x(), 0.0f);
    dock->dupButton->setChecked(false);

    Select({modelId(1)});
    QTest::mouseClick(dock->groundButton, Qt::LeftButton);
    // The lowest point was at -12.5, so the lift is 12.5; X keeps its 20.
    EXPECT_EQ(Translation(*document, root(1)), QVector3D(20, 12.5f, 0));
    QTest::mouseClick(dock->centerButton, Qt::LeftButton);
    // Centre clears the translation itself rather than putting the middle of the box at the
    // origin: the box then runs from 0 to 50 in X.
    EXPECT_EQ(Translation(*document, root(1)), QVector3D(0, 0, 0));
}

TEST_F(TransformDockTest, ResetQuestion)
{
    auto& prompts = ka::testing::ScriptedPrompts::Instance();
    document->models.append(BoxModel("Third"));
    const uint third = NodeId(document->models[2], 0);
    for (uint id : {root(0), root(1), third})
        document->SetNodeTranslation(id, 3, 4, 5);
    document->SetNodeTranslation(child(0), 1, 2, 3);
    // Model ids and a plain root node id are mixed on purpose; each stands for one node to reset.
    Select({modelId(0), modelId(1), third});

    // The answer is an index into the button list checked below, so 4 is Cancel, which must change
    // nothing and leave no step.
    prompts.AnswerMessage(4);
    QTest::mouseClick(dock->resetButton, Qt::LeftButton);
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Reset Options"));
    EXPECT_EQ(prompts.Messages()[0].customButtons,
              (QStringList{"  Reset Transforms  ", "  Bake Transforms  ", "  Reset XForm  ",
                           "  Reset and Centre XForm  ", "  Cancel  "}));
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_EQ(Translation(*document, third), QVector3D(3, 4, 5));

    prompts.AnswerMessage(0);
    QTest::mouseClick(dock->resetButton, Qt::LeftButton);
    // Each node gets its own step, so the single undo below brings back the third root and leaves
    // the second one reset.
    EXPECT_EQ(stack()->count(), 3);
    for (uint id : {root(0), root(1), third})
        EXPECT_EQ(Translation(*document, id), QVector3D());
    // Only the selected nodes: the child keeps its place.
    EXPECT_EQ(Translation(*document, child(0)), QVector3D(1, 2, 3));
    EXPECT_EQ(dock->transXSpinBox->value(), 0.0);
    stack()->undo();
    EXPECT_EQ(Translation(*document, third), QVector3D(3, 4, 5));
    EXPECT_EQ(Translation(*document, root(1)), QVector3D());
    // The remaining reset steps are dropped before the root is placed by hand, so that no later
    // undo can touch that placement.
    stack()->clear();
    document->SetNodeTranslation(root(1), 20, 0, 0);

    // Reset XForm bakes the placement into the geometry and undoes to the very bytes before it,
    // so the older move then undoes onto what it changed.
    stack()->clear();
    QTemporaryDir folder;
    Select({modelId(1)});
    Type(dock->transXSpinBox, QStringLiteral("40"));
    // Comparing saved projects covers whatever the document writes, vertices included, and not
    // just the values the dock shows.
    const QByteArray moved = ka::testing::SavedProject(*document, folder.path());
    prompts.AnswerMessage(2);
    QTest::mouseClick(dock->resetButton, Qt::LeftButton);
    // One step is the typed move and the other the bake; the two must not merge.
    ASSERT_EQ(stack()->count(), 2);
    EXPECT_EQ(stack()->text(1), QStringLiteral("Reset XForm"));
    EXPECT_EQ(Translation(*document, root(1)), QVector3D());
    EXPECT_EQ(dock->xPosLabel->text(), QStringLiteral("0.00 mm"));
    EXPECT_NE(ka::testing::SavedProject(*document, folder.path()), moved);
    stack()->undo();
    EXPECT_EQ(ka::testing::SavedProject(*document, folder.path()), moved);
    stack()->undo();
    EXPECT_FLOAT_EQ(Translation(*document, root(1)).x(), 20.0f);
    // The position alone would not prove that the geometry came back: with the 40 still baked into
    // the vertices, the box would start at 60.
    EXPECT_FLOAT_EQ(document->models[1].BoundingBox().minima.x(), 20.0f);
}

TEST_F(TransformDockTest, DocumentSignalsOfOneTurnGiveOneRefresh)
{
    Select({modelId(0)});
    const int before = dock->RefreshCount();
    // All 40 signals arrive without the event loop running, so they collect into a single pending
    // refresh.
    for (int i = 0; i < 20; ++i) {
        Q_EMIT document->updateView();
        Q_EMIT document->modelChanged();
    }
    EXPECT_TRUE(dock->RefreshPending());
    QTest::qWait(1);
    EXPECT_EQ(dock->RefreshCount(), before + 1);

    // View updates measure no mesh again; a geometry change does.
    const int measured = dock->BoxCache().Measured();
    // Here each pass has its own turn of the event loop, so the three signals give three
    // refreshes.
    for (int i = 0; i < 3; ++i) {
        Q_EMIT document->updateView();
        QTest::qWait(1);
    }
    EXPECT_EQ(dock->RefreshCount(), before + 4);
    EXPECT_EQ(dock->BoxCache().Measured(), measured);
    // Writing to the vertices tells the dock nothing; the signal below names the changed model so
    // that its cached boxes are measured again.
    for (QVector3D& v : document->models[0].meshes[0].vertices)
        v += QVector3D(0, 0, 5);
    Q_EMIT document->resetVBOs({modelId(0)});
    Q_EMIT document->updateView();
    QTest::qWait(1);
    // Both meshes of the named model are measured again, although just one of them moved.
    EXPECT_EQ(dock->BoxCache().Measured(), measured + 2);
    // The large box now spans 5 to 15 in Z, but the child's box still starts at 0, so the extent
    // is 15 and not 10.
    EXPECT_EQ(dock->zBoundsLabel->text(), QStringLiteral("15.00 mm"));
    // The position label follows the node's translation, which the vertex shift left at zero.
    EXPECT_EQ(dock->zPosLabel->text(), QStringLiteral("0.00 mm"));
}

TEST_F(TransformDockTest, Screenshots)
{
    Select({modelId(0)});
    // Floating makes the dock a window of its own, with the fixed size below keeping the pictures
    // comparable.
    dock->setFloating(true);
    dock->resize(340, 760);
    dock->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dock.get()));
    ka::testing::KeepScreenshot(*dock, QStringLiteral("all-panels.png"));
    for (const char* name : {"actionTransform", "actionScale", "actionRotate"}) {
        QAction action;
        action.setObjectName(QLatin1String(name));
        dock->actionTriggered(&action);
        // The panel switch needs some turns of the event loop for layout and painting before the
        // picture is taken.
        QTest::qWait(20);
        ka::testing::KeepScreenshot(*dock, QLatin1String(name) + QStringLiteral(".png"));
    }
}

} // namespace

namespace {

TEST_F(TransformDockTest, AGroupTurnsAboutItsCommonCentre)
{
    // Equal angles give the pair a common value of 30 in the field, so one quarter turn must show
    // 120.
    for (int m = 0; m < 2; ++m)
        document->SetNodeRotation(root(m), 0, 30, 0, QVector3D(), false);
    document->SetNodeTranslation(root(1), 100, 0, 0);
    Select({modelId(0), modelId(1)});
    // The common centre and the single centres are taken before the click, because the turn moves
    // the nodes they are computed from.
    const QVector3D centre = document->NodeCentres(dock->CurrentSelection());
    QVector<QVector3D> before;
    for (int m = 0; m < 2; ++m)
        before.append(document->NodeCentre(root(m)));
    QTest::mouseClick(dock->plusRotYButton, Qt::LeftButton);
    EXPECT_EQ(dock->rotateYSpinBox->value(), 120);
    QMatrix4x4 quarter;
    quarter.rotate(90, 0, 1, 0);
    for (int m = 0; m < 2; ++m) {
        SCOPED_TRACE(m);
        // Each centre travels around the common one: its offset is turned by 90 degrees about Y
        // and added back. Turning the nodes in place would leave the centres where they were.
        const QVector3D expected = centre + quarter.map(before[m] - centre);
        const QVector3D actual = document->NodeCentre(root(m));
        EXPECT_NEAR(actual.x(), expected.x(), 1e-2f);
        EXPECT_NEAR(actual.z(), expected.z(), 1e-2f);
    }
    // A second turn goes on from there and merges with the first: one undo takes both back.
    QTest::mouseClick(dock->plusRotYButton, Qt::LeftButton);
    for (int m = 0; m < 2; ++m) {
        // Two quarter turns make a half turn, which negates the offset in X and Z. It does not
        // negate Y, so the formula holds for the two compared axes.
        const QVector3D expected = centre - (before[m] - centre);
        const QVector3D actual = document->NodeCentre(root(m));
        EXPECT_NEAR(actual.x(), expected.x(), 1e-2f) << m;
        EXPECT_NEAR(actual.z(), expected.z(), 1e-2f) << m;
    }
    EXPECT_EQ(stack()->count(), 1);
    stack()->undo();
    for (int m = 0; m < 2; ++m) {
        const QVector3D actual = document->NodeCentre(root(m));
        EXPECT_NEAR(actual.x(), before[m].x(), 1e-2f) << m;
        EXPECT_NEAR(actual.z(), before[m].z(), 1e-2f) << m;
    }
}

} // namespace
