/*
 * Drives a real animation dock with synthetic mouse and keyboard input and checks what reaches the
 * time line, the undo stack and the drawn items. The fixture fills a document with camera, box and
 * carton keys and shows a dock on it; its helpers turn frames into scene points and read keys back
 * as sorted times and marker frames. The undo stack belongs to the application, so the fixture
 * empties it before and after a test. Answers to prompts are queued before the input that raises
 * them. The last two tests look at painted pixels.
 */
#include "common/AppGlobals.h"
#include "docks/AnimEditorScene.h"
#include "docks/AnimHeader.h"
#include "docks/AnimLineMarker.h"
#include "docks/AnimTimeBar.h"
#include "docks/AnimationDockWidget.h"
#include "docks/EditKeyFrame.h"
#include "document/DocumentTestUtil.h"
#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/RecordTestUtil.h"
#include "support/ScriptedPrompts.h"
#include "ui_animationDW.h"

#include <gtest/gtest.h>

#include <QGraphicsLineItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QPainter>
#include <QTest>
#include <QUndoStack>

#include <algorithm>
#include <memory>

namespace {

using ka::AnimEditorScene;
using ka::AnimHeader;
using ka::EditKeyFrame;
using ka::TimeLineElement;

// Delivers the event straight to the scene and returns once it is handled, so no view, cursor
// position or event loop is involved. The point is in scene coordinates.
void SendSceneMouse(QGraphicsScene* scene, QEvent::Type type, const QPointF& p)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(p);
    event.setButton(Qt::LeftButton);
    // On a release the button is already up, so buttons() is empty while button() still names the
    // left one.
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    QCoreApplication::sendEvent(scene, &event);
}

// QIcon has no equality operator, so icons are compared by the pixels they render at one fixed
// size.
QImage IconImage(const QIcon& icon)
{
    return icon.pixmap(22, 18).toImage();
}

// Owns the document and the dock under test. Times() reads the document member, while MakeDock()
// can show another document, so a test that wants both on the same one has to assign the member
// too.
class AnimationDockTest : public ::testing::Test
{
protected:
    // Box has its own keys at 1 s and 2 s, and the camera at 1 s and 3 s. The tests also expect a
    // base key at 0 s for an object that has keys, which is why a row with two added keys reads
    // back as three times.
    void SetUp() override
    {
        stack()->clear();
        ka::Model carton = ka::testing::TreeModel(QStringLiteral("Carton"));
        carton.metadata.modelType = ka::ModelMetaData::CurvedCarton;
        document = ka::testing::DocumentWith({ka::testing::TreeModel(QStringLiteral("Box")), carton});
        const ka::Model& box = document->models[0];
        // Node ids are read from the models inside the document, because those are the ones the
        // time line elements have to refer to.
        boxRoot = ka::testing::NodeId(box, 0);
        ka::TimeLine& timeLine = document->timeLine;
        timeLine.AddElement(TimeLineElement(1.0f, {int(boxRoot)}, box.Id(), QVector3D(1, 0, 0)));
        timeLine.AddElement(TimeLineElement(2.0f, {int(boxRoot)}, box.Id(), QVector3D(2, 0, 0)));
        timeLine.AddElement(TimeLineElement(1.0f, 5.0f, 15.0f, QVector3D(0, 0, 1), QVector3D()));
        timeLine.AddElement(TimeLineElement(3.0f, 6.0f, 16.0f, QVector3D(0, 0, 2), QVector3D()));
        const ka::Model& c = document->models[1];
        const int hinge = int(ka::testing::NodeId(c, 1));
        const int cartonRoot = int(ka::testing::NodeId(c, 0));
        // A hinge key and a fold key of the carton at one frame.
        timeLine.AddElement(TimeLineElement(1.0f, 15.0f, {hinge}, cartonRoot));
        timeLine.AddElement(TimeLineElement(1.0f, 30.0f, {hinge}, cartonRoot, QVector<uint>{7}));
        MakeDock(document);
    }
    // The dock is destroyed before the stack is cleared, so it no longer exists when the commands
    // go away.
    void TearDown() override
    {
        dock.reset();
        stack()->clear();
    }

    // Replaces the current dock; the new one is built before the old one is destroyed. A failed
    // ASSERT here returns from this helper alone and the calling test runs on.
    void MakeDock(const QSharedPointer<ka::Document>& d)
    {
        dock = std::make_unique<ka::AnimationDockWidget>(d, QStringLiteral("Animation"), nullptr);
        // The fixed size keeps the layout the same from run to run, and the wait makes sure that
        // the window is on screen before input is sent.
        dock->resize(1019, 275);
        dock->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dock.get()));
    }
    static QUndoStack* stack() { return ka::AppGlobals::UndoStack(); }
    const Ui_animationDWClass& ui() const { return dock->Form(); }
    AnimEditorScene* scene() const { return dock->EditorScene(); }
    /// Centre of a frame's cell; row 0 is the camera, row 1 + i model i.
    QPointF Cell(int frame, int row) const
    {
        // A cell is 10 wide and 20 high, to the right of the headers. Frame 20 in row 1 gives x =
        // header width + 205 and y = 30. A negative frame falls on the row's header: frame -3 is
        // 25 to the left of the grid.
        return QPointF(scene()->HeaderWidth() + 10 * frame + 5, 20 * row + 10);
    }
    // Presses in the middle of a cell, moves through xs and releases at the last x, with y kept in
    // the same row. The xs are scene positions, not frames, and the list must not be empty because
    // its last entry is read.
    void Drag(int fromFrame, int row, const QVector<qreal>& xs)
    {
        SendSceneMouse(scene(), QEvent::GraphicsSceneMousePress, Cell(fromFrame, row));
        // Stops here if the press took hold of no key, since the moves would then prove nothing.
        ASSERT_TRUE(scene()->Dragging());
        for (qreal x : xs)
            SendSceneMouse(scene(), QEvent::GraphicsSceneMouseMove, QPointF(x, Cell(0, row).y()));
        SendSceneMouse(scene(), QEvent::GraphicsSceneMouseRelease, QPointF(xs.last(), Cell(0, row).y()));
    }
    // Row 0 serves just to fill the argument; x does not depend on the row.
    qreal X(int frame) const { return Cell(frame, 0).x(); }
    // Key times of one kind for one object, in seconds. For the camera the id is ignored, so
    // callers pass 0.
    QVector<float> Times(int type, uint id) const
    {
        QVector<float> times;
        for (const TimeLineElement& e : document->timeLine.Elements()) {
            if (e.type == type && (type == TimeLineElement::Camera || e.RefersTo(int(id))))
                times.append(e.time);
        }
        // Sorting makes the expected lists independent of the order in which the time line stores
        // its elements, which an undo or a move may change.
        std::sort(times.begin(), times.end());
        return times;
    }
    // Collects the scene's items of one class. The cast goes by the item's type() value, so T
    // needs its own Type. The items come in stacking order, so callers sort whatever they compare.
    template <class T>
    QVector<T*> Items(QGraphicsScene* s) const
    {
        QVector<T*> found;
        for (QGraphicsItem* item : s->items()) {
            if (auto* t = qgraphicsitem_cast<T*>(item))
                found.append(t);
        }
        return found;
    }
    // Frames at which a row has a marker, ascending; -1 stands for the camera row. Comparing this
    // with Times() shows whether the drawing follows the data.
    QVector<int> MarkerFrames(int modelIndex) const
    {
        QVector<int> frames;
        for (EditKeyFrame* key : Items<EditKeyFrame>(scene())) {
            if (key->modelIndex == modelIndex)
                frames.append(key->frame);
        }
        std::sort(frames.begin(), frames.end());
        return frames;
    }
    // Returns null when no header has that index. The callers use the result directly, so they
    // must ask for a row that exists.
    AnimHeader* Header(int modelIndex) const
    {
        for (AnimHeader* h : Items<AnimHeader>(scene())) {
            if (h->modelIndex == modelIndex)
                return h;
        }
        return nullptr;
    }

    QSharedPointer<ka::Document> document;
    uint boxRoot = 0;
    std::unique_ptr<ka::AnimationDockWidget> dock;
};

// One row of the transport table: whether the document has keys, the flags before, the input, and
// the flags expected after. A plain function pointer is enough for act because the lambdas capture
// nothing.
struct TransportCase
{
    const char* name;
    bool keys;
    int flagsBefore;
    void (*act)(const Ui_animationDWClass&);
    int flagsAfter;
};

// The play, rewind and fast forward buttons must leave the flags alone when the time line is
// empty, whereas loop playback is a setting and toggles regardless.
TEST_F(AnimationDockTest, TransportSetsThePlaybackFlagsOnlyWhenThereAreKeys)
{
    // In these rows the play button flips bit 1, holding rewind sets 2, holding fast forward sets
    // 4, and loop playback flips 8. Rewind and fast forward replace each other: pressing rewind at
    // 1 | 4 gives 1 | 2, with play kept.
    const TransportCase cases[] = {
        {"play", true, 0, [](const Ui_animationDWClass& u) { QTest::mouseClick(u.playButton, Qt::LeftButton); }, 1},
        {"stop", true, 1 | 8, [](const Ui_animationDWClass& u) { QTest::mouseClick(u.playButton, Qt::LeftButton); },
         8},
        {"rewind press over fast forward", true, 1 | 4,
         [](const Ui_animationDWClass& u) { QTest::mousePress(u.rewindButton, Qt::LeftButton); }, 1 | 2},
        {"rewind release", true, 1 | 2,
         [](const Ui_animationDWClass& u) {
             // The press leaves the flags at 1 | 2 and the release takes 2 away, so what remains
             // is 1.
             QTest::mousePress(u.rewindButton, Qt::LeftButton);
             QTest::mouseRelease(u.rewindButton, Qt::LeftButton);
         },
         1},
        {"fast forward press over rewind", true, 2,
         [](const Ui_animationDWClass& u) { QTest::mousePress(u.fastForwardButton, Qt::LeftButton); }, 4},
        {"fast forward release", true, 4,
         [](const Ui_animationDWClass& u) { QTest::mouseClick(u.fastForwardButton, Qt::LeftButton); }, 0},
        {"loop playback", true, 1,
         [](const Ui_animationDWClass& u) { QTest::mouseClick(u.playloopButton, Qt::LeftButton); }, 1 | 8},
        {"play, empty", false, 0,
         [](const Ui_animationDWClass& u) { QTest::mouseClick(u.playButton, Qt::LeftButton); }, 0},
        {"rewind, empty", false, 4,
         [](const Ui_animationDWClass& u) { QTest::mousePress(u.rewindButton, Qt::LeftButton); }, 4},
        {"fast forward, empty", false, 0,
         [](const Ui_animationDWClass& u) { QTest::mousePress(u.fastForwardButton, Qt::LeftButton); }, 0},
        {"loop playback, empty", false, 1,
         [](const Ui_animationDWClass& u) { QTest::mouseClick(u.playloopButton, Qt::LeftButton); }, 1 | 8},
    };
    for (const TransportCase& c : cases) {
        SCOPED_TRACE(c.name);
        QSharedPointer<ka::Document> d = c.keys ? document : ka::testing::DocumentWith({});
        // A new dock for each row keeps the button state of one case from leaking into the next.
        MakeDock(d);
        // The flags are set with the dock already listening, so its button picture has to follow
        // changes made from outside as well as its own.
        d->SetPlaybackFlags(c.flagsBefore);
        c.act(ui());
        EXPECT_EQ(d->playbackFlags, c.flagsAfter);
        // The picture shows what a click would do: stop while the play flag is set, play
        // otherwise. After the stop case the flags are 8, so the play picture is expected.
        const char* icon = (c.flagsAfter & ka::AnimPlay) ? ":/resource/stop.png" : ":/resource/play.png";
        EXPECT_EQ(IconImage(ui().playButton->icon()), IconImage(QIcon(QString::fromLatin1(icon))));
    }
}

// The end is the last frame of the animation, not the last key: the latest key is at 3 s, yet the
// button goes to frame 100, which is 10 s at 10 frames a second.
TEST_F(AnimationDockTest, GoToStartAndEndMoveTheCurrentFrameOnlyWhenThereAreKeys)
{
    QTest::mouseClick(ui().gotoEndButton, Qt::LeftButton);
    EXPECT_FLOAT_EQ(document->timeLine.Time(), 10.0f);
    EXPECT_EQ(scene()->CurrentFrame(), 100);
    QTest::mouseClick(ui().gotoStartButton, Qt::LeftButton);
    EXPECT_FLOAT_EQ(document->timeLine.Time(), 0.0f);

    // With no keys the button does nothing, so the time stays at 0 instead of going to the end.
    QSharedPointer<ka::Document> empty = ka::testing::DocumentWith({});
    MakeDock(empty);
    QTest::mouseClick(ui().gotoEndButton, Qt::LeftButton);
    EXPECT_FLOAT_EQ(empty->timeLine.Time(), 0.0f);
}

TEST_F(AnimationDockTest, AnimationModeSwapsTheControlsAndTurnsTheSceneRed)
{
    // A press on the box's header selects that row, which enables the delete button. Without it
    // the later check that animation mode disables the button would pass for the wrong reason.
    SendSceneMouse(scene(), QEvent::GraphicsSceneMousePress, Cell(-3, 1));
    ASSERT_TRUE(ui().delElement->isEnabled());
    QTest::mouseClick(ui().animateButton, Qt::LeftButton);
    EXPECT_TRUE(document->animationMode);
    // Playback and deletion are blocked while animating; loop and ping-pong become available in
    // their place.
    for (QPushButton* b : {ui().gotoStartButton, ui().rewindButton, ui().playButton, ui().fastForwardButton,
                           ui().gotoEndButton, ui().delElement})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(ui().loopButton->isEnabled());
    EXPECT_TRUE(ui().pingPongButton->isEnabled());
    EXPECT_EQ(scene()->backgroundBrush().color(), QColor(255, 198, 198));

    // A second click leaves the mode, and the controls and the background colour swap back.
    QTest::mouseClick(ui().animateButton, Qt::LeftButton);
    EXPECT_FALSE(document->animationMode);
    EXPECT_TRUE(ui().playButton->isEnabled());
    EXPECT_FALSE(ui().loopButton->isEnabled());
    EXPECT_EQ(scene()->backgroundBrush().color(), QColor(Qt::white));
}

// Both buttons spread five camera keys over the whole animation, a quarter of its length apart:
// 2.5 s for 10 s.
TEST_F(AnimationDockTest, LoopAndPingPongAddAFullCameraTurn)
{
    const struct
    {
        bool loop;
        // Expected yaw of the five keys, in time order. The loop ends at 360, a full turn, while
        // ping-pong reaches 359 half way and returns to 0.
        QVector<float> yaws;
    } cases[] = {{true, {0, 90, 180, 270, 360}}, {false, {0, 180, 359, 180, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loop ? "loop" : "ping-pong");
        // An empty document leaves the generated keys as the sole content, so the list can be
        // compared without a filter or a sort.
        QSharedPointer<ka::Document> d = ka::testing::DocumentWith({});
        MakeDock(d);
        QTest::mouseClick(ui().animateButton, Qt::LeftButton);
        QTest::mouseClick(c.loop ? ui().loopButton : ui().pingPongButton, Qt::LeftButton);
        QVector<float> times;
        QVector<float> yaws;
        for (const TimeLineElement& e : d->timeLine.Elements()) {
            ASSERT_EQ(e.type, TimeLineElement::Camera);
            times.append(e.time);
            yaws.append(e.yaw);
        }
        EXPECT_EQ(times, (QVector<float>{0, 2.5f, 5, 7.5f, 10}));
        EXPECT_EQ(yaws, c.yaws);
        // The keys are added without an undo command.
        EXPECT_EQ(stack()->count(), 0);
        // At 10 frames a second, 2.5 s is frame 25, so the markers sit on multiples of 25.
        EXPECT_EQ(MarkerFrames(-1), (QVector<int>{0, 25, 50, 75, 100}));
    }
}

TEST_F(AnimationDockTest, ADragIsOneUndoStepAndStopsAtTheEnds)
{
    const int type = TimeLineElement::NodeTransform;
    // A click on a key, and a wiggle inside its cell, leave the stack as it was.
    Drag(20, 1, {X(20)});
    // The cell reaches 5 to either side of its centre, so +3 and -2 are still frame 20.
    Drag(20, 1, {X(20) + 3, X(20) - 2});
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_EQ(Times(type, boxRoot), (QVector<float>{0, 1, 2}));
    // The drag passes frame 27 before it ends 3 right of the centre of frame 35. One command
    // covers the whole path, and the key lands on 35, at 3.5 s.
    Drag(20, 1, {X(27), X(35) + 3});
    EXPECT_EQ(ka::testing::UndoTexts(*stack()), QStringList{"Move Key Frame"});
    EXPECT_EQ(Times(type, boxRoot), (QVector<float>{0, 1, 3.5f}));
    EXPECT_EQ(MarkerFrames(0), (QVector<int>{0, 10, 35}));
    // Undo and redo have to move the marker as well as the key, so both are read again.
    stack()->undo();
    EXPECT_EQ(Times(type, boxRoot), (QVector<float>{0, 1, 2}));
    EXPECT_EQ(MarkerFrames(0), (QVector<int>{0, 10, 20}));
    stack()->redo();
    EXPECT_EQ(Times(type, boxRoot), (QVector<float>{0, 1, 3.5f}));

    // Past the right end: frame numFrames; left over the header: frame 1, never the base key's 0.
    Drag(35, 1, {X(500)});
    // x = 500 is limited to frame 100, at 10 s.
    EXPECT_EQ(Times(type, boxRoot), (QVector<float>{0, 1, 10}));
    // The key is now on frame 100 and is pulled left across the one at frame 10. Its target is
    // limited to frame 1, at 0.1 s, so in the sorted list it comes before the key at 1 s.
    Drag(100, 1, {-50});
    EXPECT_EQ(Times(type, boxRoot), (QVector<float>{0, 0.1f, 1}));
    EXPECT_EQ(MarkerFrames(0), (QVector<int>{0, 1, 10}));
}

// The rule is kept per object: two keys of one object may not share a frame, but keys of different
// objects may.
TEST_F(AnimationDockTest, AKeyNeverLandsOnAnotherKeyOfItsObject)
{
    const int type = TimeLineElement::NodeTransform;
    // Over frame 10 (the key at 1 s) and back: the key waits at 12 and is dropped there.
    Drag(20, 1, {X(12), X(10), X(10)});
    EXPECT_EQ(Times(type, boxRoot), (QVector<float>{0, 1, 1.2f}));
    // The translation tells the two keys apart. It shows that the key at 1 s is still the one put
    // there and was not overwritten by the dragged one.
    ASSERT_NE(document->timeLine.FindElement(type, {int(boxRoot)}, 1.0f), nullptr);
    EXPECT_EQ(document->timeLine.FindElement(type, {int(boxRoot)}, 1.0f)->translation, QVector3D(1, 0, 0));
    stack()->undo();
    EXPECT_EQ(Times(type, boxRoot), (QVector<float>{0, 1, 2}));
    // The undone key returns with its own translation as well as its time.
    EXPECT_EQ(document->timeLine.FindElement(type, {int(boxRoot)}, 2.0f)->translation, QVector3D(2, 0, 0));

    // Another object's key in the cell is no obstacle: the camera key at 1 s stays its own.
    Drag(30, 0, {X(10)});
    // Frame 10 already holds a camera key and the drag has no other stop on the way, so the
    // dragged key stays at 3 s.
    EXPECT_EQ(Times(TimeLineElement::Camera, 0), (QVector<float>{0, 1, 3}));
    // The camera has a key at frame 30 too, but in another row, so the box's key may land there.
    Drag(20, 1, {X(30)});
    EXPECT_EQ(Times(type, boxRoot), (QVector<float>{0, 1, 3}));
}

// The key at frame 0 is fixed, so a press on it starts no drag.
TEST_F(AnimationDockTest, BaseKeysCannotBeGrabbedAndARebuildEndsADrag)
{
    SendSceneMouse(scene(), QEvent::GraphicsSceneMousePress, Cell(0, 1));
    EXPECT_FALSE(scene()->Dragging());

    SendSceneMouse(scene(), QEvent::GraphicsSceneMousePress, Cell(20, 1));
    ASSERT_TRUE(scene()->Dragging());
    // The new size makes the dock rebuild its scene while a key is held. The drag has to end
    // there, as the marker being dragged belongs to the old contents.
    dock->resize(1100, 300);
    QCoreApplication::processEvents();
    EXPECT_FALSE(scene()->Dragging());
    // The rest of the gesture arrives after the rebuild and must have no effect: no command and no
    // moved key.
    SendSceneMouse(scene(), QEvent::GraphicsSceneMouseMove, Cell(35, 1));
    SendSceneMouse(scene(), QEvent::GraphicsSceneMouseRelease, Cell(35, 1));
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_EQ(Times(TimeLineElement::NodeTransform, boxRoot), (QVector<float>{0, 1, 2}));
}

// A prompt appears if a key lies beyond the new last frame. A key on that frame still fits: 5 s is
// frame 50 and is kept without a question, while 6 s is frame 60 and is asked about.
TEST_F(AnimationDockTest, ShrinkingTheFrameCountAsksBeforeDroppingKeys)
{
    const struct
    {
        float keyTime;
        // A value of -1 means that no prompt is expected, so no answer is queued.
        int answer;
        int prompts;
        int frames;
        // Counts the base key too, so 2 means that the added key survived and 1 that it was
        // dropped.
        int keys;
    } cases[] = {
        {6.0f, ka::PromptButton::No, 1, 100, 2},
        {6.0f, ka::PromptButton::Yes, 1, 50, 1},
        {5.0f, -1, 0, 50, 2},
    };
    auto& prompts = ka::testing::ScriptedPrompts::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.keyTime << " answer " << c.answer);
        // The prompt record is shared between cases, so it is emptied to let the count below start
        // from zero.
        prompts.Reset();
        QSharedPointer<ka::Document> d = ka::testing::DocumentWith({});
        d->timeLine.AddElement(TimeLineElement(c.keyTime, 0.0f, 90.0f, QVector3D(), QVector3D()));
        MakeDock(d);
        // Puts the cursor past the new end, so that shortening the animation has to pull it back.
        scene()->MoveCurrentFrame(80);
        if (c.answer >= 0)
            prompts.AnswerMessage(c.answer);
        QSpinBox* spin = ui().framesSpinBox;
        spin->setFocus();
        // Selecting the old value makes the typed digits replace it instead of being added to it.
        spin->selectAll();
        QTest::keyClicks(spin, QStringLiteral("50"));
        // No keyboard tracking: nothing happens until editing ends.
        EXPECT_EQ(d->timeLine.NumFrames(), 100);
        QTest::keyClick(spin, Qt::Key_Return);
        ASSERT_EQ(prompts.Messages().size(), c.prompts);
        if (c.prompts > 0) {
            EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Animation Warning"));
        }
        // After No the box itself has to go back to 100, not just the time line.
        EXPECT_EQ(spin->value(), c.frames);
        EXPECT_EQ(d->timeLine.NumFrames(), c.frames);
        EXPECT_EQ(d->timeLine.Elements().size(), c.keys);
        // The ruler has a line at both ends, hence one more than the number of frames: 51 for 50.
        EXPECT_EQ(Items<QGraphicsLineItem>(dock->TimeBar()).size(), c.frames + 1);
        // The cursor stays at 80 if 100 frames remain and moves to 50 if the animation was cut.
        const int cursor = std::min(80, c.frames);
        EXPECT_EQ(scene()->CurrentFrame(), cursor);
        EXPECT_EQ(scene()->Line()->pos().x(), scene()->HeaderWidth() + 10 * cursor);
    }
}

// The two keys take different routes: Delete is sent to the dock itself and Backspace to the view
// inside it.
TEST_F(AnimationDockTest, DeleteAndBackspaceDeleteTheSelectedKeyFrame)
{
    for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
        SCOPED_TRACE(key == Qt::Key_Delete ? "Delete" : "Backspace");
        stack()->clear();
        // This is a copy, so it still holds the old contents after the deletion. The second round
        // relies on the undo of the first to start from the same keys.
        const QVector<TimeLineElement> before = document->timeLine.Elements();
        SendSceneMouse(scene(), QEvent::GraphicsSceneMousePress, Cell(20, 1));
        SendSceneMouse(scene(), QEvent::GraphicsSceneMouseRelease, Cell(20, 1));
        // Taken after the click, so that just the deletion is counted. The same number is then the
        // index of the new command.
        const int count = stack()->count();
        // From the time line view, where the focus is after a click, the key reaches the dock.
        QWidget* target = key == Qt::Key_Delete ? static_cast<QWidget*>(dock.get()) : ui().timeLineView;
        QTest::keyClick(target, key);
        ASSERT_EQ(stack()->count(), count + 1);
        EXPECT_EQ(stack()->text(count), QStringLiteral("Delete Key Frame"));
        EXPECT_EQ(Times(TimeLineElement::NodeTransform, boxRoot), (QVector<float>{0, 1}));
        EXPECT_EQ(MarkerFrames(0), (QVector<int>{0, 10}));
        stack()->undo();
        ASSERT_EQ(document->timeLine.Elements().size(), before.size());
        // Looks for the key by object and time and then compares its translation, because undo
        // must restore the content and not just the count.
        const TimeLineElement* back = document->timeLine.FindElement(TimeLineElement::NodeTransform,
                                                                     {int(boxRoot)}, 2.0f);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->translation, QVector3D(2, 0, 0));
        EXPECT_EQ(MarkerFrames(0), (QVector<int>{0, 10, 20}));
    }
}

// Deletion goes by selected rows and pushes a command per row, so it takes as many undos as there
// were rows.
TEST_F(AnimationDockTest, TheDeleteButtonAsksAndDeletesEachSelectedRowsAnimation)
{
    auto& prompts = ka::testing::ScriptedPrompts::Instance();
    SendSceneMouse(scene(), QEvent::GraphicsSceneMousePress, Cell(-3, 1));
    ASSERT_TRUE(ui().delElement->isEnabled());
    // Queued before the click, because the prompt is raised and answered while the click is being
    // handled.
    prompts.AnswerMessage(ka::PromptButton::No);
    QTest::mouseClick(ui().delElement, Qt::LeftButton);
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Keyframe Deletion Warning "));
    EXPECT_EQ(stack()->count(), 0);

    // The camera row as well (the mouse selects one row at a time).
    Header(-1)->selected = true;
    const QVector<TimeLineElement> before = document->timeLine.Elements();
    prompts.AnswerMessage(ka::PromptButton::Yes);
    QTest::mouseClick(ui().delElement, Qt::LeftButton);
    EXPECT_EQ(ka::testing::UndoTexts(*stack()), (QStringList{"Delete Animation", "Delete Animation"}));
    // The base key at 0 s goes together with the others, so nothing is left of the row's
    // animation.
    EXPECT_TRUE(Times(TimeLineElement::Camera, 0).isEmpty());
    EXPECT_TRUE(Times(TimeLineElement::NodeTransform, boxRoot).isEmpty());
    EXPECT_EQ(MarkerFrames(-1), QVector<int>{});
    // Two rows were deleted, so two steps bring them back.
    stack()->undo();
    stack()->undo();
    EXPECT_EQ(document->timeLine.Elements().size(), before.size());
    EXPECT_EQ(Times(TimeLineElement::Camera, 0), (QVector<float>{0, 1, 3}));
    EXPECT_EQ(MarkerFrames(0), (QVector<int>{0, 10, 20}));
}

TEST_F(AnimationDockTest, RebuildDrawsRulerGridRowsAndMarkers)
{
    QVector<QString> numbers;
    for (auto* text : Items<QGraphicsSimpleTextItem>(dock->TimeBar()))
        numbers.append(text->text());
    // Sorted as numbers, since as text "10" would come before "5".
    std::sort(numbers.begin(), numbers.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    QVector<QString> expected;
    // A label stands at every fifth frame, both ends included: 0, 5, up to 100, which makes 21.
    for (int f = 0; f <= 100; f += 5)
        expected.append(QString::number(f));
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(Items<QGraphicsLineItem>(dock->TimeBar()).size(), 101);

    EXPECT_EQ(MarkerFrames(-1), (QVector<int>{0, 10, 30}));
    EXPECT_EQ(MarkerFrames(0), (QVector<int>{0, 10, 20}));
    // Hinge and fold keys at one frame share a marker; so do their base keys.
    EXPECT_EQ(MarkerFrames(1), (QVector<int>{0, 10}));
    EXPECT_EQ(Header(1)->name, QStringLiteral("Model - Carton"));

    // Without models the camera row is the only one left, so there is one header and one row line.
    MakeDock(ka::testing::DocumentWith({}));
    QVector<qreal> rows;
    for (auto* line : Items<QGraphicsLineItem>(scene())) {
        // A horizontal line has no height; this leaves out the vertical grid lines and the cursor.
        if (line->line().dy() == 0)
            rows.append(line->line().y1());
    }
    // Rows are 20 high, so the camera row's lower edge is at y = 20.
    EXPECT_EQ(rows, QVector<qreal>{20});
    EXPECT_EQ(Items<AnimHeader>(scene()).size(), 1);
}

// The ruler uses the same x scale as the scene, header width included, and limits the frame to the
// animation.
TEST_F(AnimationDockTest, DoubleClicksOnTheRulerSetTheFrameWithinTheAnimation)
{
    ka::AnimTimeBar* ruler = dock->TimeBar();
    const qreal w = scene()->HeaderWidth();
    const struct
    {
        qreal x;
        int frame;
    } cases[] = {{w + 10 * 42 + 3, 42}, {5, 0}, {w + 10 * 300, 100}};
    for (const auto& c : cases) {
        SendSceneMouse(ruler, QEvent::GraphicsSceneMouseDoubleClick, QPointF(c.x, 10));
        EXPECT_EQ(scene()->CurrentFrame(), c.frame);
        EXPECT_FLOAT_EQ(document->timeLine.Time(), c.frame / 10.0f);
        EXPECT_EQ(scene()->Line()->pos().x(), w + 10 * c.frame);
    }
    // Dragging the red marker.
    SendSceneMouse(ruler, QEvent::GraphicsSceneMousePress, QPointF(w + 10 * 100 + 5, 10));
    // The last double click left the cursor on frame 100, where the press before this took hold of
    // it. The move goes to 64 but the release is at 60, and the release decides.
    SendSceneMouse(ruler, QEvent::GraphicsSceneMouseMove, QPointF(w + 10 * 64 + 5, 10));
    SendSceneMouse(ruler, QEvent::GraphicsSceneMouseRelease, QPointF(w + 10 * 60 + 5, 10));
    EXPECT_EQ(scene()->CurrentFrame(), 60);
    EXPECT_FALSE(ruler->Dragging());
}

// Uses 25 frames a second, so that code with a fixed 10 would give wrong frames and times.
TEST_F(AnimationDockTest, FramesAndSecondsFollowTheTimeLinesFrameRate)
{
    // 100 frames at 25 a second: a 4 s animation.
    QSharedPointer<ka::Document> d = ka::testing::DocumentWith({ka::testing::TreeModel(QStringLiteral("Box"))});
    // The frame count and the rate reach the time line by being written to a record file and read
    // back with its own Read().
    ka::testing::ReadRecordFile(ka::testing::SaveWrittenFile([](ka::DocumentWriter& writer) {
                                    writer.WriteValue(QStringLiteral("numFrames"), qint32(100));
                                    writer.WriteValue(QStringLiteral("framesPerSecond"), qint32(25));
                                }),
                                [&d](ka::DocumentReader& reader) { d->timeLine.Read(reader); });
    // Guards the set-up: with another rate the numbers below would mean nothing.
    ASSERT_EQ(d->timeLine.FramesPerSecond(), 25);
    const uint root = ka::testing::NodeId(d->models[0], 0);
    d->timeLine.AddElement(TimeLineElement(2.0f, {int(root)}, d->models[0].Id(), QVector3D(1, 0, 0)));
    d->timeLine.AddElement(TimeLineElement(3.0f, {int(root)}, d->models[0].Id(), QVector3D(2, 0, 0)));
    MakeDock(d);
    // The fixture's members are pointed at the new document, because Times() reads from there.
    document = d;
    boxRoot = root;
    // 2 s is frame 50 and 3 s is frame 75.
    EXPECT_EQ(MarkerFrames(0), (QVector<int>{0, 50, 75}));

    Drag(50, 1, {X(60)});
    // Frame 60 divided by 25 gives 2.4 s.
    EXPECT_EQ(Times(TimeLineElement::NodeTransform, root), (QVector<float>{0, 2.4f, 3}));
    stack()->undo();

    QTest::mouseClick(ui().animateButton, Qt::LeftButton);
    QTest::mouseClick(ui().loopButton, Qt::LeftButton);
    // A quarter of 4 s is 1 s, so the five camera keys fall on whole seconds.
    EXPECT_EQ(Times(TimeLineElement::Camera, 0), (QVector<float>{0, 1, 2, 3, 4}));
    QTest::mouseClick(ui().animateButton, Qt::LeftButton);

    // 60 frames end at 2.4 s: the key at 3 s is asked about and goes, the camera key at 2 s stays.
    auto& prompts = ka::testing::ScriptedPrompts::Instance();
    prompts.AnswerMessage(ka::PromptButton::Yes);
    // Setting the value from code takes effect at once, without the end of editing that typed
    // digits wait for.
    ui().framesSpinBox->setValue(60);
    // One question covers the box's key at 3 s and the camera keys at 3 s and 4 s.
    EXPECT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(Times(TimeLineElement::NodeTransform, root), (QVector<float>{0, 2}));
    EXPECT_EQ(Times(TimeLineElement::Camera, 0), (QVector<float>{0, 1, 2}));
    QTest::mouseClick(ui().gotoEndButton, Qt::LeftButton);
    EXPECT_FLOAT_EQ(d->timeLine.Time(), 2.4f);
    EXPECT_EQ(scene()->CurrentFrame(), 60);
}

// Paints an item by itself, without a scene. With no transform, item coordinates are image pixels,
// and what the item leaves unpainted stays white. The option and widget are null, so paint() must
// do without them.
QImage PaintItem(QGraphicsItem* item, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    item->paint(&painter, nullptr, nullptr);
    return image;
}

// Checks the colour rules at chosen pixels, so a change to an item's shape may call for new sample
// points.
TEST(TimeLineItems, PaintTheirStateColours)
{
    // Frame 0 is black although its type is Camera, so being a base key takes precedence over the
    // type's colour in that row.
    const struct
    {
        int frame;
        int type;
        bool selected;
        QColor fill;
    } keys[] = {
        {0, TimeLineElement::Camera, false, Qt::black},
        {5, TimeLineElement::Camera, false, QColor(0, 0, 128)},
        {5, TimeLineElement::NodeTransform, true, QColor(0, 255, 0)},
        {5, TimeLineElement::NodeTransform, false, QColor(0, 128, 0)},
        {5, TimeLineElement::CartonFold, true, QColor(255, 0, 255)},
        {5, 9, false, QColor(128, 128, 128)},
        {5, 9, true, Qt::black},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(::testing::Message() << "frame " << k.frame << " type " << k.type << " selected " << k.selected);
        EditKeyFrame key(-1, -1, k.frame, 0, k.type);
        key.selected = k.selected;
        const QImage image = PaintItem(&key, 10, 20);
        // The fill is sampled near the top of the cell. Five pixels further down the cell must
        // still be white, so the marker may not grow to cover it.
        EXPECT_EQ(image.pixelColor(4, 3), k.fill);
        EXPECT_EQ(image.pixelColor(4, 8), QColor(Qt::white));
    }

    const QPixmap icon(QStringLiteral(":/resource/camera-grey.png"));
    AnimHeader camera(200, 20, icon, QStringLiteral("Camera"), -1, -1, 0, true, true);
    camera.active = false;
    // x = 150 lies to the right of the text, so the background is what gets sampled.
    EXPECT_EQ(PaintItem(&camera, 200, 20).pixelColor(150, 3), QColor(192, 192, 192));
    // The header is still inactive here, so this also shows that selection outranks the inactive
    // grey.
    camera.selected = true;
    const QImage selected = PaintItem(&camera, 200, 20);
    EXPECT_EQ(selected.pixelColor(150, 3), QColor(Qt::black));
    // Counts bright pixels where the name is drawn, as the text has to turn white on the black
    // row. The low threshold leaves room for different fonts.
    int whiteText = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 30; x < 120; ++x)
            whiteText += selected.pixelColor(x, y).lightness() > 200;
    }
    EXPECT_GT(whiteText, 10);
}

TEST_F(AnimationDockTest, TheDockOnScreenShowsTheCursorAndTheKeys)
{
    scene()->MoveCurrentFrame(25);
    QCoreApplication::processEvents();
    const QImage shot = dock->grab().toImage();
    // The screenshots are written on request, when the environment variable holds a path;
    // otherwise the block is skipped.
    const QByteArray path = qgetenv("ZUNO_DOCK_SCREENSHOT");
    if (!path.isEmpty()) {
        shot.save(QString::fromLocal8Bit(path));
        // And in animation mode with the camera animated and a row and a key selected.
        QTest::mouseClick(ui().animateButton, Qt::LeftButton);
        QTest::mouseClick(ui().cameraEditButton, Qt::LeftButton);
        SendSceneMouse(scene(), QEvent::GraphicsSceneMousePress, Cell(-3, 2));
        SendSceneMouse(scene(), QEvent::GraphicsSceneMousePress, Cell(20, 1));
        QCoreApplication::processEvents();
        dock->grab().save(QString::fromLocal8Bit(path + ".animating.png"));
        // From here the changes made for the second picture are taken back in reverse order, so
        // that the checks below see the same dock with or without screenshots.
        stack()->undo();
        QTest::mouseClick(ui().cameraEditButton, Qt::LeftButton);
        QTest::mouseClick(ui().animateButton, Qt::LeftButton);
        scene()->MoveCurrentFrame(25);
        QCoreApplication::processEvents();
    }
    QGraphicsView* view = ui().timeLineView;
    // The viewport is grabbed rather than the whole view because mapFromScene() gives viewport
    // coordinates.
    const QImage rows = view->viewport()->grab().toImage();
    // The line's scene x need not be whole: one of the pixels around it is the line.
    const QPoint line = view->mapFromScene(QPointF(scene()->HeaderWidth() + 10 * 25 + 5, 70));
    // Exactly one of the three pixels may be pure red, so a missing line fails and so does a
    // thicker one. The sample at y = 70 lies below the three rows, which end at 60, where no
    // marker can cover it.
    int red = 0;
    for (int dx = -1; dx <= 1; ++dx)
        red += rows.pixelColor(line + QPoint(dx, 0)) == QColor(255, 0, 0);
    EXPECT_EQ(red, 1);
    // Cell(30, 0) is the cell's centre, so this offset gives the point 4 right and 3 down from its
    // corner, the same spot that the painting test samples.
    const QPoint camera = view->mapFromScene(Cell(30, 0) + QPointF(-1, -7));
    EXPECT_EQ(rows.pixelColor(camera), QColor(0, 0, 128));
}

} // namespace
