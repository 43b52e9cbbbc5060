/*
 * Drives the carton dock the way a user would and checks three views of one fold angle against
 * each other: what the row shows, what the model stores and what the undo stack holds. A selection
 * made on the document fills, marks, disables or empties the rows, and an angle typed into a row
 * travels back to the document as an undo command. The undo stack, the settings and the scripted
 * prompts are application-wide, so the fixture resets them around the tests. Helpers at the top
 * read rows by position but stored angles by edge id, since a curved face's second edge has no
 * row.
 */
#include "docks/CartonDockFixtures.h"
#include "docks/CartonDockWidget.h"
#include "docks/CartonFoldWidget.h"
#include "docks/ObjectDockFixtures.h"
#include "carton/editor/CurvedFaceEditor.h"
#include "carton/engine/CartonFold.h"
#include "common/AppGlobals.h"
#include "document/DocumentTestUtil.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>

#include <memory>

namespace {

using ka::testing::NodeId;

// Removed before and after each test, because unticking the centring box writes it and a later
// dock reads it back when constructed.
const QString kCentreKey = QStringLiteral("CartonDockWidget/CentreFolding");

// Names come back in row order, so comparing the list checks the order of the folds as well as
// their text.
QStringList RowNames(const ka::CartonDockWidget& dock)
{
    QStringList names;
    for (int i = 0; i < dock.foldTreeWidget->topLevelItemCount(); ++i)
        names.append(dock.foldTreeWidget->topLevelItem(i)->text(0));
    return names;
}

// These are the spin boxes' values, already clamped and rounded for display. They may differ from
// StoredAngle: a stored 200 shows as 180.
QVector<double> ShownAngles(const ka::CartonDockWidget& dock)
{
    QVector<double> angles;
    for (const ka::CartonFoldWidget* row : dock.RowWidgets())
        angles.append(row->angleSpinBox->value());
    return angles;
}

// A row counts as marked when its first column has an icon. The result is the row's index, -1 for
// no mark, or -2 for several.
int MarkedRow(const ka::CartonDockWidget& dock)
{
    int marked = -1;
    for (int i = 0; i < dock.foldTreeWidget->topLevelItemCount(); ++i) {
        // Once -2 is reached it stays: with rows 0, 1 and 2 marked, the value runs -1, 0, -2, -2.
        // A second mark therefore can't pass for a valid row.
        if (!dock.foldTreeWidget->topLevelItem(i)->icon(0).isNull())
            marked = marked == -1 ? i : -2;
    }
    return marked;
}

/// The index of the model's node with that name.
int NodeNamed(const ka::Model& model, const QString& name)
{
    for (int i = 0; i < model.nodes.size(); ++i) {
        if (model.nodes[i].name == name)
            return i;
    }
    return -1;
}

// Reads the angle from the model by edge id, without the current frame's offset, so a test can
// tell a changed base angle from a changed key frame.
float StoredAngle(const ka::Document& document, int modelIndex, int edge)
{
    for (const ka::CartonFoldEntry& entry : ka::CartonFoldEntries(document.models[modelIndex])) {
        if (entry.edgeID == edge)
            return entry.angle;
    }
    // Stands for "no such edge"; no test stores this angle, so a missing fold fails the comparison
    // instead of passing as 0.
    return -999.0f;
}

// Replaces the whole text and commits it with Return. Without the selection the keys would be
// added to the old number, and without Return the row reports nothing.
void Type(QAbstractSpinBox* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// The document's order matters, as tests address models by index: 0 is the folded carton, 1 the
// bottle, 2 the curved carton and 3 the labelled model.
class CartonDockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The stack outlives each test's document, and commands left on it would upset the exact
        // counts and indexes checked below.
        stack()->clear();
        ka::AppGlobals::Settings()->remove(kCentreKey);
        ka::testing::ScriptedPrompts::Instance().Reset();
        document = ka::testing::DocumentWith(
            {ka::testing::FoldedCartonModel(), ka::testing::BottleModel(), ka::testing::CurvedCartonModel(),
             ka::testing::LabelledModel()});
        dock = std::make_unique<ka::CartonDockWidget>(document, QStringLiteral("Carton Options"));
    }
    void TearDown() override
    {
        dock.reset();
        stack()->clear();
        ka::AppGlobals::Settings()->remove(kCentreKey);
    }
    static QUndoStack* stack() { return ka::AppGlobals::UndoStack(); }
    // Reads the document at the time of the call, so the ids stay right in tests that replace the
    // document.
    uint modelId(int m) const { return uint(document->models[m].Id()); }
    // The name must exist in the model: NodeNamed gives -1 for an unknown one, and that goes
    // straight to NodeId.
    uint node(int m, const QString& name) const { return NodeId(document->models[m], NodeNamed(document->models[m], name)); }
    void Select(const QVector<uint>& ids) { document->SetSelection(ids, {}); }

    // Declared before the dock so that members, destroyed in reverse order, let the dock go while
    // this pointer still holds the document.
    QSharedPointer<ka::Document> document;
    std::unique_ptr<ka::CartonDockWidget> dock;
};

TEST_F(CartonDockTest, ListsTheFoldsOfTheSelectedCarton)
{
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Carton Options"));
    EXPECT_FALSE(dock->cartonFrame->isEnabled());
    EXPECT_EQ(dock->foldTreeWidget->headerItem()->text(1), QStringLiteral("Fold Angle"));

    Select({modelId(0)});
    EXPECT_TRUE(dock->cartonFrame->isEnabled());
    ASSERT_EQ(RowNames(*dock), (QStringList{"Top", "Bottom", "Side"}));
    EXPECT_EQ(ShownAngles(*dock), (QVector<double>{30, 0, 0}));
    const QTreeWidgetItem* top = dock->foldTreeWidget->topLevelItem(0);
    // Column 1 carries the row's data next to its text: the angle in UserRole, the fold's edge id
    // in the role after it and the part node's id in the next.
    EXPECT_EQ(top->data(1, Qt::UserRole + 1).toUInt(), 7u);
    EXPECT_EQ(top->data(1, Qt::UserRole + 2).toUInt(), node(0, "Top"));
    EXPECT_FLOAT_EQ(top->data(1, Qt::UserRole).toFloat(), 30.0f);
    // The exact match also rules out an editable tree item: angles are changed through the row's
    // spin box.
    EXPECT_EQ(top->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    for (const ka::CartonFoldWidget* row : dock->RowWidgets())
        EXPECT_TRUE(row->curveFaceButton->isHidden());

    // A node of the listed carton keeps the rows and moves the mark; the carton itself rebuilds.
    const int builds = dock->BuildCount();
    Select({node(0, "Side-Front")});
    EXPECT_EQ(dock->BuildCount(), builds);
    EXPECT_EQ(MarkedRow(*dock), 2);
    // Two neighbouring nodes of one carton count as the first.
    Select({node(0, "Top-Front"), node(0, "Top-Back")});
    // Both panels hang below "Top", so the mark returns from row 2 to row 0.
    EXPECT_EQ(MarkedRow(*dock), 0);
    EXPECT_TRUE(dock->cartonFrame->isEnabled());
    Select({modelId(0)});
    EXPECT_EQ(dock->BuildCount(), builds + 1);

    // A node of another model leaves the rows but disables them.
    Select({NodeId(document->models[1], 0)});
    EXPECT_EQ(RowNames(*dock).size(), 3);
    EXPECT_FALSE(dock->cartonFrame->isEnabled());

    struct Case
    {
        const char* name;
        QVector<uint> ids;
    };
    const Case emptying[] = {{"mesh", {uint(document->models[1].meshes[0].Id())}},
                             {"label", {document->models[3].labels[0].id}},
                             {"nothing", {}},
                             {"two unrelated", {modelId(0), modelId(1)}}};
    for (const Case& c : emptying) {
        SCOPED_TRACE(c.name);
        // Each case starts from a filled list; otherwise the second case would find the rows
        // already emptied by the first.
        Select({modelId(0)});
        Select(c.ids);
        EXPECT_TRUE(RowNames(*dock).isEmpty());
        EXPECT_TRUE(dock->RowWidgets().isEmpty());
        EXPECT_FALSE(dock->cartonFrame->isEnabled());
        EXPECT_EQ(dock->CurrentCartonId(), -1);
    }
}

// A die-line that names no panels leaves the builders' "Face<n>" on every fold node: the rows then
// say which face and where its panel lies on the flat die-line. A name of the user's stays.
TEST_F(CartonDockTest, FoldRowsWithoutNamesSayTheirFaceAndWhereItLies)
{
    // Renamed before the document is made, so "Base" to "Side" become "Face0" to "Face3" and the
    // dock never sees the old names.
    ka::Model carton = ka::testing::FoldedCartonModel();
    const QStringList parts{"Base", "Top", "Bottom", "Side"};
    for (int i = 0; i < parts.size(); ++i)
        carton.nodes[NodeNamed(carton, parts[i])].name = QStringLiteral("Face%1").arg(i);
    document = ka::testing::DocumentWith({carton});
    dock = std::make_unique<ka::CartonDockWidget>(document, QStringLiteral("Carton Options"));
    Select({modelId(0)});
    // The flat die-line spans x 0..20 and y -10..20: the top flap's centre (5, 15) lies in the
    // left third across and the top third up.
    EXPECT_EQ(RowNames(*dock), (QStringList{"Face 1 - Top Left", "Face 2 - Bottom Left", "Face 3 - Right"}));
    dock->setFloating(true);
    dock->resize(340, 220);
    dock->show();
    // The name column is as wide as its longest name.
    const QFontMetrics metrics(dock->foldTreeWidget->font());
    for (const QString& name : RowNames(*dock))
        EXPECT_GE(dock->foldTreeWidget->columnWidth(0), metrics.horizontalAdvance(name)) << name.toStdString();
    // The picture is a by-product: where no window can be exposed, the checks around it still run.
    if (QTest::qWaitForWindowExposed(dock.get()))
        ka::testing::KeepScreenshot(*dock, QStringLiteral("fold-rows.png"));
    // The fixed part has no row, so its name is asked for directly. Its centre (5, 5) lies a
    // quarter across and halfway up the die-line, and the middle third adds no word, which leaves
    // "Left".
    EXPECT_EQ(ka::CartonPartDisplayName(document->models[0], NodeNamed(document->models[0], "Face0")),
              QStringLiteral("Face 0 - Left"));

    document->models[0].nodes[NodeNamed(document->models[0], "Face2")].name = QStringLiteral("Dust Flap");
    // The rename writes straight into the model, so the rows are emptied and built again to pick
    // it up.
    Select({});
    Select({modelId(0)});
    EXPECT_EQ(RowNames(*dock), (QStringList{"Face 1 - Top Left", "Dust Flap", "Face 3 - Right"}));
}

TEST_F(CartonDockTest, AnEditIsOneUndoableFoldCommand)
{
    Select({modelId(0)});
    // Row 1 is "Bottom", whose fold has edge 8 and starts at 0°.
    ka::CartonFoldWidget* bottom = dock->RowWidgets()[1];
    Type(bottom->angleSpinBox, QStringLiteral("45"));
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("Set Fold Angle"));
    EXPECT_FLOAT_EQ(StoredAngle(*document, 0, 8), 45.0f);

    // Undo writes the rows back without a command of its own; the next edit sends from there.
    stack()->undo();
    EXPECT_FLOAT_EQ(StoredAngle(*document, 0, 8), 0.0f);
    EXPECT_EQ(ShownAngles(*dock), (QVector<double>{30, 0, 0}));
    EXPECT_FLOAT_EQ(dock->RowWidgets()[1]->angle, 0.0f);
    EXPECT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->index(), 0);
    // One step up from the restored 0 gives 1; a row still holding the undone 45 would send 46.
    QTest::keyClick(dock->RowWidgets()[1]->angleSpinBox, Qt::Key_Up);
    EXPECT_FLOAT_EQ(StoredAngle(*document, 0, 8), 1.0f);
    // Pushing after an undo discards the undone command, so the count stays at one.
    EXPECT_EQ(stack()->count(), 1);

    // The centring switch is kept across restarts.
    dock->centreCheckBox->setChecked(false);
    EXPECT_FALSE(ka::AppGlobals::Settings()->value(kCentreKey).toBool());
    ka::CartonDockWidget again(document, QStringLiteral("Carton Options"));
    // The second dock is built while the carton is already selected, so it must take both the
    // setting and the selection in its constructor, with no signal to prompt it.
    EXPECT_FALSE(again.centreCheckBox->isChecked());
    EXPECT_TRUE(again.cartonFrame->isEnabled()) << "the document's selection is a carton";
}

// A fold angle typed into the Carton Options dock rebuilds a curved carton; its label stays on its
// face through the change, its undo and its redo, and is back where it was with the old angle.
TEST_F(CartonDockTest, ALabelStaysOnItsFaceWhenTheDockFoldsTheCarton)
{
    constexpr int kFold = 101;
    uint labelId = 0;
    document = ka::testing::LabelledCurvedCarton(kFold, 102, &labelId);
    ASSERT_NE(labelId, 0u);
    dock = std::make_unique<ka::CartonDockWidget>(document, QStringLiteral("Carton Options"));
    Select({modelId(0)});
    int row = -1;
    // The row is looked up by edge id, as this carton's row order is not assumed.
    for (int i = 0; i < dock->foldTreeWidget->topLevelItemCount(); ++i)
        if (dock->foldTreeWidget->topLevelItem(i)->data(1, Qt::UserRole + 1).toInt() == kFold)
            row = i;
    ASSERT_GE(row, 0);
    const QVector3D before = ka::testing::LabelPointOnItsFace(*document, labelId);
    // Copied out before the edit, because the label's origin is expected to name another mesh
    // afterwards.
    const quint32 meshBefore = document->LabelById(labelId)->origin.mesh;

    Type(dock->RowWidgets()[row]->angleSpinBox, QStringLiteral("70"));
    ASSERT_EQ(stack()->count(), 1);
    ASSERT_FLOAT_EQ(StoredAngle(*document, 0, kFold), 70.0f);
    EXPECT_EQ(document->LabelCount(), 1);
    // The rebuild made new meshes: the label names the one now on its face.
    EXPECT_NE(document->LabelById(labelId)->origin.mesh, meshBefore);
    ka::testing::LabelPointOnItsFace(*document, labelId);

    stack()->undo();
    EXPECT_FLOAT_EQ(StoredAngle(*document, 0, kFold), 10.0f);
    // The point is worked out again on rebuilt geometry in floats, hence a tolerance rather than
    // equality.
    EXPECT_LE((ka::testing::LabelPointOnItsFace(*document, labelId) - before).length(), 1e-3f);
    stack()->redo();
    EXPECT_FLOAT_EQ(StoredAngle(*document, 0, kFold), 70.0f);
    ka::testing::LabelPointOnItsFace(*document, labelId);
    // Goes back to 10° by a new edit instead of an undo; folding forwards must reach the same
    // point as restoring.
    Type(dock->RowWidgets()[row]->angleSpinBox, QStringLiteral("10"));
    EXPECT_LE((ka::testing::LabelPointOnItsFace(*document, labelId) - before).length(), 1e-3f);
}

// A key frame holds an offset to the base angle, not the angle itself. With a base of 30, keying
// 50 at time 2 leaves an offset of 20, and the row shows the sum at the current time.
TEST_F(CartonDockTest, AnimatedOffsetsAreShownAndNotStoredTwice)
{
    document->timeLine.SetNumFrames(100);
    document->timeLine.SetTime(2.0f);
    document->animationMode = true;
    ka::TimeLineElement previous;
    bool replaced = false;
    document->RecordFoldAngleKeyFrame(50.0f, modelId(0), node(0, "Top"), 7, previous, replaced);
    document->animationMode = false;
    document->timeLine.SetTime(0.0f);
    Select({modelId(0)});
    EXPECT_DOUBLE_EQ(ShownAngles(*dock)[0], 30.0);
    document->timeLine.SetTime(2.0f);
    EXPECT_DOUBLE_EQ(ShownAngles(*dock)[0], 50.0) << "the stored 30 plus the key frame's 20";

    // Outside animation mode the base angle takes the edit less the frame's offset.
    Type(dock->RowWidgets()[0]->angleSpinBox, QStringLiteral("60"));
    // The typed 60 less the frame's 20 gives a base of 40. Storing 60 would count the offset twice
    // and show 80.
    EXPECT_FLOAT_EQ(StoredAngle(*document, 0, 7), 40.0f);
    EXPECT_DOUBLE_EQ(ShownAngles(*dock)[0], 60.0);

    // In animation mode the shown value is keyed.
    document->animationMode = true;
    Type(dock->RowWidgets()[0]->angleSpinBox, QStringLiteral("70"));
    document->animationMode = false;
    EXPECT_FLOAT_EQ(StoredAngle(*document, 0, 7), 40.0f);
    // Leaving the frame and returning makes the row read the key frame again instead of keeping
    // the typed text: base 40 plus a new offset of 30.
    document->timeLine.SetTime(0.0f);
    document->timeLine.SetTime(2.0f);
    EXPECT_DOUBLE_EQ(ShownAngles(*dock)[0], 70.0);
}

TEST_F(CartonDockTest, ACurvedFaceIsOneRowAndOneStep)
{
    Select({modelId(2)});
    // "Bend B" has no row of its own: its edge 12 is the second group of the face that "Bend A"
    // drives as master.
    ASSERT_EQ(RowNames(*dock), (QStringList{"Bend A", "Lid"}));
    ka::CartonFoldWidget* master = dock->RowWidgets()[0];
    EXPECT_FALSE(master->curveFaceButton->isHidden());
    EXPECT_TRUE(dock->RowWidgets()[1]->curveFaceButton->isHidden());
    // The angles come from the physical fold records, 10 for edge 11 and 30 for edge 13. The 30°
    // left on the first fold's node by the folded carton is not what its row shows.
    EXPECT_EQ(ShownAngles(*dock), (QVector<double>{10, 30}));

    // Two presses leave one editor.
    QTest::mouseClick(master->curveFaceButton, Qt::LeftButton);
    QTest::mouseClick(master->curveFaceButton, Qt::LeftButton);
    // An object given to deleteLater stays a child until its deferred delete event is handled, so
    // the events are sent before the editors are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(master->findChildren<ka::CurvedFaceEditor*>().size(), 1);
    ASSERT_NE(master->Editor(), nullptr);

    // The editor's change: the row shows the first group's angle and the dock pushes one macro
    // with a command per edge. (Keyed in animation mode: this hand-made carton has no die-line
    // faces for the curved builder to fold again.)
    document->timeLine.SetNumFrames(100);
    document->timeLine.SetTime(1.0f);
    document->animationMode = true;
    ka::PCurveFaceData face = master->CurvedFace();
    face.angles = {35.0f, 45.0f};
    // Watches the row's single-fold signal: if the editor's change also raised it, the master edge
    // would be sent twice.
    QSignalSpy single(master, &ka::CartonFoldWidget::angleChanged);
    Q_EMIT master->Editor()->updateCFEFoldAngles(face, {});
    document->animationMode = false;
    EXPECT_EQ(single.count(), 0);
    EXPECT_DOUBLE_EQ(master->angleSpinBox->value(), 35.0);
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("Set Fold Angle on Curved Face"));
    EXPECT_EQ(stack()->command(0)->childCount(), 2);
    // Gives the edge's offset in the current frame, or -999 when the frame has none, which is how
    // the undo is recognised below.
    const auto frameAngle = [this](int edge) { return document->CurrentFrame().foldAngles.value(edge, -999.0f); };
    // The frame keeps differences from the stored angles: 35 less 10 here and 45 less 20 for edge
    // 12, so both are 25.
    EXPECT_FLOAT_EQ(frameAngle(11), 25.0f);
    EXPECT_FLOAT_EQ(frameAngle(12), 25.0f);
    // Reopening starts from what the editor sent.
    EXPECT_EQ(master->CurvedFace().angles, (QVector<float>{35.0f, 45.0f}));
    ka::testing::KeepScreenshot(*master->Editor(), QStringLiteral("curve-editor.png"));

    stack()->undo();
    EXPECT_FLOAT_EQ(frameAngle(11), -999.0f);
    EXPECT_FLOAT_EQ(frameAngle(12), -999.0f);
    EXPECT_FLOAT_EQ(StoredAngle(*document, 2, 11), 10.0f);

    // Inconsistent face data is shown but not applied.
    face.angles = {5.0f};
    // One angle for two edge groups doesn't fit the face. The points' first segment falls at 60°
    // and the second at 90°, a turn of 30°, and the row shows that instead of the 5; 25.98 is
    // rounded, hence the tolerance.
    Q_EMIT master->Editor()->updateCFEFoldAngles(face, {QPointF(0, 0), QPointF(15, -25.98), QPointF(15, -56)});
    // The stack was undone to 0, so any pushed command would move the index to 1.
    EXPECT_EQ(stack()->index(), 0);
    EXPECT_NEAR(master->angleSpinBox->value(), 30.0, 0.1);

    // An external change (the undo of a command made elsewhere) writes the master row by its edge.
    ka::Model& model = document->models[2];
    // Record 0 belongs to edge 11. Writing it directly tells nobody, so the signal is raised by
    // hand on the next line.
    model.physicalFoldData.folds[0].angle = 12.0f;
    Q_EMIT document->externalFoldAngleChanged();
    EXPECT_DOUBLE_EQ(ShownAngles(*dock)[0], 12.0);
    EXPECT_DOUBLE_EQ(ShownAngles(*dock)[1], 30.0);
    // Refreshing the rows must not be taken for an edit, or each outside change would push a
    // command of its own.
    EXPECT_EQ(stack()->index(), 0);

    // An accepted editor goes.
    master->Editor()->accept();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(master->findChildren<ka::CurvedFaceEditor*>().isEmpty());
}

TEST_F(CartonDockTest, FoldRowShowsClampedAndReportsOnReturn)
{
    ka::PCurveFaceData none;
    ka::CartonFoldWidget wide(0, 200.0f, false, none, nullptr);
    EXPECT_DOUBLE_EQ(wide.angleSpinBox->value(), 180.0);
    EXPECT_FLOAT_EQ(wide.angle, 200.0f) << "showing does not write the clamped value back";
    EXPECT_TRUE(wide.curveFaceButton->isHidden());

    ka::CartonFoldWidget row(3, -45.678f, false, none, nullptr);
    EXPECT_EQ(row.angleSpinBox->text(), QStringLiteral("-45.68"));
    QSignalSpy spy(&row, &ka::CartonFoldWidget::angleChanged);
    row.angleSpinBox->setFocus();
    row.angleSpinBox->selectAll();
    QTest::keyClicks(row.angleSpinBox, QStringLiteral("12.5"));
    // Typing alone reports nothing; otherwise "12.5" would send several angles and leave as many
    // undo steps.
    EXPECT_EQ(spy.count(), 0);
    QTest::keyClick(row.angleSpinBox, Qt::Key_Return);
    ASSERT_EQ(spy.count(), 1);
    // The signal carries the edge id given to the constructor, then the angle.
    EXPECT_EQ(spy[0][0].toInt(), 3);
    EXPECT_FLOAT_EQ(spy[0][1].toFloat(), 12.5f);

    // A stored 200 stays in the carton until the row is edited.
    ka::Model& model = document->models[0];
    // Set before the selection, because the rows take their angles when they are built.
    model.nodes[NodeNamed(model, "Side")].FindModifier(ka::NodeModifier::Fold)->foldangle = 200.0f;
    Select({modelId(0)});
    EXPECT_DOUBLE_EQ(ShownAngles(*dock)[2], 180.0);
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_FLOAT_EQ(StoredAngle(*document, 0, 9), 200.0f);
}

// Picking a row goes the opposite way to Select: the dock changes the document's selection, and
// that change comes back to mark the row without dropping the list.
TEST_F(CartonDockTest, PickingARowSelectsItsFaces)
{
    Select({modelId(0)});
    dock->foldTreeWidget->topLevelItem(1)->setSelected(true);
    const uint front = node(0, "Bottom-Front");
    const uint back = node(0, "Bottom-Back");
    EXPECT_EQ(document->Selection(), QVector<uint>{front});
    // Only the front panel is selected itself, but the ids below cover both panels. The vectors
    // are compared in order, front before back.
    QVector<uint> below = document->IdsBelow(front) + document->IdsBelow(back);
    EXPECT_EQ(document->SelectionBelow(), below);
    EXPECT_EQ(MarkedRow(*dock), 1);
    EXPECT_EQ(RowNames(*dock).size(), 3);
}

TEST_F(CartonDockTest, ConvertAsksFirst)
{
    auto& prompts = ka::testing::ScriptedPrompts::Instance();
    QSignalSpy convert(document.data(), &ka::Document::convertCartonToMesh);
    prompts.AnswerMessage(ka::PromptButton::Cancel);
    QTest::mouseClick(dock->cartonToMeshButton, Qt::LeftButton);
    EXPECT_EQ(convert.count(), 0) << "no carton: the button is disabled";

    Select({modelId(2)});
    // Drops the answer scripted for the disabled button, which asked nothing, so the next click
    // meets just the one set after this.
    prompts.Reset();
    prompts.AnswerMessage(ka::PromptButton::Cancel);
    QTest::mouseClick(dock->cartonToMeshButton, Qt::LeftButton);
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Convert Carton to Standard Mesh"));
    EXPECT_TRUE(prompts.Messages()[0].text.endsWith(QStringLiteral("angles.\n\n Do you want to continue?")));
    EXPECT_EQ(convert.count(), 0);
    EXPECT_EQ(stack()->count(), 0);

    prompts.AnswerMessage(ka::PromptButton::Ok);
    QTest::mouseClick(dock->cartonToMeshButton, Qt::LeftButton);
    ASSERT_EQ(convert.count(), 1);
    // The argument matches the carton's place in the document's models, where the curved carton is
    // 2.
    EXPECT_EQ(convert[0][0].toInt(), 2);
}

TEST_F(CartonDockTest, Screenshot)
{
    Select({modelId(2)});
    dock->setFloating(true);
    dock->resize(340, 360);
    dock->show();
    // Here the pictures are the purpose, so the test stops if the window doesn't appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dock.get()));
    QTest::mouseClick(dock->RowWidgets()[0]->curveFaceButton, Qt::LeftButton);
    ka::CurvedFaceEditor* editor = dock->RowWidgets()[0]->Editor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    ka::testing::KeepScreenshot(*dock, QStringLiteral("curved-carton.png"));
    ka::testing::KeepScreenshot(*editor, QStringLiteral("curve-editor-open.png"));
    Select({modelId(0)});
    // Lets the event loop run briefly so the rows built for the other carton can be laid out and
    // painted before the picture is taken.
    QTest::qWait(20);
    ka::testing::KeepScreenshot(*dock, QStringLiteral("folded-carton.png"));
}

} // namespace
