/*
 * Drives a PatternEditor, which lays out lenses on a page and composes them into one normal map
 * for a preview and a material. Lenses are built in code, saved to a temporary file and brought in
 * through the editor's import button, so the file path is exercised as well. Answers for file
 * choosers, questions and dialogs are queued with ScriptedPrompts before the click that needs
 * them. Positions are millimetres from the page corner with y downwards, and the scene's lens list
 * doubles as the stacking order, its last entry being in front. Settings and the material editor
 * runner are shared by the process, so the fixture resets them around the tests.
 */
#include "materials/editors/PatternEditor.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "dialogs/ImagePositioner.h"
#include "document/Document.h"
#include "materials/FresnelLens.h"
#include "materials/FresnelLensImages.h"
#include "materials/FresnelPattern.h"
#include "materials/MaterialEditorRunner.h"
#include "materials/editors/FresnelLensEditor.h"
#include "materials/editors/PageSettings.h"
#include "materials/editors/PatternBackgroundImage.h"
#include "model/Material.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "support/HostileInput.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "view/MatPreview.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <memory>

#include <unistd.h>

namespace {

using ka::FresnelLens;
using ka::FresnelPattern;
using ka::PatternEditor;
using ka::PatternScene;
using ka::PromptButton;
using ka::testing::ScriptedPrompts;

// Gives the application's own settings object, so a value set here before Open() is the one the
// editor reads.
QSettings& Settings()
{
    return *ka::AppGlobals::Settings();
}

// A real lens of side millimetres: a square outline's mask, cap and display picture at 300 dpi.
FresnelLens MakeLens(float side, float degrees = 180.0f)
{
    // The outline is centred on the origin, as the lens editor leaves an imported one. For a side
    // of 20 the corners lie at -10 and 10.
    const double h = side / 2.0;
    // One edge of four lines, each starting where the one before ends and the last closing the
    // square. The mask is filled from this outline.
    const QVector<QVector<QLineF>> outline = {
        {QLineF(-h, -h, h, -h), QLineF(h, -h, h, h), QLineF(h, h, -h, h), QLineF(-h, h, -h, -h)}};
    const QImage mask = ka::fresnel::BuildMaskImage(outline, ka::fresnel::PixelsForMillimetres(side));
    ka::FloatImage relief;
    QImage display;
    // Fills both pictures from the mask: the float relief, which the page map is composed of, and
    // the ordinary display picture. With zero offsets the cap sits in the middle.
    ka::fresnel::BuildNormalImage(mask, degrees, 0.0f, 0.0f, &relief, &display);
    return FresnelLens(QStringLiteral("Square"), display, mask, relief, outline, degrees, 0, 0, side, side);
}

// Starts each test with no queued answers and with the editor's stored values removed, so that the
// defaults apply unless a test sets something itself.
class PatternEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScriptedPrompts::Instance().Reset();
        // Removing a group's name removes the keys below it too. A page size or a background
        // picture stored by an earlier test would otherwise change what a new editor opens with.
        for (const char* group : {"PatternEditor", "FresnelLens", "ImagePositioner"})
            Settings().remove(QLatin1String(group));
        // The unit preference decides how numbers in the length fields are read; the tests that
        // put in plain numbers count on millimetres.
        Settings().remove(QStringLiteral("Preferences/systemUnits"));
    }

    // Runners in this file capture locals of a test by reference. Dropping them here also covers a
    // test that a failed ASSERT ended early.
    void TearDown() override { ka::SetMaterialEditorRunner({}); }

    // Waits until the window is active as well as exposed, because arrow keys are not taken as
    // nudges while another window is active.
    std::unique_ptr<PatternEditor> Open()
    {
        auto editor = std::make_unique<PatternEditor>(m_document, nullptr);
        editor->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        editor->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        return editor;
    }

    // Places a lens through the editor's own import, from a lens file.
    static void Import(PatternEditor& editor, const QString& path)
    {
        // The file answer has to be queued before the click, which opens the chooser and places
        // the lens before it returns.
        ScriptedPrompts::Instance().AnswerFiles({path});
        editor.importButton->click();
    }

    // Writes the lens to a file and returns its path, ready for Import(). A test that needs two
    // different lenses gives the second its own file name.
    static QString LensFile(const FresnelLens& lens, const QString& name = QStringLiteral("square.lns"))
    {
        const QString path = ka::testing::MakeTempFolder(QStringLiteral("lenses")) + QLatin1Char('/') + name;
        ka::SaveSingleObject(path, lens, {}, 4);
        return path;
    }

    // The index is a place in the stacking order, not an identity: after an arrange command the
    // same index can mean another lens. at() also needs the index to be in range, so tests assert
    // the count first where it could be short.
    static QPointF Position(const PatternEditor& editor, int index)
    {
        return editor.Scene()->Lenses().at(index).item->scenePos();
    }

    static QString LastTitle()
    {
        const auto& messages = ScriptedPrompts::Instance().Messages();
        return messages.isEmpty() ? QString() : messages.last().title;
    }

    // Sends a press and its release, so one call is one complete stroke and leaves no key held
    // down.
    static void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }

    QSharedPointer<ka::Document> m_document = QSharedPointer<ka::Document>::create(false);
};

// Stores just the page width, which shows that width and height fall back to their defaults
// separately: 150 from the settings, 200 as the default. The rest pins the form's texts and the
// controls that are off without a selection.
TEST_F(PatternEditorTest, OpensEmptyWithTheStoredPageAndTheFormsTexts)
{
    Settings().setValue(QStringLiteral("PatternEditor/pageWidth"), 150.0f);
    const auto editor = Open();
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Pattern Editor"));
    EXPECT_FALSE(editor->windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(editor->importButton->text(), QStringLiteral("Import Lens"));
    EXPECT_EQ(editor->saveMaterialButton->text().trimmed(), QStringLiteral("Export to Material Editor"));
    EXPECT_EQ(editor->pageSettingsButton->toolTip(), QStringLiteral("Change Page Size"));
    EXPECT_EQ(editor->stepAndRepeatButton->toolTip(), QStringLiteral("Step and Repeat"));
    EXPECT_EQ(editor->arrangeCombo->count(), 5);
    EXPECT_EQ(editor->arrangeCombo->itemText(4), QStringLiteral("Send to Back"));
    EXPECT_EQ(editor->delButton->iconSize(), QSize(22, 18));
    // Enter presses "Update Preview", the one default button; no button takes Enter on focus.
    EXPECT_TRUE(editor->updateButton->isDefault());
    EXPECT_FALSE(editor->updateButton->autoDefault());
    EXPECT_FALSE(editor->cancelButton->autoDefault());
    EXPECT_EQ(editor->PageWidth(), 150.0f);
    EXPECT_EQ(editor->PageHeight(), 200.0f) << "the default";
    EXPECT_EQ(editor->Scene()->Page()->rect(), QRectF(0, 0, 150, 200));
    EXPECT_EQ(editor->Scene()->LensCount(), 0);
    EXPECT_TRUE(QDir(ka::SharedDataFolder() + QStringLiteral("/Effects")).exists());
    // These controls work on selected lenses, and an empty page has none to offer.
    for (QWidget* w : std::initializer_list<QWidget*>{editor->xPosSpinBox, editor->yPosSpinBox,
                                                      editor->stepAndRepeatButton, editor->delButton,
                                                      editor->arrangeCombo, editor->rotateButton})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    ASSERT_EQ(editor->PreviewModel().meshes.size(), 1);
    // The preview's quad is centred and has y upwards, so the first corner of a 150 x 200 page is
    // (-150 / 2, 200 / 2).
    EXPECT_EQ(editor->PreviewModel().meshes[0].vertices[0], QVector3D(-75, 100, 0));
    EXPECT_FALSE(editor->PreviewModel().materials[0].Source(ka::Material::Bump).textureenabled)
        << "no map composed yet";
    // Escape does not close the editor.
    Key(editor->editorGraphicsView, Qt::Key_Escape);
    EXPECT_TRUE(editor->isVisible());
}

// Follows one lens through key strokes: (0, 0), right to (1, 0), Shift+Down to (1, 10), left to
// (0, 10), up to (0, 9), and after a release up again to (0, 8). The second half sends arrows to
// places where they belong to something else, and the lens must stay at (0, 8).
TEST_F(PatternEditorTest, ArrowsNudgeTheSelectionOncePerPressAndOnlyInTheEditor)
{
    const auto editor = Open();
    Import(*editor, LensFile(MakeLens(20)));
    // An ASSERT, because the position checks below read entry 0 of the list.
    ASSERT_EQ(editor->Scene()->LensCount(), 1);
    EXPECT_EQ(Position(*editor, 0), QPointF(0, 0)) << "an import lands at the page corner";
    // Nudges move the selection, so without this the keys would have nothing to move.
    editor->Scene()->SelectAll();
    EXPECT_TRUE(editor->delButton->isEnabled());
    EXPECT_TRUE(editor->xPosSpinBox->isEnabled());
    QWidget* view = editor->editorGraphicsView;
    view->setFocus();

    Key(view, Qt::Key_Right);
    EXPECT_EQ(Position(*editor, 0), QPointF(1, 0));
    // y grows downwards on the page, so Down adds to it.
    Key(view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Position(*editor, 0), QPointF(1, 10)) << "Shift: 10 mm";
    EXPECT_DOUBLE_EQ(editor->yPosSpinBox->MetricValue(), 10.0) << "the fields follow";
    // The dialog, not the view, receives this key, and the lens has to move the same way and just
    // once.
    Key(editor.get(), Qt::Key_Left);
    EXPECT_EQ(Position(*editor, 0), QPointF(0, 10)) << "keys that reach the dialog itself";

    // A held key: its auto-repeats, and any arrow pressed before a release, move nothing.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    // Sent as a bare press, because keyClick() would release the key at once and the held state
    // could not be tested.
    QApplication::sendEvent(view, &press);
    EXPECT_EQ(Position(*editor, 0), QPointF(0, 9));
    // The last argument marks the event as an auto-repeat, as the system sends them while a key
    // stays down.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(view, &repeat);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    // A second arrow while Up is still down. It too is ignored until a release comes.
    QApplication::sendEvent(view, &other);
    EXPECT_EQ(Position(*editor, 0), QPointF(0, 9));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
    // The release ends the held state, so the following stroke moves the lens again, from 9 to 8.
    QApplication::sendEvent(view, &release);
    Key(view, Qt::Key_Up);
    EXPECT_EQ(Position(*editor, 0), QPointF(0, 8));

    // Typed into a field, into another window or while another window is active: not nudges.
    Key(editor->xPosSpinBox, Qt::Key_Left);
    // In a number field, arrows move the text cursor and Shift extends the text selection, so they
    // must not reach the lens as well.
    Key(editor->xPosSpinBox, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Position(*editor, 0), QPointF(0, 8));
    QLineEdit elsewhere;
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
    // A key for a window that is not the editor's, sent while that window is open beside it.
    Key(&elsewhere, Qt::Key_Down);
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    // The other way round: the target is the editor's view, but the active window is another one.
    Key(view, Qt::Key_Down);
    EXPECT_EQ(Position(*editor, 0), QPointF(0, 8));
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    // The keys are pressed while the page dialog is open. Rejecting it keeps the page size, so the
    // lens position is the one thing that could change.
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
        QWidget* width = dialog.findChild<QWidget*>(QStringLiteral("widthSpinBox"));
        QTest::keyClick(width, Qt::Key_Up);
        QTest::keyClick(width, Qt::Key_Right);
        dialog.reject();
        return dialog.result();
    });
    editor->pageSettingsButton->click();
    EXPECT_EQ(Position(*editor, 0), QPointF(0, 8)) << "the page size field's keys are its own";

    // The fields place the selection by value.
    editor->xPosSpinBox->SetMetricValue(12.5);
    EXPECT_EQ(Position(*editor, 0), QPointF(12.5, 8));
}

// Two lenses grow to four by pasting, change their stacking order and are deleted together. Ids
// stay with a lens while its index changes, so the arrange checks go by id.
TEST_F(PatternEditorTest, CopyPasteStackingAndDelete)
{
    const auto editor = Open();
    const QString lens = LensFile(MakeLens(10));
    Import(*editor, lens);
    Import(*editor, lens);
    PatternScene* scene = editor->Scene();
    scene->SelectIndexes({0});
    // Moves the first lens away from the page corner, so that a paste measured from the corner
    // would not land at (35, 45).
    scene->MoveSelectionTo(30, 40);
    QWidget* view = editor->editorGraphicsView;
    view->setFocus();
    Key(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(editor->ClipboardSize(), 1);
    Key(view, Qt::Key_V, Qt::ControlModifier);
    // Pasting twice gives the same spot, since the 5 mm are added to the copied position and not
    // to the previous paste.
    Key(view, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(scene->LensCount(), 4);
    EXPECT_EQ(Position(*editor, 2), QPointF(35, 45)) << "copies land 5 mm off the copied lens";
    EXPECT_EQ(Position(*editor, 3), QPointF(35, 45)) << "the same spot twice";
    // The newest copy alone is selected, so it can be moved at once without taking the others
    // along.
    EXPECT_TRUE(scene->Lenses()[3].item->isSelected());
    EXPECT_FALSE(scene->Lenses()[2].item->isSelected());

    // The lowest lens to the front through the combo box, which returns to "Arrange ...".
    scene->SelectIndexes({0});
    const quint32 lowest = scene->Lenses()[0].id;
    editor->arrangeCombo->setCurrentIndex(1);
    // Back at the heading, so that choosing the same command again is a change of the index and is
    // noticed.
    EXPECT_EQ(editor->arrangeCombo->currentIndex(), 0);
    // The last entry is the one in front; Ctrl+B below makes the same lens the first entry.
    EXPECT_EQ(scene->Lenses().last().id, lowest);
    Key(view, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(scene->Lenses().first().id, lowest) << "Ctrl+B sends it back";
    Key(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(scene->selectedItems().size(), 4);
    editor->delButton->click();
    EXPECT_EQ(scene->LensCount(), 0);
    EXPECT_FALSE(editor->delButton->isEnabled());
    // With nothing selected the position fields go back to zero and do not keep the place of a
    // deleted lens.
    EXPECT_DOUBLE_EQ(editor->xPosSpinBox->value(), 0.0);
}

// Clear and Load take every placed lens away, with no undo: they ask first while there are any.
TEST_F(PatternEditorTest, ClearAndLoadAskBeforeThePlacedLensesGo)
{
    // Saves a pattern of one lens and adds a second, so that the count tells the outcomes apart: 2
    // means the layout was kept, 1 that the file replaced it, and 0 that the page was cleared.
    const auto editor = Open();
    const QString lens = LensFile(MakeLens(10));
    Import(*editor, lens);
    PatternScene* scene = editor->Scene();
    auto& prompts = ScriptedPrompts::Instance();
    const QString pattern = ka::testing::MakeTempFolder(QStringLiteral("patterns")) + QStringLiteral("/one.ptn");
    prompts.AnswerFiles({pattern});
    editor->saveDataButton->click();
    ASSERT_TRUE(QFileInfo::exists(pattern));
    Import(*editor, lens);
    ASSERT_EQ(scene->LensCount(), 2);
    // Forgets what the save and the imports recorded, so the message counts below start from zero.
    prompts.Reset();
    prompts.AnswerFiles({pattern});
    prompts.AnswerMessage(PromptButton::No);
    editor->loadDataButton->click();
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Load Pattern Warning"));
    EXPECT_EQ(scene->LensCount(), 2) << "No keeps the lenses";
    prompts.AnswerFiles({pattern});
    prompts.AnswerMessage(PromptButton::Yes);
    editor->loadDataButton->click();
    // The loaded lens takes the place of both; if loading added to the layout there would be
    // three.
    EXPECT_EQ(scene->LensCount(), 1) << "Yes loads the pattern";
    Import(*editor, lens);
    ASSERT_EQ(scene->LensCount(), 2);
    // Starts the count again for Clear: the No and the Yes give two messages, and clearing the
    // empty page must not make it three.
    prompts.Reset();
    prompts.AnswerMessage(PromptButton::No);
    editor->resetButton->click();
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Clear Pattern Warning"));
    EXPECT_EQ(scene->LensCount(), 2) << "No keeps the lenses";
    prompts.AnswerMessage(PromptButton::Yes);
    editor->resetButton->click();
    EXPECT_EQ(scene->LensCount(), 0);
    editor->resetButton->click();
    EXPECT_EQ(prompts.Messages().size(), 2) << "an empty page is cleared without a question";
    // No prompt came up for which the test had no answer queued.
    EXPECT_EQ(prompts.Unexpected(), 0);
}

// Runs the dialog twice on the same lens, once cancelled and once accepted, then calls the preview
// slot directly with values that are easier to check by hand. The lens is 10 x 10 mm and stands at
// (20, 30).
TEST_F(PatternEditorTest, StepAndRepeatMakesCopiesAndCancelRemovesThem)
{
    const auto editor = Open();
    Import(*editor, LensFile(MakeLens(10)));
    PatternScene* scene = editor->Scene();
    scene->SelectAll();
    scene->MoveSelectionTo(20, 30);

    // One run of the dialog. lenses is the number expected after it has closed: the base lens
    // alone when cancelled, base and copies when accepted.
    struct Case
    {
        const char* what;
        bool accept;
        double rowX, rowY;
        int lenses;
    };
    const Case cases[] = {
        {"cancelled", false, 0, 0, 1},
        {"accepted", true, 0, 0, 6},
    };
    for (const Case& c : cases) {
        // Stays at -1 if the dialog never opens, which the check for 6 then catches.
        int shown = -1;
        ScriptedPrompts::Instance().AnswerDialog([&](QDialog& dialog) {
            EXPECT_DOUBLE_EQ(dialog.findChild<QDoubleSpinBox*>(QStringLiteral("horizOffsetSpinBox"))->value(), 10.0)
                << "the selection's width as the step";
            dialog.findChild<QSpinBox*>(QStringLiteral("horizStepSpinBox"))->setValue(3);
            dialog.findChild<QSpinBox*>(QStringLiteral("vertStepSpinBox"))->setValue(2);
            // Counted before the dialog closes. Changing the two step counts has already put the
            // copies on the page: 3 * 2 = 6 places, one of them taken by the base.
            shown = scene->LensCount();
            if (c.accept)
                dialog.accept();
            else
                dialog.reject();
            return dialog.result();
        });
        // The dialog opens and closes within this click, so the lambda's references to shown and c
        // are still good when it runs.
        editor->stepAndRepeatButton->click();
        EXPECT_EQ(shown, 6) << c.what << ": 3 x 2 shows 5 copies while the dialog runs";
        EXPECT_EQ(scene->LensCount(), c.lenses) << c.what;
    }
    EXPECT_FALSE(editor->stepAndRepeatButton->isChecked());
    // The last copy is two steps across and one down: 20 + 2 * 10 = 40 and 30 + 1 * 10 = 40.
    EXPECT_EQ(Position(*editor, 5), QPointF(40, 40));
    EXPECT_FALSE(editor->NormalMap().IsNull()) << "cancelling recomposed the preview";

    // The dialog's values as it announces them: alternate rows shifted by (5, 2).
    scene->SelectIndexes({0});
    // Three by three with steps of 10. Odd rows shift by 5 to the right, and the vertical step
    // grows by 2 to 12. Copy (1, 1) therefore lands at (35, 42), and copy (1, 2), in an even row,
    // at (30, 54).
    editor->updateStepRepPreview(3, 3, 10.0f, 10.0f, 5.0f, 2.0f, true, true, true, true, false);
    // The base is still the lens the accepted dialog started from: its copies are replaced.
    QVector<QPointF> added;
    // Starts at 1 because entry 0 is the base lens. The positions are searched rather than
    // compared in turn, so the order in which copies are made stays open.
    for (int i = 1; i < scene->LensCount(); ++i)
        added.append(Position(*editor, i));
    EXPECT_TRUE(added.contains(QPointF(20 + 10 + 5, 30 + 12))) << "i = 1, j = 1";
    EXPECT_TRUE(added.contains(QPointF(20 + 10, 30 + 2 * 12))) << "i = 1, j = 2";
    // Nine places without the base. Copies left over from the accepted dialog would make the
    // number larger.
    EXPECT_EQ(added.size(), 8);
    // Offsetting columns instead: odd columns move down, the horizontal step grows.
    editor->updateStepRepPreview(2, 1, 10.0f, 10.0f, 5.0f, 2.0f, true, true, false, true, false);
    // A 2 x 1 layout has one copy, in odd column 1: across by 10 + 5 = 15, down by 2.
    EXPECT_EQ(Position(*editor, scene->LensCount() - 1), QPointF(20 + 15, 30 + 2));
    // Both counts 1 or neither direction: only removes the previous copies.
    editor->updateStepRepPreview(1, 1, 10.0f, 10.0f, 0, 0, true, true, true, true, false);
    // A single row and column leaves just the base, and the eight or fewer copies of earlier calls
    // must be gone.
    EXPECT_EQ(scene->LensCount(), 1);
    editor->updateStepRepPreview(4, 4, 10.0f, 10.0f, 0, 0, false, false, true, true, false);
    // Counts of 4 do not matter when both directions are switched off.
    EXPECT_EQ(scene->LensCount(), 1);
}

// Follows the picture through three openings: chosen in the manager and stored, taken from the
// settings and then cleared, and named in the settings although its file does not exist.
TEST_F(PatternEditorTest, BackgroundPictureFromTheManagerAndFromTheSettings)
{
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("pictures"));
    const QString wide = folder + QStringLiteral("/wide.png");
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(QColor(40, 160, 90));
    ASSERT_TRUE(picture.save(wide));
    // With the default width this makes the page 200 x 150. The 400 x 200 picture takes the page's
    // height, and its own proportions give the width: 150 * 400 / 200 = 300.
    Settings().setValue(QStringLiteral("PatternEditor/pageHeight"), 150.0f);
    {
        const auto editor = Open();
        EXPECT_EQ(editor->Scene()->Background(), nullptr);
        ScriptedPrompts::Instance().AnswerDialog([&](QDialog& dialog) {
            // Queued inside the dialog's answer, because it is the manager's own button that opens
            // the file chooser.
            ScriptedPrompts::Instance().AnswerFiles({wide});
            dialog.findChild<QPushButton*>(QStringLiteral("addImageButton"))->click();
            EXPECT_DOUBLE_EQ(dialog.findChild<QDoubleSpinBox*>(QStringLiteral("frontWidthSpinBox"))->value(), 300.0)
                << "the manager shows where the picture went";
            dialog.findChild<QSlider*>(QStringLiteral("transparencySlider"))->setValue(40);
            dialog.accept();
            return dialog.result();
        });
        editor->bitmapButton->click();
        ka::PatternBackgroundImage* background = editor->Scene()->Background();
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(background->pos(), QPointF(0, 0));
        EXPECT_EQ(background->boundingRect(), QRectF(0, 0, 300, 150));
        EXPECT_EQ(background->OpacityPercent(), 40);
        // The settings have to hold the name, the place and the opacity, since the next editor
        // builds its picture from them.
        EXPECT_EQ(Settings().value(QStringLiteral("PatternEditor/BackgroundImageName")).toString(), wide);
        EXPECT_EQ(Settings().value(QStringLiteral("PatternEditor/BackgroundImagePos")).toRectF(),
                  QRectF(0, 0, 300, 150));
        EXPECT_EQ(Settings().value(QStringLiteral("PatternEditor/BackgroundImageOpacity")).toInt(), 40);

        // A layout over the picture for the screenshot: 3 x 2 copies of a lens.
        Import(*editor, LensFile(MakeLens(30, 120)));
        editor->Scene()->SelectAll();
        editor->Scene()->MoveSelectionTo(20, 30);
        ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
            dialog.findChild<QSpinBox*>(QStringLiteral("horizStepSpinBox"))->setValue(3);
            dialog.findChild<QSpinBox*>(QStringLiteral("vertStepSpinBox"))->setValue(2);
            dialog.findChild<QPushButton*>(QStringLiteral("update3DButton"))->click();
            dialog.accept();
            return dialog.result();
        });
        editor->stepAndRepeatButton->click();
        EXPECT_EQ(editor->Scene()->LensCount(), 6);
        EXPECT_FALSE(editor->NormalMap().IsNull()) << "update3D composed the map";
        // Leaves the preview a moment to draw before the screenshot; the checks do not depend on
        // it.
        QTest::qWait(100);
        ka::testing::KeepScreenshot(*editor, QStringLiteral("background-3x2.png"));
    }

    // The next opening takes the picture from the settings; a null stored rectangle gets the
    // default place for this run only.
    Settings().setValue(QStringLiteral("PatternEditor/BackgroundImagePos"), QRectF(0, 0, 0, 0));
    {
        const auto editor = Open();
        ka::PatternBackgroundImage* background = editor->Scene()->Background();
        ASSERT_NE(background, nullptr);
        // Differs from the (0, 0) the manager used, which shows that the place was worked out anew
        // and not remembered.
        EXPECT_EQ(background->pos(), QPointF(-150, 50));
        EXPECT_EQ(background->boundingRect(), QRectF(0, 0, 300, 150));
        EXPECT_EQ(editor->Scene()->LensCount(), 0) << "the layout starts empty";
        // Opening must not write the default place back, so the stored rectangle is still the null
        // one.
        EXPECT_EQ(Settings().value(QStringLiteral("PatternEditor/BackgroundImagePos")).toRectF(), QRectF(0, 0, 0, 0));
        ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
            dialog.findChild<QPushButton*>(QStringLiteral("clearImageButton"))->click();
            dialog.accept();
            return dialog.result();
        });
        editor->bitmapButton->click();
        EXPECT_EQ(editor->Scene()->Background(), nullptr);
        // An empty name is how the settings say that there is no picture; a name left behind would
        // bring it back at the next opening.
        EXPECT_TRUE(Settings().value(QStringLiteral("PatternEditor/BackgroundImageName")).toString().isEmpty());
    }
    // A stored picture that is gone is skipped.
    Settings().setValue(QStringLiteral("PatternEditor/BackgroundImageName"), folder + QStringLiteral("/gone.png"));
    // The editor is a temporary that is destroyed at the end of this statement, so the pointer is
    // compared right here and not kept.
    EXPECT_EQ(Open()->Scene()->Background(), nullptr);
}

// The pattern's tracing picture chosen in the Background Image Manager reads only the kinds of
// picture the manager offers, each as its name says, behind the picture loader's checks; a refusal
// is the editor's warning and shows no picture.
TEST_F(PatternEditorTest, BackgroundPicturesTakeTheManagersFilterAndTheImageChecks)
{
    // The whole series of pictures runs inside one visit to the manager, as ExpectPictureRoad()
    // calls the lambda for the pictures it tries and looks at the image that comes back.
    const auto editor = Open();
    ScriptedPrompts::Instance().AnswerDialog([&](QDialog& dialog) {
        auto* add = dialog.findChild<QPushButton*>(QStringLiteral("addImageButton"));
        auto* clear = dialog.findChild<QPushButton*>(QStringLiteral("clearImageButton"));
        ka::testing::ExpectPictureRoad(
            QStringLiteral("pattern"),
            [&](const QString& path, bool refused) {
                // Clears first, so that a refused file leaves nothing on show; otherwise the
                // picture accepted before it would be returned and taken for this one.
                clear->click();
                ka::testing::ChooseTracingPicture(add, path, refused, QStringLiteral("Background Image Error"));
                const ka::PatternBackgroundImage* shown = editor->Scene()->Background();
                // A null image stands for no background at all.
                return shown ? shown->Image() : QImage();
            },
            QSize(640, 480), ka::ImagePositioner::Filter());
        dialog.accept();
        return dialog.result();
    });
    editor->bitmapButton->click();
}

// Unit 1 makes the length fields count in inches, while the page and the settings stay in
// millimetres. The dialog is looked at by itself first, then cancelled and applied through the
// editor.
TEST_F(PatternEditorTest, PageSettingsStoreOnlyOnApplyInTheUsersUnits)
{
    Settings().setValue(QStringLiteral("Preferences/systemUnits"), 1);
    {
        ka::PageSettings dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Page Settings"));
        EXPECT_EQ(dialog.groupBox->title(), QStringLiteral("Page Dimensions"));
        EXPECT_EQ(dialog.widthSpinBox->decimals(), 3);
        // 200 mm is shown as 7.874 inches. Three decimals can be off by half a thousandth of an
        // inch, about 0.013 mm, which the tolerance allows for.
        EXPECT_NEAR(dialog.widthSpinBox->MetricValue(), 200.0, 0.02) << "the default, not the form's 297";
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ka::testing::KeepScreenshot(dialog, QStringLiteral("page-settings.png"));
    }
    const auto editor = Open();
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
        // The page settings button opens a PageSettings, so the cast gives access to its fields
        // without looking them up by name.
        auto& page = static_cast<ka::PageSettings&>(dialog);
        page.widthSpinBox->setValue(10.0); // inches
        page.heightSpinBox->setValue(5.0);
        EXPECT_FALSE(Settings().contains(QStringLiteral("PatternEditor/pageWidth"))) << "nothing before Apply";
        page.reject();
        return page.result();
    });
    editor->pageSettingsButton->click();
    // Exact, because the value was never changed or converted.
    EXPECT_EQ(editor->PageWidth(), 200.0f) << "Cancel keeps the page";
    EXPECT_FALSE(Settings().contains(QStringLiteral("PatternEditor/pageWidth")));

    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
        auto& page = static_cast<ka::PageSettings&>(dialog);
        page.widthSpinBox->setValue(10.0);
        page.heightSpinBox->setValue(5.0);
        // This is the button that applies: it stores the page and closes the dialog, so its result
        // can be returned straight away.
        page.pushButton->click();
        return page.result();
    });
    editor->pageSettingsButton->click();
    // 10 inches are 254 mm, and the 5 inches of height are 127 mm.
    EXPECT_NEAR(editor->PageWidth(), 254.0f, 1e-3);
    EXPECT_NEAR(Settings().value(QStringLiteral("PatternEditor/pageWidth")).toFloat(), 254.0f, 1e-3);
    EXPECT_NEAR(editor->Scene()->Page()->rect().height(), 127.0, 1e-3);
    // The quad reaches from -127 to 127, half of the new width to each side.
    EXPECT_NEAR(editor->PreviewModel().meshes[0].vertices[1].x(), 127.0f, 1e-3) << "the quad takes the page";
    EXPECT_FALSE(editor->pageSettingsButton->isChecked());
}

// Composes a page map and compares it with its source, then asks for a page whose map would be too
// large and checks that the map of before, the preview's source, survives.
TEST_F(PatternEditorTest, PageMapShowsLitAndLargePagesAreRefused)
{
    const auto editor = Open();
    Import(*editor, LensFile(MakeLens(40, 120)));
    editor->Scene()->SelectAll();
    editor->Scene()->MoveSelectionTo(10, 20);
    editor->updateButton->click();
    const ka::FloatImage& map = editor->NormalMap();
    // 200 mm at 300 dpi is 2362.2, cut to 2362 pixels a side.
    EXPECT_EQ(map.Size(), QSize(2362, 2362));
    EXPECT_EQ(map.Channels(), 2);
    const ka::Material::ColourSource& relief = editor->PreviewModel().materials[0].Source(ka::Material::Bump);
    EXPECT_TRUE(relief.textureenabled);
    ASSERT_EQ(relief.texturevectorhdr.size(), 1);
    // Compares addresses, not values: the preview's material shares the map's pixels, and even an
    // identical copy would fail here.
    EXPECT_EQ(relief.texturevectorhdr[0].ConstBits(), map.ConstBits()) << "the preview shows the map itself";
    const ka::FloatImage& source = editor->Scene()->Lenses()[0].lens.materialImage;
    // The lens stands at (10, 20) mm, which is pixel (118, 236) on the page. Pixel (30, 200) of
    // its relief must therefore turn up at (148, 436).
    EXPECT_EQ(map.ConstPixel(118 + 30, 236 + 200)[0], source.ConstPixel(30, 200)[0]);

    // Waits for up to 40 * 25 = 1000 ms, until the preview has its fit box and a frame worth
    // looking at.
    for (int i = 0; i < 40 && !editor->Preview()->fitBox.valid; ++i)
        QTest::qWait(25);
    const QImage frame = editor->Preview()->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    const QColor centre = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    EXPECT_GT(centre.red() + centre.green() + centre.blue(), 90) << "the page quad is lit";
    EXPECT_NE(centre, QColor(128, 128, 128)) << "the quad covers the preview's middle";

    // A 5000 mm page: refused with a message, the map of before stays.
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
        auto& page = static_cast<ka::PageSettings&>(dialog);
        // 5000 / 25.4 * 300 = 59055 pixels across, the number the message has to name.
        page.widthSpinBox->setValue(5000.0);
        page.pushButton->click();
        return page.result();
    });
    // The page size itself is taken without complaint; the refusal comes when a map of that size
    // is to be composed.
    editor->pageSettingsButton->click();
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    editor->updateButton->click();
    EXPECT_EQ(LastTitle(), QStringLiteral("Normal Map Error"));
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().last().text.contains(QStringLiteral("59055 x 2362")));
    // Still the size of the first map, so the refusal came before the old map was given up.
    EXPECT_EQ(editor->NormalMap().Size(), QSize(2362, 2362));
    // The export refuses too, after its notice, and opens no material editor.
    int runs = 0;
    ka::SetMaterialEditorRunner([&](const QSharedPointer<ka::Document>&, ka::Material*, const QString&, QWidget*) {
        ++runs;
        return int(QDialog::Accepted);
    });
    // Two answers, one for the export notice and one for the map error that follows it.
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    editor->saveMaterialButton->click();
    EXPECT_EQ(runs, 0);
}

// The counterpart to a refused export: a page of normal size goes to the runner, which copies what
// it is given. The update button is not pressed, so the export itself has to see to the map.
TEST_F(PatternEditorTest, ExportHandsThePageMaterialToTheMaterialEditor)
{
    int runs = 0;
    ka::Material handed;
    QString folder;
    ka::SetMaterialEditorRunner([&](const QSharedPointer<ka::Document>&, ka::Material* material,
                                    const QString& libraryFolder, QWidget*) {
        ++runs;
        handed = *material;
        folder = libraryFolder;
        // Answers as if the material editor had been cancelled. The library signal below is
        // expected all the same.
        return int(QDialog::Rejected);
    });
    const auto editor = Open();
    EXPECT_TRUE(editor->saveMaterialButton->isEnabled());
    Import(*editor, LensFile(MakeLens(20)));
    QSignalSpy library(m_document.data(), &ka::Document::updateMaterialLibrary);
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    editor->saveMaterialButton->click();
    EXPECT_EQ(LastTitle(), QStringLiteral("Export to Material Editor"));
    ASSERT_EQ(runs, 1);
    EXPECT_EQ(handed.Template(), 7);
    const ka::Material::ColourSource& relief = handed.Source(ka::Material::Bump);
    EXPECT_TRUE(relief.textureenabled);
    // The template, the texture settings and the refraction value make up the material handed on;
    // a change to any of them alters what the material editor starts from.
    EXPECT_EQ(relief.texturetype, 1);
    ASSERT_EQ(relief.texturevectorhdr.size(), 1);
    EXPECT_EQ(relief.texturevectorhdr[0].Size(), QSize(2362, 2362)) << "composed for the export";
    EXPECT_FLOAT_EQ(handed.Source(ka::Material::Refraction).value, 0.145f);
    EXPECT_EQ(folder, ka::SharedDataFolder() + QStringLiteral("/Materials"));
    EXPECT_EQ(library.count(), 1) << "the library refreshes once the material editor closed";
}

// Saves a layout in one editor, loads it in another with a different stored page width, and
// compares down to the pixels of the page map. The loaded layout is then the one that damaged
// files must not disturb.
TEST_F(PatternEditorTest, PatternFilesKeepTheLayoutAndDamagedOnesLeaveItAlone)
{
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("patterns"));
    // Two dots in the name, to show where the pattern's name is cut.
    const QString path = folder + QStringLiteral("/a.b.ptn");
    ka::FloatImage savedMap;
    QVector<QPointF> positions;
    {
        const auto editor = Open();
        const QString big = LensFile(MakeLens(40, 150));
        const QString small = LensFile(MakeLens(15, 90), QStringLiteral("small.lns"));
        Import(*editor, big);
        Import(*editor, small);
        Import(*editor, big);
        PatternScene* scene = editor->Scene();
        scene->SelectIndexes({1});
        scene->MoveSelectionTo(25, 30);
        scene->SelectIndexes({2});
        // Partly off the page on the left. It also overlaps the small lens between x = 25 and x =
        // 30, so a changed stacking order would show in the page map and not just in the list.
        scene->MoveSelectionTo(-10, 12.5f);
        scene->SelectIndexes({0});
        scene->BringToFront(); // list order: small, big at (-10, 12.5), big at (0, 0)
        ScriptedPrompts::Instance().AnswerFiles({path});
        ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
        editor->saveDataButton->click();
        EXPECT_EQ(LastTitle(), QStringLiteral("File Write Success"));
        const ka::FileRequest& asked = ScriptedPrompts::Instance().FileRequests().last();
        EXPECT_EQ(asked.caption, QStringLiteral("Save Fresnel Lens Pattern"));
        EXPECT_EQ(asked.filter, QStringLiteral("Fresnel Pattern Files (*.ptn)"));
        EXPECT_EQ(asked.directory, ka::SharedDataFolder() + QStringLiteral("/Effects/New Lens Pattern.ptn"));
        EXPECT_EQ(Settings().value(QStringLiteral("PatternEditor/lastsavefolder")).toString(), folder);
        // Composes the map now, from the final layout. It is copied out because the editor goes at
        // the end of the block.
        editor->UpdatePreview();
        savedMap = editor->NormalMap();
        for (int i = 0; i < scene->LensCount(); ++i)
            positions.append(Position(*editor, i));
        ka::testing::KeepArtifact(path);
    }
    FresnelPattern stored;
    ka::LoadSingleObject(path, stored);
    EXPECT_EQ(stored.name, QStringLiteral("New Fresnel Pattern")) << "whatever the pattern's name";
    // The positions are stored in list order, which is what keeps each one with its lens.
    EXPECT_EQ(stored.lensPositions, positions);

    // Differs from the 200 in the file, so it can be told which of the two the loaded page uses.
    Settings().setValue(QStringLiteral("PatternEditor/pageWidth"), 120.0f);
    const auto editor = Open();
    ScriptedPrompts::Instance().AnswerFiles({path});
    editor->loadDataButton->click();
    EXPECT_EQ(editor->PatternName(), QStringLiteral("a")) << "up to the first dot";
    EXPECT_EQ(editor->PageWidth(), 200.0f) << "the file's page";
    EXPECT_EQ(Settings().value(QStringLiteral("PatternEditor/pageWidth")).toFloat(), 120.0f) << "settings untouched";
    ASSERT_EQ(editor->Scene()->LensCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Position(*editor, i), positions[i]) << i;
    EXPECT_EQ(editor->Scene()->Lenses()[0].lens.width, 15.0f) << "the same order";
    const ka::FloatImage& map = editor->NormalMap();
    // Sizes first, as an ASSERT: the byte comparison that follows is meant for maps of one shape.
    ASSERT_EQ(map.Size(), savedMap.Size());
    // Each pixel has two floats of four bytes, hence the 8. fromRawData() copies nothing, so both
    // maps have to stay alive for the comparison.
    EXPECT_EQ(QByteArray::fromRawData(reinterpret_cast<const char*>(map.ConstBits()), map.Width() * map.Height() * 8),
              QByteArray::fromRawData(reinterpret_cast<const char*>(savedMap.ConstBits()),
                                      savedMap.Width() * savedMap.Height() * 8))
        << "pixel-equal page maps";

    // Damaged files: a truncated one and one that counts 2^30 lenses. Each is refused with a
    // message, and the layout stays.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString truncated = folder + QStringLiteral("/truncated.ptn");
    QFile cut(truncated);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // Half the file, so that reading begins well and then runs out of data.
    cut.write(bytes.left(bytes.size() / 2));
    cut.close();
    const QString huge = folder + QStringLiteral("/huge.ptn");
    QString output;
    // The script writes a copy of the pattern with its lens count changed to 1 << 30, or
    // 1073741824. The ASSERT stops the test if the script fails, since the loop below needs the
    // file.
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("python3"),
                                      {ka::testing::SourceDir() + QStringLiteral("/tests/materials/pattern_fields.py"),
                                       QStringLiteral("--lens-count"), path, huge, QString::number(1 << 30)},
                                      &output),
              0)
        << output.toStdString();
    for (const QString& damaged : {truncated, huge}) {
        ScriptedPrompts::Instance().AnswerFiles({damaged});
        // One answer, for the error. Three lenses are on the page, yet the question about
        // replacing them is not expected for a file that cannot be read.
        ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
        editor->loadDataButton->click();
        EXPECT_EQ(LastTitle(), QStringLiteral("File Read Error")) << damaged.toStdString();
        EXPECT_EQ(editor->Scene()->LensCount(), 3) << damaged.toStdString();
        EXPECT_EQ(editor->PatternName(), QStringLiteral("a"));
    }

    // The next save proposes the loaded name; an unwritable target is reported, the file kept.
    const QString locked = ka::testing::MakeTempFolder(QStringLiteral("locked"));
    // Reading and entering are allowed but not writing, so no new file can be made in the folder.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    ScriptedPrompts::Instance().AnswerFiles({locked + QStringLiteral("/x.ptn")});
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    editor->saveDataButton->click();
    // Gives the write permission back straight after the attempt, so that the folder can be
    // removed again.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(ScriptedPrompts::Instance().FileRequests().last().directory.endsWith(QStringLiteral("/a.ptn")));
    // The root user is not held back by permission bits, so the save may succeed there and the
    // title proves nothing.
    if (::geteuid() != 0) {
        EXPECT_EQ(LastTitle(), QStringLiteral("File Write Error"));
    }
}

// Joins the two editors: a lens drawn, saved and reported in the lens editor must be placed by the
// pattern editor. Two more files show the difference between a lens with no picture and data that
// is no lens.
TEST_F(PatternEditorTest, ImportsTheLensEditorsLensFiles)
{
    QString failure;
    const QString fixtures = ka::testing::MakeScriptFixtures(
        ka::testing::SourceDir() + QStringLiteral("/tests/materials/editors/lens_dxf_fixtures.py"),
        QStringLiteral("lens-dxf"), &failure);
    // Just this test needs the drawings, so the check is here and the rest of the fixture runs
    // without Python.
    if (fixtures.isEmpty())
        GTEST_SKIP() << "python3 with ezdxf is needed: " << failure.toStdString();
    const QString lensPath = ka::testing::MakeTempFolder(QStringLiteral("made")) + QStringLiteral("/Slot.lns");
    {
        // Never shown, as the import and the save work without a visible window. The block ends
        // its life before the pattern editor opens.
        ka::FresnelLensEditor lensEditor(m_document, nullptr);
        ScriptedPrompts& prompts = ScriptedPrompts::Instance();
        prompts.AnswerFiles({fixtures + QStringLiteral("/rect_mm.dxf")});
        prompts.AnswerDialog([](QDialog& dialog) {
            dialog.findChild<QComboBox*>(QStringLiteral("unitComboBox"))->setCurrentIndex(2); // millimetres
            dialog.accept();
            return dialog.result();
        });
        lensEditor.findChild<QPushButton*>(QStringLiteral("importButton"))->click();
        prompts.AnswerFiles({lensPath});
        prompts.AnswerMessage(PromptButton::Ok);
        lensEditor.findChild<QPushButton*>(QStringLiteral("saveDataButton"))->click();
        // Stops the test here if the save went wrong, instead of letting the import below fail for
        // a less obvious reason.
        ASSERT_EQ(LastTitle(), QStringLiteral("File Write Success"));
    }
    const auto editor = Open();
    Import(*editor, lensPath);
    ASSERT_EQ(editor->Scene()->LensCount(), 1);
    const PatternScene::PlacedLens& placed = editor->Scene()->Lenses()[0];
    EXPECT_EQ(placed.lens.name, QStringLiteral("Slot"));
    // The item's picture has one pixel for each millimetre and is square, because a lens's
    // pictures are square on the larger side of the outline.
    EXPECT_EQ(placed.item->pixmap().size(), QSize(60, 60)) << "the 60 x 30 mm outline's larger side";
    EXPECT_EQ(Settings().value(QStringLiteral("FresnelLens/lastloadfolder")).toString(),
              QFileInfo(lensPath).absolutePath());
    EXPECT_EQ(ScriptedPrompts::Instance().FileRequests().last().caption, QStringLiteral("Load Fresnel Lens Data"));

    // A lens file without a display picture places nothing; a damaged one says so.
    Import(*editor, LensFile(FresnelLens(), QStringLiteral("blank.lns")));
    // No answer is queued for the blank lens, which is skipped without a word; the junk file below
    // needs an Ok for its error.
    EXPECT_EQ(editor->Scene()->LensCount(), 1);
    const QString junk = ka::testing::WriteTempFile(QStringLiteral("junk.lns"), QByteArray("not a lens"));
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    Import(*editor, junk);
    EXPECT_EQ(LastTitle(), QStringLiteral("File Read Error"));
    // The slot lens is still the one on the page after both attempts.
    EXPECT_EQ(editor->Scene()->LensCount(), 1);
}

} // namespace
