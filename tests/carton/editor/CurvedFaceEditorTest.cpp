/*
 * Tests a chain of joints, first on the bare scene and then through the dialog that hosts it. The
 * scene turns a list of angles into points, and picks are made by rectangle, by stepping or by
 * mouse. Signal spies read back what the scene and editor report, so each spy must exist before
 * the action it observes. The editor test follows one angle edit from spin box to scene to
 * outgoing signal, then releases the face through scripted prompt answers.
 */
#include "carton/editor/CFEditPoint.h"
#include "carton/editor/CurvedFaceEditor.h"
#include "carton/editor/CurvedFaceScene.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QGraphicsView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "ui_curvedFaceEditorClass.h"

#include <cmath>

namespace {

using ka::CurvedFaceEditor;
using ka::CurvedFaceScene;

// The edge arrays get the same length as the angles, with default entries. The master edge index 4
// is a marker that the editor test expects back in both of its signals.
ka::PCurveFaceData FaceWithAngles(const QVector<float>& angles)
{
    ka::PCurveFaceData face;
    face.masterEdgeIndex = 4;
    face.angles = angles;
    face.edgeIndexes.resize(angles.size());
    face.edgeIDs.resize(angles.size());
    face.edgeLines.resize(angles.size());
    return face;
}

/// A rectangle around joint j only.
QRectF AroundJoint(const CurvedFaceScene& scene, int j)
{
    // The centre is read from the current points, so call this again after an angle change has
    // moved the chain. Neighbouring joints are 30 apart, so a box reaching 5 each way holds just
    // one.
    const QPointF c = scene.Points()[j];
    return QRectF(c - QPointF(5, 5), QSizeF(10, 10));
}

void ExpectNear(const QPointF& a, const QPointF& b)
{
    // The tolerance absorbs rounding from trigonometry, where the cosine of 90 degrees does not
    // come out as exactly zero.
    EXPECT_NEAR(a.x(), b.x(), 1e-9);
    EXPECT_NEAR(a.y(), b.y(), 1e-9);
}

TEST(CurvedFaceSceneTest, ChainBendsAtEachJoint)
{
    CurvedFaceScene straight(QVector<float>(11, 0.0f), nullptr);
    // An assertion that stops the test, because the loop below indexes 11 points.
    ASSERT_EQ(straight.Points().size(), 11);
    for (int j = 0; j < 11; ++j)
        ExpectNear(straight.Points()[j], QPointF(0, -30.0 * j));

    // An angle at joint 0 turns the whole chain: 90 degrees swings it from straight up to the
    // positive x direction.
    QVector<float> angles(11, 0.0f);
    angles[0] = 90.0f;
    CurvedFaceScene along(angles, nullptr);
    for (int j = 0; j < 11; ++j)
        ExpectNear(along.Points()[j], QPointF(30.0 * j, 0));

    // A bend at joint 5 leaves the points up to it in place. The five segments after it run
    // sideways, so joint 10 ends at x = 5 * 30 = 150.
    angles = QVector<float>(11, 0.0f);
    angles[5] = 90.0f;
    CurvedFaceScene half(angles, nullptr);
    ExpectNear(half.Points()[5], QPointF(0, -150));
    ExpectNear(half.Points()[10], QPointF(150, -150));
}

TEST(CurvedFaceSceneTest, PickingReportsJointsThatCarryAnAngle)
{
    // Each angle equals its joint's index, so a reported angle shows which joint it was read from.
    QVector<float> angles(11, 0.0f);
    for (int k = 0; k < 11; ++k)
        angles[k] = float(k);
    CurvedFaceScene scene(angles, nullptr);
    QSignalSpy reports(&scene, &CurvedFaceScene::selChanged);
    // Needs at least one report to have arrived, since last() on an empty list is invalid.
    auto last = [&] { return reports.last().at(0).value<QVector<int>>(); };

    // The last joint can be picked, yet it is left out of the report even though the list has an
    // entry for it.
    scene.SelectInRect(AroundJoint(scene, 10));
    EXPECT_TRUE(scene.Joints()[10]->picked);
    EXPECT_EQ(last(), QVector<int>{});

    // Joint 9 is the last one reported, so a step forward from it stays there, just as a step back
    // from joint 0 does.
    scene.SelectInRect(AroundJoint(scene, 9));
    scene.MoveSelection(true);
    EXPECT_EQ(last(), QVector<int>{9});
    scene.SelectInRect(AroundJoint(scene, 0));
    scene.MoveSelection(false);
    EXPECT_EQ(last(), QVector<int>{0});
    scene.MoveSelection(true);
    EXPECT_EQ(last(), QVector<int>{1});
    EXPECT_EQ(reports.last().at(1).value<QVector<float>>(), QVector<float>{1.0f});

    // Shift adds to the pick and Alt takes away from it; with neither held, a new rectangle
    // replaces the pick.
    scene.shiftHeld = true;
    scene.SelectInRect(AroundJoint(scene, 4));
    EXPECT_EQ(last(), (QVector<int>{1, 4}));
    // A band drawn the other way round picks the same joints.
    const QRectF r = AroundJoint(scene, 6);
    // Swapping the corners gives a rectangle with a width and height of -10.
    scene.SelectInRect(QRectF(r.bottomRight(), r.topLeft()));
    EXPECT_EQ(last(), (QVector<int>{1, 4, 6}));
    scene.shiftHeld = false;
    scene.altHeld = true;
    scene.SelectInRect(AroundJoint(scene, 4));
    EXPECT_EQ(last(), (QVector<int>{1, 6}));
    scene.altHeld = false;

    // Picks survive the rebuild an angle edit makes.
    scene.SetSelectedAngle(-20.0f);
    // The edit reaches both picked joints, while joint 4, dropped with Alt, keeps its 4.0.
    EXPECT_EQ(scene.Angles()[1], -20.0f);
    EXPECT_EQ(scene.Angles()[6], -20.0f);
    EXPECT_EQ(scene.Angles()[4], 4.0f);
    EXPECT_TRUE(scene.Joints()[6]->picked);
}

TEST(CurvedFaceSceneTest, FewerAnglesThanJointsReadNothingPastTheEnd)
{
    // Only joints 0 and 1 have an angle here, so a rectangle over the whole chain must report just
    // those two, and the edit must not lengthen the list.
    CurvedFaceScene scene({10.0f, 20.0f}, nullptr);
    QSignalSpy reports(&scene, &CurvedFaceScene::selChanged);
    scene.SelectInRect(QRectF(-400, -400, 800, 800));
    EXPECT_EQ(reports.last().at(0).value<QVector<int>>(), (QVector<int>{0, 1}));
    scene.SetSelectedAngle(5.0f);
    EXPECT_EQ(scene.Angles(), (QVector<float>{5.0f, 5.0f}));
    for (const QPointF& p : scene.Points())
        EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
}

TEST(CurvedFaceEditorTest, AngleEditsAreSentAndReleaseAsksFirst)
{
    // The spy looks up signal argument types when it is constructed, so the type has to be
    // registered before that.
    qRegisterMetaType<ka::PCurveFaceData>("PCurveFaceData");
    CurvedFaceEditor editor(FaceWithAngles(QVector<float>(11, 0.0f)), nullptr);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Curved Face Editor"));
    EXPECT_FALSE(editor.isModal());
    EXPECT_EQ(editor.size(), QSize(628, 680));
    EXPECT_EQ(editor.Form().curvedEditView->size(), QSize(610, 610));
    EXPECT_EQ(editor.Form().removeCFButton->text(), QStringLiteral("  Release Curved Face  "));

    QSignalSpy sent(&editor, &CurvedFaceEditor::updateCFEFoldAngles);
    // A click on joint 0 in the view picks it.
    QGraphicsView* view = editor.Form().curvedEditView;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(QPointF(0, 0)));
    EXPECT_TRUE(editor.Scene()->Joints()[0]->picked);
    // The spy was already listening during the click, so a count of one also shows that picking
    // alone sends nothing.
    editor.Form().angleSpinBox->setValue(90.0);
    ASSERT_EQ(sent.size(), 1);
    const auto face = sent.last().at(0).value<ka::PCurveFaceData>();
    const auto points = sent.last().at(1).value<QVector<QPointF>>();
    EXPECT_EQ(face.masterEdgeIndex, 4);
    EXPECT_EQ(face.angles[0], 90.0f);
    ASSERT_EQ(points.size(), 11);
    // With joint 0 at 90 degrees, ten segments of 30 put the end at x = 300, both in the signal
    // and in the scene.
    ExpectNear(points[10], QPointF(300, 0));
    ExpectNear(editor.Scene()->Points()[10], QPointF(300, 0));
    // W with the angle field focused moves the pick to joint 1, whose angle the field then shows.
    editor.Form().angleSpinBox->setFocus();
    QTest::keyClick(editor.Form().angleSpinBox, Qt::Key_W);
    EXPECT_TRUE(editor.Scene()->Joints()[1]->picked);
    EXPECT_FALSE(editor.Scene()->Joints()[0]->picked);
    ka::testing::KeepScreenshot(editor, QStringLiteral("curved-face-editor.png"));

    QSignalSpy released(&editor, &CurvedFaceEditor::removeCurvedFace);
    // The answer is queued before the click because click() runs its handlers before returning. No
    // must leave the dialog open and send nothing.
    ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    editor.Form().removeCFButton->click();
    EXPECT_EQ(released.size(), 0);
    EXPECT_TRUE(editor.isVisible());
    ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    editor.Form().removeCFButton->click();
    ASSERT_EQ(released.size(), 1);
    EXPECT_EQ(released.last().at(0).toInt(), 4);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(editor.result(), int(QDialog::Rejected));
}

} // namespace
