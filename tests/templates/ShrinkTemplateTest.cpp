// The shrink sleeve template driven through its own widgets: the form, the parameter slots and
// their commands, the runs of the shrink and their undo, Add Model, the substrates and the view keys.

#include "dialogs/DoubleSpinBox.h"
#include "model/SingleObjectFile.h"
#include "templates/ShrinkSubstrateList.h"
#include "formats/io/FileNameEscapes.h"
#include "templates/ShrinkTemplateCommands.h"
#include "view/MatPreview.h"

#include "support/FormChild.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "templates/FirstPaintChecks.h"
#include "templates/ShrinkTemplateFixtures.h"
#include "templates/ShrinkViewKeyChecks.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <cmath>

namespace {

using ka::ShrinkTemplate;
using ka::ShrinkwrapCommand;
using ka::testing::ScriptedPrompts;

class ShrinkTemplateDialog : public ka::testing::ShrinkTemplateSuite
{
};

QByteArray Bytes(const ShrinkTemplate& dialog)
{
    return ShrinkwrapCommand::CaptureState(dialog.Film());
}

TEST_F(ShrinkTemplateDialog, FormTextsRangesAndTheLinkedPosition)
{
    auto dialog = Open();
    Ui::shrinkTemplateClass& ui = dialog->Form();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Shrink Template"));
    EXPECT_EQ(dialog->minimumSize(), QSize(1000, 842));
    const struct
    {
        QAbstractButton* button;
        const char* text;
    } buttons[] = {
        {ui.verticalRadio, "Vertical Wrap"},
        {ui.horizontalRadio, "Horizontal Wrap"},
        {ui.cutlengthbestfitButton_2, "Best Fit"},
        {ui.layflatbestfitButton, "Best Fit"},
        {ui.stickToBaseBasicCheckBox, "Stick film to base of object(s)"},
        {ui.switchOverlapCheckBox, "Swap overlap direction"},
        {ui.newSubButton, "New"},
        {ui.startButton, "Start Simulation"},
        {ui.rewindButton, "Rewind One Step"},
        {ui.stepButton, "Advance One Step"},
        {ui.addModelButton, "  Add Model to Scene  "},
        {ui.cancelButton, "Cancel"},
    };
    for (const auto& b : buttons)
        EXPECT_EQ(b.button->text(), QLatin1String(b.text));
    const struct
    {
        QLabel* label;
        const char* text;
    } labels[] = {{ui.filmWidthLabel, "Cut Length"}, {ui.filmHeightLabel, "Film Length"},
                  {ui.offsetLabel_2, "Offset from Base "}, {ui.offsetLabel, "Offset  "},
                  {ui.layflatLabel, "Lay Flat"}, {ui.label_2, "Long Lap Direction"},
                  {ui.label_7, "Quality ( High Recommended)"}, {ui.statusLabel, "Inactive"}};
    for (const auto& l : labels)
        EXPECT_EQ(l.label->text(), QLatin1String(l.text));
    EXPECT_EQ(ui.tabWidget->tabText(0), QStringLiteral("Basic Setup"));
    EXPECT_EQ(ui.tabWidget->tabText(1), QStringLiteral("Advanced Setup"));
    EXPECT_EQ(ui.addShrinkFilmGroup->title(), QStringLiteral("Add Shrink Film"));
    EXPECT_EQ(ui.addModelButton->toolTip(), QStringLiteral("Add Model to Scene"));
    EXPECT_TRUE(ui.startButton->isCheckable());
    EXPECT_FALSE(ui.rewindButton->isVisible() || ui.rewindButton->isEnabled());
    for (ka::DoubleSpinBox* box : {ui.cutlengthSpin, ui.layflatSpin, ui.offsetSpin2, ui.overlapSizeSpin}) {
        EXPECT_FALSE(box->keyboardTracking());
        EXPECT_EQ(box->decimals(), 2);
        EXPECT_EQ(box->maximum(), 10000.0);
    }
    EXPECT_EQ(ui.offsetSpin->minimum(), -10000.0);
    EXPECT_EQ(ui.overlapPositionSlider->maximum(), 180);
    EXPECT_EQ(ui.overlapPositionSlider->pageStep(), 90);
    EXPECT_EQ(ui.filmQualitySlider->maximum(), 6);

    // The number box and the slider show one position; only the slider's slot pushes.
    const int before = Stack(*dialog)->count();
    ui.spinBox->setValue(40);
    EXPECT_EQ(ui.overlapPositionSlider->value(), 40);
    ui.overlapPositionSlider->setValue(120);
    EXPECT_EQ(ui.spinBox->value(), 120);
    EXPECT_EQ(Stack(*dialog)->count(), before + 1);

    // The quality table both ways; a cell size outside it shows the finest position.
    const float cells[] = {5.0f, 4.0f, 3.25f, 2.75f, 2.25f, 1.75f, 1.25f};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(ShrinkTemplate::CellSizeForIndex(i), cells[i]);
        EXPECT_EQ(ShrinkTemplate::CellSizeIndex(cells[i]), i);
    }
    EXPECT_EQ(ShrinkTemplate::CellSizeForIndex(7), 1.25f);
    EXPECT_EQ(ShrinkTemplate::CellSizeIndex(3.0f), 6);

    // Cancel closes without touching the project.
    dialog->show();
    ui.cancelButton->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(document->models.size(), 1);
}

TEST_F(ShrinkTemplateDialog, BestFitsOverlapPositionAndTheLapInvariant)
{
    auto dialog = Open();
    Ui::shrinkTemplateClass& ui = dialog->Form();
    const ka::SleevedShrinkwrap& film = dialog->Film();
    EXPECT_EQ(film.CellSize(), 5.0f);

    ui.offsetSpin2->setValue(12);
    ui.filmWidthSpin->setValue(150);
    EXPECT_EQ(film.CutLength(), 150.0f);
    ui.cutlengthbestfitButton_2->click();
    EXPECT_FLOAT_EQ(film.CutLength(), 200.0f);
    EXPECT_EQ(film.Offset(), 0.0f);
    EXPECT_EQ(ui.cutlengthSpin->MetricValue(), 200.0);
    EXPECT_EQ(ui.offsetSpin->MetricValue(), 0.0);

    // The box's cross-section is 100 × 100; its hull's four corners lie on a circle, so the film is
    // the round one through them, 0.5 mm out.
    ui.layflatSpin->setValue(260);
    ui.layflatbestfitButton->click();
    EXPECT_NEAR(film.LayflatLength(), float(M_PI) * (50.0f * std::sqrt(2.0f) + 0.5f), 0.01f);
    EXPECT_NEAR(ui.layflatSpin->MetricValue(), film.LayflatLength(), 0.005);

    // An overlap of 30; the position then moves the whole lap total from the short lap to the long.
    ui.overlapSizeSpin->setValue(30);
    const float total = film.LayflatLength() + 30.0f;
    EXPECT_NEAR(film.LongLength() + film.ShortLength(), total, 0.01f);
    ui.overlapPositionSlider->setValue(0);
    EXPECT_NEAR(film.LongLength(), 0.0f, 0.01f);
    EXPECT_NEAR(film.ShortLength(), total, 0.01f);
    ui.overlapPositionSlider->setValue(180);
    EXPECT_NEAR(film.LongLength(), total, 0.01f);
    EXPECT_NEAR(film.ShortLength(), 0.0f, 0.01f);
    // With the laps starting from the other side the same movement runs the other way.
    ui.switchOverlapCheckBox->setChecked(true);
    EXPECT_EQ(film.LongLengthStart(), 1);
    ui.overlapPositionSlider->setValue(0);
    EXPECT_NEAR(film.LongLength(), total, 0.01f);
    ui.overlapPositionSlider->setValue(180);
    EXPECT_NEAR(film.LongLength(), 0.0f, 0.01f);
    ui.switchOverlapCheckBox->setChecked(false);

    // After every slot the film keeps long + short = lay flat + overlap and the widgets show it.
    const struct
    {
        const char* what;
        QDoubleSpinBox* box;
        double value;
        float layflat, longLength, shortLength; // expected afterwards; -1: not checked
    } slots[] = {
        {"position at 90 first", nullptr, 90, -1, -1, -1},
        {"overlap 40", ui.overlapSizeSpin, 40, -1, -1, -1},
        {"lay flat 220", ui.layflatSpin, 220, 220, 130, 130},
        {"film length 500", ui.filmHeightSpin, 500, 230, 135, 135},
        {"long lap 150", ui.longlengthSpin, 150, 230, 150, 135},
        {"long lap 50 raises the short lap", ui.longlengthSpin, 50, 230, 50, 180},
        {"short lap 10 raises the long lap", ui.shortlengthSpin, 10, 230, 220, 10},
        {"overlap 0", ui.overlapSizeSpin, 0, 230, -1, -1},
    };
    for (const auto& s : slots) {
        SCOPED_TRACE(s.what);
        if (s.box)
            s.box->setValue(s.value);
        else
            ui.overlapPositionSlider->setValue(int(s.value));
        const float layflat = film.LayflatLength(), longLength = film.LongLength(), shortLength = film.ShortLength();
        EXPECT_NEAR(ui.overlapSizeSpin->MetricValue(), longLength + shortLength - layflat, 0.006);
        EXPECT_NEAR(ui.filmHeightSpin->MetricValue(), layflat + longLength + shortLength, 0.006);
        EXPECT_NEAR(longLength + shortLength, layflat + ui.overlapSizeSpin->MetricValue(), 0.01);
        EXPECT_NEAR(ui.longlengthSpin->MetricValue(), longLength, 0.006);
        EXPECT_NEAR(ui.shortlengthSpin->MetricValue(), shortLength, 0.006);
        EXPECT_GE(longLength + shortLength, layflat - 0.01f);
        if (s.layflat >= 0) {
            EXPECT_NEAR(layflat, s.layflat, 0.01f);
        }
        if (s.longLength >= 0) {
            EXPECT_NEAR(longLength, s.longLength, 0.01f);
        }
        if (s.shortLength >= 0) {
            EXPECT_NEAR(shortLength, s.shortLength, 0.01f);
        }
    }

    // The stick-to-base boxes are for horizontal wraps; the new wrap lays the film round the pack.
    EXPECT_FALSE(ui.stickToBaseCheckBox->isEnabled());
    ui.horizontalRadio->click();
    EXPECT_EQ(film.Orientation(), 1);
    EXPECT_TRUE(ui.stickToBaseBasicCheckBox->isEnabled());
    EXPECT_EQ(ui.longlapdirectionBox->itemText(0), QStringLiteral("Long Lap Top"));
    ui.cutlengthbestfitButton->click();
    EXPECT_FLOAT_EQ(film.CutLength(), 100.0f);
    ui.stickToBaseBasicCheckBox->click();
    EXPECT_TRUE(film.StickToBase());
    EXPECT_TRUE(ui.stickToBaseCheckBox->isChecked());
    dialog->CommandStack()->undoClicked();
    EXPECT_FALSE(film.StickToBase());
    EXPECT_FALSE(ui.stickToBaseBasicCheckBox->isChecked());
}

TEST_F(ShrinkTemplateDialog, ValueCommandsMergeSkipTinyChangesAndRefreshTheirOwnWidgets)
{
    auto dialog = Open();
    Ui::shrinkTemplateClass& ui = dialog->Form();
    const ka::SleevedShrinkwrap& film = dialog->Film();
    QUndoStack* stack = Stack(*dialog);
    const float first = film.CutLength();
    const int start = stack->count();
    for (double value : {120.0, 130.0, 140.0})
        ui.cutlengthSpin->setValue(value);
    EXPECT_EQ(stack->count(), start + 1);
    EXPECT_EQ(stack->command(stack->count() - 1)->text(), QStringLiteral("Set Cut Length"));
    EXPECT_EQ(film.CutLength(), 140.0f);
    EXPECT_EQ(ui.filmWidthSpin->MetricValue(), 140.0);

    // Less than 0.01 away: nothing changes and nothing is pushed.
    const QByteArray kept = Bytes(*dialog);
    ui.filmWidthSpin->setValue(140.005);
    ui.offsetSpin->setValue(0.004);
    EXPECT_EQ(stack->count(), start + 1);
    EXPECT_EQ(Bytes(*dialog), kept);

    // Undo of the cut length refreshes the cut length fields only.
    ui.offsetSpin->setValue(15);
    dialog->CommandStack()->undoClicked();
    ASSERT_EQ(film.Offset(), 0.0f);
    {
        const QSignalBlocker blockCut(ui.cutlengthSpin);
        const QSignalBlocker blockOffset(ui.offsetSpin2);
        ui.cutlengthSpin->setValue(999);
        ui.offsetSpin2->setValue(55);
    }
    dialog->CommandStack()->undoClicked();
    EXPECT_EQ(film.CutLength(), first);
    EXPECT_EQ(ui.cutlengthSpin->MetricValue(), double(first));
    EXPECT_EQ(ui.filmWidthSpin->MetricValue(), double(first));
    EXPECT_EQ(ui.offsetSpin2->MetricValue(), 55.0) << "not this command's widget";
    dialog->CommandStack()->redoClicked();
    EXPECT_EQ(ui.cutlengthSpin->MetricValue(), 140.0);
    EXPECT_EQ(ui.offsetSpin2->MetricValue(), 55.0);

    // The quality: a drag pushes one command on release.
    const int beforeDrag = stack->index();
    dialog->on_filmQualitySlider_sliderPressed();
    ui.filmQualitySlider->setValue(2);
    ui.filmQualitySlider->setValue(3);
    EXPECT_EQ(stack->index(), beforeDrag);
    dialog->on_filmQualitySlider_sliderReleased();
    EXPECT_EQ(stack->index(), beforeDrag + 1);
    EXPECT_EQ(film.CellSize(), 2.75f);
    dialog->CommandStack()->undoClicked();
    EXPECT_EQ(film.CellSize(), 5.0f);
    EXPECT_EQ(ui.filmQualitySlider->value(), 0);

    // Two lay-flat fits make one step that undoes to the film before the first.
    const QByteArray beforeFits = Bytes(*dialog);
    ui.layflatbestfitButton_2->click();
    ui.layflatbestfitButton->click();
    EXPECT_EQ(stack->command(stack->index() - 1)->text(), QStringLiteral("Set Layflat Best Fit"));
    EXPECT_NE(stack->command(stack->index() - 2)->text(), QStringLiteral("Set Layflat Best Fit"));
    dialog->CommandStack()->undoClicked();
    EXPECT_EQ(Bytes(*dialog), beforeFits);

    // The swap of the overlap swaps the laps back on undo and puts the lap start back.
    ui.overlapSizeSpin->setValue(20);
    ui.overlapPositionSlider->setValue(45);
    const float longLength = film.LongLength(), shortLength = film.ShortLength();
    ui.switchOverlapCheckBox->setChecked(true);
    EXPECT_EQ(film.LongLength(), shortLength);
    EXPECT_EQ(ui.longlapdirectionBox->currentIndex(), 1);
    dialog->CommandStack()->undoClicked();
    EXPECT_EQ(film.LongLength(), longLength);
    EXPECT_EQ(film.LongLengthStart(), 0);
    EXPECT_FALSE(ui.switchOverlapCheckBox->isChecked());
}

TEST_F(ShrinkTemplateDialog, RunsUndoToTheExactFilmAndRedoWithoutSimulating)
{
    auto dialog = Open();
    Ui::shrinkTemplateClass& ui = dialog->Form();
    QUndoStack* stack = Stack(*dialog);
    ui.cutlengthbestfitButton->click();
    ui.layflatbestfitButton->click();
    const QByteArray before = Bytes(*dialog);

    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    ui.startButton->setChecked(true);
    EXPECT_TRUE(dialog->SimulationTimer().isActive());
    EXPECT_EQ(ui.startButton->text(), QStringLiteral("Stop Simulation"));
    EXPECT_EQ(ui.statusLabel->text(),
              QStringLiteral("Processing Shrink... The run stops by itself when the film has settled; press Stop "
                             "Simulation to end it early"));
    // Read in full, not cut off under the buttons beside it.
    QCoreApplication::processEvents();
    ka::testing::ExpectWhollyShown(*ui.statusLabel);
    for (QWidget* w : {static_cast<QWidget*>(ui.addShrinkFilmGroup), static_cast<QWidget*>(ui.substrateGroup),
                       static_cast<QWidget*>(ui.undoButton), static_cast<QWidget*>(ui.resetButton),
                       static_cast<QWidget*>(ui.addModelButton), static_cast<QWidget*>(ui.cancelButton)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    RunTicks(*dialog, 4);
    ASSERT_GE(dialog->TickCount(), 4);
    EXPECT_TRUE(dialog->Film().IsShrinkStarted());
    // The default substrate (20 %, tension 0.5) reached the film.
    EXPECT_FLOAT_EQ(dialog->Film().VertScale(), 0.8f);
    EXPECT_FLOAT_EQ(dialog->Film().VertTension(), 1.0f);
    EXPECT_FLOAT_EQ(dialog->Film().HorzTension(), 1.0f);

    // Stop answers at once: no tick runs after it.
    ui.startButton->setChecked(false);
    const int ticks = dialog->TickCount();
    EXPECT_FALSE(dialog->SimulationTimer().isActive());
    QTest::qWait(60);
    EXPECT_EQ(dialog->TickCount(), ticks);
    EXPECT_EQ(ui.startButton->text(), QStringLiteral("Start Simulation"));
    EXPECT_EQ(ui.statusLabel->text(), QStringLiteral("Inactive"));
    EXPECT_TRUE(ui.undoButton->isEnabled());
    EXPECT_TRUE(ui.addModelButton->isEnabled());
    EXPECT_FALSE(ui.addShrinkFilmGroup->isEnabled()) << "a shrunk film is not set up again";
    const auto* run = dynamic_cast<const ka::StartSimulation*>(dialog->CommandStack()->CurrentCommand());
    ASSERT_TRUE(run);
    EXPECT_EQ(run->text(), QStringLiteral("Simulate Shrinkwrap"));
    const QByteArray stopped = Bytes(*dialog);
    EXPECT_EQ(run->AfterState(), stopped);
    EXPECT_NE(stopped, before);

    dialog->CommandStack()->undoClicked();
    EXPECT_EQ(Bytes(*dialog), before);
    EXPECT_FALSE(dialog->Film().IsShrinkStarted());
    EXPECT_TRUE(ui.addShrinkFilmGroup->isEnabled());
    EXPECT_TRUE(ui.substrateGroup->isEnabled());
    dialog->CommandStack()->redoClicked();
    EXPECT_EQ(Bytes(*dialog), stopped);
    EXPECT_FALSE(dialog->SimulationTimer().isActive());
    QTest::qWait(30);
    EXPECT_EQ(dialog->TickCount(), ticks) << "redo restores, it does not simulate";

    // A second run continues from the shrunk film as its own step.
    const int steps = stack->count();
    ui.startButton->setChecked(true);
    RunTicks(*dialog, 2);
    ui.startButton->setChecked(false);
    EXPECT_EQ(stack->count(), steps + 1);
    dialog->CommandStack()->undoClicked();
    EXPECT_EQ(Bytes(*dialog), stopped);

    // A step pushed while a run goes on is no run: Stop keeps its state out of it.
    ui.startButton->setChecked(true);
    RunTicks(*dialog, 1);
    dialog->CommandStack()->Push(new ka::SetOffset(3.0f, const_cast<ka::SleevedShrinkwrap*>(&dialog->Film())));
    ui.startButton->setChecked(false);
    const auto* interrupted = dynamic_cast<const ka::StartSimulation*>(stack->command(stack->index() - 2));
    ASSERT_TRUE(interrupted);
    EXPECT_TRUE(interrupted->AfterState().isEmpty());

    // Reset lays a fresh vertical film; its undo puts the shrunk one back exactly.
    const QByteArray shrunk = Bytes(*dialog);
    ui.resetButton->click();
    EXPECT_FALSE(dialog->Film().IsShrinkStarted());
    EXPECT_EQ(dialog->Film().CellSize(), 1.25f);
    EXPECT_TRUE(ui.addShrinkFilmGroup->isEnabled());
    dialog->CommandStack()->undoClicked();
    EXPECT_EQ(Bytes(*dialog), shrunk);
}

TEST_F(ShrinkTemplateDialog, StopBeforeAnyTickKeepsThePreparedFilm)
{
    auto dialog = Open();
    Ui::shrinkTemplateClass& ui = dialog->Form();
    const QByteArray before = Bytes(*dialog);
    ui.startButton->setChecked(true);
    const QByteArray prepared = Bytes(*dialog);
    ui.startButton->setChecked(false);
    EXPECT_EQ(dialog->TickCount(), 0);
    const auto* run = dynamic_cast<const ka::StartSimulation*>(dialog->CommandStack()->CurrentCommand());
    ASSERT_TRUE(run);
    EXPECT_EQ(run->AfterState(), prepared);
    EXPECT_EQ(run->BeforeState(), before);
}

// The dialog shows at once; the pack and its film fill the preview in after the first paint.
TEST_F(ShrinkTemplateDialog, OpensBeforeThePackIsDrawn)
{
    auto dialog = Open(QVector3D(60, 120, 60));
    ka::testing::CheckOpensBeforeThePackIsDrawn(*dialog, dialog->Preview());
}

TEST_F(ShrinkTemplateDialog, APackWithoutSurfaceOpensOnAFilmWithoutData)
{
    document = QSharedPointer<ka::Document>::create(false);
    ka::Model bare = ka::testing::BoxModel(QVector3D(10, 10, 10), QVector3D(), Qt::red, Qt::black);
    bare.meshes.clear();
    bare.nodes[0].meshes.clear();
    document->models.append(bare);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    ShrinkTemplate dialog(document, {0}, nullptr);
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("Shrink Wrap"));
    EXPECT_EQ(dialog.Film().Data(), nullptr);
    // No laps at all: the overlap sits in the middle, and the slots change nothing.
    EXPECT_EQ(dialog.OverlapPosition(), 90.0);
    EXPECT_EQ(dialog.Form().overlapPositionSlider->value(), 90);
    dialog.Form().overlapPositionSlider->setValue(30);
    dialog.Form().layflatSpin->setValue(50);
    dialog.Form().cutlengthbestfitButton->click();
    EXPECT_EQ(dialog.Film().Data(), nullptr);
    EXPECT_EQ(dialog.Film().LongLength(), 0.0f);
    dialog.Form().addModelButton->click();
    EXPECT_EQ(document->models.size(), 1);
    EXPECT_EQ(ka::AppGlobals::UndoStack()->count(), 0);
}

// Counts of `assimp info`, e.g. "Faces:   24".
int InfoNumber(const QString& info, const QString& label)
{
    const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral("\\s*:?\\s*(\\d+)"));
    const QRegularExpressionMatch match = re.match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

TEST_F(ShrinkTemplateDialog, AddModelAddsTheFilmAndItsLabelAsOneStep)
{
    for (int orientation : {0, 1}) {
        SCOPED_TRACE(orientation);
        auto dialog = Open();
        Ui::shrinkTemplateClass& ui = dialog->Form();
        if (orientation == 1) {
            ui.horizontalRadio->click();
            dialog->Form().filmQualitySlider->setValue(0);
        }
        ui.cutlengthbestfitButton->click();
        ui.overlapSizeSpin->setValue(20);
        ui.startButton->setChecked(true);
        RunTicks(*dialog, 2);
        ui.startButton->setChecked(false);
        const ka::SleevedShrinkwrap& film = dialog->Film();
        const float filmLength = film.LayflatLength() + film.LongLength() + film.ShortLength();
        const float cut = film.CutLength();
        QVector<float> first, second;
        film.PanelGuides(first, second);
        ka::Model expected;
        film.CreateModel(expected, nullptr);

        dialog->show();
        ui.addModelButton->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        QUndoStack* main = ka::AppGlobals::UndoStack();
        ASSERT_EQ(main->count(), 1);
        EXPECT_EQ(main->command(0)->text(), QStringLiteral("Add Shrink Template"));
        EXPECT_EQ(main->command(0)->childCount(), 2);
        ASSERT_EQ(document->models.size(), 2);
        const ka::Model& added = document->models[1];
        EXPECT_EQ(int(added.metadata.modelType), 5);
        EXPECT_EQ(added.metadata.name, QStringLiteral("Shrink Film"));
        ASSERT_EQ(added.labels.size(), 1);
        const ka::Label& label = added.labels[0];
        EXPECT_EQ(label.name, QStringLiteral("Shrink Film Artwork"));
        EXPECT_FLOAT_EQ(label.width, orientation == 0 ? filmLength : cut);
        EXPECT_FLOAT_EQ(label.height, orientation == 0 ? cut : filmLength);
        EXPECT_EQ(label.horizGuides, first);
        EXPECT_EQ(label.vertGuides, second);
        EXPECT_FALSE((orientation == 0 ? second : first).isEmpty());
        ASSERT_EQ(added.meshes.size(), expected.meshes.size());
        for (const ka::Mesh& mesh : added.meshes)
            EXPECT_LT(int(mesh.materialIndex), added.materials.size()) << "drawn with a material of the model";
        for (const ka::Node& node : added.nodes) {
            if (!node.meshes.isEmpty()) {
                EXPECT_EQ(node.baseArtworkIndex, 0);
            }
        }

        // The film through the exporter, read by assimp: its triangles and vertices.
        QTemporaryDir folder;
        const QString obj = folder.filePath(QStringLiteral("film.obj"));
        ASSERT_EQ(added.BuildExportScene(obj, 1, ka::Model::NoOverrides(), QMatrix4x4(), nullptr, 2, 20000, 45), 0);
        int faces = 0, vertices = 0;
        for (const ka::Mesh& mesh : expected.meshes) {
            faces += mesh.faces.FaceCount();
            vertices += mesh.vertices.size();
        }
        if (ka::testing::HaveTool(QStringLiteral("assimp"))) {
            QString info;
            EXPECT_EQ(ka::testing::RunProgram(QStringLiteral("assimp"), {QStringLiteral("info"), obj}, &info), 0);
            EXPECT_EQ(InfoNumber(info, QStringLiteral("Faces")), faces) << info.toStdString();
            EXPECT_EQ(InfoNumber(info, QStringLiteral("Vertices")), vertices) << info.toStdString();
        } else {
            ADD_FAILURE() << "assimp's command line (Debian's assimp-utils) is needed";
        }

        // One undo in the main window removes the model and its label.
        main->undo();
        EXPECT_EQ(document->models.size(), 1);
        main->clear();
    }
}

// Answers one translation, as a language file would.
class OneWordTranslator : public QTranslator
{
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        return QLatin1String(source) == QLatin1String("Default Substrate") &&
                       QLatin1String(context) == QLatin1String("ka::ShrinkSubstrateList")
                   ? QStringLiteral("Standardfolie")
                   : QString();
    }
};

TEST_F(ShrinkTemplateDialog, SubstratesListDeleteAndSurviveALanguageSwitch)
{
    auto dialog = Open();
    Ui::shrinkTemplateClass& ui = dialog->Form();
    const QString folder = ka::ShrinkSubstrate::Folder();
    const QString defaultFile = folder + QStringLiteral("/Default Substrate.sss");
    ASSERT_TRUE(QFileInfo::exists(defaultFile));
    EXPECT_EQ(ui.substrateCombo->count(), 1);
    EXPECT_EQ(ui.substrateCombo->currentText(), QStringLiteral("Default Substrate"));

    // The default's four values, read by the tests' own record reader.
    QString output;
    ASSERT_EQ(ka::testing::RunProgram(
                  QStringLiteral("python3"),
                  {ka::testing::SourceDir() + QStringLiteral("/tests/shrink/single_doubles.py"), defaultFile,
                   QStringLiteral("horizShrink"), QStringLiteral("vertShrink"), QStringLiteral("horizTension"),
                   QStringLiteral("vertTension")},
                  &output),
              0)
        << output.toStdString();
    EXPECT_EQ(output.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("horizShrink 8 20.0"), QStringLiteral("vertShrink 8 20.0"),
                           QStringLiteral("horizTension 8 0.5"), QStringLiteral("vertTension 8 0.5")}));

    // A substrate in a subfolder loads from its own file; a top-level file of the same name is
    // another substrate. A link back up the tree lists nothing twice.
    QDir(folder).mkpath(QStringLiteral("Films"));
    ka::SaveSingleObject(folder + QStringLiteral("/Films/PE.sss"), ka::ShrinkSubstrate(40, 10, 0.25f, 0.75f), {}, 4);
    ka::ShrinkSubstrate(5, 5, 0.5f, 0.5f).Save(QStringLiteral("PE"));
    ASSERT_TRUE(QFile::link(folder, folder + QStringLiteral("/Films/loop")));
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    dialog->on_deleteSubButton_clicked(); // on the default: refused
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("Substrate Deletion Error"));
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().text, QStringLiteral("You cannot delete the default substrate"));
    ka::ShrinkSubstrateList list(ui.substrateCombo, dialog.get());
    list.Populate();
    QStringList names;
    for (int i = 0; i < ui.substrateCombo->count(); ++i)
        names << ui.substrateCombo->itemText(i);
    names.sort();
    // One name in two folders: the one in a subfolder says which.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Default Substrate"), QStringLiteral("PE"), QStringLiteral("PE (Films)")}));

    int sub = -1;
    for (int i = 0; i < ui.substrateCombo->count(); ++i) {
        if (ui.substrateCombo->itemData(i).toString().endsWith(QLatin1String("/Films/PE.sss")))
            sub = i;
    }
    ASSERT_GE(sub, 0);
    ui.substrateCombo->setCurrentIndex(sub);
    ui.startButton->setChecked(true);
    ui.startButton->setChecked(false);
    EXPECT_FLOAT_EQ(dialog->Film().VertScale(), 0.6f) << "1 - the substrate's horizontal shrink";
    EXPECT_FLOAT_EQ(dialog->Film().HorzScale(), 0.9f);
    EXPECT_FLOAT_EQ(dialog->Film().VertTension(), 1.5f);
    EXPECT_FLOAT_EQ(dialog->Film().HorzTension(), 0.5f);
    // The choice is kept by its file, and found again among the two of one name.
    EXPECT_EQ(ka::DecodeHexEscapes(ka::AppGlobals::Settings()->value(QStringLiteral("ShrinkSubstrate/lastSelected")).toString()),
              QStringLiteral("Films/PE.sss"));
    {
        ka::ShrinkSubstrateList again(ui.substrateCombo, dialog.get());
        again.Populate();
        EXPECT_TRUE(again.SelectedPath().endsWith(QLatin1String("/Films/PE.sss"))) << again.SelectedPath().toStdString();
        EXPECT_EQ(ui.substrateCombo->currentText(), QStringLiteral("PE (Films)"));
        // A bare name, as earlier versions kept it, still finds a substrate of that name.
        ka::AppGlobals::Settings()->setValue(QStringLiteral("ShrinkSubstrate/lastSelected"), QStringLiteral("PE"));
        again.Populate();
        EXPECT_TRUE(ui.substrateCombo->currentText().startsWith(QLatin1String("PE")));
        for (int i = 0; i < ui.substrateCombo->count(); ++i)
            if (ui.substrateCombo->itemData(i).toString().endsWith(QLatin1String("/Films/PE.sss")))
                sub = i;
    }
    dialog->CommandStack()->undoClicked();

    // Delete asks once; No keeps the file, Yes removes exactly that one.
    ui.substrateCombo->setCurrentIndex(sub);
    const int messages = ScriptedPrompts::Instance().Messages().size();
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    ui.deleteSubButton->click();
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), messages + 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("Delete Substrate"));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Films/PE.sss")));
    ui.substrateCombo->setCurrentIndex(sub);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    ui.deleteSubButton->click();
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), messages + 2);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/Films/PE.sss")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/PE.sss")));
    EXPECT_TRUE(QFileInfo::exists(defaultFile));
    EXPECT_EQ(ui.substrateCombo->count(), 2);

    // In another language the default shows translated, keeps its file and is still refused.
    OneWordTranslator translator;
    QCoreApplication::installTranslator(&translator);
    QFile::remove(folder + QStringLiteral("/PE.sss"));
    ka::ShrinkSubstrateList translated(ui.substrateCombo, dialog.get());
    translated.Populate();
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(ui.substrateCombo->count(), 1);
    EXPECT_EQ(ui.substrateCombo->currentText(), QStringLiteral("Standardfolie"));
    EXPECT_TRUE(translated.DefaultSelected());
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    translated.DeleteSelected();
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("Substrate Deletion Error"));
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.sss")}, QDir::Files), QStringList{QStringLiteral("Default Substrate.sss")});
    ka::ShrinkSubstrate loaded;
    EXPECT_TRUE(translated.LoadSelected(loaded));
    EXPECT_EQ(loaded.horizShrink, 20.0f);
}

TEST_F(ShrinkTemplateDialog, ViewKeysTurnThePreviewOnlyWhileTheDialogIsActiveAndNoFieldTakesText)
{
    auto dialog = Open();
    ka::testing::CheckShrinkViewKeys(*dialog, dialog->Preview(), dialog->Form().startButton,
                                     dialog->Form().cutlengthSpin);
}

} // namespace

namespace {

// A run left to itself stops once the film has settled, as the user's Stop would stop it: the film
// is fitted and kept in the run's step, and the dialog says so.
TEST_F(ShrinkTemplateDialog, ARunStopsByItselfOnceTheFilmHasSettled)
{
    auto dialog = Open();
    Ui::shrinkTemplateClass& ui = dialog->Form();
    ui.cutlengthbestfitButton->click();
    ui.layflatbestfitButton->click();
    const QByteArray before = Bytes(*dialog);
    ui.startButton->setChecked(true);
    QElapsedTimer clock;
    clock.start();
    while (ui.startButton->isChecked() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_FALSE(ui.startButton->isChecked()) << "still running after " << dialog->TickCount() << " ticks";
    EXPECT_FALSE(dialog->SimulationTimer().isActive());
    EXPECT_GT(dialog->TickCount(), 10);
    EXPECT_EQ(ui.startButton->text(), QStringLiteral("Start Simulation"));
    EXPECT_EQ(ui.statusLabel->text(), QStringLiteral("Finished: the film has settled on the pack"));
    EXPECT_EQ(dialog->FilmPointsInside(), 0) << "the fitted film lies round the pack";
    EXPECT_TRUE(ui.addModelButton->isEnabled());
    const auto* run = dynamic_cast<const ka::StartSimulation*>(dialog->CommandStack()->CurrentCommand());
    ASSERT_TRUE(run);
    EXPECT_EQ(run->AfterState(), Bytes(*dialog));
    dialog->CommandStack()->undoClicked();
    EXPECT_EQ(Bytes(*dialog), before);
}

} // namespace
