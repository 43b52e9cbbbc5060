/*
 * Drives a CartonScene through simulated mouse input and checks what it selects, moves, draws and
 * reports. The fixture's helpers put lines, faces and handles into the scene both as graphics
 * items and in the scene's own lists, because the tests look at both. A test sets the mode its
 * gesture needs, sends clicks or drags in scene coordinates (y grows downwards), then reads the
 * items, the signal spies or the recorded moves. Handles are added after the mode is set, since a
 * change of mode can empty their list. The last test paints a whole die-line and compares single
 * pixels.
 */
#include "carton/editor/CartonEdgeItem.h"
#include "carton/editor/CartonError.h"
#include "carton/editor/CartonFace.h"
#include "carton/editor/CartonPoint.h"
#include "carton/editor/LayoutSegment.h"
#include "carton/editor/LayoutVertex.h"

#include "CartonViewFixture.h"
#include "support/TestEnvironment.h"

#include <QPainterPath>
#include <QDir>
#include <QSignalSpy>

#include <iterator>
#include <memory>
#include <vector>

namespace {

using ka::CartonEdgeItem;
using ka::CartonError;
using ka::CartonFace;
using ka::CartonPoint;
using ka::CartonScene;
using ka::testing::PixelBox;

// Lines belong to the fixture through edges, while faces and handles are made with a bare new and
// handed to the scene. A QGraphicsItem takes itself out of its scene in its destructor, so lines
// still shown leave it when the vector dies.
class CartonSceneTest : public ka::testing::CartonViewFixture
{
protected:
    void TearDown() override
    {
        scene->ClearPoints();
        scene->ClearFaces();
        CartonViewFixture::TearDown();
    }

    CartonEdgeItem* AddEdge(const QLineF& line, int type = CartonEdgeItem::EdgeCut)
    {
        // The argument is worked out before the push, so the first line gets index 0 and the
        // second 1. Nothing is erased from edges, which keeps a line's index equal to its place
        // there.
        edges.push_back(std::make_unique<CartonEdgeItem>(quint32(edges.size())));
        CartonEdgeItem* e = edges.back().get();
        e->edgeType = type;
        e->SetEdgeLines({line});
        // Qt ignores setSelected on an item without this flag, and the selection checks would read
        // false whatever the scene did.
        e->setFlag(QGraphicsItem::ItemIsSelectable);
        scene->addItem(e);
        // The scene gets the full list again after each new line, including lines that a test has
        // taken out with removeItem.
        QVector<CartonEdgeItem*> list;
        for (const auto& edge : edges)
            list.append(edge.get());
        scene->SetEdges(list);
        return e;
    }

    CartonFace* AddFace(const QRectF& r)
    {
        auto* f = new CartonFace;
        QPainterPath path;
        path.addRect(r);
        f->setPath(path);
        f->setFlag(QGraphicsItem::ItemIsSelectable);
        scene->addItem(f);
        // The order of calls matters to the tests: of two overlapping faces the one added last is
        // expected to take the click, and Faces()[2] is the third one added.
        scene->AppendFace(f);
        return f;
    }

    // Handles as the point tool makes them: selectable, above the lines, each standing for one
    // line end of its own.
    QVector<CartonPoint*> AddPoints(const QVector<QPointF>& at)
    {
        // Starts from the handles already there, so a second call extends the list and the line
        // numbers run on.
        QVector<CartonPoint*> list = scene->Points();
        QVector<CartonPoint*> made;
        for (const QPointF& p : at) {
            CartonPoint::PointData end;
            end.edge = nullptr;
            end.line = list.size();
            end.start = (list.size() % 2) == 0;
            auto* handle = new CartonPoint(p, {end});
            handle->setFlag(QGraphicsItem::ItemIsSelectable);
            handle->setZValue(30);
            scene->addItem(handle);
            list.append(handle);
            made.append(handle);
        }
        scene->SetPoints(list);
        return made;
    }

    // Entry i belongs to the i-th AddEdge call, so a test can compare with a literal list.
    QVector<bool> Selected() const
    {
        QVector<bool> s;
        for (const auto& e : edges)
            s.append(e->isSelected());
        return s;
    }

    struct PointMove
    {
        QPointF to;
        int line;
    };
    // Records pointChanged (position and the line of the handle's one line end).
    void RecordMoves()
    {
        // There is no receiver object, so the connection lasts as long as the scene. A second call
        // in one test would record each move twice.
        QObject::connect(scene.get(), &CartonScene::pointChanged,
                         [this](QPointF p, QVector<CartonPoint::PointData> shared) {
                             moves.push_back({p, shared.isEmpty() ? -1 : shared[0].line});
                         });
    }

    std::vector<std::unique_ptr<CartonEdgeItem>> edges;
    std::vector<PointMove> moves;
};

TEST_F(CartonSceneTest, ClickPicksTheNearestLineWithinTwoUnits)
{
    scene->SetMode(CartonScene::SelectLines);
    struct Case
    {
        double lineY;
        bool picked;
    };
    // Clicks land on whole pixels (whole units at zoom 1): the line moves instead.
    const Case cases[] = {{0.1, true}, {0.0, false}, {3.9, true}, {4.0, false}};
    // The click at y 2 is 1.9 away from the lines at 0.1 and 3.9 and exactly 2 away from those at
    // 0 and 4. The first two are in reach, the others are not: the limit itself is excluded.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lineY);
        CartonEdgeItem* e = AddEdge(QLineF(-50, c.lineY, 50, c.lineY));
        QSignalSpy changed(scene.get(), &CartonScene::selectionChanged);
        Click(QPointF(0, 2));
        EXPECT_EQ(e->isSelected(), c.picked);
        // One signal per click, also when the click picked nothing.
        EXPECT_EQ(changed.count(), 1);
        // Taken out so that it cannot compete for the next case's click; edges still owns it.
        scene->removeItem(e);
    }

    // Of two lines in reach the nearer one; a curve-group member that is no master never.
    CartonEdgeItem* far = AddEdge(QLineF(-50, 21.5, 50, 21.5));
    CartonEdgeItem* near = AddEdge(QLineF(-50, 20.8, 50, 20.8));
    // The click is 0.2 away from the line at 20.8 and 0.5 away from the one at 21.5, so both are
    // in reach and the distance decides.
    Click(QPointF(0, 21));
    EXPECT_TRUE(near->isSelected());
    EXPECT_FALSE(far->isSelected());
    CartonEdgeItem* member = AddEdge(QLineF(-50, 40, 50, 40), CartonEdgeItem::EdgeFold);
    member->curveGroupEdge = true;
    // One unit off is well in reach, so the refusal comes from curveGroupEdge without
    // curveGroupMaster. The band after it crosses the line as well and is refused for the same
    // reason.
    Click(QPointF(0, 41));
    EXPECT_FALSE(member->isSelected());
    Drag(QPointF(-60, 35), QPointF(60, 45));
    EXPECT_FALSE(member->isSelected());
    member->curveGroupMaster = true;
    Click(QPointF(0, 41));
    EXPECT_TRUE(member->isSelected());
}

TEST_F(CartonSceneTest, BandSelection)
{
    scene->SetMode(CartonScene::SelectLines);
    AddEdge(QLineF(-100, -50, -60, -50));
    AddEdge(QLineF(-40, -50, 0, -50));
    AddEdge(QLineF(20, -50, 60, -50));
    AddEdge(QLineF(-100, 50, 100, 50));
    const QVector<bool> none{false, false, false, false};

    struct Case
    {
        const char* what;
        QPointF from, to;
        Qt::KeyboardModifiers modifiers;
        QVector<bool> before, after;
    };
    // The first three lines lie on y -50 at x -100..-60, -40..0 and 20..60, the fourth on y 50.
    // The first band ends at x -30 and meets ten units of the second line, which is enough to take
    // it. The Alt band spans x -50..70 and so misses the first line, which ends at -60.
    const Case cases[] = {
        {"down right", {-110, -60}, {-30, -40}, Qt::NoModifier, none, {true, true, false, false}},
        {"up left", {-30, -40}, {-110, -60}, Qt::NoModifier, none, {true, true, false, false}},
        {"replaces", {10, -60}, {70, -40}, Qt::NoModifier, {true, true, false, false}, {false, false, true, false}},
        {"Shift adds", {10, -60}, {70, -40}, Qt::ShiftModifier, {true, false, false, false}, {true, false, true, false}},
        {"Alt removes", {-50, -60}, {70, -40}, Qt::AltModifier, {true, true, true, true}, {true, false, false, true}},
        {"touching part of a line", {90, 45}, {110, 55}, Qt::NoModifier, none, {false, false, false, true}},
        // Under the drag threshold (3 pixels) a band is a click: it selects no line.
        {"below threshold", {-50, -20}, {-49, -18}, Qt::NoModifier, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets the selection it starts from, so none depends on what the one before it
        // left.
        for (int i = 0; i < 4; ++i)
            edges[i]->setSelected(c.before[i]);
        Drag(c.from, c.to, c.modifiers);
        EXPECT_EQ(Selected(), c.after);
    }
    EXPECT_TRUE(scene->items(QRectF(-300, -300, 600, 600)).size() == 4) << "the band item is gone";
}

TEST_F(CartonSceneTest, ClickOnEmptyGroundClearsThenSelectsTheLastFaceUnderIt)
{
    scene->SetMode(CartonScene::SelectLines);
    CartonEdgeItem* e = AddEdge(QLineF(-100, -100, 100, -100));
    CartonFace* lower = AddFace(QRectF(-80, -80, 160, 160));
    CartonFace* upper = AddFace(QRectF(-40, -40, 80, 80));
    CartonFace* elsewhere = AddFace(QRectF(90, 90, 20, 20));
    e->setSelected(true);
    elsewhere->setSelected(true);

    // (0, 0) lies in lower (-80..80) and in upper (-40..40), far from the line at y -100. The face
    // added later wins, and the selected line and the selected face elsewhere are both dropped.
    Click(QPointF(0, 0));
    EXPECT_FALSE(e->isSelected());
    EXPECT_FALSE(elsewhere->isSelected());
    EXPECT_TRUE(upper->isSelected());
    EXPECT_FALSE(lower->isSelected());

    // Still a click when the mouse moved less than the threshold; a real band selects no face.
    Drag(QPointF(-60, -60), QPointF(-59, -59));
    // At (-60, -60) there is lower alone, as upper begins at -40.
    EXPECT_TRUE(lower->isSelected());
    EXPECT_FALSE(upper->isSelected());
    Drag(QPointF(-60, -60), QPointF(-50, -50));
    EXPECT_FALSE(lower->isSelected());
    EXPECT_FALSE(upper->isSelected());
    // A click on a line selects the line and leaves the faces alone.
    Click(QPointF(0, -100));
    EXPECT_TRUE(e->isSelected());
    EXPECT_FALSE(upper->isSelected());
}

TEST_F(CartonSceneTest, MovePointsPressAndReleaseSignals)
{
    scene->SetMode(CartonScene::MovePoints);
    const QVector<CartonPoint*> handles = AddPoints({{-50, 0}, {50, 0}, {0, 60}});
    RecordMoves();
    QSignalSpy pressed(scene.get(), &CartonScene::undoMousePress);
    QSignalSpy released(scene.get(), &CartonScene::undoMouseRelease);

    // A band on empty ground: a press, but no point move.
    Drag(QPointF(-70, -20), QPointF(70, 20));
    // The band announces a press, with the undo text, but no release. A receiver cannot count on
    // the two signals coming in pairs.
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed[0][0].toString(), QStringLiteral("Move Point(s)"));
    EXPECT_EQ(released.count(), 0);
    EXPECT_EQ(scene->SelectedPoints(), (QList<CartonPoint*>{handles[0], handles[1]}));
    EXPECT_TRUE(moves.empty());

    // Dragging one selected handle moves both, each reported once with its own line end.
    Press(QPointF(-50, 0));
    Move(QPointF(-40, 5));
    Release(QPointF(-40, 5));
    EXPECT_EQ(pressed.count(), 2);
    EXPECT_EQ(released.count(), 1);
    // The step is (10, 5), so the other selected handle goes from (50, 0) to (60, 5) while the
    // third, outside the band, stays. Releasing where the last move ended adds no report: two
    // handles, two records.
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].to, QPointF(-40, 5));
    EXPECT_EQ(moves[0].line, 0);
    EXPECT_EQ(moves[1].to, QPointF(60, 5));
    EXPECT_EQ(moves[1].line, 1);
    EXPECT_EQ(handles[0]->position, QPointF(-40, 5));
    EXPECT_EQ(handles[1]->position, QPointF(60, 5));
    EXPECT_EQ(handles[2]->position, QPointF(0, 60));

    // The step still open at the release is applied then.
    moves.clear();
    Press(QPointF(60, 5));
    Move(QPointF(62, 5));
    Release(QPointF(65, 5));
    // Two steps of two handles each: 2 units at the move, the remaining 3 at the release. Handle 1
    // goes 60, 62, 65 and handle 0 follows from -40 to -35.
    ASSERT_EQ(moves.size(), 4u);
    EXPECT_EQ(handles[1]->position, QPointF(65, 5));
    EXPECT_EQ(handles[0]->position, QPointF(-35, 5));

    // Nudging is one reported move too.
    moves.clear();
    scene->NudgePoints(1.0f, -2.0f);
    // The band and the two drags made three presses and two releases; the nudge adds one of each.
    // Handle 0 goes from (-35, 5) to (-34, 3).
    EXPECT_EQ(pressed.count(), 4);
    EXPECT_EQ(released.count(), 3);
    EXPECT_EQ(moves.size(), 2u);
    EXPECT_EQ(handles[0]->position, QPointF(-34, 3));
}

TEST_F(CartonSceneTest, ShiftBandKeepsEachHandleOnceAndAltRemoves)
{
    scene->SetMode(CartonScene::MovePoints);
    const QVector<CartonPoint*> h = AddPoints({{-50, 0}, {0, 0}, {50, 0}});
    Drag(QPointF(-70, -20), QPointF(20, 20));
    ASSERT_EQ(scene->SelectedPoints().size(), 2);
    Drag(QPointF(-70, -20), QPointF(70, 20), Qt::ShiftModifier);
    // Two of the three handles were selected before the Shift band. If the list took them a second
    // time, the drag below would no longer give exactly three reports.
    EXPECT_EQ(scene->SelectedPoints(), (QList<CartonPoint*>{h[0], h[1], h[2]}));

    RecordMoves();
    Drag(QPointF(0, 0), QPointF(7, -3));
    EXPECT_EQ(moves.size(), 3u);
    EXPECT_EQ(h[0]->position, QPointF(-43, -3));
    EXPECT_EQ(h[1]->position, QPointF(7, -3));
    EXPECT_EQ(h[2]->position, QPointF(57, -3));

    // Alt on a selected handle deselects it; an Alt band deselects what it covers.
    Click(QPointF(7, -3), Qt::AltModifier);
    EXPECT_EQ(scene->SelectedPoints(), (QList<CartonPoint*>{h[0], h[2]}));
    EXPECT_FALSE(h[1]->isSelected());
    // Handle 2 now stands at (57, -3), inside the band; handle 0 at (-43, -3) is outside it and
    // stays selected.
    Drag(QPointF(30, -20), QPointF(70, 20), Qt::AltModifier);
    EXPECT_EQ(scene->SelectedPoints(), (QList<CartonPoint*>{h[0]}));
    // A band under the threshold selects nothing (and a plain press cleared the rest).
    Drag(QPointF(20, 20), QPointF(21, 21));
    EXPECT_TRUE(scene->SelectedPoints().isEmpty());

    scene->SetMode(CartonScene::SelectLines);
    // Leaving MovePoints empties both lists, so the pointers in h should not be used from here on.
    EXPECT_TRUE(scene->Points().isEmpty());
    EXPECT_TRUE(scene->SelectedPoints().isEmpty());
}

TEST_F(CartonSceneTest, SnapMovesSelectedHandlesOntoTheHandleUnderTheCursor)
{
    scene->SetMode(CartonScene::MovePoints);
    const QVector<CartonPoint*> h = AddPoints({{-50, 0}, {-40, 0}, {60, 30}});
    Drag(QPointF(-60, -10), QPointF(-30, 10));
    ASSERT_EQ(scene->SelectedPoints().size(), 2);
    // Set directly, in place of a key press. While it is true the selected handles do not follow
    // the cursor but wait until another handle lies under it.
    scene->snapKey = true;
    RecordMoves();
    Press(QPointF(-50, 0));
    Move(QPointF(20, 0)); // nothing under the cursor: no move
    EXPECT_TRUE(moves.empty());
    Move(QPointF(61, 31));
    EXPECT_EQ(scene->snapTarget, h[2]);
    Release(QPointF(90, 50));
    // The release at (90, 50) has no handle under it and adds no move. Both handles take the
    // target's own place (60, 30), not the cursor's (61, 31), and the 10 units between them are
    // gone.
    EXPECT_EQ(moves.size(), 2u);
    EXPECT_EQ(h[0]->position, QPointF(60, 30));
    EXPECT_EQ(h[1]->position, QPointF(60, 30));
    EXPECT_EQ(h[2]->position, QPointF(60, 30));

    // FindPoint: inside the hit rectangle and within 5 pixels, the nearest.
    EXPECT_EQ(scene->FindPoint(QPointF(20, 0), 5.0f, false), -1);
    // All three handles now share (60, 30), and the first index is returned. An offset of 1.9 is
    // inside the hit rectangle; 2.1 is outside it and gives -1, although that is well under 5
    // pixels.
    EXPECT_EQ(scene->FindPoint(QPointF(61.9, 30), 5.0f, false), 0);
    EXPECT_EQ(scene->FindPoint(QPointF(62.1, 30), 5.0f, false), -1);
}

TEST_F(CartonSceneTest, AddLineMode)
{
    scene->SetMode(CartonScene::AddLineMode);
    QSignalSpy added(scene.get(), &CartonScene::addLine);
    // Reads the live spy, so the index counts from the last added.clear(). The count is asserted
    // before each use, since a missing signal would make the index run past the end.
    auto line = [&](int i) { return added[i][0].toLineF(); };

    // With Shift held lines come out vertical up to 45 degrees from the vertical.
    scene->orthogonal = true;
    struct Case
    {
        QPointF to;
        QLineF expected;
    };
    const Case cases[] = {
        {{100, 100}, {0, 0, 0, 100}},   // 45 degrees: vertical
        {{102, 100}, {0, 0, 102, 0}},   // 45.6 degrees: horizontal
        {{-100, -100}, {0, 0, 0, -100}}, // the same the other way round
        {{-100, 98}, {0, 0, -100, 0}},
        {{10, -120}, {0, 0, 0, -120}},
    };
    // The larger offset picks the direction and the other one is dropped: (102, 100) ends at (102,
    // 0). At the tie (100, 100) vertical wins and the line ends at (0, 100).
    for (const Case& c : cases) {
        const int before = added.count();
        Click(QPointF(0, 0));
        Move(c.to);
        Click(c.to);
        ASSERT_EQ(added.count(), before + 1);
        EXPECT_EQ(line(before), c.expected) << c.to.x() << ", " << c.to.y();
        EXPECT_FALSE(scene->DrawingLine());
    }
    scene->orthogonal = false;

    // A double-click ends the line there and goes on from it; CloseLine closes to the chain start.
    added.clear();
    Click(QPointF(-50, -50));
    Move(QPointF(50, -50));
    DoubleClick(QPointF(50, -50));
    Move(QPointF(50, 50));
    // The cursor at (50, 50) plays no part: the closing line runs from the last fixed point (50,
    // -50) back to the first, (-50, -50).
    scene->CloseLine();
    ASSERT_EQ(added.count(), 2);
    EXPECT_EQ(line(0), QLineF(-50, -50, 50, -50));
    EXPECT_EQ(line(1), QLineF(50, -50, -50, -50));
    EXPECT_FALSE(scene->DrawingLine());

    // A double-click with no line adds a zero-length one and keeps drawing from there.
    added.clear();
    DoubleClick(QPointF(10, 10));
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(line(0), QLineF(10, 10, 10, 10));
    EXPECT_TRUE(scene->DrawingLine());
    scene->CancelLine();
    EXPECT_FALSE(scene->DrawingLine());
    EXPECT_EQ(added.count(), 1);
    EXPECT_TRUE(scene->items().isEmpty());
}

TEST_F(CartonSceneTest, ZoomModes)
{
    QSignalSpy area(scene.get(), &CartonScene::zoomArea);
    QSignalSpy zoom(scene.get(), &CartonScene::zoomInOut);
    scene->SetMode(CartonScene::ZoomArea);
    Click(QPointF(10, 20));
    ASSERT_EQ(area.count(), 1);
    // A click reports an empty rectangle at its point, so a receiver of zoomArea must cope with
    // zero size.
    EXPECT_EQ(area[0][0].toRectF(), QRectF(10, 20, 0, 0));
    Drag(QPointF(30, 40), QPointF(-10, 0));
    ASSERT_EQ(area.count(), 2);
    // The corners are press and release as they came, not normalised: width and height are both
    // -40.
    EXPECT_EQ(area[1][0].toRectF(), QRectF(QPointF(30, 40), QPointF(-10, 0)));
    EXPECT_TRUE(scene->items().isEmpty());

    scene->SetMode(CartonScene::ZoomClick);
    DoubleClick(QPointF(5, 5));
    // A double-click counts as two zooms at the same point.
    EXPECT_EQ(zoom.count(), 2);
    EXPECT_EQ(zoom[0][0].toPointF(), QPointF(5, 5));
    EXPECT_EQ(area.count(), 2);

    // Panning hands the drag to the view while the button is down.
    scene->SetMode(CartonScene::Pan);
    Press(QPointF(0, 0));
    EXPECT_EQ(view->dragMode(), QGraphicsView::ScrollHandDrag);
    Release(QPointF(0, 0));
    EXPECT_EQ(view->dragMode(), QGraphicsView::NoDrag);
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::OpenHandCursor);
    EXPECT_EQ(zoom.count(), 2);
}

TEST_F(CartonSceneTest, ErrorMarkersAreLaidOutOverWhatTheyAreAbout)
{
    // Markers point at these segments and vertices. They are declared first so that, locals dying
    // in reverse order, they outlive the markers.
    ka::LayoutSegment shortLoose{QLineF(0, 0, 2, 1), 1, ka::LayoutSegment::KindCut, false, true, 0, 0, {}};
    ka::LayoutSegment joined{QLineF(0, 0, 0, 30), 2, ka::LayoutSegment::KindCut, false, false, 0, 0, {}};
    ka::LayoutSegment longLoose{QLineF(0, 0, 40, 0), 3, ka::LayoutSegment::KindCut, false, true, 0, 0, {}};
    ka::LayoutVertex looseEnds{QPointF(0, 0), 1, {&shortLoose, &joined, &shortLoose}, false, false};
    ka::LayoutVertex allJoined{QPointF(70, 80), 2, {&joined}, false, false};
    ka::LayoutVertex straight{QPointF(0, 0), 3, {&longLoose}, false, false};
    CartonEdgeItem* e = AddEdge(QLineF(-100, -100, -20, -60));

    struct Case
    {
        std::shared_ptr<CartonError> marker;
        QRectF rect;
    };
    // A side shorter than 10 is widened by 5 at both ends, a longer one is left alone: 2 by 1
    // becomes 12 by 11, 40 by 0 becomes 40 by 10. The first vertex also holds the 30 long joined
    // line, which does not stretch the rectangle. With no segment given and no loose line at the
    // vertex, the box is 10 by 10 around the vertex.
    const std::vector<Case> cases = {
        {std::make_shared<CartonError>(1, 2, 1, &shortLoose, &looseEnds), QRectF(-5, -5, 12, 11)},
        {std::make_shared<CartonError>(1, 2, 1, nullptr, &allJoined), QRectF(65, 75, 10, 10)},
        {std::make_shared<CartonError>(2, 1, 3, &longLoose, &straight), QRectF(0, -5, 40, 10)},
        {std::make_shared<CartonError>(3, 3, 3, &joined, nullptr), QRectF(-5, 0, 10, 30)},
        {std::make_shared<CartonError>(4, 4, 1, e), QRectF(-100, -100, 80, 40)},
    };
    QVector<CartonError*> markers;
    for (const Case& c : cases)
        markers.append(c.marker.get());
    auto* nowhere = new CartonError(1, 2, 1, nullptr, nullptr);
    std::unique_ptr<CartonError> ownNowhere(nowhere);
    markers.append(nowhere);

    scene->ShowErrors(markers);
    for (const Case& c : cases) {
        EXPECT_EQ(c.marker->rect(), c.rect) << c.marker->kind;
        EXPECT_EQ(c.marker->zValue(), 35.0);
        EXPECT_EQ(c.marker->scene(), scene.get());
        EXPECT_GE(c.marker->rect().width(), 10.0);
        EXPECT_GE(c.marker->rect().height(), 10.0);
    }
    EXPECT_EQ(nowhere->scene(), nullptr) << "a marker about nothing with a place is not shown";
    // Five cases plus nowhere: a marker that is not shown is still listed.
    EXPECT_EQ(scene->Errors().size(), 6);
    Grab(); // painted without a crash, bubbles off

    // Takes the markers out of the scene without deleting them; the pointers in cases still own
    // them.
    scene->HideErrors();
    EXPECT_TRUE(scene->Errors().isEmpty());
    for (const Case& c : cases)
        EXPECT_EQ(c.marker->scene(), nullptr);
}

TEST_F(CartonSceneTest, SelectionCommands)
{
    AddEdge(QLineF(0, 0, 10, 0), CartonEdgeItem::EdgeCut);
    AddEdge(QLineF(0, 10, 10, 10), CartonEdgeItem::EdgeFold);
    AddEdge(QLineF(0, 20, 10, 20), CartonEdgeItem::EdgeCurvedCrushFold);
    AddEdge(QLineF(0, 30, 10, 30), CartonEdgeItem::EdgeBridge);
    AddEdge(QLineF(0, 40, 10, 40), CartonEdgeItem::EdgeNone);
    QSignalSpy changed(scene.get(), &CartonScene::selectionChanged);
    scene->SelectFolds();
    // The curved crush fold counts as a fold, the bridge and the untyped line do not. Inverting
    // then selects those two along with the cut, while SelectCuts takes the cut alone.
    EXPECT_EQ(Selected(), (QVector<bool>{false, true, true, false, false}));
    scene->InvertSelection();
    EXPECT_EQ(Selected(), (QVector<bool>{true, false, false, true, true}));
    scene->SelectCuts();
    EXPECT_EQ(Selected(), (QVector<bool>{true, false, false, false, false}));
    scene->SelectAll();
    EXPECT_EQ(Selected(), (QVector<bool>{true, true, true, true, true}));
    // One signal per command, however many lines changed.
    EXPECT_EQ(changed.count(), 4);
}

} // namespace

namespace {

// A small die-line as the editor shows it, saved for a look at build/<preset>/screenshots.
TEST_F(CartonSceneTest, DieLineWithFacesHandlesAndAMarker)
{
    scene->SetMode(CartonScene::MovePoints);
    const QRectF panels[] = {{-180, -60, 80, 120}, {-100, -60, 100, 120}, {0, -60, 80, 120}, {80, -60, 90, 120}};
    for (const QRectF& r : panels) {
        CartonFace* f = AddFace(r);
        f->front = r.left() == -100;
    }
    AddFace(QRectF(-100, -130, 100, 70));
    scene->Faces()[2]->setSelected(true);
    // Cut outline, folds between the panels, a linked fold, a bridge.
    const QPointF outline[] = {{-180, -60}, {-100, -60}, {-100, -130}, {0, -130}, {0, -60}, {170, -60},
                               {170, 60},   {-180, 60},  {-180, -60}};
    // Nine points with the last equal to the first give eight lines and close the outline.
    for (int i = 0; i + 1 < int(std::size(outline)); ++i)
        AddEdge(QLineF(outline[i], outline[i + 1]), CartonEdgeItem::EdgeCut);
    AddEdge(QLineF(-100, -60, -100, 60), CartonEdgeItem::EdgeFold);
    AddEdge(QLineF(0, -60, 0, 60), CartonEdgeItem::EdgeCrushFold);
    AddEdge(QLineF(80, -60, 80, 60), CartonEdgeItem::EdgeFold)->linkFold = true;
    AddEdge(QLineF(-100, -60, 0, -60), CartonEdgeItem::EdgeBridge);
    AddEdge(QLineF(120, -20, 150, 20), CartonEdgeItem::EdgeCut)->showDebug = true;
    for (const auto& e : edges)
        e->setZValue(20); // above the faces, as the editor shows its lines
    AddPoints({{-100, -60}, {0, -60}, {0, 60}});
    Drag(QPointF(-10, -70), QPointF(10, 70)); // selects the two handles on the crush fold

    ka::LayoutSegment loose{QLineF(120, -20, 150, 20), 1, ka::LayoutSegment::KindCut, false, true, 0, 0, {}};
    ka::LayoutVertex end{QPointF(150, 20), 1, {&loose}, false, false};
    auto marker = std::make_unique<CartonError>(1, 2, 1, &loose, &end);
    scene->ShowErrors({marker.get()});
    // A real hover shows the bubble at the next paint.
    Hover(QPointF(135, 0));
    EXPECT_TRUE(marker->hovered);

    const QImage image = Grab();
    // Kept where ZUNO_TEST_SCREENSHOTS names (to look at); otherwise in the test's own folder, so a
    // test run leaves the build folder as it was.
    QString folder = qEnvironmentVariable("ZUNO_TEST_SCREENSHOTS");
    if (folder.isEmpty())
        folder = ka::testing::MakeTempFolder(QStringLiteral("screenshots"));
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + QStringLiteral("/carton_scene.png")));
    // The points read below keep clear of the handles, so the line or face itself is seen: (-100,
    // -30) is 30 units from the handle at (-100, -60).
    auto at = [&](const QPointF& p) { return QColor(image.pixel(Pixel(p))); };
    EXPECT_EQ(at(QPointF(-170, 0)), QColor(235, 255, 235));
    EXPECT_EQ(at(QPointF(10, -40)), QColor(255, 235, 235)); // the selected face
    EXPECT_EQ(at(QPointF(170, 0)).green(), 255);          // cut lines are green
    EXPECT_EQ(at(QPointF(-100, -30)), QColor(255, 0, 255)); // a fold
    EXPECT_EQ(at(QPointF(0, -30)), QColor(0, 0, 255));     // a crush fold
    EXPECT_EQ(at(QPointF(80, -30)), QColor(255, 177, 140)); // a linked fold
    const QRect bubble = PixelBox(image, [](const QColor& c) { return c == QColor(255, 255, 191); });
    EXPECT_NEAR(bubble.width(), 198, 3);

    Hover(QPointF(-150, 100));
    EXPECT_FALSE(marker->hovered);
    // The marker is a local, so it has to leave the scene's error list before it is destroyed.
    scene->HideErrors();
}

} // namespace
