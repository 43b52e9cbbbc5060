/*
 * Drives the carton editor dialog as a user would, by clicks, keys and mouse events, and checks
 * the die-line, its scene, the undo steps, the settings and the files that result. The fixture
 * empties the board folder and clears stored settings before a test, then opens dialogs whose
 * protected members a small subclass exposes. Answers to file choosers, message boxes and child
 * dialogs are queued in the shared ScriptedPrompts instance before the action that asks for them.
 * Die-lines are built straight into the edge list and the scene together, because the tests
 * compare the two. Undo steps are made by a press and release pair around an edit.
 */
#include "carton/editor/CartonEdgeItem.h"
#include "carton/editor/CartonError.h"
#include "carton/editor/CartonScene.h"
#include "carton/editor/CartonStoreCommand.h"
#include "carton/editor/CartonTemplate.h"
#include "carton/editor/LayoutSegment.h"
#include "carton/editor/LayoutVertex.h"
#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "document/Document.h"
#include "model/SingleObjectFile.h"
#include "templates/Substrate.h"
#include "templates/TemplateCmdStack.h"

#include "support/ScriptedPrompts.h"
#include "support/ShownMessageBoxes.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>
#include <QtEndian>

#include "ui_cartonTemplateClass.h"

#include <memory>

namespace {

using ka::CartonEdgeItem;
using ka::CartonScene;
using ka::testing::ScriptedPrompts;

/// The dialog with the members the tests look at made reachable.
class Dialog : public ka::CartonTemplate
{
public:
    // There is no parent widget, so the unique_ptr returned by Open is the sole owner of the
    // dialog.
    Dialog() : CartonTemplate(QSharedPointer<ka::Document>::create(false), QString(), nullptr) {}

    using CartonTemplate::curvedFaces;
    using CartonTemplate::errorItems;
    using CartonTemplate::hasBeenSplit;
    using CartonTemplate::layout;
    using CartonTemplate::qgdata;
    using CartonTemplate::restoredEditMode;
    using CartonTemplate::scaleCurvedFaces;
    using CartonTemplate::substrate;
    using CartonTemplate::useLegacy;
    using CartonTemplate::validGeneration;

    /// Appends an edge of one segment, shown in the scene as a load shows it.
    CartonEdgeItem* AddEdge(const QLineF& line, int type)
    {
        // The size before the append is the position the edge is about to take, so the third edge
        // is made with 2. The edge must therefore be appended to qgdata in the same call.
        auto* e = new CartonEdgeItem(quint32(qgdata.size()));
        e->edgeType = type;
        e->AppendLine(line);
        // The path is built from the segments, so this comes after AppendLine and before the item
        // is shown.
        e->RebuildPath();
        e->setFlag(QGraphicsItem::ItemIsSelectable, true);
        // The scene takes ownership of the item here, while qgdata keeps a plain pointer to it.
        Scene()->addItem(e);
        qgdata.append(e);
        // The scene gets the full list again after an append, which keeps Edges() equal to qgdata,
        // as the load and undo tests expect.
        Scene()->SetEdges(qgdata);
        return e;
    }

    /// One undoable edit the way a drag in the scene records it.
    template <typename Step>
    void Edit(const QString& text, const Step& edit)
    {
        // The press must come before the change and the release after it. The finished step holds
        // a state from either side, which the undo test reads through Before() and After().
        UndoMousePress(text);
        edit();
        UndoMouseRelease();
    }
};

/// A single-object archive of an edge list whose stored count is replaced (the last int32 of the
/// payload of an empty list).
QByteArray WithEdgeCount(const QByteArray& archive, qint32 count)
{
    // qUncompress expects a four-byte big-endian size in front of the zlib data. The archive has
    // eight bytes of its own there instead, so they are cut off and a size is put in their place.
    // The 1024 is a first guess for the buffer, which Qt enlarges when the data turns out to be
    // longer.
    QByteArray sized(4, '\0');
    qToBigEndian<quint32>(1024, sized.data());
    QByteArray payload = qUncompress(sized + archive.mid(8));
    // An empty list has nothing after its count, so the count is the last four bytes. With a
    // filled list this would overwrite edge data instead.
    qToBigEndian<qint32>(count, payload.data() + payload.size() - 4);
    // qCompress writes its own four-byte size, which mid(4) drops again so that the result has the
    // layout of the input: eight header bytes, then bare zlib data.
    return archive.left(8) + qCompress(payload).mid(4);
}

// The tests reach the settings through the program's own accessor, so they see what the dialog
// stored without opening a second settings object.
QSettings& Settings()
{
    return *ka::AppGlobals::Settings();
}

// The dialog fills its board list from the .sub files in this folder.
QString SubstrateFolder()
{
    return ka::SharedDataFolder() + QStringLiteral("/Substrates");
}

// Gives a test an empty board folder, default settings and a temporary folder for its files.
class CartonTemplateTest : public ::testing::Test
{
protected:
    // The board folder and the settings outlive a dialog and a test, so they are put back here and
    // not left to the test that changed them.
    void SetUp() override
    {
        // The folder is deleted with its contents and made again, because a board left by another
        // test would change the number of entries in the list.
        QDir(SubstrateFolder()).removeRecursively();
        QDir().mkpath(SubstrateFolder());
        // These keys are the ones the dialog reads or writes in the tests below. The spelling
        // CartonTemple is part of the stored key and has to match wherever it is used.
        for (const char* key : {"Substrate/lastSelected", "CartonTemple/useLegacy", "CartonTemple/scaleCurvedFaces",
                                "CartonTemple/showPreview", "Templates/CartonGeom"})
            Settings().remove(QLatin1String(key));
        // Die-line files go here, apart from the board folder that the dialog lists.
        folder = ka::testing::MakeTempFolder(QStringLiteral("carton"));
    }

    // Returns a dialog that is already on screen. Visibility checks, keyboard focus, view sizes
    // and screenshots depend on that. A timeout is recorded as a failure, but the dialog is still
    // returned.
    std::unique_ptr<Dialog> Open()
    {
        auto dialog = std::make_unique<Dialog>();
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }

    /// A die-line of three edges: a cut, a fold with an angle and a link group, a curve-group edge.
    static void MakeThreeEdges(Dialog& d)
    {
        // The edges run along three sides of a 100 by 50 rectangle, end to end: (0,0) to (100,0)
        // to (100,50) to (0,50). They hold positions 0, 1 and 2 in qgdata, and the tests address
        // them by those numbers.
        d.AddEdge(QLineF(0, 0, 100, 0), CartonEdgeItem::EdgeCut);
        CartonEdgeItem* fold = d.AddEdge(QLineF(100, 0, 100, 50), CartonEdgeItem::EdgeFold);
        fold->foldAngle = 90.0f;
        fold->linkFold = true;
        // Links are stored as positions in the edge list, so here the fold at position 1 is linked
        // with itself and with the curve at position 2.
        fold->linkEdges = {1, 2};
        fold->pathPoints = {QPointF(100, 0), QPointF(100, 50)};
        CartonEdgeItem* curve = d.AddEdge(QLineF(100, 50, 0, 50), CartonEdgeItem::EdgeCurvedFold);
        curve->curveGroupEdge = true;
        // Group membership goes by the master's iD and not by its position, so the fold must exist
        // first. The fold is not marked as a master here; tests that need a curve group set
        // curveGroupMaster themselves.
        curve->groupMasterID = fold->iD;
        curve->curveGroupPostion = 3;
        curve->isOutsideEdge = true;
    }

    QString folder;
};

// Pins the form as a user first sees it: names, classes, texts, tool tips and starting states with
// no die-line drawn. Changing one of them in the form means changing the table here as well.
TEST_F(CartonTemplateTest, FormHasItsWidgetsTextsAndStates)
{
    QStringList unmatched;
    // A Qt message handler is a plain function pointer, so the lambda cannot capture anything. The
    // static pointer is how it reaches the local list.
    static QStringList* sink = nullptr;
    sink = &unmatched;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        if (m.contains(QLatin1String("connectSlotsByName")))
            sink->append(m);
    });
    // The handler has to be in place before the dialog is built, because Qt reports slots it
    // cannot match by name during the form's set-up.
    auto d = Open();
    // The previous handler is restored before the checks, so no later message is written to a list
    // that has gone out of scope.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(unmatched.isEmpty()) << unmatched.join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(d->objectName(), QStringLiteral("cartonTemplateClass"));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Carton Template"));
    EXPECT_GE(d->width(), 1280);
    EXPECT_GE(d->height(), 740);
    EXPECT_FALSE(d->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));

    struct Expected
    {
        const char* name;
        const char* className;
        const char* text;
        const char* toolTip;
        bool enabled;
        bool checkable;
    };
    // Spaces at the ends of texts and tool tips count, since they are compared exactly. Undo,
    // delete, split and generate start disabled because there is nothing yet for them to work on.
    const Expected widgets[] = {
        {"selectButton", "QPushButton", "", "Select point", true, true},
        {"moveButton", "QPushButton", "", "Edit and move points mode", true, true},
        {"zoomButton", "QPushButton", "", "Zoom (Use Ctrl to zoom out )", true, true},
        {"fitToViewButton", "QPushButton", "", "Fit to screen", true, false},
        {"undoButton", "QPushButton", "", "Undo", false, false},
        {"delButton", "QPushButton", "", "Delete selected line", false, false},
        {"curveFaceButton", "QPushButton", "", "Curve Face from selected Fold", false, false},
        {"cutButton", "QPushButton", "", "Set selected line as a cut ", false, true},
        {"bridgeButton", "QPushButton", "", "Set selected line as a bridge fold", false, true},
        {"errorButton", "QPushButton", "", "Show or Hide Errors", true, true},
        {"foldAngleLabel", "QLabel", "Fold Angle", "", false, false},
        {"addSubButton", "QPushButton", "", "Add Substrate", true, true},
        {"splitButton", "QPushButton", "Split Lines", "Split DXF Line Data", false, false},
        {"updateButton", "QPushButton", "  Generate Model  ", "", false, false},
        {"resetButton", "QPushButton", "Clear", "Reset to defaults", true, false},
        {"importButton", "QPushButton", "  Import Dieline  ", "Import DXF Data", true, false},
        {"loadDataButton", "QPushButton", "Load", "Load data", true, false},
        {"saveDataButton", "QPushButton", "Save", "Save data", true, false},
        {"hidePreviewButton", "QPushButton", "  Hide Preview  ", "", true, false},
        {"useLegacyCheckBox", "QCheckBox", "Use Legacy", "", true, true},
        {"scaleFacesCheckBox", "QCheckBox", "Scale Curved Faces", "Use Accurate Face Scaling for Curved Folds ", true,
         true},
        {"addModelButton", "QPushButton", "  Add Model to Scene  ", "Add Model to Scene", true, false},
        {"cancelButton", "QPushButton", "Cancel", "", true, false},
    };
    for (const Expected& w : widgets) {
        // findChild gives null for a missing name, so the assertion ends the test before the
        // pointer is used.
        auto* widget = d->findChild<QWidget*>(QLatin1String(w.name));
        ASSERT_NE(widget, nullptr) << w.name;
        EXPECT_STREQ(widget->metaObject()->className(), w.className) << w.name;
        EXPECT_EQ(widget->toolTip(), QLatin1String(w.toolTip)) << w.name;
        EXPECT_EQ(widget->isEnabled(), w.enabled) << w.name;
        // Text is compared for buttons and labels, and checkable for buttons alone. The checkable
        // entry in a label's row has no effect.
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            EXPECT_EQ(button->text(), QLatin1String(w.text)) << w.name;
            EXPECT_EQ(button->isCheckable(), w.checkable) << w.name;
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), QLatin1String(w.text)) << w.name;
        }
    }
    auto& ui = d->Form();
    EXPECT_STREQ(ui.foldAngleSpinBox->metaObject()->className(), "ka::DoubleSpinBox");
    // Qt shows the special text when the value equals the minimum. With a minimum of -181, "Multi"
    // takes that one value and the angles from -180 to 180 stay free for real folds.
    EXPECT_EQ(ui.foldAngleSpinBox->minimum(), -181.0);
    EXPECT_EQ(ui.foldAngleSpinBox->maximum(), 180.0);
    EXPECT_EQ(ui.foldAngleSpinBox->specialValueText(), QStringLiteral("Multi"));
    // Without keyboard tracking, typing 90 does not first report a change to 9.
    EXPECT_FALSE(ui.foldAngleSpinBox->keyboardTracking());
    EXPECT_TRUE(ui.selectButton->isChecked());
    EXPECT_TRUE(ui.errorButton->isChecked());
    EXPECT_FALSE(ui.showDebugCheckBox->isVisible());
    EXPECT_FALSE(ui.addModelButton->autoDefault());
    EXPECT_EQ(ui.statusLabel->text(), QString());
    EXPECT_EQ(ui.groupBox->title(), QStringLiteral("Editor"));
    EXPECT_EQ(ui.previewGroup->title(), QStringLiteral("Preview"));
    EXPECT_EQ(ui.previewLayout->count(), 1) << "the 3D preview sits in the preview layout";

    // The board buttons are checkable: a click toggles their look as it opens the editor.
    ScriptedPrompts::Instance().AnswerDialog([](QDialog&) { return int(QDialog::Rejected); });
    // The answer is queued before the click because the click itself opens the board editor, which
    // needs its answer at that moment.
    QTest::mouseClick(ui.addSubButton, Qt::LeftButton);
    EXPECT_TRUE(ui.addSubButton->isChecked());
    EXPECT_EQ(ScriptedPrompts::Instance().Dialogs().size(), 1);
}

// The stages build on each other: an empty folder, then one good board, then a remembered name
// without a file, then the good board's file damaged. Their order matters, since the later ones
// use the file written by the second.
TEST_F(CartonTemplateTest, BoardListShowsDecodedNamesAndFallsBackToTheDefaultBoard)
{
    {
        // The dialog is closed at the end of the block, and the next stage opens a new one that
        // reads the changed folder.
        auto d = Open();
        QComboBox* combo = d->Form().substrateCombo;
        ASSERT_EQ(combo->count(), 1) << "an empty Substrates folder lists the built-in board only";
        EXPECT_EQ(combo->itemText(0), QStringLiteral("Default Substrate"));
    }

    ka::Substrate board;
    board.thickness = 0.5f;
    // A board name may hold characters that a file name cannot, so the slash is stored
    // percent-encoded. The file and the setting keep A%2FB, and the list shows A/B.
    ka::SaveSingleObject(SubstrateFolder() + QStringLiteral("/A%2FB.sub"), board);
    {
        auto d = Open();
        QComboBox* combo = d->Form().substrateCombo;
        ASSERT_EQ(combo->count(), 1);
        EXPECT_EQ(combo->itemText(0), QStringLiteral("A/B"));
        EXPECT_FLOAT_EQ(d->substrate.thickness, 0.5f) << "the listed board is read and applied";
        EXPECT_EQ(Settings().value(QStringLiteral("Substrate/lastSelected")).toString(), QStringLiteral("A%2FB"));

        // Editing the board saves it under its name through the board editor; the list is read again.
        Settings().remove(QStringLiteral("Substrate/lastSelected"));
        // The key was removed just before, so finding it again below shows that the edit stored it
        // and not the opening of the dialog.
        ScriptedPrompts::Instance().AnswerDialog([](QDialog& editor) {
            editor.findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
            return editor.result();
        });
        d->Form().editSubButton->click();
        EXPECT_EQ(Settings().value(QStringLiteral("Substrate/lastSelected")).toString(), QStringLiteral("A%2FB"));
        EXPECT_EQ(combo->currentText(), QStringLiteral("A/B"));
    }

    // The remembered board is gone: the dialog warns and uses entry 0 with the default board.
    Settings().setValue(QStringLiteral("Substrate/lastSelected"), QStringLiteral("Gone"));
    // The warning comes up while the dialog opens, so its answer must be queued before Open is
    // called.
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    auto d = Open();
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Substrate Load Error"));
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].text,
              QStringLiteral("Error: Selected substrate file does not appear to exist on disk."));
    EXPECT_EQ(d->Form().substrateCombo->currentIndex(), 0);
    // The board file with thickness 0.5 is still in the folder and is entry 0. A value of 0.0
    // shows that the default board is in use and not the board that the entry names.
    EXPECT_FLOAT_EQ(d->substrate.thickness, 0.0f);
    d->ResetEditor();
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), 1) << "a board that is gone is reported once";

    // A damaged board file is reported the same way instead of ending the program.
    QFile damaged(SubstrateFolder() + QStringLiteral("/A%2FB.sub"));
    // Opening for writing truncates the file, so none of the good board's bytes remain.
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a board");
    damaged.close();
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    // Entry 0 is still selected and names the file just damaged, so applying it reads that file
    // again. Its message is the second one, at index 1.
    d->ApplySelectedSubstrate();
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 2);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[1].title, QStringLiteral("Substrate Load Error"));
}

// Checks the saved bytes with a separate Python reader before loading them back. A mistake made
// the same way in writing and reading would pass a plain round trip, but not this.
TEST_F(CartonTemplateTest, CartonDataFileIsReadByAnIndependentReaderAndLoadsBack)
{
    const QString path = folder + QStringLiteral("/x.ctd");
    quint32 highest = 0;
    {
        auto d = Open();
        MakeThreeEdges(*d);
        // The largest iD in the file is kept for the check at the end, after the dialog that made
        // these edges is gone.
        for (const CartonEdgeItem* e : d->qgdata)
            highest = std::max(highest, e->iD);
        ScriptedPrompts::Instance().AnswerFiles({path});
        d->Form().saveDataButton->click();
        ASSERT_EQ(ScriptedPrompts::Instance().FileRequests().size(), 1);
        EXPECT_TRUE(ScriptedPrompts::Instance().FileRequests()[0].directory.endsWith(QStringLiteral("/.ctd")))
            << "no file loaded: the suggested name is empty";
        EXPECT_EQ(ScriptedPrompts::Instance().FileRequests()[0].filter,
                  QStringLiteral("Carton Template Data Files (*.ctd)"));
    }

    QString output;
    // The reader prints JSON and reports success by exit code 0. The test needs python3 to be
    // found under that name, and a failure shows the reader's output.
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("python3"),
                                      {ka::testing::SourceDir() + QStringLiteral("/tests/carton/ctd_reader.py"), path},
                                      &output),
              0)
        << output.toStdString();
    const QJsonObject file = QJsonDocument::fromJson(output.toUtf8()).object();
    ASSERT_EQ(file.value(QStringLiteral("count")).toInt(), 3) << output.toStdString();
    const QJsonArray edges = file.value(QStringLiteral("edges")).toArray();
    const QJsonObject fold = edges[1].toObject();
    // The number is written out and not taken from EdgeFold, so renumbering the enum fails here.
    // Files already saved would be read with the wrong types after such a change.
    EXPECT_EQ(fold.value(QStringLiteral("edgeType")).toInt(), 2);
    EXPECT_EQ(fold.value(QStringLiteral("index")).toInt(), 1);
    EXPECT_EQ(fold.value(QStringLiteral("foldAngle")).toDouble(), 90.0);
    EXPECT_TRUE(fold.value(QStringLiteral("linkFold")).toBool());
    EXPECT_EQ(fold.value(QStringLiteral("linkEdges")).toArray(), (QJsonArray{1, 2}));
    EXPECT_EQ(fold.value(QStringLiteral("pathPoints")).toArray().size(), 2);
    EXPECT_EQ(fold.value(QStringLiteral("edgeLines")).toArray()[0].toArray(), (QJsonArray{100, 0, 100, 50}));
    const QJsonObject curve = edges[2].toObject();
    EXPECT_EQ(curve.value(QStringLiteral("curveGroupPostion")).toInt(), 3);
    EXPECT_EQ(quint32(curve.value(QStringLiteral("groupMasterID")).toDouble()),
              quint32(fold.value(QStringLiteral("iD")).toDouble()));
    EXPECT_TRUE(curve.value(QStringLiteral("isOutsideEdge")).toBool());

    // A new dialog has no die-line, so the load asks no overwrite question and a path is the one
    // answer it needs.
    auto d = Open();
    ScriptedPrompts::Instance().AnswerFiles({path});
    d->Form().loadDataButton->click();
    ASSERT_EQ(d->qgdata.size(), 3);
    EXPECT_EQ(d->Scene()->Edges().size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d->qgdata[i]->scene(), d->Scene());
        EXPECT_EQ(d->qgdata[i]->index, quint32(i));
        EXPECT_EQ(d->qgdata[i]->zValue(), 20.0);
    }
    EXPECT_EQ(d->qgdata[1]->foldAngle, 90.0f);
    // A loaded die-line counts as already split, which goes with the generate button being enabled
    // below.
    EXPECT_TRUE(d->hasBeenSplit);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Carton Template - x.ctd"));
    EXPECT_TRUE(d->Form().updateButton->isEnabled());
    // The load is not an undoable step, so undo cannot lead back to the state before it.
    EXPECT_FALSE(d->CommandStack()->Stack()->canUndo());
    // Curve group members name their master by iD. If a new edge repeated a loaded one, a member
    // could belong to two masters.
    CartonEdgeItem fresh;
    EXPECT_GT(fresh.iD, highest) << "a new edge never repeats a stored identity";

    // Saving again suggests the loaded file's name.
    ScriptedPrompts::Instance().AnswerFiles({});
    // No path is chosen this time; what matters is the name that the request suggested.
    d->Form().saveDataButton->click();
    EXPECT_TRUE(ScriptedPrompts::Instance().FileRequests().last().directory.endsWith(QStringLiteral("/x.ctd")));
}

// Covers two kinds of bad input: files that cannot be read, which must change nothing, and
// readable files with positions out of range, which load with those positions dropped.
TEST_F(CartonTemplateTest, BadCartonDataKeepsTheDieLineAndStoredPositionsAreChecked)
{
    auto d = Open();
    MakeThreeEdges(*d);
    // The list holds pointers, so the later comparison also fails if the edges are replaced by
    // equal copies.
    const QVector<CartonEdgeItem*> before = d->qgdata;

    // Damaged or hostile files: not an archive, cut short, and an edge count far beyond what the
    // bytes can hold (which must not make millions of edges).
    QByteArray good;
    ka::SaveSingleObjectToBytes(good, d->qgdata);
    // The empty list supplies the archive for count.ctd. Its count is raised to 2147483647, the
    // largest signed 32-bit value, while no edge data follows.
    QByteArray empty;
    ka::SaveSingleObjectToBytes(empty, QVector<CartonEdgeItem*>());
    const struct
    {
        const char* name;
        QByteArray bytes;
    } files[] = {{"text.ctd", QByteArray("this is no carton")},
                 {"empty.ctd", QByteArray()},
                 {"cut.ctd", good.left(good.size() / 2)},
                 {"count.ctd", WithEdgeCount(empty, 0x7FFFFFFF)}};
    for (const auto& f : files) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(f.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(f.bytes);
        file.close();
        // The file answer and the two message answers belong to a single click. The messages are
        // answered in order: Yes to the overwrite question, then Ok to the load error.
        ScriptedPrompts::Instance().AnswerFiles({path});
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes); // replace the drawn die-line
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        d->Form().loadDataButton->click();
        ASSERT_FALSE(ScriptedPrompts::Instance().Messages().isEmpty()) << f.name;
        EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("Carton Data Load Error"))
            << f.name;
        EXPECT_EQ(d->qgdata, before) << f.name << ": a failed load keeps the die-line";
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Carton Template")) << f.name;
    }

    // Positions outside the edge list or the curve group's eleven places are dropped on load.
    d->qgdata[1]->linkEdges = {1, 7, -2, 2};
    // Three edges allow positions 0 to 2, so of the links 1, 7, -2 and 2 only 1 and 2 remain, in
    // that order. Eleven places are numbered 0 to 10, so 40 becomes -1, which means no place.
    d->qgdata[2]->curveGroupPostion = 40;
    // Marking the fold as master makes the load build one curve group, with the fold's position 1
    // as its masterEdgeIndex.
    d->qgdata[1]->curveGroupMaster = true;
    const QString path = folder + QStringLiteral("/positions.ctd");
    // Saving writes the out-of-range values as they are, so it is the load that has to deal with
    // them. Both calls go past the buttons and need no queued answers.
    d->SaveCartonData(path);
    // The marker points to an edge that the load replaces, so keeping it would leave a pointer to
    // an edge of the old die-line.
    d->errorItems.append(new ka::CartonError(ka::CartonError::StoredLocation, 1, ka::CartonError::Advisory, d->qgdata[0]));
    d->LoadCartonData(path);
    EXPECT_TRUE(d->errorItems.isEmpty()) << "markers of the old edges go with them";
    ASSERT_EQ(d->qgdata.size(), 3);
    EXPECT_EQ(d->qgdata[1]->linkEdges, (QVector<int>{1, 2}));
    EXPECT_EQ(d->qgdata[2]->curveGroupPostion, -1);
    ASSERT_EQ(d->curvedFaces.size(), 1);
    EXPECT_EQ(d->curvedFaces[0].masterEdgeIndex, 1);
    EXPECT_TRUE(d->curvedFaces[0].edgeIDs[1].isEmpty());
}

// Load over a drawn die-line asks first, as Clear and Import do; No (or Return on the toolkit's own
// box) keeps the drawing and its undo steps, Yes loads the file.
TEST_F(CartonTemplateTest, LoadOverADrawnDieLineAsksAndKeepsItWithItsUndoSteps)
{
    const QString path = folder + QStringLiteral("/saved.ctd");
    {
        // The saved file holds one edge and the drawing will hold three, so the size of the list
        // tells which of them is in the editor.
        auto saved = Open();
        saved->AddEdge(QLineF(0, 0, 40, 0), CartonEdgeItem::EdgeCut);
        saved->SaveCartonData(path);
    }
    auto d = Open();
    MakeThreeEdges(*d);
    // The two edits give an undo history of two steps. A load that was refused must leave both the
    // count and the index at 2.
    d->Edit(QStringLiteral("Set Line(s) To Cut"), [&] { d->qgdata[1]->edgeType = CartonEdgeItem::EdgeCut; });
    d->Edit(QStringLiteral("Set Line(s) To None"), [&] { d->qgdata[0]->edgeType = CartonEdgeItem::EdgeNone; });
    QUndoStack* steps = d->CommandStack()->Stack();
    ASSERT_EQ(steps->index(), 2);
    // This is a copy of the pointers and not a constant, because undo and redo put new edges in
    // the list. The lambda below captures it by reference and so compares with the latest copy.
    QVector<CartonEdgeItem*> drawn = d->qgdata;
    const auto kept = [&](const char* how) {
        EXPECT_EQ(d->qgdata, drawn) << how;
        EXPECT_EQ(d->Scene()->Edges(), drawn) << how;
        EXPECT_EQ(d->qgdata[0]->edgeType, int(CartonEdgeItem::EdgeNone)) << how;
        EXPECT_EQ(steps->count(), 2) << how;
        EXPECT_EQ(steps->index(), 2) << how;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Carton Template")) << how;
    };

    ScriptedPrompts::Instance().AnswerFiles({path});
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    d->Form().loadDataButton->click();
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    const ka::MessageRequest& question = ScriptedPrompts::Instance().Messages()[0];
    EXPECT_EQ(question.title, QStringLiteral("Data Overwrite Warning"));
    EXPECT_EQ(question.buttons, ka::PromptButton::Yes | ka::PromptButton::No);
    EXPECT_EQ(question.defaultButton, ka::PromptButton::No);
    kept("No");
    // Undo turns edge 0 from None back to Cut, and the redo that follows returns the index to 2,
    // as the next call of kept requires.
    d->Form().undoButton->click();
    EXPECT_EQ(d->qgdata[0]->edgeType, int(CartonEdgeItem::EdgeCut)) << "its undo steps still undo";
    d->Form().redoButton->click();
    drawn = d->qgdata; // an undo step restores edges of its own

    // The toolkit's own box, answered with Return.
    {
        // No message answer is queued for this part: a real box is shown and gets a Return key,
        // which presses its default button, No.
        ka::testing::ShownMessageBoxes shown([](QMessageBox& box) {
            // The picture is taken first, since Return closes the box.
            ka::testing::KeepScreenshot(box, QStringLiteral("load-over-dieline-question.png"));
            QTest::keyClick(&box, Qt::Key_Return);
        });
        ScriptedPrompts::Instance().AnswerFiles({path});
        d->Form().loadDataButton->click();
        EXPECT_EQ(shown.Titles(), QStringList{QStringLiteral("Data Overwrite Warning")});
    }
    kept("Return");

    ScriptedPrompts::Instance().AnswerFiles({path});
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    d->Form().loadDataButton->click();
    ASSERT_EQ(d->qgdata.size(), 1);
    // After a confirmed load the steps of the replaced drawing are gone too, as they would bring
    // back edges of another die-line.
    EXPECT_FALSE(steps->canUndo());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Carton Template - saved.ctd"));
}

// Follows four steps back and forth, with changes made between them that have no step of their
// own. It checks what a step stores: edges and edit mode, but not curve groups, which are built
// again from the edges.
TEST_F(CartonTemplateTest, UndoStepsHoldFreshStatesAndRebuildTheScene)
{
    auto d = Open();
    MakeThreeEdges(*d);
    // The fold becomes the master of its own group, with the curve already a member at place 3.
    // Without the flag no group would be built after an undo.
    d->qgdata[1]->curveGroupMaster = true;
    d->qgdata[1]->groupMasterID = d->qgdata[1]->iD;
    ka::TemplateCmdStack* stack = d->CommandStack();

    d->Edit(QStringLiteral("Set Line(s) To Cut"), [&] { d->qgdata[1]->edgeType = CartonEdgeItem::EdgeCut; });
    d->Edit(QStringLiteral("Set Line(s) To None"), [&] { d->qgdata[0]->edgeType = CartonEdgeItem::EdgeNone; });
    ASSERT_EQ(stack->Stack()->count(), 2);
    // The stack returns plain QUndoCommand pointers. The cast holds because the steps made through
    // Edit are CartonStoreCommand objects.
    const auto* first = static_cast<const ka::CartonStoreCommand*>(stack->Stack()->command(0));
    const auto* second = static_cast<const ka::CartonStoreCommand*>(stack->Stack()->command(1));
    EXPECT_EQ(first->id(), 1);
    EXPECT_FALSE(first->Restored());
    EXPECT_EQ(second->Before(), first->After()) << "nothing changed between the edits";
    EXPECT_TRUE(d->Form().undoButton->isEnabled());

    // An edit without a step of its own (a quarter turn, a fold angle) between two edits survives
    // undoing the second one.
    d->qgdata[2]->foldAngle = 45.0f;
    // The press takes the current state, so the 45 degrees enter this step's earlier state.
    // Reusing the later state of the step before would bring back the old angle on undo.
    d->Edit(QStringLiteral("Set Line To Fold"), [&] { d->qgdata[0]->edgeType = CartonEdgeItem::EdgeFold; });
    // The mode changes between the third and the fourth step. The state before the move therefore
    // has MovePoints, and the state before the fold edit has SelectLines, which the two undos
    // below tell apart.
    d->Scene()->SetMode(CartonScene::MovePoints);
    d->Edit(QStringLiteral("Move Point(s)"), [&] { d->qgdata[0]->SetEndPoint(QPointF(90, 0)); });
    d->Form().undoButton->click();
    ASSERT_EQ(d->qgdata.size(), 3);
    EXPECT_EQ(d->qgdata[0]->EndPoint(), QPointF(100, 0));
    // The first undo takes back the move alone, so the fold type from the step before it is still
    // there.
    EXPECT_EQ(d->qgdata[0]->edgeType, int(CartonEdgeItem::EdgeFold));
    EXPECT_EQ(d->Scene()->Mode(), int(CartonScene::MovePoints)) << "the state before the move was in move mode";
    EXPECT_TRUE(d->Form().moveButton->isChecked());
    d->Form().undoButton->click();
    EXPECT_EQ(d->qgdata[0]->edgeType, int(CartonEdgeItem::EdgeNone));
    EXPECT_EQ(d->Scene()->Mode(), int(CartonScene::SelectLines));
    EXPECT_TRUE(d->Form().selectButton->isChecked());
    EXPECT_EQ(d->qgdata[2]->foldAngle, 45.0f) << "the change made outside a step is kept";
    // Undone commands stay on the stack until a new one is pushed. With the index at 2, command 2
    // can still be read, and it is the fold edit just undone.
    const auto* third = static_cast<const ka::CartonStoreCommand*>(stack->Stack()->command(2));
    EXPECT_TRUE(third->Restored());
    // The curve groups follow the restored edges (they are not part of the stored state).
    ASSERT_EQ(d->curvedFaces.size(), 1);
    // The group is looked up with the restored curve's iD at place 3, the curveGroupPostion set by
    // MakeThreeEdges. Its angle is the 45 set outside the steps.
    EXPECT_EQ(d->curvedFaces[0].edgeIDs[3], (QVector<quint32>{d->qgdata[2]->iD}));
    EXPECT_EQ(d->curvedFaces[0].angles[3], 45.0f);

    // Undo and redo rebuild a new scene from the restored edges, in the mode that was stored.
    const CartonScene* undone = d->Scene();
    // Two redos take the index from 2 back to 4, past the fold edit and the move.
    d->Form().redoButton->click();
    d->Form().redoButton->click();
    EXPECT_NE(d->Scene(), undone);
    EXPECT_EQ(d->qgdata[0]->EndPoint(), QPointF(90, 0));
    EXPECT_EQ(d->Scene()->Mode(), int(CartonScene::MovePoints));
    EXPECT_EQ(d->Scene()->Edges(), d->qgdata);
    for (const CartonEdgeItem* e : d->qgdata) {
        EXPECT_EQ(e->scene(), d->Scene());
        EXPECT_TRUE(e->flags().testFlag(QGraphicsItem::ItemIsSelectable));
    }
    EXPECT_EQ(d->restoredEditMode, int(CartonScene::MovePoints));
    EXPECT_TRUE(d->Form().splitButton->isEnabled());

    // Ctrl+Z in the editor undoes the editor's step, never the program's, even with an application
    // shortcut on the program's undo stack.
    QUndoStack program;
    auto* programEdit = new QUndoCommand(QStringLiteral("program edit"));
    // Pushing runs the command and hands it to the stack, so the program's index is now 1. It
    // would fall to 0 if the shortcut reached this stack.
    program.push(programEdit);
    QMainWindow window;
    QAction* undo = program.createUndoAction(&window);
    undo->setShortcut(QKeySequence::Undo);
    undo->setShortcutContext(Qt::ApplicationShortcut);
    window.addAction(undo);
    window.show();
    // Showing the second window can take activation from the dialog, so the dialog is activated
    // again before the key is sent.
    d->activateWindow();
    // All four steps are applied at this point, so the key must move the index from 4 to 3.
    const int before = stack->Stack()->index();
    d->Form().editorGraphicsView->setFocus();
    QTest::keyClick(d->Form().editorGraphicsView, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(program.index(), 1);
    EXPECT_EQ(stack->Stack()->index(), before - 1);
}

TEST_F(CartonTemplateTest, ViewFitsZoomsAndPans)
{
    auto d = Open();
    QGraphicsView* view = d->Form().editorGraphicsView;
    d->Form().fitToViewButton->click();
    // An empty scene has an empty rectangle at the origin. The margin of 10 on each side turns it
    // into a square from -10 to 10.
    EXPECT_EQ(view->sceneRect(), QRectF(-10, -10, 20, 20));

    MakeThreeEdges(*d);
    d->FitView();
    const QRectF fitted = view->sceneRect();
    EXPECT_EQ(fitted, d->Scene()->itemsBoundingRect().adjusted(-10, -10, 10, 10));

    // A zoom click moves every side by a tenth of the visible width, outwards with Ctrl.
    d->Form().zoomButton->click();
    EXPECT_EQ(d->Scene()->Mode(), int(CartonScene::ZoomClick));
    const struct
    {
        bool ctrl;
        double sign;
    } steps[] = {{false, -1.0}, {true, 1.0}};
    for (const auto& step : steps) {
        // The key goes to the dialog, which passes the direction on to the scene: zoomIn is 0
        // while Ctrl is held and 1 after its release.
        if (step.ctrl)
            QTest::keyPress(d.get(), Qt::Key_Control);
        // The visible area is read before the signal, because the zoom changes it. The expected
        // rectangle is worked out from this earlier size.
        const QRectF v = view->mapToScene(view->viewport()->rect()).boundingRect();
        const QPointF c(50, 25);
        // The signal is emitted directly, so the centre is exactly (50, 25) and not a point
        // rounded to a pixel by a mouse click.
        Q_EMIT d->Scene()->zoomInOut(c);
        // The product is taken in float on purpose of the comparison below: 0.1f is about 1.5e-9
        // larger than 0.1, so for a width of 200 a double product would be off by some 3e-7, far
        // over the 1e-9 tolerance.
        const double dd = double(0.1f * float(v.width()));
        // With 200 units visible, dd is about 20. A plain click puts the left side at 50 - (100 -
        // 20) = -30 with a width of 160; with Ctrl it is 50 - (100 + 20) = -70 with a width of
        // 240.
        const QRectF expected(c.x() - (v.width() / 2 + step.sign * dd), c.y() - (v.height() / 2 + step.sign * dd),
                              v.width() + 2 * step.sign * dd, v.height() + 2 * step.sign * dd);
        EXPECT_NEAR(view->sceneRect().left(), expected.left(), 1e-9) << step.ctrl;
        EXPECT_NEAR(view->sceneRect().right(), expected.right(), 1e-9) << step.ctrl;
        EXPECT_NEAR(view->sceneRect().top(), expected.top(), 1e-9) << step.ctrl;
        EXPECT_NEAR(view->sceneRect().bottom(), expected.bottom(), 1e-9) << step.ctrl;
        if (step.ctrl) {
            EXPECT_EQ(d->Scene()->zoomIn, 0);
            QTest::keyRelease(d.get(), Qt::Key_Control);
            EXPECT_EQ(d->Scene()->zoomIn, 1);
        }
    }

    // P held pans; its release gives back the mode and cursor it found.
    const Qt::CursorShape zoomShape = view->cursor().shape();
    QTest::keyPress(d.get(), Qt::Key_P);
    EXPECT_EQ(d->Scene()->Mode(), int(CartonScene::Pan));
    EXPECT_EQ(view->cursor().shape(), Qt::OpenHandCursor);
    QTest::keyRelease(d.get(), Qt::Key_P);
    EXPECT_EQ(d->Scene()->Mode(), int(CartonScene::ZoomClick));
    EXPECT_EQ(view->cursor().shape(), zoomShape);
    // With the pan button chosen, P changes nothing.
    d->Form().panButton->click();
    // The mode is already Pan, so the release must not switch to the zoom mode remembered from the
    // earlier use of P.
    QTest::keyPress(d.get(), Qt::Key_P);
    QTest::keyRelease(d.get(), Qt::Key_P);
    EXPECT_EQ(d->Scene()->Mode(), int(CartonScene::Pan));

    // Selection keys.
    QTest::keyClick(d.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(d->qgdata[0]->isSelected());
    EXPECT_TRUE(d->qgdata[1]->isSelected());
    EXPECT_TRUE(d->qgdata[2]->isSelected());
    QTest::keyClick(d.get(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(d->qgdata[0]->isSelected());
    EXPECT_FALSE(d->qgdata[1]->isSelected());
}

TEST_F(CartonTemplateTest, ArrowKeysNudgeSelectedPointsOnlyInTheEditorInMoveMode)
{
    auto d = Open();
    MakeThreeEdges(*d);
    // The fit leaves 10 units around the die-line, so the selection band drawn below, which
    // reaches above and to the right of its corner, falls in the visible area.
    d->FitView();
    CartonScene* scene = d->Scene();
    QGraphicsView* view = d->Form().editorGraphicsView;
    QWidget* angle = d->Form().foldAngleSpinBox;
    // A disabled widget cannot take the focus, and one case needs the focus in this box.
    angle->setEnabled(true);
    // Sends press, move and release straight to the viewport at the pixels that match the scene
    // points. Delivery is immediate, so the selection is ready when the lambda returns.
    auto drag = [view](const QPointF& from, const QPointF& to) {
        const QPoint a = view->mapFromScene(from);
        const QPoint b = view->mapFromScene(to);
        QMouseEvent press(QEvent::MouseButtonPress, a, view->viewport()->mapToGlobal(a), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &press);
        QMouseEvent move(QEvent::MouseMove, b, view->viewport()->mapToGlobal(b), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        QMouseEvent release(QEvent::MouseButtonRelease, b, view->viewport()->mapToGlobal(b), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &release);
    };
    // The signal carries new positions, collected here. The connection holds for this scene object
    // alone, so the test must not undo or redo, which would put another scene in its place.
    QVector<QPointF> moves;
    QObject::connect(scene, &CartonScene::pointChanged, d.get(),
                     [&moves](const QPointF& p, const QVector<ka::CartonPoint::PointData>&) { moves.append(p); });
    // A plain arrow moves by 1 unit and Shift reduces that to 0.1. Scene y grows downwards, so Up
    // is negative. The last two cases expect no move: one has the focus outside the editor, the
    // other is not in move mode.
    const struct
    {
        int mode;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QWidget* focus;
        QPointF delta; // null: no move
    } cases[] = {
        {CartonScene::MovePoints, Qt::Key_Up, Qt::NoModifier, view, QPointF(0, -1.0)},
        {CartonScene::MovePoints, Qt::Key_Down, Qt::NoModifier, view, QPointF(0, 1.0)},
        {CartonScene::MovePoints, Qt::Key_Left, Qt::ShiftModifier, view, QPointF(-0.1, 0)},
        {CartonScene::MovePoints, Qt::Key_Right, Qt::ShiftModifier, view, QPointF(0.1, 0)},
        {CartonScene::MovePoints, Qt::Key_Down, Qt::NoModifier, angle, QPointF()},
        {CartonScene::SelectLines, Qt::Key_Left, Qt::NoModifier, view, QPointF()},
    };
    for (const auto& c : cases) {
        // One handle at (100, 0), selected with a band in move mode.
        scene->SetMode(CartonScene::SelectLines);
        // Passing through SelectLines makes this a real change of mode even when the case before
        // ended in MovePoints.
        scene->SetMode(CartonScene::MovePoints);
        auto* handle = new ka::CartonPoint(QPointF(100, 0));
        scene->addItem(handle);
        scene->SetPoints({handle});
        drag(QPointF(90, -8), QPointF(110, 8));
        ASSERT_EQ(scene->SelectedPoints().size(), 1);
        // The band needs move mode, so the case's own mode is set after the handle has been
        // selected.
        scene->SetMode(c.mode);
        // Cleared after the set-up, so that the count below covers the key press and nothing from
        // the drag or the mode change.
        moves.clear();
        c.focus->setFocus();
        QTest::keyClick(c.focus, c.key, c.modifiers);
        if (c.delta.isNull()) {
            EXPECT_TRUE(moves.isEmpty()) << c.mode << " key " << c.key;
            continue;
        }
        ASSERT_EQ(moves.size(), 1) << "once per press, however many objects see the event";
        // The value is the handle's new position and not the distance: Shift+Left from (100, 0)
        // gives (99.9, 0).
        const QPointF moved = moves[0];
        EXPECT_NEAR(moved.x(), 100.0 + c.delta.x(), 1e-6) << c.key;
        EXPECT_NEAR(moved.y(), c.delta.y(), 1e-6) << c.key;
    }
}

// The settings are read while the dialog is still open, so the values must be written on the click
// and not on closing.
TEST_F(CartonTemplateTest, UseLegacyAndScaleCurvedFacesAreStoredAtOnce)
{
    auto d = Open();
    auto& ui = d->Form();
    // The button starts disabled without a selection. It is enabled by hand here so that legacy
    // mode has something to switch off and later give back.
    ui.bridgeButton->setEnabled(true);
    ui.useLegacyCheckBox->click();
    EXPECT_TRUE(d->useLegacy);
    EXPECT_TRUE(Settings().value(QStringLiteral("CartonTemple/useLegacy")).toBool());
    EXPECT_FALSE(ui.scaleFacesCheckBox->isEnabled());
    EXPECT_FALSE(ui.bridgeButton->isEnabled());
    ui.useLegacyCheckBox->click();
    EXPECT_FALSE(Settings().value(QStringLiteral("CartonTemple/useLegacy")).toBool());
    EXPECT_TRUE(ui.scaleFacesCheckBox->isEnabled());
    EXPECT_TRUE(ui.bridgeButton->isEnabled());
    ui.scaleFacesCheckBox->click();
    EXPECT_TRUE(d->scaleCurvedFaces);
    EXPECT_TRUE(Settings().value(QStringLiteral("CartonTemple/scaleCurvedFaces")).toBool());

    // The preview toggle is remembered too.
    ui.hidePreviewButton->click();
    EXPECT_FALSE(ui.previewGroup->isVisible());
    EXPECT_EQ(ui.hidePreviewButton->text(), QStringLiteral("  Show Preview  "));
    EXPECT_FALSE(Settings().value(QStringLiteral("CartonTemple/showPreview")).toBool());
}

// Markers hold plain pointers to edges, segments and vertices. A clear has to remove them with,
// and ahead of, the objects they point to.
TEST_F(CartonTemplateTest, ClearAsksOnlyForADieLineAndMarkersGoBeforeWhatTheyPointTo)
{
    auto d = Open();
    d->Form().resetButton->click();
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty()) << "an empty die-line is cleared without asking";

    MakeThreeEdges(*d);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    d->Form().resetButton->click();
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Clear Dieline Warning"));
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].defaultButton, ka::PromptButton::No);
    EXPECT_EQ(d->qgdata.size(), 3);

    // Markers of the clean-up point to its vertices and segments, and of edges to edges.
    auto* segment = new ka::LayoutSegment();
    segment->line = QLineF(0, 0, 10, 0);
    auto* vertex = new ka::LayoutVertex();
    vertex->segments.append(segment);
    // The segment and the vertex go into the lists that the clear empties, so the marker made from
    // them below is one that must not outlive it.
    d->layout.layoutSegments.append(segment);
    d->layout.layoutVertices.append(vertex);
    d->errorItems.append(new ka::CartonError(ka::CartonError::NotConnected, 1, ka::CartonError::Critical, segment, vertex));
    d->errorItems.append(new ka::CartonError(ka::CartonError::StoredLocation, 1, ka::CartonError::Advisory, d->qgdata[0]));
    // Setting a button that is already checked emits nothing. Switching it off and on runs the
    // toggle, which gives the scene the markers added directly to errorItems.
    d->Form().errorButton->setChecked(false);
    d->Form().errorButton->setChecked(true);
    EXPECT_EQ(d->Scene()->Errors().size(), 2);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    d->Form().resetButton->click();
    EXPECT_TRUE(d->qgdata.isEmpty());
    EXPECT_TRUE(d->errorItems.isEmpty());
    EXPECT_TRUE(d->layout.layoutSegments.isEmpty());
    // The same toggle runs again after the clear, so an old marker still in the list would show up
    // in the scene.
    d->Form().errorButton->setChecked(false);
    d->Form().errorButton->setChecked(true);
    EXPECT_TRUE(d->Scene()->Errors().isEmpty());
    EXPECT_FALSE(d->hasBeenSplit);
}

TEST_F(CartonTemplateTest, ScreenshotWithALoadedDieLine)
{
    const QString path = folder + QStringLiteral("/box.ctd");
    {
        auto d = Open();
        // A tuck box body: four panels and a glue flap.
        const double x[] = {0, 20, 80, 120, 180, 220};
        // Six x positions give five strips, so the loop stops at i = 4. The first pass draws (0,0)
        // to (20,0) and, running back, (20,150) to (0,150).
        for (int i = 0; i + 1 < 6; ++i) {
            d->AddEdge(QLineF(x[i], 0, x[i + 1], 0), CartonEdgeItem::EdgeCut);
            d->AddEdge(QLineF(x[i + 1], 150, x[i], 150), CartonEdgeItem::EdgeCut);
        }
        // The left side is drawn in three pieces, 0 to 10, 10 to 140 and 140 to 150, while the
        // right side is a single line.
        d->AddEdge(QLineF(0, 10, 0, 140), CartonEdgeItem::EdgeCut);
        d->AddEdge(QLineF(0, 0, 0, 10), CartonEdgeItem::EdgeCut);
        d->AddEdge(QLineF(0, 140, 0, 150), CartonEdgeItem::EdgeCut);
        d->AddEdge(QLineF(220, 0, 220, 150), CartonEdgeItem::EdgeCut);
        // The inner positions 20, 80, 120 and 180 become folds. The outer ones, 0 and 220, are
        // already cuts.
        for (int i = 1; i < 5; ++i)
            d->AddEdge(QLineF(x[i], 0, x[i], 150), CartonEdgeItem::EdgeFold);
        d->SaveCartonData(path);
    }
    auto d = Open();
    d->LoadCartonData(path);
    d->SetStatusText(QStringLiteral("Loaded box.ctd"));
    // Pending layout and paint events are handled first, so the picture shows the loaded state.
    QApplication::processEvents();
    ka::testing::KeepScreenshot(*d, QStringLiteral("carton-template-loaded.png"));
    // The die-line fills the editor (fitted with 10 units around it): its outline box spans most
    // of the view's width.
    const QImage editor = d->Form().editorGraphicsView->viewport()->grab().toImage();
    // A default QRect is null, and uniting it with the first pixel gives just that pixel. The box
    // then grows to hold any pixel that is not pure white, so the check relies on a plain white
    // editor background.
    QRect drawn;
    for (int y = 0; y < editor.height(); ++y) {
        for (int x = 0; x < editor.width(); ++x) {
            if (editor.pixel(x, y) != qRgb(255, 255, 255))
                drawn |= QRect(x, y, 1, 1);
        }
    }
    ASSERT_FALSE(drawn.isNull());
    // The die-line is 220 units wide in a fitted width of 240. Where the width sets the scale it
    // covers about 92 percent of the view, which leaves room above the 80 percent asked for.
    EXPECT_GT(drawn.width(), editor.width() * 8 / 10);
    // A few pixels of tolerance allow for integer centres and line thickness.
    EXPECT_NEAR(drawn.center().x(), editor.width() / 2, 3);
    EXPECT_NEAR(drawn.center().y(), editor.height() / 2, 3);
}

} // namespace
