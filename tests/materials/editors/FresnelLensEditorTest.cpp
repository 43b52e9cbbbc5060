/*
 * Drives a FresnelLensEditor window through its own widgets and checks the outline, mask,
 * pictures, material, settings and files that come out. The drawings are made by a Python script
 * once for the suite. A test first queues its answers with ScriptedPrompts and then clicks a
 * button; the handler takes the answers for file choosers, questions and dialogs before click()
 * returns, so the queueing has to come first. Tests on the window get a fresh document, while the
 * drawings, the application settings, the prompt queue and the installed material editor runner
 * are shared by the whole process.
 */
#include "materials/editors/FresnelLensEditor.h"

#include "carton/editor/CartonPoint.h"
#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "document/Document.h"
#include "materials/FresnelLens.h"
#include "materials/FresnelLensImages.h"
#include "materials/MaterialEditorRunner.h"
#include "materials/editors/FresnelScene.h"
#include "model/Material.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "view/MatPreview.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QGroupBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

using ka::FresnelLensEditor;
using ka::Material;
using ka::PromptButton;
using ka::testing::ScriptedPrompts;

// The values are positions in unitComboBox, handed to setCurrentIndex(), so their order has to
// follow the combo box. As a plain enum, a member converts by itself to the int that Import()
// takes.
enum Unit { Metres = 0, Centimetres = 1, Millimetres = 2, Yards = 3, Feet = 4, Inches = 5 };

// Shares one folder of drawings between the tests and gives each test its own document. Where the
// drawings could not be made, the tests are skipped with the script's message instead of failing.
class FresnelLensEditorTest : public ::testing::Test
{
protected:
    // Static, so gtest runs it once before the suite's first test. An empty folder name means
    // failure; the reason is kept because SetUp() reports it later, test by test.
    static void SetUpTestSuite()
    {
        QString failure;
        s_fixtures = ka::testing::MakeScriptFixtures(
            ka::testing::SourceDir() + QStringLiteral("/tests/materials/editors/lens_dxf_fixtures.py"),
            QStringLiteral("lens-dxf"), &failure);
        s_failure = failure;
    }

    void SetUp() override
    {
        // Skipping here keeps the test body from running, so the bodies may rely on s_fixtures
        // naming a folder.
        if (s_fixtures.isEmpty())
            GTEST_SKIP() << "python3 with ezdxf is needed: " << s_failure.toStdString();
        // The prompts object is one for the process: without the reset, answers and recorded
        // messages of an earlier test would count in this one.
        ScriptedPrompts::Instance().Reset();
    }

    // The editor has no parent, so the unique_ptr owns it and destroys it when the test body ends,
    // before the fixture's document goes. The wait for exposure lets framebuffer grabs and
    // screenshots work on a window that is on screen.
    std::unique_ptr<FresnelLensEditor> Open()
    {
        auto editor = std::make_unique<FresnelLensEditor>(m_document, nullptr);
        editor->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        return editor;
    }

    // Uses EXPECT because ASSERT needs a function that returns void. A name that finds nothing is
    // reported, and the null still goes back to the caller.
    template <typename T>
    static T* Child(const FresnelLensEditor& editor, const char* name)
    {
        T* child = editor.findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // Imports a fixture, answering the units question with unit (and the overwrite question Yes
    // when the scene holds something).
    static void Import(FresnelLensEditor& editor, const QString& file, int unit, bool overwrite = false)
    {
        ScriptedPrompts& prompts = ScriptedPrompts::Instance();
        prompts.AnswerFiles({s_fixtures + QLatin1Char('/') + file});
        if (overwrite)
            prompts.AnswerMessage(PromptButton::Yes);
        // Runs while the units dialog is open, inside the click() below: it picks the unit,
        // accepts and hands back the dialog's result.
        prompts.AnswerDialog([unit](QDialog& dialog) {
            dialog.findChild<QComboBox*>(QStringLiteral("unitComboBox"))->setCurrentIndex(unit);
            dialog.accept();
            return dialog.result();
        });
        Child<QPushButton>(editor, "importButton")->click();
    }

    // With no message recorded the title is empty, so a comparison fails in the ordinary way;
    // last() may not be called on an empty list.
    static QString LastTitle()
    {
        const auto& messages = ScriptedPrompts::Instance().Messages();
        return messages.isEmpty() ? QString() : messages.last().title;
    }

    // Queues the file name alone. A test that expects a question or a notice on the way queues
    // that answer itself before calling.
    static void Save(FresnelLensEditor& editor, const QString& path)
    {
        ScriptedPrompts::Instance().AnswerFiles({path});
        Child<QPushButton>(editor, "saveDataButton")->click();
    }

    static void Load(FresnelLensEditor& editor, const QString& path)
    {
        ScriptedPrompts::Instance().AnswerFiles({path});
        Child<QPushButton>(editor, "loadDataButton")->click();
    }

    static QString s_fixtures;
    static QString s_failure;
    // A new document for each test, because gtest builds a new fixture object each time.
    QSharedPointer<ka::Document> m_document = QSharedPointer<ka::Document>::create(false);
};

QString FresnelLensEditorTest::s_fixtures;
QString FresnelLensEditorTest::s_failure;

// Without an outline a changed field must neither count as a rebuild nor create a material. The
// test also pins the form's texts and start values, which the later tests take for granted, such
// as the 180 degree arc.
TEST_F(FresnelLensEditorTest, EmptyEditorShowsTheFormAndBuildsNothing)
{
    const auto editor = Open();
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Fresnel Lens Editor"));
    EXPECT_FALSE(editor->windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(Child<QPushButton>(*editor, "importButton")->toolTip(), QStringLiteral("Import DXF Data"));
    EXPECT_EQ(Child<QPushButton>(*editor, "saveMaterialButton")->text().trimmed(),
              QStringLiteral("Export to Material Editor"));
    // No runner is installed in this test. The export test installs one before it opens the editor
    // and finds the same button enabled.
    EXPECT_FALSE(Child<QPushButton>(*editor, "saveMaterialButton")->isEnabled())
        << "the material editor it hands on to is not there yet";
    EXPECT_EQ(Child<QGroupBox>(*editor, "groupBox")->title(), QStringLiteral("Editor"));
    EXPECT_EQ(Child<QSpinBox>(*editor, "degreeSpinBox")->suffix(), QStringLiteral(" deg"));
    EXPECT_EQ(Child<QSlider>(*editor, "degreeSlider")->value(), 180);
    EXPECT_TRUE(QDir(ka::SharedDataFolder() + QStringLiteral("/Effects")).exists());
    // setValue() emits the same change signal as typing, so this would start a rebuild if there
    // were a lens to build.
    Child<QDoubleSpinBox>(*editor, "xPosSpinBox")->setValue(12.0);
    EXPECT_EQ(editor->RebuildCount(), 0) << "no outline, nothing to build";
    EXPECT_EQ(editor->LensMaterial(), nullptr);
    ka::testing::KeepScreenshot(*editor, QStringLiteral("empty.png"));
    editor->resize(950, 600);
    // Polls for up to ten seconds, because the new width need not be in the settings when resize()
    // returns. The wait ends as soon as 950 is there.
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return ka::AppGlobals::Settings()->value(QStringLiteral("FresnelLensEditor/xSize")).toInt() == 950; },
        10000));
}

// Follows one drawing from import to lit preview. The outline is 60 x 30 mm and centred, so it
// runs from -30 to 30 and from -15 to 15. For the later pixel check, (10, 354) lies 354 - 10 = 344
// pixels from the centre: with a radius of 354 its blue would be about 158, with 708 it is about
// 239.
TEST_F(FresnelLensEditorTest, ImportedOutlineIsCentredInMillimetresAndLightsThePreview)
{
    const auto editor = Open();
    Import(*editor, QStringLiteral("rect_mm.dxf"), Millimetres);
    ASSERT_EQ(editor->LineData().size(), 4);
    EXPECT_EQ(ka::fresnel::LinesBoundingRect(editor->LineData()), QRectF(-30, -15, 60, 30));
    // The mask is square on the outline's larger side: 60 mm at 300 dpi is 60 / 25.4 * 300 =
    // 708.66, and the fraction is dropped.
    EXPECT_EQ(editor->MaskImage().size(), QSize(708, 708));
    // At the top of the cap the normal points straight out, (0, 0, 1). Each part is stored as (n +
    // 1) * 127.5, which gives 127, 127 and 255 once truncated.
    EXPECT_EQ(editor->DisplayImage().pixel(354, 354), qRgba(127, 127, 255, 255));
    EXPECT_EQ(editor->MaterialImage().Tag(), 1);
    EXPECT_EQ(editor->RebuildCount(), 1);
    const QGraphicsPixmapItem* picture = editor->Scene()->LensImage();
    ASSERT_NE(picture, nullptr);
    EXPECT_NEAR(picture->sceneBoundingRect().left(), -30.0, 1e-6) << "708 pixels scaled by 60 / 708";
    EXPECT_NEAR(picture->sceneBoundingRect().right(), 30.0, 1e-6);
    ASSERT_NE(editor->LensMaterial(), nullptr);
    EXPECT_EQ(editor->LensMaterial()->Template(), 7);
    EXPECT_EQ(ka::AppGlobals::Settings()->value(QStringLiteral("FresnelLensEditor/lastFresnelLensImportFolder")),
              s_fixtures);

    // One committed value, one rebuild; the slider follows.
    Child<QSpinBox>(*editor, "degreeSpinBox")->setValue(90);
    // Spin box and slider follow each other. If the slider's answering change started a rebuild of
    // its own, the count would be 3.
    EXPECT_EQ(editor->RebuildCount(), 2);
    EXPECT_EQ(Child<QSlider>(*editor, "degreeSlider")->value(), 90);
    // At 90 degrees the sphere's radius doubles to 708 pixels: a flatter cap.
    EXPECT_NEAR(qBlue(editor->DisplayImage().pixel(10, 354)), (1.0 + std::sqrt(1.0 - std::pow(344.0 / 708.0, 2))) * 127.5, 1.0);
    Child<QDoubleSpinBox>(*editor, "xPosSpinBox")->setValue(5.0);
    Child<QDoubleSpinBox>(*editor, "yPosSpinBox")->setValue(5.0);
    // Two fields were committed, so two rebuilds come on top of the two before.
    EXPECT_EQ(editor->RebuildCount(), 4);
    EXPECT_EQ(editor->Scene()->CentrePoint()->position, QPointF(5, -5)) << "y upwards: above the origin";

    // Gives the preview up to 20 * 25 = 500 ms to work out its fit box, since the frame grabbed
    // below means little before that. The loop itself asserts nothing.
    for (int i = 0; i < 20 && editor->Preview()->fitBox.valid == false; ++i)
        QTest::qWait(25);
    // The middle is taken from the frame's own size, which can differ from the widget's on a
    // scaled display.
    const QImage frame = editor->Preview()->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    const QColor centre = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    // A sum above 90 is an average above 30 for each channel. Plain grey 128 would pass this with
    // 384, which is why the next check rules that colour out.
    EXPECT_GT(centre.red() + centre.green() + centre.blue(), 90) << "the lens quad is lit, not black";
    EXPECT_NE(centre, QColor(128, 128, 128)) << "the quad covers the preview's middle";
    ka::testing::KeepScreenshot(*editor, QStringLiteral("loaded.png"));
}

// Checks the factor for two units, 1000 for metres and 25.4 for inches, and that an edge is one
// entry of LineData() however many lines it holds: the polyline gives one entry, the rectangle
// drawn in millimetres gives four.
TEST_F(FresnelLensEditorTest, DrawingUnitsScaleToMillimetres)
{
    const auto editor = Open();
    Import(*editor, QStringLiteral("rect_m.dxf"), Metres);
    ASSERT_EQ(editor->LineData().size(), 1) << "one polyline, one edge";
    EXPECT_NEAR(ka::fresnel::LinesBoundingRect(editor->LineData()).width(), 60.0, 1e-3);
    // A width that is off by up to the 0.001 mm allowed above still gives 708, because 708.66 is
    // far from a whole number.
    EXPECT_EQ(editor->MaskImage().width(), 708);
    // The scene already holds the rectangle, so the overwrite question comes up and needs its Yes.
    Import(*editor, QStringLiteral("slot_in.dxf"), Inches, true);
    ASSERT_EQ(editor->LineData().size(), 4) << "two lines and two arcs";
    // The slot measures 2 x 1 inches, or 50.8 x 25.4 mm.
    const QRectF slot = ka::fresnel::LinesBoundingRect(editor->LineData());
    // The arcs come in sampled, so their extreme points may fall between samples.
    EXPECT_NEAR(slot.width(), 50.8, 0.3);
    EXPECT_NEAR(slot.height(), 25.4, 0.05);
    // The rounded ends are in the mask, the corners of their box are not.
    const QImage& mask = editor->MaskImage();
    // The mask is a square of about 600 pixels (50.8 / 25.4 * 300) and the slot is half as high as
    // wide, so it fills the rows from a quarter to three quarters. Row 600 / 4 + 2 = 152 at column
    // 2 is therefore just inside the box around the slot, but outside its rounded end.
    EXPECT_EQ(qRed(mask.pixel(mask.width() / 2, mask.height() / 2)), 255);
    EXPECT_EQ(qRed(mask.pixel(2, mask.height() / 4 + 2)), 0);
}

// A refused or declined import must leave both the outline and the rebuild count as they were;
// comparing the count also catches a rebuild that happens to give the same lens.
TEST_F(FresnelLensEditorTest, BadDrawingsWarnAndKeepTheCurrentLens)
{
    const auto editor = Open();
    Import(*editor, QStringLiteral("rect_mm.dxf"), Millimetres);
    const QVector<QVector<QLineF>> lens = editor->LineData();
    const int rebuilds = editor->RebuildCount();
    ScriptedPrompts& prompts = ScriptedPrompts::Instance();
    for (const char* file : {"empty.dxf", "damaged.dxf"}) {
        prompts.AnswerFiles({s_fixtures + QLatin1Char('/') + QLatin1String(file)});
        // Yes lets the import go on past the overwrite question, Ok closes the error. No units
        // answer is queued, as neither file is expected to get that far.
        prompts.AnswerMessage(PromptButton::Yes);
        prompts.AnswerMessage(PromptButton::Ok);
        Child<QPushButton>(*editor, "importButton")->click();
        EXPECT_EQ(LastTitle(), QStringLiteral("DXF Import Error")) << file;
        EXPECT_EQ(editor->LineData(), lens) << file;
        EXPECT_EQ(editor->RebuildCount(), rebuilds) << file;
    }
    // Each file left two messages, the question and the error. Of the four, index 4 - 3 = 1 is the
    // error for empty.dxf.
    EXPECT_TRUE(prompts.Messages()[prompts.Messages().size() - 3].text.contains("unable to find any valid line"));
    // No to the overwrite question imports nothing.
    prompts.AnswerFiles({s_fixtures + QStringLiteral("/rect_m.dxf")});
    prompts.AnswerMessage(PromptButton::No);
    Child<QPushButton>(*editor, "importButton")->click();
    // The question is still the last message, so nothing was shown after the No.
    EXPECT_EQ(LastTitle(), QStringLiteral("Data Overwrite Warning"));
    EXPECT_EQ(editor->LineData(), lens);
}

// Saves a lens in one editor and loads it in another, so that what the second one shows can come
// from the file alone. The stored display picture is swapped in between, to tell a rebuilt picture
// from one that was read. Damaged, declined and out-of-range loads follow on the same editor.
TEST_F(FresnelLensEditorTest, LensFilesRebuildTheSameLensAndRefuseDamage)
{
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("lenses"));
    const QString path = folder + QStringLiteral("/Round.lns");
    QImage display, mask;
    {
        const auto editor = Open();
        Import(*editor, QStringLiteral("slot_in.dxf"), Inches);
        // Values that differ from the start values, so that a field the file fails to bring back
        // shows up.
        Child<QSpinBox>(*editor, "degreeSpinBox")->setValue(120);
        Child<QDoubleSpinBox>(*editor, "xPosSpinBox")->setValue(-3.5);
        Child<QDoubleSpinBox>(*editor, "yPosSpinBox")->setValue(2.0);
        // Answers the notice about the successful write.
        ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
        Save(*editor, path);
        EXPECT_EQ(LastTitle(), QStringLiteral("File Write Success"));
        const ka::FileRequest& asked = ScriptedPrompts::Instance().FileRequests().last();
        EXPECT_EQ(asked.caption, QStringLiteral("Save Fresnel Lens Data"));
        EXPECT_EQ(asked.filter, QStringLiteral("Fresnel Lens Files (*.lns)"));
        EXPECT_EQ(asked.directory, ka::SharedDataFolder() + QStringLiteral("/Effects/New Fresnel Lens.lns"));
        EXPECT_EQ(ka::AppGlobals::Settings()->value(QStringLiteral("FresnelLens/lastsavefolder")).toString(), folder);
        // Kept outside the block, because the editor that made these pictures is destroyed at its
        // end.
        display = editor->DisplayImage();
        mask = editor->MaskImage();
    }
    // Reads the file without an editor, to check what was stored and to have an object that can be
    // altered and saved again.
    ka::FresnelLens stored;
    ka::LoadSingleObject(path, stored);
    // The name comes from the file name, Round.lns, without its extension.
    EXPECT_EQ(stored.name, QStringLiteral("Round"));
    EXPECT_EQ(stored.lineData.size(), 4);
    // The width is stored as a float. Narrowing the outline's double the same way makes an exact
    // comparison possible.
    EXPECT_EQ(stored.width, float(ka::fresnel::LinesBoundingRect(stored.lineData).width()));
    EXPECT_NEAR(stored.width, 50.8, 0.3);

    // The stored pictures are replaced by a stand-in: a load must rebuild, not read them.
    stored.displayImage = QImage(8, 8, QImage::Format_ARGB32);
    // Neither the size nor the colour can be taken for the real picture, so showing the stored one
    // fails the pixel comparison below.
    stored.displayImage.fill(Qt::red);
    const QString forged = folder + QStringLiteral("/Forged.lns");
    ka::SaveSingleObject(forged, stored, {}, 4);
    const auto editor = Open();
    Load(*editor, forged);
    // The object in the file still carries the name Round; the editor takes the name from the file
    // it loads.
    EXPECT_EQ(editor->LensName(), QStringLiteral("Forged"));
    EXPECT_EQ(editor->LineData(), stored.lineData);
    EXPECT_EQ(Child<QSpinBox>(*editor, "degreeSpinBox")->value(), 120);
    EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>(*editor, "xPosSpinBox")->value(), -3.5);
    EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>(*editor, "yPosSpinBox")->value(), 2.0);
    // Outline, arc and offsets are enough to repeat the picture exactly, so a change to how it is
    // computed must keep giving equal results for equal input.
    EXPECT_TRUE(editor->DisplayImage() == display) << "rebuilt pixel for pixel";
    EXPECT_TRUE(editor->MaskImage() == mask);
    EXPECT_EQ(ka::AppGlobals::Settings()->value(QStringLiteral("FresnelLens/lastloadfolder")).toString(), folder);

    // F27: a truncated file is refused and the lens on screen stays.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    const QString cut = folder + QStringLiteral("/Cut.lns");
    QFile cutFile(cut);
    ASSERT_TRUE(cutFile.open(QIODevice::WriteOnly));
    cutFile.write(bytes.left(bytes.size() / 3));
    cutFile.close();
    const int rebuilds = editor->RebuildCount();
    // Just one answer is queued, for the error: the question about replacing the drawn lens is not
    // expected for a file that cannot be read.
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    Load(*editor, cut);
    EXPECT_EQ(LastTitle(), QStringLiteral("File Read Error"));
    EXPECT_EQ(editor->LineData(), stored.lineData);
    EXPECT_EQ(editor->RebuildCount(), rebuilds);
    EXPECT_EQ(editor->LensName(), QStringLiteral("Forged"));

    // Loading over a drawn lens asks first (it has no undo); No keeps the lens.
    stored.lensDegrees = 77.9f;
    // The file now holds 77.9 degrees while the editor shows 120, so a load that went ahead
    // despite the No would be seen in the spin box.
    ka::SaveSingleObject(forged, stored, {}, 4);
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::No);
    Load(*editor, forged);
    EXPECT_EQ(LastTitle(), QStringLiteral("Load Lens Warning"));
    EXPECT_EQ(Child<QSpinBox>(*editor, "degreeSpinBox")->value(), 120) << "No keeps the lens";

    // The arc size comes back truncated and within the spin box's range.
    for (const auto& [stored_, shown] : {std::pair<float, int>{200.9f, 180}, {20.7f, 30}, {77.9f, 77}}) {
        // Truncation and limits, case by case: 200.9 becomes 200 and then the upper limit 180,
        // 20.7 becomes 20 and then the lower limit 30, and 77.9 becomes 77 where rounding would
        // give 78.
        stored.lensDegrees = stored_;
        ka::SaveSingleObject(forged, stored, {}, 4);
        ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes); // "Load Lens Warning"
        Load(*editor, forged);
        EXPECT_EQ(Child<QSpinBox>(*editor, "degreeSpinBox")->value(), shown) << stored_;
    }
}

// The first half declines to replace a file and reads its bytes back; the second half saves to a
// place where no file can be made.
TEST_F(FresnelLensEditorTest, SavingAsksBeforeReplacingAndReportsFailure)
{
    const auto editor = Open();
    Import(*editor, QStringLiteral("rect_mm.dxf"), Millimetres);
    const QString path = ka::testing::MakeTempFolder(QStringLiteral("lenses")) + QStringLiteral("/Existing.lns");
    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    // Known bytes, so that a file opened for writing and emptied before the question would be
    // noticed too.
    existing.write("old lens");
    existing.close();
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::No);
    Save(*editor, path);
    EXPECT_EQ(LastTitle(), QStringLiteral("Data Overwrite Warning"));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("old lens")) << "No writes nothing";
    existing.close();

    // F32: a save that cannot complete says so.
    const QString nowhere = ka::testing::MakeTempFolder() + QStringLiteral("/missing/Lens.lns");
    // The path lies in a folder that was never created, so there is no file to ask about and one
    // Ok, for the error, is enough.
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    Save(*editor, nowhere);
    EXPECT_EQ(LastTitle(), QStringLiteral("File Write Error"));
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().last().text.startsWith(
        QStringLiteral("The Fresnel Lens File: %1, Failed to Save.").arg(nowhere)));
}

// Covers the two ways Clear can end, and that export and a second Clear stay silent once the lens
// is gone.
TEST_F(FresnelLensEditorTest, ResetEmptiesTheLensAndExportThenDoesNothing)
{
    const auto editor = Open();
    Import(*editor, QStringLiteral("rect_mm.dxf"), Millimetres);
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    // No runner is installed, so the button is disabled and click() would do nothing. Calling the
    // slot by name goes past that; the name has to match the slot exactly.
    QMetaObject::invokeMethod(editor.get(), "on_saveMaterialButton_clicked");
    EXPECT_EQ(LastTitle(), QStringLiteral("Export to Material Editor")) << "with a lens the export starts";

    Child<QSpinBox>(*editor, "degreeSpinBox")->setValue(60);
    // The drawn lens has no undo: Clear asks first, and No keeps it.
    const auto drawn = editor->LineData();
    // Two empty outlines would also compare equal, so the check after the No needs a lens to be
    // there.
    ASSERT_FALSE(drawn.isEmpty());
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::No);
    Child<QPushButton>(*editor, "resetButton")->click();
    EXPECT_EQ(LastTitle(), QStringLiteral("Clear Lens Warning"));
    EXPECT_EQ(editor->LineData(), drawn);
    EXPECT_EQ(Child<QSpinBox>(*editor, "degreeSpinBox")->value(), 60);
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes);
    Child<QPushButton>(*editor, "resetButton")->click();
    // Taken after the confirmed Clear. The export and the second Clear below must not add to it,
    // and no answers are queued for them.
    const int asked = ScriptedPrompts::Instance().Messages().size();
    EXPECT_TRUE(editor->LineData().isEmpty());
    EXPECT_TRUE(editor->Scene()->items().isEmpty());
    EXPECT_EQ(Child<QSpinBox>(*editor, "degreeSpinBox")->value(), 180);
    EXPECT_EQ(editor->LensMaterial(), nullptr);
    QMetaObject::invokeMethod(editor.get(), "on_saveMaterialButton_clicked");
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), asked) << "nothing to export";
    Child<QPushButton>(*editor, "resetButton")->click();
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), asked) << "nothing drawn, nothing asked";
}

// Stands in for the material editor with a runner that records what it is given, then checks that
// the lens's material arrives and that the document announces the change once.
TEST_F(FresnelLensEditorTest, ExportHandsTheLensMaterialToTheInstalledEditor)
{
    int runs = 0;
    Material handed;
    QString folder;
    // Installed before the editor is opened, as the export button is expected to be enabled from
    // the start. The lambda writes to this function's locals by reference.
    ka::SetMaterialEditorRunner([&](const QSharedPointer<ka::Document>&, Material* material, const QString& libraryFolder,
                                    QWidget*) {
        ++runs;
        // Copies the material, so the checks below do not depend on the pointer after the call.
        handed = *material;
        folder = libraryFolder;
        return int(QDialog::Accepted);
    });
    const auto editor = Open();
    EXPECT_TRUE(Child<QPushButton>(*editor, "saveMaterialButton")->isEnabled());
    Import(*editor, QStringLiteral("rect_mm.dxf"), Millimetres);
    QSignalSpy library(m_document.data(), &ka::Document::updateMaterialLibrary);
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    QMetaObject::invokeMethod(editor.get(), "on_saveMaterialButton_clicked");
    // Removed before the ASSERT that follows: a failed ASSERT returns at once, and a runner left
    // installed would refer to locals that are gone.
    ka::SetMaterialEditorRunner({});
    ASSERT_EQ(runs, 1);
    EXPECT_TRUE(handed.Source(Material::Bump) == editor->LensMaterial()->Source(Material::Bump)) << "the lens's own material";
    EXPECT_EQ(handed.Template(), editor->LensMaterial()->Template());
    EXPECT_FALSE(folder.isEmpty());
    EXPECT_EQ(library.count(), 1) << "the library refreshes after an accepted export";
}

// Needs no window and no drawings, so it runs without the fixture. The tree has seven folders
// below its root; Gold and Foils occur twice, which leaves five names.
TEST(FresnelLensEditorFolders, MaterialCategoriesListEachFolderOnceAndIgnoreLinks)
{
    const QString root = ka::testing::MakeTempFolder(QStringLiteral("materials"));
    for (const char* folder : {"Metals/Gold", "Metals/Foils", "Papers/Gold", "Papers/Matt/Foils"})
        ASSERT_TRUE(QDir().mkpath(root + QLatin1Char('/') + QLatin1String(folder)));
    // Opening creates the empty file, and the temporary closes it at once. It is there to show
    // that files are not listed.
    QFile(root + QStringLiteral("/Metals/Gold/shiny.mat")).open(QIODevice::WriteOnly);
    // U2: a link back to the top would make a plain walk recurse for ever.
    ASSERT_TRUE(QFile::link(root, root + QStringLiteral("/Papers/Matt/Loop")));
    QStringList names = FresnelLensEditor::CollectMaterialFolders(root);
    // Sorted so that the order of the walk is not part of the check. The link's own name, Loop,
    // must not appear either.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Foils", "Gold", "Matt", "Metals", "Papers"}));
}

} // namespace
