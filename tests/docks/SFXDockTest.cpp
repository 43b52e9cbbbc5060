/*
 * Drives the special-effects dock through its real widgets and checks three things after each
 * action: what the document holds, what the controls show and which undo steps were recorded. A
 * test first prepares the document, settings or map files, then creates the dock, which reads them
 * when it is built. User actions go from widget to undo command to document, and undo or redo
 * comes back through the document's signals to the widgets, which must follow without recording
 * anything. The undo stack, settings, shared data folder and scripted prompts outlive a single
 * test, so the fixture resets the first three around each one. Answers to dialogs and messages
 * have to be queued before the action that raises them, in the order they will appear.
 */
#include "docks/SFXDockWidget.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "dialogs/SaveAsNoCat.h"
#include "dialogs/ShadowMapSettings.h"
#include "document/Document.h"
#include "model/SingleObjectFile.h"
#include "scene/ShadowMapFile.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <cstring>

namespace {

using ka::SFXDockWidget;
using ka::testing::ScriptedPrompts;

// The stack belongs to the application, not to a dock or document, so steps left by one test would
// be counted by the next unless the fixture clears them.
QUndoStack& SfxStack()
{
    return *ka::AppGlobals::UndoStack();
}

// Lists the commands oldest first. Undone commands are still on the stack until a new one is
// pushed, so they are listed too.
QStringList Texts()
{
    QStringList texts;
    for (int i = 0; i < SfxStack().count(); ++i)
        texts << SfxStack().command(i)->text();
    return texts;
}

QString MapFolder()
{
    return ka::SharedDataFolder() + QStringLiteral("/ShadowMaps");
}

// Takes the file name and the name stored inside the map separately, so that a test can make them
// differ or give two files the same stored name. The folder must already exist: SetUp removes it,
// and the tests call mkpath before saving.
void SaveMapAs(const QString& fileName, const QString& storedName)
{
    ka::ShadowMap map(storedName, {ka::ShadowLight(QStringLiteral("Key"), 10, 20, 30, 40, 50)});
    map.valid = true;
    ka::SaveSingleObject(MapFolder() + QLatin1Char('/') + fileName, map, {}, 4);
}

// A file that cannot be opened gives the same empty result as an empty file, so callers check
// existence separately where it matters.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below the test root, with its contents, to show that nothing else was written.
QMap<QString, QByteArray> FilesBelow(const QString& root)
{
    // The map is keyed by path and holds full contents, so comparing two snapshots with == finds
    // added, removed and rewritten files alike.
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, Bytes(path));
    }
    return files;
}

// Gives each test an empty undo stack, no map library, default units and a new document. The dock
// is not built here, which leaves a test free to change the document or settings first.
class SFXDockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SfxStack().clear();
        // Takes the folder itself away as well as its files, so a test that writes maps beforehand
        // has to create it again.
        QDir(MapFolder()).removeRecursively();
        // Written explicitly because the settings are shared, and the floor offset test switches
        // the units to 1.
        ka::AppGlobals::Settings()->setValue(QStringLiteral("Preferences/systemUnits"), 0);
        document = QSharedPointer<ka::Document>::create(false);
    }
    void TearDown() override
    {
        // The dock goes before the stack is cleared, so no widget is left to react to the
        // clearing. The document is still held by the fixture at that point, so the commands are
        // destroyed while it exists.
        dock.reset();
        SfxStack().clear();
        ka::AppGlobals::Settings()->setValue(QStringLiteral("Preferences/systemUnits"), 0);
    }

    // Builds the dock on the first call and returns the same one afterwards. Anything the dock
    // should find at construction must therefore be set before the first call to this or to a
    // helper that uses it.
    SFXDockWidget& Dock()
    {
        if (!dock)
            dock = std::make_unique<SFXDockWidget>(document, QStringLiteral("Special FX"), nullptr);
        return *dock;
    }
    // A collapsed group disables its controls: the user opens it first.
    SFXDockWidget& OpenDock()
    {
        for (ka::CollapsibleGroupBox* group : Dock().findChildren<ka::CollapsibleGroupBox*>())
            group->setChecked(true);
        return Dock();
    }
    QSlider* Slider(SFXDockWidget::ColourValue which)
    {
        // The enumerator is used directly as the index, so this order has to match the order of
        // ColourValue.
        QSlider* const sliders[] = {Dock().diffuseContribSlider, Dock().brightnessSlider, Dock().contrastSlider,
                                    Dock().saturationSlider, Dock().hueSlider};
        return sliders[which];
    }
    // The library's buttons work while shadows are shown.
    void ShowShadows()
    {
        // Clicks only when the box is unchecked, since a click on a checked box would switch the
        // shadows off.
        if (!OpenDock().showShadowsCheckBox->isChecked())
            Dock().showShadowsCheckBox->click();
        ASSERT_TRUE(Dock().openGLShadowsGroup->isEnabled());
        // Showing the shadows may itself have recorded a step. Dropping it lets the tests count
        // their own steps from 0.
        SfxStack().clear();
    }
    // Emits the document's signal directly, which is the only thing the dock gets to see of a
    // selection here. The id may be that of a model or of a node.
    void Select(uint id) { Q_EMIT document->selectionChanged({id}, {}); }
    // Imitates a mouse drag: the slider counts as held down for all the positions and is released
    // once at the end. This is what separates a drag from a series of single value changes.
    static void Drag(QSlider* slider, std::initializer_list<int> positions)
    {
        slider->setSliderDown(true);
        for (int position : positions)
            slider->setValue(position);
        slider->setSliderDown(false);
    }
    // Adds a flexible box with one label carrying the rear flap; returns the model's index.
    int AddFlexible(float interpolation, int rearFlapType, float rearFlapSize)
    {
        // The label is what carries the rear flap. A type of 0 or a size of 0 makes the dock treat
        // the model as having no rear seal, which the selection test relies on.
        ka::Model model = ka::testing::BoxModel({10, 20, 30}, {}, Qt::red, Qt::white);
        model.metadata.modelType = ka::ModelMetaData::Flexible;
        model.metadata.interpolation = interpolation;
        model.animMeshes = model.meshes;
        ka::Label label(QStringLiteral("Front"), 0, 40, 20);
        label.artLayoutDetails.rearFlapType = rearFlapType;
        label.artLayoutDetails.rearFlapSize = rearFlapSize;
        model.labels.append(label);
        int index = -1;
        // Adding a model records no undo step, so tests can add models and still expect the first
        // user action to be step 1.
        document->AddModel(model, &index);
        return index;
    }
    QString ChooseName(const QString& name)
    {
        // Only queues the answer, so it must be called before the click that opens the name
        // dialog. The lambda runs after this function has returned, which is why it holds its own
        // copy of the name.
        ScriptedPrompts::Instance().AnswerDialog([name](QDialog& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->setText(name);
            dialog.accept();
            return int(QDialog::Accepted);
        });
        return name;
    }

    // Declared before the dock, so that even without TearDown the dock would be destroyed first.
    QSharedPointer<ka::Document> document;
    std::unique_ptr<SFXDockWidget> dock;
};

// Pins the form as built for an empty document: group order, titles, start states, ranges and
// texts.
TEST_F(SFXDockTest, FormAfterSetUp)
{
    SFXDockWidget& dock = Dock();
    EXPECT_EQ(dock.windowTitle(), QStringLiteral("Special FX"));
    EXPECT_EQ(dock.minimumSize(), QSize(325, 109));
    EXPECT_EQ(dock.allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    // The order of the entries is the order of the rows in the grid. The two groups that depend on
    // a selected object, liquid and flexible, start disabled because nothing is selected.
    const struct
    {
        const char* name;
        const char* title;
        bool expanded;
        bool enabled;
        bool hidden;
    } groups[] = {
        {"liquidGroup", "Fill with Liquid", false, false, true},
        {"whiteHandlingGroupBox", "White Handling", false, true, false},
        {"groupBox", "Global Color Correction", true, true, false},
        {"flexiGroup", "Fill Flexible", false, false, false},
        {"reflectionsCollapseGroup", "Reflections", false, true, false},
        {"AmbientOccCollapseGroup", "Ambient Occlusion", false, true, false},
        {"shadowCollapseGroup", "Shadows", false, true, false},
        {"fresnelLensCollapseGroup", "Fresnel Lenses", false, true, false},
    };
    auto* grid = qobject_cast<QGridLayout*>(dock.frame->layout());
    ASSERT_TRUE(grid);
    int row = 0;
    for (const auto& group : groups) {
        SCOPED_TRACE(group.name);
        QLayoutItem* item = grid->itemAtPosition(row++, 0);
        ASSERT_TRUE(item && item->widget());
        auto* box = qobject_cast<ka::CollapsibleGroupBox*>(item->widget());
        ASSERT_TRUE(box);
        EXPECT_EQ(box->objectName(), QLatin1String(group.name));
        EXPECT_EQ(box->title(), QLatin1String(group.title));
        EXPECT_EQ(box->isChecked(), group.expanded);
        EXPECT_EQ(box->isEnabled(), group.enabled);
        // Asks isHidden and not isVisible, because the dock is never shown in this test and
        // isVisible would be false for every group.
        EXPECT_EQ(box->isHidden(), group.hidden);
    }
    ASSERT_TRUE(grid->itemAtPosition(row, 0));
    // The loop leaves row one past the last group, at 8, which is where the spacer must be.
    EXPECT_TRUE(grid->itemAtPosition(row, 0)->spacerItem()) << "a spacer below the last group";

    auto items = [](const QComboBox* combo) {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    };
    EXPECT_EQ(items(dock.cmyk0HandlingCombo), (QStringList{"White", "Transparent"}));
    EXPECT_EQ(dock.cmyk0HandlingCombo->currentIndex(), 0);
    EXPECT_EQ(items(dock.rearSealDirectionComboBox), (QStringList{"Right", "Left"}));
    EXPECT_EQ(dock.flexiSlider->minimum(), 0);
    EXPECT_EQ(dock.flexiSlider->maximum(), 99);
    // The hue slider counts tenths of a degree, as sliders hold whole numbers only: -1800 stands
    // for -180.0 in the spin box.
    EXPECT_EQ(dock.hueSlider->minimum(), -1800);
    EXPECT_EQ(dock.hueSpinBox->maximum(), 180.0);
    // Hue is an angle, so stepping past one end of the range carries on at the other.
    EXPECT_TRUE(dock.hueSpinBox->wrapping());
    // Without keyboard tracking a typed number is reported once it is complete, not after each
    // digit, so typing 45 does not first apply 4.
    EXPECT_FALSE(dock.contrastSpinBox->keyboardTracking());
    EXPECT_EQ(dock.diffuseContribSpinBox->suffix(), QStringLiteral("%"));
    EXPECT_EQ(dock.reflectDepthSlider->maximum(), 500);
    EXPECT_EQ(dock.reflectDepthSlider->pageStep(), 50);
    EXPECT_EQ(dock.fresnelEditorButton->text(), QStringLiteral(" Fresnel Lens Creator"));
    EXPECT_EQ(dock.label_8->text(), QStringLiteral("Liquid  Level"));
    // The value labels follow their sliders.
    dock.transparencySlider->setValue(37);
    EXPECT_EQ(dock.diffContribLabel->text(), QStringLiteral("37"));
    // No node is selected, so moving the liquid slider changes its label but has nothing to write
    // to and records no step.
    EXPECT_EQ(SfxStack().count(), 0);
}

// The Fresnel group is shown with the others; opened, its buttons are there to click and each opens
// its editor.
TEST_F(SFXDockTest, TheFresnelButtonsOpenTheirEditors)
{
    SFXDockWidget& dock = Dock();
    dock.resize(325, 900);
    dock.show();
    // isVisible and simulated clicks need a window that is really on screen, so the test waits for
    // it before checking anything.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dock));
    ASSERT_TRUE(dock.fresnelLensCollapseGroup->isVisible());
    EXPECT_FALSE(dock.fresnelEditorButton->isVisible()) << "collapsed at first, like its neighbours";
    dock.fresnelLensCollapseGroup->setChecked(true);
    // Lets the layout run after the group opens, so that the buttons have their final places
    // before they are clicked.
    QApplication::processEvents();
    ka::testing::KeepScreenshot(dock, QStringLiteral("fresnel-group.png"));
    const struct
    {
        QPushButton* button;
        const char* editor;
    } buttons[] = {{dock.fresnelEditorButton, "ka::FresnelLensEditor"}, {dock.patternEditorButton, "ka::PatternEditor"}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.editor);
        ASSERT_TRUE(b.button->isVisible());
        ASSERT_TRUE(b.button->isEnabled());
        QString opened;
        // Queued before the click, because the editor is answered while the click is still being
        // handled. The class name is kept for the check afterwards; if no dialog opened, the
        // string stays empty and the comparison fails.
        ScriptedPrompts::Instance().AnswerDialog([&opened](QDialog& dialog) {
            opened = QLatin1String(dialog.metaObject()->className());
            dialog.reject();
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(b.button, Qt::LeftButton);
        EXPECT_EQ(opened, QLatin1String(b.editor));
        EXPECT_EQ(SfxStack().count(), 0);
    }
}

// Showing a document must not write the displayed values back. These floats would not all survive
// a trip through whole slider positions bit for bit, so even an unrecorded write could show.
TEST_F(SFXDockTest, BindingLeavesTheColourCorrectionAlone)
{
    ka::Environment& environment = document->environment;
    environment.contrast = 1.03f;
    environment.saturation = 0.97f;
    environment.brightness = -0.37f;
    environment.diffusebrightness = 0.61f;
    environment.hue = 12.3f;
    const ka::Environment before = environment;
    Dock();
    // Binds the same document a second time, since rebinding refreshes controls that already hold
    // values.
    Dock().SetDocument(document);
    EXPECT_EQ(SfxStack().count(), 0);
    const float* values[][2] = {{&environment.contrast, &before.contrast},
                                {&environment.saturation, &before.saturation},
                                {&environment.brightness, &before.brightness},
                                {&environment.diffusebrightness, &before.diffusebrightness},
                                {&environment.hue, &before.hue}};
    // Compares the bytes of the floats, as an approximate comparison would let a tiny rounding
    // change through.
    for (const auto& pair : values)
        EXPECT_EQ(std::memcmp(pair[0], pair[1], sizeof(float)), 0) << *pair[1];
    // Contrast and saturation are neutral at 1 and shown as a percentage offset: 1.03 gives 3 and
    // 0.97 gives -3. Brightness and diffuse brightness are scaled by 100 directly, so -0.37 gives
    // -37, while hue is scaled by 10, so 12.3 gives 123.
    EXPECT_EQ(Dock().contrastSlider->value(), 3);
    EXPECT_EQ(Dock().contrastSpinBox->value(), 3);
    EXPECT_EQ(Dock().saturationSlider->value(), -3);
    EXPECT_EQ(Dock().brightnessSlider->value(), -37);
    EXPECT_EQ(Dock().diffuseContribSlider->value(), 61);
    EXPECT_EQ(Dock().diffuseContribSpinBox->value(), 61);
    EXPECT_EQ(Dock().hueSlider->value(), 123);
    EXPECT_DOUBLE_EQ(Dock().hueSpinBox->value(), 12.3);
}

// Walks each slider through its whole range, converting position to value and back. Floats make
// this delicate: 0.29f is stored slightly below 0.29, so cutting off the decimals of its exact
// product with 100 would give 28 and not 29.
TEST_F(SFXDockTest, EveryColourPositionSurvivesTheValueRoundTrip)
{
    using V = SFXDockWidget::ColourValue;
    Dock();
    // The refresh signals the commands emit carry the value; each must bring back the position.
    const struct
    {
        V which;
        void (ka::Document::*signal)(float);
    } cases[] = {{V::DiffuseContribution, &ka::Document::diffuseBrightnessChanged},
                 {V::Brightness, &ka::Document::brightnessChanged},
                 {V::Contrast, &ka::Document::contrastChanged},
                 {V::Saturation, &ka::Document::saturationChanged},
                 {V::Hue, &ka::Document::hueChanged}};
    for (const auto& c : cases) {
        QSlider* slider = Slider(c.which);
        int wrong = 0;
        for (int position = slider->minimum(); position <= slider->maximum(); ++position) {
            const float value = SFXDockWidget::ColourValueOf(c.which, position, slider->minimum(), slider->maximum());
            const int back = SFXDockWidget::ColourPositionOf(c.which, value, slider->minimum(), slider->maximum());
            // Converts once more from the recovered position, to show that repeated trips do not
            // drift.
            const float again = SFXDockWidget::ColourValueOf(c.which, back, slider->minimum(), slider->maximum());
            // Sends the value as an undo or redo would, which must bring the slider to the same
            // position.
            Q_EMIT(document.data()->*c.signal)(value);
            // Mismatches are counted and checked once per control, so a faulty conversion gives
            // one message and not one per position.
            if (back != position || slider->value() != position ||
                SFXDockWidget::ColourPositionOf(c.which, again, slider->minimum(), slider->maximum()) != position)
                ++wrong;
        }
        EXPECT_EQ(wrong, 0) << "colour value " << int(c.which);
    }
    EXPECT_EQ(SfxStack().count(), 0) << "a refresh pushes nothing";
}

// An undo makes the document signal the old value and the slider move. If that move were taken for
// user input, it would push a new command in the middle of the undo.
TEST_F(SFXDockTest, UndoAndRedoMoveTheSlidersAndPushNothing)
{
    using V = SFXDockWidget::ColourValue;
    Dock();
    // A null text means that the wording of that step is not checked.
    const struct
    {
        V which;
        int position;
        const char* text;
    } cases[] = {{V::DiffuseContribution, 80, "Adjust Diffuse Brightness"},
                 {V::Brightness, -20, "Adjust Environment Brightness"},
                 {V::Contrast, 45, nullptr},
                 {V::Saturation, -60, "Adjust Raytracer Saturation"},
                 {V::Hue, 905, "Adjust Raytracer Hue"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.which));
        // Clearing forgets the steps but keeps the values in the document, so each case starts on
        // an empty stack and its command is number 0.
        SfxStack().clear();
        QSlider* slider = Slider(c.which);
        const int start = slider->value();
        slider->setValue(c.position);
        // Has to stop the test on failure, because the next lines use command 0.
        ASSERT_EQ(SfxStack().count(), 1);
        if (c.text) {
            EXPECT_EQ(SfxStack().command(0)->text(), QLatin1String(c.text));
        }
        SfxStack().undo();
        EXPECT_EQ(slider->value(), start);
        // The count must stay 1 while the index drops to 0: the step is undone but still there to
        // redo. A stray push would discard it.
        EXPECT_EQ(SfxStack().count(), 1);
        EXPECT_EQ(SfxStack().index(), 0);
        SfxStack().redo();
        EXPECT_EQ(slider->value(), c.position);
        EXPECT_EQ(SfxStack().count(), 1);
        EXPECT_EQ(SfxStack().index(), 1);
    }
    // Hue was the last case and ends redone, so position 905 reads as 90.5 degrees in the document
    // and in the spin box.
    EXPECT_FLOAT_EQ(document->environment.hue, 90.5f);
    EXPECT_DOUBLE_EQ(Dock().hueSpinBox->value(), 90.5);
    EXPECT_EQ(Dock().saturationSpinBox->value(), -60);
}

// Checks where one undo step ends and the next begins. Changes within a drag or successive entries
// in one box merge, but separate drags and clicks do not, even when they adjust the same value.
TEST_F(SFXDockTest, DragsClicksAndEntriesMakeTheirOwnSteps)
{
    SFXDockWidget& dock = OpenDock();
    Drag(dock.contrastSlider, {10, 20, 30});
    EXPECT_EQ(SfxStack().count(), 1) << "one drag";
    // The last position counts: 30 gives 1 + 30/100 = 1.3.
    EXPECT_FLOAT_EQ(document->environment.contrast, 1.3f);
    // Page steps are what clicks on the slider's track cause. The slider is not held down, so each
    // is a step of its own and must not merge into the drag before it: 1 + 3 = 4.
    for (int i = 0; i < 3; ++i)
        dock.contrastSlider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(SfxStack().count(), 4) << "three clicks on the track after the drag";
    EXPECT_EQ(dock.contrastSpinBox->value(), dock.contrastSlider->value());
    // Both drags change hue one right after the other, so merging by the kind of value alone would
    // wrongly give 5 steps in place of 6.
    Drag(dock.hueSlider, {100, 200});
    Drag(dock.hueSlider, {300, 400});
    EXPECT_EQ(SfxStack().count(), 6) << "two drags of hue";
    dock.saturationSpinBox->setValue(5);
    dock.saturationSpinBox->setValue(7);
    EXPECT_EQ(SfxStack().count(), 7) << "two entries in one box";
    EXPECT_EQ(dock.saturationSlider->value(), 7);
    dock.hueSpinBox->setValue(12.5);
    EXPECT_EQ(dock.hueSlider->value(), 125);
    EXPECT_EQ(SfxStack().count(), 8);
    // The first undo takes back the hue entry, the second the merged saturation entries.
    // Saturation returns to 1.0 and not to the 1.05 of the first entry, so the merged step keeps
    // the oldest value.
    SfxStack().undo();
    SfxStack().undo();
    EXPECT_FLOAT_EQ(document->environment.saturation, 1.0f);
    EXPECT_EQ(dock.saturationSpinBox->value(), 0);
}

TEST_F(SFXDockTest, ResetAsksAndResetsOnlyWhatIsNotNeutral)
{
    SFXDockWidget& dock = OpenDock();
    dock.brightnessSlider->setValue(40);
    dock.hueSlider->setValue(-50);
    // The sliders keep their values of 40 and -50; only the steps that led there are forgotten, so
    // later counts belong to the reset.
    SfxStack().clear();
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    dock.resetColorCorrectionButton->click();
    EXPECT_EQ(SfxStack().count(), 0);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("Reset Warning"));
    EXPECT_FLOAT_EQ(document->environment.brightness, 0.4f);

    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    dock.resetColorCorrectionButton->click();
    // Just the two values that were moved are reset, each as its own step, in the order of the
    // controls and not as one combined command.
    EXPECT_EQ(Texts(), (QStringList{"Adjust Environment Brightness", "Adjust Raytracer Hue"}));
    EXPECT_EQ(document->environment.brightness, 0.0f);
    EXPECT_EQ(document->environment.hue, 0.0f);
    EXPECT_EQ(dock.brightnessSlider->value(), 0);
    EXPECT_EQ(dock.hueSpinBox->value(), 0.0);

    // The question is asked again even though nothing is left to reset, so an answer has to be
    // queued.
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    dock.resetColorCorrectionButton->click();
    EXPECT_EQ(SfxStack().count(), 2) << "neutral values push nothing";
}

// The fill is stored as a fraction and shown as a percentage, so 0.25 is position 25. A whole drag
// is one step, and a key press after it must not merge into it.
TEST_F(SFXDockTest, FlexibleFillIsOneStepForADragAndForAKey)
{
    const int index = AddFlexible(0.25f, 1, 5.0f);
    SFXDockWidget& dock = OpenDock();
    const ka::Model& model = document->models[index];
    Select(uint(model.Id()));
    EXPECT_TRUE(dock.flexiGroup->isEnabled());
    EXPECT_FALSE(dock.liquidGroup->isEnabled());
    EXPECT_EQ(dock.flexiSlider->value(), 25);
    EXPECT_TRUE(dock.realSealFrame->isEnabled());
    // Rear flap type 1 with size 5 counts as a rear seal, so the dock picks up the id of that
    // label.
    EXPECT_EQ(dock.RearSealLabelId(), model.labels[0].id);

    Drag(dock.flexiSlider, {30, 50, 60});
    EXPECT_EQ(Texts(), QStringList{"Adjust Flexible Interpolation"});
    EXPECT_FLOAT_EQ(document->models[index].metadata.interpolation, 0.6f);
    // Goes back to 25, where the drag began, and not to 30 or 50, which were only passed on the
    // way.
    SfxStack().undo();
    EXPECT_EQ(dock.flexiSlider->value(), 25);
    EXPECT_FLOAT_EQ(document->models[index].metadata.interpolation, 0.25f);
    SfxStack().redo();
    EXPECT_EQ(dock.flexiSlider->value(), 60);

    // The key event is sent to a shown, active window with the slider in focus, as it would be for
    // a user.
    dock.show();
    dock.activateWindow();
    dock.flexiSlider->setFocus();
    QTest::keyClick(dock.flexiSlider, Qt::Key_Right);
    EXPECT_EQ(SfxStack().count(), 2) << "a key step is a step of its own";
    // One key step is one position: 60 becomes 61, stored as 0.61.
    EXPECT_FLOAT_EQ(document->models[index].metadata.interpolation, 0.61f);
    EXPECT_FALSE(SfxStack().isClean()) << "the step is what marks the project modified";
    // Takes back the key step alone; had it merged with the drag, the slider would return to 25.
    SfxStack().undo();
    EXPECT_EQ(dock.flexiSlider->value(), 60);
}

// The dock enables the liquid or the flexible group by the kind of object selected, and neither
// when the selection does not name exactly one known object.
TEST_F(SFXDockTest, SelectionDecidesTheObjectGroups)
{
    // Two ways of having no rear seal: type 0 with a size, and type 3 with a size of 0.
    const int flexible = AddFlexible(0.5f, 0, 5.0f);
    const int noSize = AddFlexible(0.5f, 3, 0.0f);
    ka::Model plain = ka::testing::BoxModel({10, 10, 10}, {}, Qt::blue, Qt::white);
    int plainIndex = -1;
    document->AddModel(plain, &plainIndex);
    SFXDockWidget& dock = Dock();

    for (int index : {flexible, noSize}) {
        dock.realSealFrame->setEnabled(true);
        Select(uint(document->models[index].Id()));
        EXPECT_TRUE(dock.flexiGroup->isEnabled());
        EXPECT_FALSE(dock.realSealFrame->isEnabled()) << "no rear flap on model " << index;
        // An id of 0 stands for no label, as it stands for no model in the checks below.
        EXPECT_EQ(dock.RearSealLabelId(), 0u);
    }

    // Taken only after the last AddModel, because adding to a container can move its elements and
    // leave a reference dangling.
    const ka::Model& box = document->models[plainIndex];
    Select(uint(box.nodes[0].Id()));
    EXPECT_TRUE(dock.liquidGroup->isEnabled());
    EXPECT_FALSE(dock.flexiGroup->isEnabled());

    // Nothing selected, two ids at once even though both belong to the same box, and an id that no
    // object has.
    for (const QVector<uint>& selection : {QVector<uint>{}, QVector<uint>{uint(box.Id()), uint(box.nodes[0].Id())},
                                           QVector<uint>{0xFFFFFFF0u}}) {
        Q_EMIT document->selectionChanged(selection, {});
        EXPECT_FALSE(dock.liquidGroup->isEnabled());
        EXPECT_FALSE(dock.flexiGroup->isEnabled());
        EXPECT_EQ(dock.SelectedModelId(), 0u);
    }
    EXPECT_EQ(SfxStack().count(), 0);
}

TEST_F(SFXDockTest, LiquidFillShowsTheSelectedNodeAndDragsAreOneStep)
{
    ka::Model box = ka::testing::BoxModel({10, 10, 10}, {}, Qt::blue, Qt::white);
    ka::NodeModifier liquid;
    liquid.enabled = true;
    liquid.diffuse = QColor(10, 20, 200);
    liquid.specular = QColor(250, 250, 240);
    liquid.opacity = 0.33f;
    liquid.filllevel = 0.57f;
    // A node's first modifier is its liquid fill.
    if (box.nodes[0].modifiers.isEmpty())
        box.nodes[0].modifiers.append(liquid);
    else
        box.nodes[0].modifiers[0] = liquid;
    int index = -1;
    document->AddModel(box, &index);
    // The ids are read from the document's model and not from the local one, since those are what
    // a selection refers to.
    const uint modelId = uint(document->models[index].Id());
    const uint nodeId = uint(document->models[index].nodes[0].Id());
    // Uses Dock and not OpenDock: opening the groups would check this one, whose state here is
    // data of the node and not just whether it is unfolded.
    SFXDockWidget& dock = Dock();
    Select(nodeId);
    EXPECT_TRUE(dock.liquidGroup->isChecked());
    EXPECT_EQ(dock.fillColorWidget->Color(), liquid.diffuse);
    EXPECT_EQ(dock.specularColorWidget->Color(), liquid.specular);
    EXPECT_EQ(dock.transparencySlider->value(), 33);
    EXPECT_EQ(dock.fillLevelSlider->value(), 57);
    EXPECT_EQ(SfxStack().count(), 0) << "showing the node writes nothing back";
    // Compares the complete modifier, so a change to a field with no check of its own would show
    // as well.
    EXPECT_EQ(*document->NodeModifierOf(modelId, nodeId), liquid);

    // Another node's change leaves the controls alone.
    dock.fillLevelSlider->setValue(57);
    // The id does not belong to the selected node, so the dock must ignore the signal. Setting the
    // level to the 57 it already had changes nothing either, as a slider reports only real
    // changes.
    Q_EMIT document->modifierChanged(modelId, nodeId + 1000);
    Drag(dock.transparencySlider, {40, 50, 60});
    EXPECT_EQ(Texts(), QStringList{"Set Special Effect"});
    EXPECT_FLOAT_EQ(document->NodeModifierOf(modelId, nodeId)->opacity, 0.6f);
    SfxStack().undo();
    EXPECT_EQ(dock.transparencySlider->value(), 33);
    EXPECT_EQ(SfxStack().count(), 1);
    // The drag was undone but is still on the stack. Pushing the switch discards it, so the count
    // stays 1 although two different steps were made.
    dock.liquidGroup->setChecked(false);
    EXPECT_FALSE(document->NodeModifierOf(modelId, nodeId)->enabled);
    EXPECT_EQ(SfxStack().count(), 1) << "the switch is one step";
}

// The list offers only right and left, while the stored flap type has eight values. Choosing the
// other direction must turn a type into its counterpart and not into one fixed type per direction.
TEST_F(SFXDockTest, RearSealDirectionsHoldThroughTheListAndUndo)
{
    // The types form pairs that turn into each other: 1 and 7, 3 and 4, 5 and 6, 8 and 2. The
    // first of each pair is shown as Right, entry 0, and the second as Left, entry 1. Type 3, for
    // example, turns into 4, and 4 back into 3.
    const struct
    {
        int type;
        int shown;
        int turned;
    } cases[] = {{1, 0, 7}, {3, 0, 4}, {5, 0, 6}, {8, 0, 2}, {7, 1, 1}, {4, 1, 3}, {6, 1, 5}, {2, 1, 8}};
    SFXDockWidget& dock = OpenDock();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        SfxStack().clear();
        // Each round adds another model to the same document, so the index returned is used to
        // reach the right one.
        const int index = AddFlexible(0.0f, c.type, 4.0f);
        Select(uint(document->models[index].Id()));
        ASSERT_TRUE(dock.realSealFrame->isEnabled());
        EXPECT_EQ(dock.rearSealDirectionComboBox->currentIndex(), c.shown);
        dock.rearSealDirectionComboBox->setCurrentIndex(1 - c.shown);
        EXPECT_EQ(Texts(), QStringList{"Change Rear Seal Direction"});
        EXPECT_EQ(document->models[index].labels[0].artLayoutDetails.rearFlapType, c.turned);
        SfxStack().undo();
        EXPECT_EQ(document->models[index].labels[0].artLayoutDetails.rearFlapType, c.type);
        EXPECT_EQ(dock.rearSealDirectionComboBox->currentIndex(), c.shown);
        SfxStack().redo();
        EXPECT_EQ(dock.rearSealDirectionComboBox->currentIndex(), 1 - c.shown);
        // Undo and redo both moved the list, and neither move was recorded as a new choice.
        EXPECT_EQ(SfxStack().count(), 1);
    }
}

// The check box of each effect and its sliders record separate steps, and the frame with the
// reflection controls is enabled only while reflections are on.
TEST_F(SFXDockTest, ReflectionsAndOcclusionFollowTheDocument)
{
    // Set before the dock exists, so that the click further down switches occlusion on whatever
    // the document's default is.
    document->ambientOcclusion.active = false;
    SFXDockWidget& dock = OpenDock();
    EXPECT_FALSE(dock.reflectionsFrame->isEnabled());
    dock.floorReflectionsCheckBox->click();
    EXPECT_TRUE(document->floorReflections.active);
    EXPECT_TRUE(dock.reflectionsFrame->isEnabled());
    // Three changes in a row on one slider merge even without a drag. The last counts: 320 of 500
    // gives 0.64.
    for (int position : {300, 310, 320})
        dock.reflectOpacitySlider->setValue(position);
    EXPECT_EQ(Texts(), (QStringList{"Toggle floor reflections", "Set floor reflection opacity"}));
    EXPECT_FLOAT_EQ(document->floorReflections.opacity, 0.64f);
    dock.reflectDepthSlider->setValue(100);
    // The first undo takes back the depth, the second the merged opacity steps, which returns the
    // slider to 250. The third, below, takes back the check box itself.
    SfxStack().undo();
    SfxStack().undo();
    EXPECT_EQ(dock.reflectOpacitySlider->value(), 250);
    SfxStack().undo();
    EXPECT_FALSE(dock.floorReflectionsCheckBox->isChecked());
    EXPECT_FALSE(dock.reflectionsFrame->isEnabled());

    dock.ambientOcclusionCheckBox->click();
    dock.ambientOpacitySlider->setValue(400);
    dock.ambientOpacitySlider->setValue(450);
    // All the reflection steps were undone, so the occlusion click discarded them. What remains is
    // the toggle and one merged opacity step: 450 of 500 gives 0.9.
    ASSERT_EQ(SfxStack().count(), 2);
    EXPECT_EQ(SfxStack().command(1)->text(), QStringLiteral("Set ambient occlusion opacity"));
    EXPECT_FLOAT_EQ(document->ambientOcclusion.opacity, 0.9f);
    SfxStack().undo();
    EXPECT_EQ(dock.ambientOpacitySlider->value(), 250);
    SfxStack().undo();
    EXPECT_FALSE(dock.ambientOcclusionCheckBox->isChecked());
    EXPECT_FALSE(document->ambientOcclusion.active);
    SfxStack().redo();
    EXPECT_TRUE(dock.ambientOcclusionCheckBox->isChecked());
}

// The document keeps the offset in millimetres whatever the units are; only the spin box converts.
// With units 1 it shows inches, so 50.8 / 25.4 = 2.0.
TEST_F(SFXDockTest, FloorOffsetIsShownInTheSystemUnits)
{
    // Has to come before the dock is built, which takes the units and the suffix from the setting.
    ka::AppGlobals::Settings()->setValue(QStringLiteral("Preferences/systemUnits"), 1);
    document->floorReflections.offset = 50.8f;
    SFXDockWidget& dock = OpenDock();
    EXPECT_NEAR(dock.floorOffsetSpinBox->value(), 2.0, 1e-6);
    EXPECT_TRUE(dock.floorOffsetSpinBox->suffix().contains(QStringLiteral("in")));
    EXPECT_EQ(SfxStack().count(), 0);
    dock.floorOffsetSpinBox->setValue(1.0);
    EXPECT_EQ(Texts(), QStringList{"Set floor reflection offset"});
    // An entry of 1.0 inch is converted back to 25.4 before it is stored.
    EXPECT_NEAR(document->floorReflections.offset, 25.4f, 1e-4f);
    SfxStack().undo();
    EXPECT_NEAR(dock.floorOffsetSpinBox->value(), 2.0, 1e-6);
}

// Unlike the other controls, this one bypasses the undo stack. The project is therefore marked as
// changed by the document's own signal, and the user is told that a render update is needed.
TEST_F(SFXDockTest, WhiteHandlingIsWrittenDirectlyAndMarksTheProject)
{
    SFXDockWidget& dock = OpenDock();
    QSignalSpy modified(document.data(), &ka::Document::modified);
    // The message appears inside the index change on the next line, so its answer must already be
    // waiting.
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    dock.cmyk0HandlingCombo->setCurrentIndex(1);
    EXPECT_TRUE(document->handleCMYK0WhiteAsTransparent);
    EXPECT_EQ(SfxStack().count(), 0);
    ASSERT_EQ(modified.count(), 1);
    EXPECT_TRUE(modified.at(0).at(0).toBool());
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("Render Update Required"));

    // A project that has it set shows it without writing or asking.
    auto other = QSharedPointer<ka::Document>::create(false);
    // Differs from the value just chosen, so the list has to move from 1 to 0 on rebinding. That
    // move comes from the document and must not be treated as a user's choice.
    other->handleCMYK0WhiteAsTransparent = false;
    const int messages = ScriptedPrompts::Instance().Messages().size();
    dock.SetDocument(other);
    EXPECT_EQ(dock.cmyk0HandlingCombo->currentIndex(), 0);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), messages);
}

TEST_F(SFXDockTest, AnEmptyLibraryGetsTheDefaultMap)
{
    SFXDockWidget& dock = OpenDock();
    ShowShadows();
    const QString path = MapFolder() + QStringLiteral("/Default Map.ism");
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(QDir(MapFolder()).entryList(QDir::Files), QStringList{"Default Map.ism"});
    ASSERT_EQ(dock.shadowMapCombo->count(), 1);
    EXPECT_EQ(dock.shadowMapCombo->currentText(), QStringLiteral("Default Map"));
    // Asks for the state relative to the group, so the answer does not depend on whether the
    // parents above it are enabled.
    EXPECT_TRUE(dock.editShadowMapButton->isEnabledTo(dock.openGLShadowsGroup));
    EXPECT_TRUE(dock.deleteShadowMapButton->isEnabledTo(dock.openGLShadowsGroup));
    EXPECT_EQ(SfxStack().count(), 0);

    QString output;
    // Reads the file with a separate script and not with the program's own loader, so a mistake
    // shared by saving and loading cannot hide.
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("python3"),
                                      {ka::testing::SourceDir() + QStringLiteral("/tests/scene/record_fields.py"), path,
                                       "name:str", "lights:list", "valid:bool"},
                                      &output),
              0)
        << output.toStdString();
    EXPECT_EQ(output.toStdString(), "name=Default Map\nlights=1\nvalid=true\n");

    // One answer is enough: the default map is refused at once, without the question whether to
    // delete it.
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    dock.deleteShadowMapButton->click();
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("Shadow Map Error"));
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().text,
              QStringLiteral("ERROR: The default map cannot be deleted."));
    EXPECT_TRUE(QFile::exists(path));
}

// The list is built from the names stored inside the maps, together with the map the document
// carries, and shows each name once in sorted order.
TEST_F(SFXDockTest, TheListShowsStoredNamesOnce)
{
    QDir().mkpath(MapFolder());
    // The file is Outer but the entry must read Inner. The twins share one stored name and must
    // give one entry, and the file with the upper-case suffix is not expected in the list at all.
    SaveMapAs(QStringLiteral("Outer.ism"), QStringLiteral("Inner"));
    SaveMapAs(QStringLiteral("Twin A.ism"), QStringLiteral("Twin"));
    SaveMapAs(QStringLiteral("Twin B.ism"), QStringLiteral("Twin"));
    SaveMapAs(QStringLiteral("Upper.ISM"), QStringLiteral("Upper"));
    // This map has no file. It must still be listed and selected, because the document uses it.
    document->shadowLights = ka::ShadowMap(QStringLiteral("From Project"), {ka::ShadowLight("P", 1, 2, 3, 4, 5)});
    SFXDockWidget& dock = OpenDock();
    ShowShadows();
    QStringList listed;
    for (int i = 0; i < dock.shadowMapCombo->count(); ++i)
        listed << dock.shadowMapCombo->itemText(i);
    EXPECT_EQ(listed, (QStringList{"Default Map", "From Project", "Inner", "Twin"}));
    EXPECT_EQ(dock.shadowMapCombo->currentText(), QStringLiteral("From Project"));
    EXPECT_EQ(dock.ShadowMapLibrary().value("From Project").lights, document->shadowLights.lights);
    EXPECT_EQ(SfxStack().count(), 0);

    // Deleting the entry looks for the file of its stored name, which is not there.
    dock.shadowMapCombo->setCurrentIndex(dock.shadowMapCombo->findText(QStringLiteral("Inner")));
    EXPECT_EQ(Texts(), QStringList{"Set Shadow Lights"});
    EXPECT_EQ(document->shadowLights.name, QStringLiteral("Inner"));
    // Two prompts follow one another: the question, answered with Yes, then the error that no file
    // was found.
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    dock.deleteShadowMapButton->click();
    const auto& messages = ScriptedPrompts::Instance().Messages();
    ASSERT_GE(messages.size(), 2);
    // The question is the last message but one, as the error came after it.
    EXPECT_EQ(messages[messages.size() - 2].text, QStringLiteral("Are you sure you want to delete the Inner shadow map."));
    EXPECT_TRUE(messages.last().text.contains(QStringLiteral("not found"))) << messages.last().text.toStdString();
    EXPECT_TRUE(QFile::exists(MapFolder() + QStringLiteral("/Outer.ism")));
    EXPECT_NE(dock.shadowMapCombo->findText(QStringLiteral("Inner")), -1) << "the document still uses it";

    // A real file is removed; the entry stays while the document uses it.
    SaveMapAs(QStringLiteral("Gone.ism"), QStringLiteral("Gone"));
    // The file was written behind the dock's back; binding the document again makes it read the
    // library anew, so that the name can be found in the list.
    dock.SetDocument(document);
    dock.shadowMapCombo->setCurrentIndex(dock.shadowMapCombo->findText(QStringLiteral("Gone")));
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    dock.deleteShadowMapButton->click();
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("Shadow Map Deleted"));
    EXPECT_FALSE(QFile::exists(MapFolder() + QStringLiteral("/Gone.ism")));
    EXPECT_EQ(dock.shadowMapCombo->currentText(), QStringLiteral("Gone"));
}

TEST_F(SFXDockTest, NewSavesAMapAndEditCancelledChangesNothing)
{
    SFXDockWidget& dock = OpenDock();
    ShowShadows();
    // The name dialog comes first and the editor second, so the answers are queued in that order.
    ChooseName(QStringLiteral("Studio"));
    // The editor opens on the new map; it is cancelled.
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
        EXPECT_TRUE(qobject_cast<ka::ShadowMapSettings*>(&dialog));
        dialog.reject();
        return int(QDialog::Rejected);
    });
    dock.newShadowMapButton->click();
    const QString path = MapFolder() + QStringLiteral("/Studio.ism");
    ASSERT_TRUE(QFile::exists(path));
    // Cancelling the editor does not take back the new map: it is already saved and recorded as
    // one step.
    EXPECT_EQ(Texts(), QStringList{"Set Shadow Lights"});
    EXPECT_EQ(document->shadowLights.name, QStringLiteral("Studio"));
    EXPECT_TRUE(ka::LoadShadowMapFile(path).valid);

    // Edit, cancelled: nothing saved, nothing pushed, and the dock follows the document again.
    const QMap<QString, QByteArray> files = FilesBelow(MapFolder());
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
        dialog.reject();
        return int(QDialog::Rejected);
    });
    dock.editShadowMapButton->click();
    // Comparing contents as well as names also catches a file that was rewritten under the same
    // name.
    EXPECT_EQ(FilesBelow(MapFolder()), files);
    EXPECT_EQ(SfxStack().count(), 1);
    // Undo and redo after the cancelled edit show that the dock is listening to the document
    // again: the list must follow both ways.
    SfxStack().undo();
    EXPECT_EQ(dock.shadowMapCombo->currentText(), QStringLiteral("Default Map"));
    SfxStack().redo();
    EXPECT_EQ(dock.shadowMapCombo->currentText(), QStringLiteral("Studio"));

    // Edit, accepted after adding a light: saved, and one step that undo takes back.
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
        // Adds to the single light of the new map, so both the file and the document must hold 2
        // afterwards. The save button closes the dialog, whose own result is passed on as the
        // answer.
        dialog.findChild<QPushButton*>(QStringLiteral("addLightButton"))->click();
        dialog.findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        return dialog.result();
    });
    dock.editShadowMapButton->click();
    EXPECT_EQ(ka::LoadShadowMapFile(path).lights.size(), 2);
    EXPECT_EQ(Texts(), (QStringList{"Set Shadow Lights", "Set Shadow Lights"}));
    EXPECT_EQ(document->shadowLights.lights.size(), 2);
    SfxStack().undo();
    EXPECT_EQ(document->shadowLights.lights.size(), 1);

    // Show Shadows is a step; undo checks the box again.
    dock.showShadowsCheckBox->click();
    // The edit was undone just before, so this click replaces it on the stack, and the undo below
    // takes back only the check box.
    EXPECT_FALSE(document->shadowLightsActive);
    EXPECT_FALSE(dock.openGLShadowsGroup->isEnabled());
    SfxStack().undo();
    EXPECT_TRUE(dock.showShadowsCheckBox->isChecked());
    EXPECT_TRUE(dock.openGLShadowsGroup->isEnabled()) << "the refresh follows the document";
}

TEST_F(SFXDockTest, AFailedSaveIsToldAndRecordsNothing)
{
    SFXDockWidget& dock = OpenDock();
    ShowShadows();
    // A folder where the new map's file would go.
    ASSERT_TRUE(QDir().mkpath(MapFolder() + QStringLiteral("/Blocked.ism")));
    // No answer for the editor is queued: the save fails after the name is given, and only the
    // error message follows.
    ChooseName(QStringLiteral("Blocked"));
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    dock.newShadowMapButton->click();
    EXPECT_EQ(SfxStack().count(), 0);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("Shadow Map Error"));
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().last().text.contains(QStringLiteral("Unable to write")));
    // The failed map must not reach the document, which keeps the one it had.
    EXPECT_EQ(document->shadowLights.name, QStringLiteral("Default Map"));
    EXPECT_TRUE(QFileInfo(MapFolder() + QStringLiteral("/Blocked.ism")).isDir());
}

// Library entries that cannot be read are reported without stopping the rest from loading, and a
// map name taken from a project must not lead to a file outside the library.
TEST_F(SFXDockTest, BadLibraryFilesAndProjectNamesAreKeptInside)
{
    // A folder with the suffix of a map file, which cannot be read as one. Creating it also
    // creates the library folder that the next line saves into.
    QDir().mkpath(MapFolder() + QStringLiteral("/x.ism"));
    SaveMapAs(QStringLiteral("Good.ism"), QStringLiteral("Good"));
    const QByteArray good = Bytes(MapFolder() + QStringLiteral("/Good.ism"));
    QFile truncated(MapFolder() + QStringLiteral("/Cut.ism"));
    ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
    // Half of a good file, so it starts correctly and ends too early.
    truncated.write(good.left(good.size() / 2));
    truncated.close();
    document->shadowLights = ka::ShadowMap(QStringLiteral("../../evil"), {ka::ShadowLight("E", 1, 2, 3, 4, 5)});
    // Joined to the library path, the name above would climb two levels and land beside the shared
    // data folder. The snapshot therefore starts at that folder's parent, where such a file would
    // appear.
    const QString root = QDir(ka::SharedDataFolder()).absoluteFilePath(QStringLiteral(".."));
    const QMap<QString, QByteArray> before = FilesBelow(root);

    SFXDockWidget& dock = OpenDock();
    const auto& messages = ScriptedPrompts::Instance().Messages();
    // Both unreadable entries are named in a single message, not in one message each.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("Cut.ism")));
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("x.ism")));
    // Empties the list of messages, so that the check after rebinding sees only new ones.
    ScriptedPrompts::Instance().Reset();
    QStringList listed;
    for (int i = 0; i < dock.shadowMapCombo->count(); ++i)
        listed << dock.shadowMapCombo->itemText(i);
    // The odd name is still listed and selected as it stands; it is only kept from becoming a
    // file.
    EXPECT_EQ(listed, (QStringList{"../../evil", "Default Map", "Good"}));
    EXPECT_EQ(dock.shadowMapCombo->currentText(), QStringLiteral("../../evil"));
    dock.SetDocument(document);
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty()) << "each file is reported once";
    ShowShadows();

    // Edit accepted: the name cannot become a file, so nothing is saved or pushed.
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
        dialog.findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        return dialog.result();
    });
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    dock.editShadowMapButton->click();
    EXPECT_EQ(SfxStack().count(), 0);
    EXPECT_EQ(document->shadowLights.name, QStringLiteral("../../evil"));
    // Deleting meets the same limit as saving: the name gives no file, so an error is shown.
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    dock.deleteShadowMapButton->click();
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("Shadow Map Error"));

    // The only file written is the default map, inside the library.
    QStringList written;
    const QMap<QString, QByteArray> after = FilesBelow(root);
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        // Collects files that are new or whose contents changed since the dock was created.
        if (!before.contains(it.key()) || before.value(it.key()) != it.value())
            written << QFileInfo(it.key()).canonicalFilePath();
    }
    // Canonical paths are compared because the snapshot's root ends in \"..\", so the same file is
    // spelled differently in the two places.
    EXPECT_EQ(written, QStringList{QFileInfo(MapFolder() + QStringLiteral("/Default Map.ism")).canonicalFilePath()});
}

} // namespace
