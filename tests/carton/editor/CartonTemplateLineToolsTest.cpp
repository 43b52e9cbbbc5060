/*
 * Exercises the line and face tools of the dialog by building small die-lines in memory, pressing
 * the real buttons and reading the edges, link lists, curved faces and undo stack afterwards. Add
 * and AddRectangleFace put geometry in without recording an undo step, Select chooses edges by
 * position, and ExpectOneStep compares whole snapshots around a tool. Positions in the edge list
 * tie these together: links and curved faces refer to edges by them, and deleting or splitting
 * shifts or extends them. Many checks therefore depend on the order in which edges were added.
 */
#include "carton/editor/CartonEdgeItem.h"
#include "carton/editor/CartonFace.h"
#include "carton/editor/CartonScene.h"
#include "carton/editor/CartonStoreCommand.h"
#include "carton/editor/CartonTemplate.h"
#include "carton/editor/CurvedFaceEditor.h"
#include "carton/editor/CurvedFaceScene.h"
#include "carton/editor/LayoutSegment.h"
#include "carton/records/PFaceData.h"
#include "dialogs/SplitOptions.h"
#include "document/Document.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/PhysicalFoldData.h"
#include "templates/TemplateCmdStack.h"

#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>
#include <QtMath>

#include "ui_SplitOptions.h"
#include "ui_curvedFaceEditorClass.h"
#include "ui_cartonTemplateClass.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

using ka::CartonEdgeItem;
using ka::testing::ScriptedPrompts;

// Opens up inherited members and adds the helpers the tests share. The state they work on is the
// dialog's own, so a tool sees edges added here just like drawn ones.
class LineToolsDialog : public ka::CartonTemplate
{
public:
    LineToolsDialog() : CartonTemplate(QSharedPointer<ka::Document>::create(false), QString(), nullptr) {}

    using CartonTemplate::curvedFaces;
    using CartonTemplate::curveFaceEditor;
    using CartonTemplate::faceItems;
    using CartonTemplate::faces;
    using CartonTemplate::layout;
    using CartonTemplate::m_model;
    using CartonTemplate::qgdata;
    using CartonTemplate::validGeneration;

    // The index is the edge's position, taken from the list size before the append; 0 for the
    // first edge. The scene takes ownership through addItem, and the returned pointer lets a test
    // set further fields such as foldAngle. Nothing is put on the command stack, so step counts in
    // the tests cover the tools alone.
    CartonEdgeItem* Add(const QVector<QLineF>& lines, int type)
    {
        auto* e = new CartonEdgeItem(quint32(qgdata.size()));
        e->edgeType = type;
        e->SetEdgeLines(lines);
        e->setFlag(QGraphicsItem::ItemIsSelectable, true);
        Scene()->addItem(e);
        qgdata.append(e);
        Scene()->SetEdges(qgdata);
        return e;
    }

    // Takes positions in qgdata, not iD values. Only edges are deselected: a face item selected by
    // AddRectangleFace stays selected, which the curved face tests need. The panel is refreshed
    // once, after the full selection is in place.
    void Select(const QVector<int>& positions)
    {
        for (CartonEdgeItem* e : qgdata)
            e->setSelected(false);
        for (int p : positions)
            qgdata[p]->setSelected(true);
        lineSelectionChanged();
    }

    int Steps() const { return CommandStack()->Stack()->count(); }
    // Reads the step at the end of the stack, which is the latest one as long as nothing has been
    // undone.
    QString LastText() const { return CommandStack()->Stack()->text(Steps() - 1); }
    // One byte array for the dialog's state, so a test can compare before and after in a single
    // check instead of field by field.
    QByteArray State() const { return ka::CartonStoreCommand::Snapshot(*this); }
};

class CartonTemplateLineToolsTest : public ::testing::Test
{
protected:
    std::unique_ptr<LineToolsDialog> Open()
    {
        auto d = std::make_unique<LineToolsDialog>();
        d->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        // Bridges are offered while the legacy builder is off.
        d->Form().useLegacyCheckBox->setChecked(true);
        // setChecked emits toggled only when the state changes. Going through true first makes
        // sure this call is a change, whatever state the box started in.
        d->Form().useLegacyCheckBox->setChecked(false);
        return d;
    }

    /// A linked group of three co-linear folds (positions 0..2) and a cut (3).
    static void LinkedThree(LineToolsDialog& d)
    {
        // The folds run 0 to 10, 10 to 20 and 20 to 30 along y = 0. Each link list names the whole
        // group, its own position included, so the numbers 0, 1, 2 fit only when the die-line was
        // empty before.
        for (int i = 0; i < 3; ++i) {
            CartonEdgeItem* e = d.Add({QLineF(i * 10.0, 0, i * 10.0 + 10.0, 0)}, CartonEdgeItem::EdgeFold);
            e->linkFold = true;
            e->linkEdges = {0, 1, 2};
        }
        d.Add({QLineF(0, 5, 30, 5)}, CartonEdgeItem::EdgeCut);
    }

    /// Runs a tool and checks that it recorded exactly one step under text (or none for an empty
    /// text) and that undoing the step gives back the state before it.
    static void ExpectOneStep(LineToolsDialog& d, const QString& text, const std::function<void()>& tool)
    {
        const QByteArray before = d.State();
        const int steps = d.Steps();
        tool();
        // A refused tool must leave both the stack and the die-line alone; comparing the count by
        // itself would miss a change made without a step.
        if (text.isEmpty()) {
            EXPECT_EQ(d.Steps(), steps);
            EXPECT_EQ(d.State(), before);
            return;
        }
        // ASSERT leaves this helper only, not the test that called it, so the caller carries on
        // with its next check or case.
        ASSERT_EQ(d.Steps(), steps + 1) << text.toStdString();
        EXPECT_EQ(d.LastText(), text);
        // Without this check a step that changed nothing would pass the undo comparison below,
        // since before and after would be equal anyway.
        EXPECT_NE(d.State(), before) << text.toStdString();
        d.Form().undoButton->click();
        EXPECT_EQ(d.State(), before) << text.toStdString();
        // Redoing leaves the tool's result in place: later table cases build on it, and callers
        // look at the edges after this returns.
        d.Form().redoButton->click();
    }
};

// The cases run in order on one dialog and build on each other. It starts with three linked folds
// at 0 to 2 and cuts at 3 and 4. The delete case takes the count from 5 to 4 and Add Line brings
// it back to 5, so cases after that must not count on fixed positions for their new edges.
TEST_F(CartonTemplateLineToolsTest, EachToolRecordsOneStepThatUndoesToThePriorState)
{
    auto d = Open();
    auto& ui = d->Form();
    struct Case
    {
        const char* text;
        std::function<void(LineToolsDialog&)> setUp;
        std::function<void(LineToolsDialog&)> tool;
    };
    const Case cases[] = {
        {"Set Line(s) To Cut", [](LineToolsDialog& x) { x.Select({0}); }, [&](LineToolsDialog&) { ui.cutButton->click(); }},
        {"Set Line(s) To None", [](LineToolsDialog& x) { x.Select({3}); }, [&](LineToolsDialog&) { ui.noneButton->click(); }},
        {"Set Line(s) To Bridge", [](LineToolsDialog& x) { x.Select({3}); }, [&](LineToolsDialog&) { ui.bridgeButton->click(); }},
        {"Set Line To Crush Fold", [](LineToolsDialog& x) { x.Select({3}); }, [&](LineToolsDialog&) { ui.crushFoldButton->click(); }},
        {"Set as linked fold(s)", [](LineToolsDialog& x) { x.Select({0, 1}); }, [&](LineToolsDialog&) { ui.linkButton->click(); }},
        {"Delete Line(s)", [](LineToolsDialog& x) { x.Select({1}); }, [&](LineToolsDialog&) { ui.delButton->click(); }},
        {"Add Line", [](LineToolsDialog&) {}, [](LineToolsDialog& x) { x.addCartonLine(QLineF(0, 50, 30, 50)); }},
        {"Move Point(s)", [](LineToolsDialog&) {},
         [](LineToolsDialog& x) {
             // The move happens between press and release as in a drag, so however many point
             // changes come in between, one step is recorded on release.
             x.UndoMousePress(QStringLiteral("Move Point(s)"));
             x.currenPointChanged(QPointF(1, 1), {{x.qgdata[0], 0, true}});
             x.UndoMouseRelease();
         }},
        {"Join Line(s)",
         [](LineToolsDialog& x) {
             x.Add({QLineF(0, 70, 10, 70)}, CartonEdgeItem::EdgeCut);
             x.Add({QLineF(10, 70, 10, 75)}, CartonEdgeItem::EdgeCut);
             // Counted from the end because earlier cases have changed the number of edges; the
             // two just added are the last ones.
             x.Select({int(x.qgdata.size()) - 2, int(x.qgdata.size()) - 1});
         },
         [&](LineToolsDialog&) { ui.joinButton->click(); }},
        {"Break Apart Line(s)",
         [](LineToolsDialog& x) {
             x.Add({QLineF(0, 80, 10, 80), QLineF(10, 80, 10, 90)}, CartonEdgeItem::EdgeCut);
             x.Select({int(x.qgdata.size()) - 1});
         },
         [&](LineToolsDialog&) { ui.breakButton->click(); }},
        {"Split Line",
         [](LineToolsDialog& x) {
             // The two lines cross at (50, 0), inside both of them, so the split has a point to
             // cut at.
             x.Add({QLineF(50, -10, 50, 10)}, CartonEdgeItem::EdgeCut);
             x.Add({QLineF(40, 0, 60, 0)}, CartonEdgeItem::EdgeCut);
             x.Select({int(x.qgdata.size()) - 2, int(x.qgdata.size()) - 1});
         },
         [&](LineToolsDialog&) { ui.splitLineButton->click(); }},
    };
    LinkedThree(*d);
    d->Add({QLineF(0, 10, 30, 10)}, CartonEdgeItem::EdgeCut);
    for (const Case& c : cases) {
        // Runs before ExpectOneStep takes its snapshot, so edges added and selected here belong to
        // the state that undo must give back.
        c.setUp(*d);
        ExpectOneStep(*d, QString::fromLatin1(c.text), [&] { c.tool(*d); });
    }
    // The warnings record nothing: a failed join, a failed split and a link of lines that are
    // not co-linear.
    const int edges = d->qgdata.size();
    // One line is horizontal at y = 500 and the other vertical at x = 600. They share no end to
    // join, no crossing to split at and no common direction to link, so one pair serves for the
    // three refusals.
    d->Add({QLineF(500, 500, 510, 500)}, CartonEdgeItem::EdgeFold);
    d->Add({QLineF(600, 600, 600, 610)}, CartonEdgeItem::EdgeFold);
    d->Select({edges, edges + 1});
    for (QPushButton* b : {ui.joinButton, ui.splitLineButton, ui.linkButton}) {
        // Queued anew for each button, because a press uses up its answer when the warning
        // appears.
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        ExpectOneStep(*d, QString(), [&] { b->click(); });
    }
    // The list covers the whole test, so three titles in button order also show that none of the
    // successful tools above asked anything.
    QStringList titles;
    for (const auto& m : ScriptedPrompts::Instance().Messages())
        titles << m.title;
    EXPECT_EQ(titles, (QStringList{"Joining Error", "Split Error", "Link Warning"}));
}

// Follows link lists when members leave the group. A list holds positions, so a delete has to
// renumber what is left, while a change of type only takes the edge out. A group needs at least
// two folds: a single one left over loses its link.
TEST_F(CartonTemplateLineToolsTest, LinkGroupsFollowTypingAndDeleting)
{
    struct Case
    {
        const char* name;
        QVector<int> selected;
        bool remove;              // delete instead of typing cut
        QVector<QVector<int>> links;  // the link lists left, by position
    };
    // In the first case fold 1 leaves and 0 and 2 keep {0, 2}. In the last one edge 0 is deleted,
    // the old folds 1 and 2 move to positions 0 and 1, and their lists become {0, 1}. The empty
    // list at the end of each row is the cut.
    const Case cases[] = {
        {"cut one of three", {1}, false, {{0, 2}, {}, {0, 2}, {}}},
        {"cut two of three", {0, 1}, false, {{}, {}, {}, {}}},
        {"delete two of three", {0, 2}, true, {{}, {}}},
        {"delete one of three", {0}, true, {{0, 1}, {0, 1}, {}}},
    };
    for (const Case& c : cases) {
        auto d = Open();
        LinkedThree(*d);
        d->Select(c.selected);
        if (c.remove)
            d->Form().delButton->click();
        else
            d->Form().cutButton->click();
        ASSERT_EQ(d->qgdata.size(), c.links.size()) << c.name;
        for (int i = 0; i < c.links.size(); ++i) {
            EXPECT_EQ(d->qgdata[i]->linkEdges, c.links[i]) << c.name << " edge " << i;
            // The flag and the list have to agree: linkFold is set exactly when the list has
            // entries.
            EXPECT_EQ(d->qgdata[i]->linkFold, !c.links[i].isEmpty()) << c.name << " edge " << i;
            // Holds after a delete too, where the edges behind the removed one move down.
            EXPECT_EQ(d->qgdata[i]->index, quint32(i)) << c.name;
        }
        EXPECT_FALSE(d->validGeneration) << c.name;
    }
}

// An edge made from a line of the layout passes its new type on to that line. Cut and bridge leave
// an outer line outer, since it is still part of the outline, while fold and none replace the
// outer kind. Lines of other kinds take the new kind directly.
TEST_F(CartonTemplateLineToolsTest, TypingCarriesOverToTheLineGraphButKeepsTheOutline)
{
    struct Case
    {
        int kind;
        // A pointer to member names the button without needing a dialog, so the table can be built
        // before Open and applied to the form later.
        QPushButton* Ui::cartonTemplateClass::*button;
        int expected;
    };
    const Case cases[] = {
        {ka::LayoutSegment::KindOuter, &Ui::cartonTemplateClass::cutButton, ka::LayoutSegment::KindOuter},
        {ka::LayoutSegment::KindOuter, &Ui::cartonTemplateClass::bridgeButton, ka::LayoutSegment::KindOuter},
        {ka::LayoutSegment::KindOuter, &Ui::cartonTemplateClass::foldButton, ka::LayoutSegment::KindFold},
        {ka::LayoutSegment::KindOuter, &Ui::cartonTemplateClass::noneButton, ka::LayoutSegment::KindNone},
        {ka::LayoutSegment::KindFold, &Ui::cartonTemplateClass::cutButton, ka::LayoutSegment::KindCut},
        {ka::LayoutSegment::KindFold, &Ui::cartonTemplateClass::bridgeButton, ka::LayoutSegment::KindBridge},
        {ka::LayoutSegment::KindCut, &Ui::cartonTemplateClass::crushFoldButton, ka::LayoutSegment::KindCrush},
    };
    auto d = Open();
    for (const Case& c : cases) {
        ka::LayoutSegment* s = d->layout.AddLayoutSegment(QLineF(0, 0, 10, 0), c.kind);
        CartonEdgeItem* e = d->Add({QLineF(0, 0, 10, 0)}, CartonEdgeItem::EdgeCut);
        // This id is the connection between edge and layout line; the tool follows it to find the
        // line whose kind it must change.
        e->sourceLineID = s->id;
        // Edges from earlier cases stay in the dialog and lie at the same place, so the new one is
        // picked as the last in the list.
        d->Select({int(d->qgdata.size()) - 1});
        (d->Form().*c.button)->click();
        EXPECT_EQ(s->lineKind, c.expected) << c.kind << " -> " << c.expected;
    }
}

TEST_F(CartonTemplateLineToolsTest, JoinBreakAndSplitCases)
{
    auto d = Open();
    auto& ui = d->Form();
    // setAngle keeps the start point and the length and turns counter-clockwise on screen, where y
    // grows downwards. An angle of 30 therefore goes up, to smaller y.
    auto fromDegrees = [](const QPointF& at, double degrees, double length) {
        QLineF l(at, at + QPointF(length, 0));
        l.setAngle(degrees);
        return l;
    };
    // A 1.0 gap is closed: the second line starts where the first ends.
    d->Add({QLineF(0, 0, 10, 0)}, CartonEdgeItem::EdgeCut);
    // This line starts at (11, 1), off by 1 in both x and y from the end of the first. Joining
    // moves that start to (10, 0) and leaves the far end at (11, 20).
    d->Add({QLineF(11, 1, 11, 20)}, CartonEdgeItem::EdgeCut);
    d->Select({0, 1});
    ui.joinButton->click();
    ASSERT_EQ(d->qgdata.size(), 1);
    ASSERT_EQ(d->qgdata[0]->edgeLines.size(), 2);
    EXPECT_EQ(d->qgdata[0]->edgeLines[1].p1(), QPointF(10, 0));
    EXPECT_EQ(d->qgdata[0]->edgeLines[1].p2(), QPointF(11, 20));

    // Three co-linear pieces, one drawn backwards, become one segment.
    d->Add({QLineF(0, 100, 10, 100)}, CartonEdgeItem::EdgeFold);
    d->Add({QLineF(20, 100, 10, 100)}, CartonEdgeItem::EdgeFold);
    // The last piece drifts 0.05 over a length of 10, about 0.3 degrees, which still counts as
    // co-linear. The merged line keeps the true outer ends, so it finishes at y = 100.05.
    d->Add({QLineF(20, 100, 30, 100.05)}, CartonEdgeItem::EdgeFold);
    d->Select({1, 2, 3});
    ui.joinButton->click();
    ASSERT_EQ(d->qgdata.size(), 2);
    ASSERT_EQ(d->qgdata[1]->edgeLines.size(), 1);
    EXPECT_EQ(d->qgdata[1]->edgeLines[0], QLineF(0, 100, 30, 100.05));
    EXPECT_EQ(d->qgdata[1]->edgeType, CartonEdgeItem::EdgeFold);

    // Pieces at 30 and 330 degrees stay two segments.
    const QLineF up = fromDegrees(QPointF(0, 300), 30, 20);
    // From (0, 300) the first piece climbs to about (17.3, 290) and the second comes back down to
    // about (34.6, 300). The bend of 60 degrees is too sharp to be merged away, so the joined edge
    // keeps its corner.
    d->Add({up}, CartonEdgeItem::EdgeCut);
    d->Add({fromDegrees(up.p2(), 330, 20)}, CartonEdgeItem::EdgeCut);
    d->Select({2, 3});
    ui.joinButton->click();
    ASSERT_EQ(d->qgdata.size(), 3);
    EXPECT_EQ(d->qgdata[2]->edgeLines.size(), 2);

    // Breaking four segments gives four edges; the first keeps its fold angle, the others start plain.
    d->Add({QLineF(0, 500, 10, 500), QLineF(10, 500, 20, 500), QLineF(20, 500, 30, 510), QLineF(30, 510, 40, 500)},
           CartonEdgeItem::EdgeFold)
        ->foldAngle = 45.0f;
    d->Select({3});
    ui.breakButton->click();
    ASSERT_EQ(d->qgdata.size(), 7);
    // The broken edge was last, at position 3. Its first piece stays there and the other three are
    // appended as 4, 5 and 6, giving 3 + 4 = 7 edges.
    for (int i = 3; i < 7; ++i) {
        EXPECT_EQ(d->qgdata[i]->edgeLines.size(), 1);
        EXPECT_EQ(d->qgdata[i]->foldAngle, i == 3 ? 45.0f : 0.0f);
        EXPECT_EQ(d->qgdata[i]->edgeType, CartonEdgeItem::EdgeFold);
    }
    // Empties the die-line through the delete tool, so that the split cases below can count
    // positions from 0.
    while (!d->qgdata.isEmpty()) {
        d->Select({0});
        ui.delButton->click();
    }

    // An X splits into four edges, a T splits only the crossed line.
    d->Add({QLineF(-10, 0, 10, 0)}, CartonEdgeItem::EdgeCut);
    d->Add({QLineF(0, -10, 0, 10)}, CartonEdgeItem::EdgeCut);
    d->Select({0, 1});
    // Both lines pass through (0, 0), so both are cut there: 2 * 2 = 4 edges.
    ui.splitLineButton->click();
    EXPECT_EQ(d->qgdata.size(), 4);
    d->Add({QLineF(100, 0, 120, 0)}, CartonEdgeItem::EdgeCut);
    // The stem starts on the bar at (110, 0) and has nothing on the other side, so it stays whole.
    // The bar keeps position 4 with its first half and its second half goes to the end, at 6,
    // after the stem at 5.
    d->Add({QLineF(110, 0, 110, 20)}, CartonEdgeItem::EdgeCut);
    d->Select({4, 5});
    ui.splitLineButton->click();
    ASSERT_EQ(d->qgdata.size(), 7);
    EXPECT_EQ(d->qgdata[4]->edgeLines, (QVector<QLineF>{QLineF(100, 0, 110, 0)}));
    EXPECT_EQ(d->qgdata[5]->edgeLines, (QVector<QLineF>{QLineF(110, 0, 110, 20)}));
    EXPECT_EQ(d->qgdata[6]->edgeLines, (QVector<QLineF>{QLineF(110, 0, 120, 0)}));
    // One or three selected: nothing.
    for (const QVector<int>& sel : {QVector<int>{0}, QVector<int>{0, 1, 2}}) {
        // Split needs exactly two lines. The step count is compared as well, so a press that does
        // nothing must not leave an empty step behind.
        d->Select(sel);
        const int steps = d->Steps();
        ui.splitLineButton->click();
        EXPECT_EQ(d->qgdata.size(), 7);
        EXPECT_EQ(d->Steps(), steps);
    }
}

/// n chords of a circular arc of radius r about (0, 0), from 10 to 170 degrees.
QVector<QLineF> ArcChords(int n, double r)
{
    QVector<QLineF> out;
    // With n = 11 a chord covers 160 / 11, about 14.5 degrees. The end angle of one chord and the
    // start angle of the next come from the same expression, so neighbouring chords meet in
    // exactly equal points.
    for (int i = 0; i < n; ++i) {
        const double a0 = qDegreesToRadians(10.0 + 160.0 * i / n);
        const double a1 = qDegreesToRadians(10.0 + 160.0 * (i + 1) / n);
        out.append(QLineF(r * std::cos(a0), r * std::sin(a0), r * std::cos(a1), r * std::sin(a1)));
    }
    return out;
}

// Typing a selection as fold either joins it to one curved fold or makes each line a plain fold.
// Arcs are recognised and two lines are left apart without asking; shapes in between go to the
// user. The step has the same text either way, and undo must restore the separate lines.
TEST_F(CartonTemplateLineToolsTest, FoldToolRecognisesCurvesAndAsksWhenUndecided)
{
    struct Case
    {
        const char* name;
        QVector<QLineF> lines;
        // Also serves as the condition further down, which works because the Yes and No values
        // used in the table are not zero.
        int answer;  // 0: no question expected
        int edgesAfter;
    };
    const QVector<QLineF> arc = ArcChords(11, 100.0);
    QVector<QLineF> shuffled = arc;
    // Swapping four chords and reversing one checks that the tool puts the lines in order itself
    // and relies neither on the order they were added nor on the direction they were drawn.
    std::swap(shuffled[2], shuffled[7]);
    std::swap(shuffled[0], shuffled[10]);
    shuffled[4] = QLineF(shuffled[4].p2(), shuffled[4].p1());
    QVector<QLineF> zigzag;
    // The y values alternate between 0 and 10, giving (0, 0), (10, 10), (20, 0) and so on: one
    // connected path whose turns switch sides at every corner.
    for (int i = 0; i < 6; ++i)
        zigzag.append(QLineF(i * 10.0, (i % 2) * 10.0, (i + 1) * 10.0, ((i + 1) % 2) * 10.0));
    const QVector<QLineF> colinear{QLineF(0, 0, 10, 0), QLineF(10, 0, 20, 0), QLineF(20, 0, 30, 0)};
    const Case cases[] = {
        {"arc", arc, 0, 1},
        {"arc out of order", shuffled, 0, 1},
        {"two lines", {QLineF(0, 0, 10, 0), QLineF(10, 0, 20, 5)}, 0, 2},
        {"zig-zag, No", zigzag, ka::PromptButton::No, 6},
        {"zig-zag, Yes", zigzag, ka::PromptButton::Yes, 1},
        {"colinear, No", colinear, ka::PromptButton::No, 3},
    };
    for (const Case& c : cases) {
        // Clears the messages of the case before; without it the count of questions asked below
        // would include them.
        ScriptedPrompts::Instance().Reset();
        auto d = Open();
        QVector<int> all;
        for (const QLineF& l : c.lines) {
            all.append(d->qgdata.size());
            d->Add({l}, CartonEdgeItem::EdgeCut);
        }
        if (c.answer)
            ScriptedPrompts::Instance().AnswerMessage(c.answer);
        d->Select(all);
        // The helper ends with a redo, so the edges checked below are the ones the tool made and
        // not the restored lines.
        ExpectOneStep(*d, QStringLiteral("Set Line To Fold"), [&] { d->Form().foldButton->click(); });
        const auto& asked = ScriptedPrompts::Instance().Messages();
        ASSERT_EQ(asked.size(), c.answer ? 1 : 0) << c.name;
        if (c.answer) {
            EXPECT_EQ(asked[0].title, QStringLiteral("Curve Detection Undecided"));
        }
        ASSERT_EQ(d->qgdata.size(), c.edgesAfter) << c.name;
        // A joined curve has eleven segments whatever went in. The arc starts with eleven, but the
        // zig-zag has six and is resampled to reach that number.
        if (c.edgesAfter == 1) {
            const CartonEdgeItem* e = d->qgdata[0];
            EXPECT_EQ(e->edgeType, CartonEdgeItem::EdgeCurvedFold) << c.name;
            ASSERT_EQ(e->edgeLines.size(), 11) << c.name;
        } else {
            for (const CartonEdgeItem* e : d->qgdata)
                EXPECT_EQ(e->edgeType, CartonEdgeItem::EdgeFold) << c.name;
        }
    }
}

TEST(CartonTemplateResample, ElevenPiecesOfEqualPathLength)
{
    // The three legs are 30, 40 and 37 long (the last from offsets of -35 and 12), 107 in total.
    // Each of the eleven pieces should therefore cover 107 / 11, about 9.73, along the path.
    QVector<QPointF> corners{QPointF(0, 0), QPointF(30, 0), QPointF(30, 40), QPointF(-5, 52)};
    CartonEdgeItem edge;
    for (int i = 0; i + 1 < corners.size(); ++i)
        edge.AppendLine(QLineF(corners[i], corners[i + 1]));
    // Where a point lies along the original path.
    auto along = [&](const QPointF& p) {
        double at = 0.0;
        for (int i = 0; i + 1 < corners.size(); ++i) {
            const QLineF l(corners[i], corners[i + 1]);
            // Projects the point on the leg: t is 0 at its start and 1 at its end. Being within
            // that range is not enough, so the next line also checks that the point really lies on
            // the leg.
            const double t = QPointF::dotProduct(p - l.p1(), l.p2() - l.p1()) / (l.length() * l.length());
            if (t >= -1e-9 && t <= 1 + 1e-9 && QLineF(l.pointAt(t), p).length() < 1e-6)
                return at + t * l.length();
            // Lengths of the legs passed so far are added up, so the result is a distance from the
            // start of the path and can be compared across corners.
            at += l.length();
        }
        ADD_FAILURE() << "point off the path";
        return -1.0;
    };
    // The second round resamples the result of the first. A piece that spans a corner runs
    // straight across it, so it is shorter than the path it covers and the new total is below 107;
    // it is therefore computed again in each round.
    for (int round = 0; round < 2; ++round) {
        double total = 0.0;
        for (int i = 0; i + 1 < corners.size(); ++i)
            total += QLineF(corners[i], corners[i + 1]).length();
        ka::CartonTemplate::ResampleToElevenSegments(&edge);
        ASSERT_EQ(edge.edgeLines.size(), 11);
        // Compared exactly, not within a tolerance: the ends of an edge meet other edges, and
        // resampling must not shift them at all.
        EXPECT_EQ(edge.edgeLines.first().p1(), corners.first());
        EXPECT_EQ(edge.edgeLines.last().p2(), corners.last());
        for (int i = 0; i < 11; ++i) {
            EXPECT_NEAR(along(edge.edgeLines[i].p2()) - along(edge.edgeLines[i].p1()), total / 11.0, 1e-4) << i;
            if (i > 0) {
                EXPECT_EQ(edge.edgeLines[i].p1(), edge.edgeLines[i - 1].p2());
            }
        }
        if (round == 0) {
            // Once resampled, the path is the eleven pieces themselves.
            QVector<QPointF> points{edge.edgeLines.first().p1()};
            for (const QLineF& l : edge.edgeLines)
                points.append(l.p2());
            // The along function holds corners by reference, so from here on it measures along the
            // new path.
            corners = points;
        }
    }
}

TEST_F(CartonTemplateLineToolsTest, AddMoveAndRotate)
{
    auto d = Open();
    // A line without length is accepted and becomes an edge of type none. It is deleted again
    // before the handle count, which needs the three edges below alone.
    d->addCartonLine(QLineF(0, 0, 0, 0));
    ASSERT_EQ(d->qgdata.size(), 1);
    EXPECT_EQ(d->qgdata[0]->index, 0u);
    EXPECT_EQ(d->qgdata[0]->edgeType, CartonEdgeItem::EdgeNone);
    d->Select({0});
    d->Form().delButton->click();

    // Ends at the same place and 1e-13 apart share a handle; 1e-9 apart do not.
    d->Add({QLineF(0, 0, 10, 0)}, CartonEdgeItem::EdgeCut);
    d->Add({QLineF(10 + 1e-13, 0, 10, 10)}, CartonEdgeItem::EdgeCut);
    d->Add({QLineF(10, 10 + 1e-9, 0, 10)}, CartonEdgeItem::EdgeCut);
    d->Form().moveButton->setChecked(true);
    // setChecked does not emit clicked, so the slot has to be called by hand after the button's
    // state is set.
    d->on_moveButton_clicked();
    const auto handles = d->Scene()->items();
    int points = 0;
    for (QGraphicsItem* item : handles)
        points += dynamic_cast<ka::CartonPoint*>(item) != nullptr;
    // Three lines have six ends. The pair at (10, 0), 1e-13 apart, shares one handle and the pair
    // at (10, 10), 1e-9 apart, keeps two, which leaves five.
    EXPECT_EQ(points, 5);

    const QVector<QLineF> start{d->qgdata[0]->edgeLines[0], d->qgdata[1]->edgeLines[0], d->qgdata[2]->edgeLines[0]};
    // One press must change the line and four together must bring it back, as quarter turns do.
    // Turning adds rounding errors, so the way back is compared within 1e-6.
    d->on_rotateButton_clicked();
    EXPECT_NE(d->qgdata[0]->edgeLines[0], start[0]);
    for (int i = 0; i < 3; ++i)
        d->on_rotateButton_clicked();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(d->qgdata[i]->edgeLines[0].x1(), start[i].x1(), 1e-6);
        EXPECT_NEAR(d->qgdata[i]->edgeLines[0].y2(), start[i].y2(), 1e-6);
    }
}

/// A face record of closed rectangles (the first the outline, the others its holes) with the
/// outline's cut edges in the die-line and a selected face item over it.
void AddRectangleFace(LineToolsDialog& d, const QRectF& outline, const QVector<QRectF>& holes, bool bottomFold = false)
{
    auto edgesOf = [](const QRectF& r) {
        // QRectF calls the larger y its bottom, so for a rectangle from 0 to 200 the first corner
        // is at y = 200. The order matters: edge 0 is the bottom one, which the bottomFold case
        // below turns into a fold. Taking the index modulo 4 closes the loop.
        const QPointF c[] = {r.bottomLeft(), r.bottomRight(), r.topRight(), r.topLeft()};
        QVector<ka::DielineEdge> edges;
        for (int i = 0; i < 4; ++i) {
            ka::DielineEdge e;
            e.type = ka::DielineEdge::Cut;
            e.points = {QVector2D(c[i]), QVector2D(c[(i + 1) % 4])};
            edges.append(e);
        }
        return edges;
    };
    ka::DielineFace face;
    // The face item further down gets the same number; that is how the selected item and this
    // record belong together.
    face.faceID = 7;
    face.edges = edgesOf(outline);
    // With a fold at the bottom, a second panel below it, as tall as the face, completes the
    // die-line's outline.
    if (bottomFold) {
        face.edges[0].type = ka::DielineEdge::Fold;
        // Added before the cuts, so in an empty die-line the fold is at position 0. The curved
        // face tests pick it by that position.
        d.Add({QLineF(outline.bottomLeft(), outline.bottomRight())}, CartonEdgeItem::EdgeFold);
    }
    // Doubles the height downwards: a face from 0 to 200 gets an outline from 0 to 400 with the
    // fold in the middle. The face record itself still covers the upper panel alone.
    const QRectF drawn = bottomFold ? outline.adjusted(0, 0, 0, outline.height()) : outline;
    for (const QRectF& r : QVector<QRectF>{drawn} + holes) {
        for (const ka::DielineEdge& e : edgesOf(r))
            d.Add({QLineF(e.points[0].toPointF(), e.points[1].toPointF())}, CartonEdgeItem::EdgeCut);
    }
    for (const QRectF& h : holes) {
        ka::DielineFace child;
        child.edges = edgesOf(h);
        face.children.append(child);
    }
    d.faces = {face};
    auto* item = new ka::CartonFace();
    item->faceID = 7;
    QPainterPath path;
    path.addRect(outline);
    item->setPath(path);
    item->setPen(Qt::NoPen);
    item->setFlag(QGraphicsItem::ItemIsSelectable, true);
    d.Scene()->addItem(item);
    d.faceItems.append(item);
    item->setSelected(true);
}

TEST_F(CartonTemplateLineToolsTest, SplitFaceAddsFoldsInsideTheFaceOnly)
{
    struct Case
    {
        const char* name;
        QVector<QRectF> holes;
        QVector<qreal> ys;   // the heights of the new folds
        // 0 marks the case where the number differs between heights and is checked separately.
        int perLine;         // fold edges per height
    };
    const Case cases[] = {
        {"rectangle", {}, {150.0, 100.0, 50.0}, 1},
        {"with a hole", {QRectF(40, 80, 20, 40)}, {150.0, 100.0, 50.0}, 0},
    };
    for (const Case& c : cases) {
        auto d = Open();
        AddRectangleFace(*d, QRectF(0, 0, 100, 200), c.holes);
        ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
            auto& options = static_cast<ka::SplitOptions&>(dialog);
            EXPECT_EQ(options.windowTitle(), QStringLiteral("Split Options"));
            EXPECT_TRUE(options.Form().vertRadioButton->isChecked());
            EXPECT_EQ(options.Form().numSplitSpinBox->value(), 10);
            // Four parts of a height of 200 are 50 each, which takes three folds, at 50, 100 and
            // 150. The choice labelled vertical stacks the parts from top to bottom, so the folds
            // themselves run horizontally.
            options.Form().numSplitSpinBox->setValue(4);
            dialog.accept();
            return int(QDialog::Accepted);
        });
        const QByteArray before = d->State();
        d->on_splitFaceButton_clicked();
        ASSERT_EQ(d->Steps(), 1) << c.name;
        EXPECT_EQ(d->LastText(), QStringLiteral("Split Face"));
        // QMap keeps its keys sorted, so the heights can be compared with a fixed list no matter
        // in which order the folds were added.
        QMap<qreal, QVector<const CartonEdgeItem*>> folds;
        for (const CartonEdgeItem* e : d->qgdata) {
            if (e->edgeType == CartonEdgeItem::EdgeFold) {
                ASSERT_EQ(e->edgeLines.size(), 1);
                EXPECT_DOUBLE_EQ(e->edgeLines[0].y1(), e->edgeLines[0].y2());
                folds[e->edgeLines[0].y1()].append(e);
            }
        }
        EXPECT_EQ(folds.keys(), (QList<qreal>{50.0, 100.0, 150.0})) << c.name;
        // The hole covers x 40 to 60 and y 80 to 120. The folds at 50 and 150 pass it, while the
        // one at 100 is interrupted and becomes two edges, from x 0 to 40 and from 60 to 100.
        if (c.perLine == 1) {
            for (const auto& line : folds)
                EXPECT_EQ(line.size(), 1) << c.name;
        } else {
            // The middle line crosses the hole: two edges, outline to hole and hole to outline.
            EXPECT_EQ(folds[100.0].size(), 2) << c.name;
        }
        d->Form().undoButton->click();
        EXPECT_EQ(d->State(), before) << c.name;
    }
}

TEST_F(CartonTemplateLineToolsTest, SplitFaceLinksTheEdgesOfOneLineBeforeTheCleanUp)
{
    auto d = Open();
    AddRectangleFace(*d, QRectF(0, 0, 100, 200), {QRectF(40, 80, 20, 40)});
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
        auto& options = static_cast<ka::SplitOptions&>(dialog);
        // Two parts need one fold, at y = 100, right across the hole. Its two pieces are the only
        // folds in this die-line, so they are easy to pick out.
        options.Form().numSplitSpinBox->setValue(2);
        dialog.accept();
        return int(QDialog::Accepted);
    });
    d->on_splitFaceButton_clicked();
    // The step's after-state is the die-line as the tool left it, before the clean-up.
    d->Form().undoButton->click();
    d->Form().redoButton->click();
    QVector<const CartonEdgeItem*> added;
    for (const CartonEdgeItem* e : d->qgdata) {
        if (e->edgeType == CartonEdgeItem::EdgeFold)
            added.append(e);
    }
    ASSERT_EQ(added.size(), 2);
    const int first = d->qgdata.indexOf(const_cast<CartonEdgeItem*>(added[0]));
    for (const CartonEdgeItem* e : added) {
        EXPECT_TRUE(e->linkFold);
        // Link lists hold positions, and the pieces were added one after the other. Both edges
        // carry the full pair, so the fold can be handled as one line despite the gap.
        EXPECT_EQ(e->linkEdges, (QVector<int>{first, first + 1}));
    }
}

TEST_F(CartonTemplateLineToolsTest, SplitOptionsReportsItsAnswersAndHonoursTheAllowedDirections)
{
    // The first argument allows vertical splits and the second horizontal ones. With a single
    // direction allowed, the dialog must also preselect it, as the user could not reach the other.
    ka::SplitOptions onlyHorizontal(false, true, nullptr);
    EXPECT_FALSE(onlyHorizontal.Form().vertRadioButton->isEnabled());
    EXPECT_TRUE(onlyHorizontal.Form().horizRadioButton->isChecked());
    ka::SplitOptions both(true, true, nullptr);
    both.Form().horizRadioButton->setChecked(true);
    EXPECT_FALSE(both.Form().vertRadioButton->isChecked());
    both.Form().parallelWithFoldsCheckBox->setChecked(true);
    // Above the spin box's range: setValue cuts 250 down to the maximum, so NumSplits reports 100
    // below.
    both.Form().numSplitSpinBox->setValue(250);
    QTest::mouseClick(both.Form().okButton, Qt::LeftButton);
    EXPECT_EQ(both.result(), int(QDialog::Accepted));
    EXPECT_EQ(both.Direction(), 1);
    EXPECT_EQ(both.NumSplits(), 100);
    EXPECT_TRUE(both.ParallelWithFolds());
}

// Turns the upper panel into a curved face of eleven strips: the existing fold becomes the master
// at group position 0 and ten new creases follow at 1 to 10. The record and the edges describe the
// group twice, by position and by iD, and both have to agree.
TEST_F(CartonTemplateLineToolsTest, CurveFaceLaysTenCreasesFromTheMasterFold)
{
    auto d = Open();
    AddRectangleFace(*d, QRectF(0, 0, 100, 200), {}, true);
    d->qgdata[0]->foldAngle = 30.0f;
    d->qgdata[0]->setSelected(true);
    d->lineSelectionChanged();
    // click() does nothing on a disabled button, so a failure here is easier to read than a
    // missing step later.
    ASSERT_TRUE(d->Form().curveFaceButton->isEnabled());
    d->Form().curveFaceButton->click();
    ASSERT_EQ(d->Steps(), 1);
    EXPECT_EQ(d->LastText(), QStringLiteral("Curve Face"));
    ASSERT_EQ(d->curvedFaces.size(), 1);
    // A copy on purpose: the indexes are still used after the delete and the undo steps have
    // changed the dialog's own list.
    const ka::PCurveFaceData face = d->curvedFaces[0];
    ASSERT_EQ(face.angles.size(), 11);
    ASSERT_EQ(face.edgeIDs.size(), 11);
    EXPECT_EQ(face.angles[0], 30.0f);
    const CartonEdgeItem* master = d->qgdata[face.masterEdgeIndex];
    EXPECT_TRUE(master->curveGroupMaster);
    EXPECT_EQ(master->groupMasterID, master->iD);
    EXPECT_EQ(master->edgeLines[0].y1(), 200.0);
    for (int g = 1; g <= 10; ++g) {
        ASSERT_EQ(face.edgeIndexes[g].size(), 1) << g;
        const CartonEdgeItem* crease = d->qgdata[face.edgeIndexes[g][0]];
        EXPECT_EQ(crease->iD, face.edgeIDs[g][0]);
        EXPECT_EQ(crease->edgeType, CartonEdgeItem::EdgeFold);
        EXPECT_TRUE(crease->curveGroupEdge);
        EXPECT_FALSE(crease->curveGroupMaster);
        EXPECT_EQ(crease->groupMasterID, master->iD);
        EXPECT_EQ(crease->curveGroupPostion, g);
        ASSERT_EQ(crease->edgeLines.size(), 1);
        // The strips are 200 / 11, about 18.18, high and are counted from the master at y = 200
        // upwards: crease 1 lies at about 181.8 and crease 10 at about 18.2.
        EXPECT_NEAR(crease->edgeLines[0].y1(), 200.0 - g * 200.0 / 11.0, 1e-3) << g;
        EXPECT_NEAR(crease->edgeLines[0].y2(), 200.0 - g * 200.0 / 11.0, 1e-3) << g;
        // A crease may run either way across the face, so its width is compared without the sign.
        EXPECT_NEAR(std::abs(crease->edgeLines[0].dx()), 100.0, 1e-3) << g;
    }

    // A second press on the master opens the editor, without a step; the editor's angles reach
    // the group's edges.
    for (CartonEdgeItem* e : d->qgdata)
        e->setSelected(false);
    d->qgdata[face.masterEdgeIndex]->setSelected(true);
    d->lineSelectionChanged();
    EXPECT_TRUE(d->Form().curveFaceButton->isEnabled());
    d->on_curveFaceButton_clicked();
    EXPECT_EQ(d->Steps(), 1);
    auto* editor = qobject_cast<ka::CurvedFaceEditor*>(d->curveFaceEditor);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    // Being non-modal, the editor stays open while the die-line can still be changed, which is why
    // a delete has to close it.
    EXPECT_FALSE(editor->isModal());
    editor->Scene()->SelectInRect(QRectF(-400, -400, 800, 800));
    editor->Form().angleSpinBox->setValue(12.0);
    // The ten edges at group positions 0 to 9, master included, take the angle from the editor.
    // The one at position 10 is not reached and keeps its 0.
    for (int g = 0; g < 10; ++g)
        EXPECT_EQ(d->qgdata[face.edgeIndexes[g][0]]->foldAngle, 12.0f) << g;
    EXPECT_EQ(d->qgdata[face.edgeIndexes[10][0]]->foldAngle, 0.0f);
    // A delete renumbers the edges: the editor closes.
    d->Select({face.edgeIndexes[10][0]});
    d->Form().delButton->click();
    EXPECT_EQ(d->curveFaceEditor, nullptr);

    // Undo gives back the die-line and curved faces before the tool.
    d->Form().undoButton->click();
    // Two steps lead back to the start: the delete and then Curve Face. The angle set in the
    // editor added no step of its own.
    d->Form().undoButton->click();
    EXPECT_TRUE(d->curvedFaces.isEmpty());
    // The fold and the four outline cuts from AddRectangleFace.
    EXPECT_EQ(d->qgdata.size(), 5);
}

TEST_F(CartonTemplateLineToolsTest, ReleasingACurvedFaceKeepsItsCreasesAsFolds)
{
    auto d = Open();
    AddRectangleFace(*d, QRectF(0, 0, 100, 200), {}, true);
    d->Select({0});
    d->Form().curveFaceButton->click();
    ASSERT_EQ(d->curvedFaces.size(), 1);
    const int edges = d->qgdata.size();
    // No group has this master, so the call must leave the list as it is.
    d->RemoveCurvedFace(d->curvedFaces[0].masterEdgeIndex + 1000);
    EXPECT_EQ(d->curvedFaces.size(), 1);
    d->RemoveCurvedFace(d->curvedFaces[0].masterEdgeIndex);
    EXPECT_TRUE(d->curvedFaces.isEmpty());
    EXPECT_EQ(d->qgdata.size(), edges);
    for (const CartonEdgeItem* e : d->qgdata) {
        EXPECT_FALSE(e->curveGroupEdge);
        // -1 means that the edge is in no curve group; 0 would be the master's place.
        EXPECT_EQ(e->curveGroupPostion, -1);
    }
}

// Split Lines rebuilds the edges, and everything tied to them has to be carried over: the curved
// fold as one edge with its type and angle, and the curved face with its positions, iDs and
// angles. The checks compare record and edges with each other, since the numbers themselves may
// change.
TEST_F(CartonTemplateLineToolsTest, SplitLinesKeepsCurvedFoldsCurvedFacesAndTheirAngles)
{
    struct Case
    {
        const char* name;
        int type;
        float angle;
    };
    const Case cases[] = {
        {"curved fold", CartonEdgeItem::EdgeCurvedFold, 45.0f},
        {"curved crush fold", CartonEdgeItem::EdgeCurvedCrushFold, -30.0f},
    };
    // Eleven chords of an arc across the lower panel, from (0, 300) to (100, 300), bulging down.
    const double r = 50.0 / std::cos(qDegreesToRadians(10.0));
    QVector<QLineF> arc = ArcChords(11, r);
    // The arc's ends lie at x = -50 and 50, a little below its centre. Moving by 50 in x and
    // lifting that offset out of y puts them on the panel's sides at y = 300.
    for (QLineF& l : arc)
        l.translate(50.0, 300.0 - r * std::sin(qDegreesToRadians(10.0)));
    // Removes the rounding left by sine and cosine, so the ends lie exactly on the outline and can
    // be compared with == after the split.
    arc.first().setP1(QPointF(100, 300));
    arc.last().setP2(QPointF(0, 300));
    for (const Case& c : cases) {
        ScriptedPrompts::Instance().Reset();
        auto d = Open();
        AddRectangleFace(*d, QRectF(0, 0, 100, 200), {}, true);
        d->qgdata[0]->foldAngle = 30.0f;
        CartonEdgeItem* curve = d->Add(arc, c.type);
        curve->foldAngle = c.angle;
        d->qgdata[0]->setSelected(true);
        d->lineSelectionChanged();
        d->Form().curveFaceButton->click();
        ASSERT_EQ(d->curvedFaces.size(), 1) << c.name;
        // Angles of the group as the curved face editor leaves them.
        ka::PCurveFaceData& face = d->curvedFaces[0];
        ASSERT_EQ(face.edgeIndexes.size(), 11) << c.name;
        for (int g = 1; g <= 10; ++g) {
            ASSERT_EQ(face.edgeIndexes[g].size(), 1) << c.name << g;
            // Set on both the record and the edge, as the two are kept side by side. With 3
            // degrees times g each crease has its own angle, so creases swapped by the split would
            // show up.
            face.angles[g] = 3.0f * g;
            d->qgdata[face.edgeIndexes[g][0]]->foldAngle = 3.0f * g;
        }
        const int edges = d->qgdata.size();
        d->Form().splitButton->click();
        EXPECT_EQ(d->qgdata.size(), edges) << c.name;

        QVector<const CartonEdgeItem*> curved;
        for (const CartonEdgeItem* e : d->qgdata) {
            // In this die-line a curved fold is the one kind of edge with more than one segment,
            // so this finds it without trusting the type that is checked next.
            if (e->edgeLines.size() > 1)
                curved.append(e);
            // No piece of the arc is left as a fold of its own.
            for (const QLineF& l : arc)
                EXPECT_FALSE(e->edgeLines.size() == 1 && e->edgeLines[0] == l) << c.name;
        }
        ASSERT_EQ(curved.size(), 1) << c.name;
        const CartonEdgeItem* fold = curved[0];
        EXPECT_EQ(fold->edgeType, c.type) << c.name;
        EXPECT_EQ(fold->foldAngle, c.angle) << c.name;
        ASSERT_EQ(fold->edgeLines.size(), 11) << c.name;
        // The rebuilt fold may run in the other direction, so both orders of the ends are
        // accepted.
        const QPointF ends[] = {fold->edgeLines.first().p1(), fold->edgeLines.last().p2()};
        EXPECT_TRUE((ends[0] == QPointF(100, 300) && ends[1] == QPointF(0, 300)) ||
                    (ends[0] == QPointF(0, 300) && ends[1] == QPointF(100, 300)))
            << c.name;
        for (const QLineF& l : fold->edgeLines)
            EXPECT_NEAR(l.length(), arc[0].length(), 1e-4) << c.name;

        ASSERT_EQ(d->curvedFaces.size(), 1) << c.name;
        const ka::PCurveFaceData& kept = d->curvedFaces[0];
        // The index is checked before it is used: a master lost in the rebuild should fail here
        // and not read outside the list.
        ASSERT_GE(kept.masterEdgeIndex, 0);
        ASSERT_LT(kept.masterEdgeIndex, d->qgdata.size());
        const CartonEdgeItem* master = d->qgdata[kept.masterEdgeIndex];
        EXPECT_EQ(master->edgeLines[0].y1(), 200.0) << c.name;
        EXPECT_TRUE(master->curveGroupEdge && master->curveGroupMaster) << c.name;
        // A master names itself as the group's master, and the creases below name the same iD.
        EXPECT_EQ(master->groupMasterID, master->iD) << c.name;
        EXPECT_EQ(master->curveGroupPostion, 0) << c.name;
        EXPECT_EQ(master->foldAngle, 30.0f) << c.name;
        EXPECT_EQ(kept.edgeIDs[0][0], master->iD) << c.name;
        for (int g = 1; g <= 10; ++g) {
            ASSERT_EQ(kept.edgeIndexes[g].size(), 1) << c.name << g;
            const CartonEdgeItem* crease = d->qgdata[kept.edgeIndexes[g][0]];
            EXPECT_EQ(crease->iD, kept.edgeIDs[g][0]) << c.name << g;
            EXPECT_TRUE(crease->curveGroupEdge && !crease->curveGroupMaster) << c.name << g;
            EXPECT_EQ(crease->groupMasterID, master->iD) << c.name << g;
            EXPECT_EQ(crease->curveGroupPostion, g) << c.name << g;
            EXPECT_EQ(crease->foldAngle, 3.0f * g) << c.name << g;
        }
    }
}

// Folds the curved face at several sets of angles and compares each triangle with its flat shape.
// A strip may turn and move but not stretch, so edge lengths and areas must survive even at
// extreme angles.
TEST_F(CartonTemplateLineToolsTest, CurvedFaceStripsKeepTheirShapeAtAnyEditorAngles)
{
    auto d = Open();
    AddRectangleFace(*d, QRectF(0, 0, 100, 200), {}, true);
    d->Select({0});
    d->Form().curveFaceButton->click();
    ASSERT_EQ(d->curvedFaces.size(), 1);
    ASSERT_NE(d->m_model, nullptr);
    // Eleven strips of the curved face and the panel below it.
    ASSERT_EQ(d->m_model->physicalFoldData.faces.size(), 12);
    auto finite = [](const QVector3D& v) {
        return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
    };
    // From flat to extreme: no bend, an even curl, alternating signs, one sharp fold with small
    // ones, and a set with half turns either way, values just short of them and an almost zero
    // angle, where a calculation of directions could divide by nearly nothing.
    const QVector<QVector<float>> angleSets = {
        QVector<float>(11, 0.0f),
        QVector<float>(11, 9.0f),
        {30, -20, 20, -20, 20, -20, 20, -20, 20, -20, 20},
        {90, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15},
        {-180, 180, -180, 180, 0, 45, -45, 179.5f, -179.5f, 1e-4f, 0},
    };
    for (const QVector<float>& angles : angleSets) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<float>(angles.begin(), angles.end())));
        // A fresh copy for each set, so one set does not start from the angles of the one before.
        ka::PCurveFaceData face = d->curvedFaces[0];
        face.angles = angles;
        d->UpdateCFEFoldAngles(face, {});
        const ka::Model& model = *d->m_model;
        for (const ka::Mesh& mesh : model.meshes) {
            for (const QVector3D& v : mesh.vertices)
                ASSERT_TRUE(finite(v)) << mesh.name.toStdString();
            for (const QVector3D& n : mesh.normals)
                ASSERT_TRUE(finite(n)) << mesh.name.toStdString();
        }
        // Every strip turns rigidly: its triangles keep the die-line's edge lengths, and it keeps its area.
        const QVector<QVector3D>& flat = model.physicsCartonMesh.vertices;
        ASSERT_EQ(model.physicalFoldData.faces.size(), 12);
        float moved = 0.0f;
        for (const ka::PFaceData& strip : model.physicalFoldData.faces) {
            ASSERT_GE(strip.frontMeshIndex, 0);
            ASSERT_LT(strip.frontMeshIndex, model.meshes.size());
            const ka::Mesh& front = model.meshes[strip.frontMeshIndex];
            ASSERT_GE(strip.triIndices.size(), 3) << strip.faceID;
            double flatArea = 0.0;
            double foldedArea = 0.0;
            for (int t = 0; t + 2 < strip.triIndices.size(); t += 3) {
                QVector3D a[3], b[3];
                for (int k = 0; k < 3; ++k) {
                    // A triangle index counts within the strip. It is used directly in the strip's
                    // front mesh, while the flat mesh holds the whole board and needs the step
                    // through faceIndexes.
                    const int i = int(strip.triIndices[t + k]);
                    ASSERT_LT(i, strip.faceIndexes.size());
                    ASSERT_LT(i, front.vertices.size());
                    a[k] = flat[strip.faceIndexes[i]];
                    b[k] = front.vertices[i];
                    // Keeps the largest distance a corner has travelled over all strips, for the
                    // check after the loop.
                    moved = std::max(moved, (b[k] - a[k]).length());
                }
                // The three sides must match to one part in a thousand; the tolerance grows with
                // the side, so small triangles are held to the same relative accuracy.
                for (int k = 0; k < 3; ++k) {
                    const float la = (a[k] - a[(k + 1) % 3]).length();
                    const float lb = (b[k] - b[(k + 1) % 3]).length();
                    EXPECT_NEAR(lb, la, la * 1e-3f) << strip.faceID;
                }
                // Half the length of the cross product of two sides is the triangle's area,
                // whichever way the triangle faces.
                flatArea += 0.5 * double(QVector3D::crossProduct(a[1] - a[0], a[2] - a[0]).length());
                foldedArea += 0.5 * double(QVector3D::crossProduct(b[1] - b[0], b[2] - b[0]).length());
            }
            EXPECT_GT(flatArea, 0.0) << strip.faceID;
            EXPECT_NEAR(foldedArea, flatArea, flatArea * 1e-3) << strip.faceID;
        }
        // The angles bend the board (the flat mesh lies as the die-line does).
        const bool turned = std::any_of(angles.begin(), angles.end(), [](float a) { return std::abs(a) >= 1.0f; });
        EXPECT_EQ(moved > 1.0f, turned) << moved;
    }
}

} // namespace
