/*
 * Drives the HiRes export dialog through its widgets and checks what comes out: shown values,
 * stored settings, option files, the document's camera and the export result fields. A fixture
 * wipes the shared state first, namely the settings group, the shared data folders and the
 * scripted prompt queue, and then a test prepares settings and files before it constructs the
 * dialog, because construction reads them. Message, file and name prompts are answered from
 * ScriptedPrompts, so an answer has to be queued before the click that raises its prompt. The
 * recorded requests are compared afterwards.
 */
#include "raytrace/ui/HiRes.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "dialogs/SaveAsNoCat.h"
#include "document/Document.h"
#include "model/SingleObjectFile.h"
#include "raytrace/HiresSettings.h"
#include "scene/CameraPreset.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using ka::HiRes;
using ka::PromptButton;
using ka::testing::ScriptedPrompts;

// Positions in the width and height unit combos. The same numbers are written to the settings and
// to the widthUnits and depthUnits fields of option files, so reordering the combo entries would
// change the meaning of stored data.
constexpr int kMillimetres = 0;
constexpr int kInches = 1;
constexpr int kPixels = 2;
// Positions in the resolution unit combo, a separate numbering from the length units above: 1
// means per inch here and inches there. It is also what dpiUnits holds in settings and option
// files.
constexpr int kPerMillimetre = 0;
constexpr int kPerInch = 1;

// The application-wide settings object, which the dialog reads and writes too. Values put here
// before Open() are what the dialog starts from, and values read after a widget change are what
// the dialog stored.
QSettings& Settings()
{
    return *ka::AppGlobals::Settings();
}

QString Shared(const QString& sub)
{
    return ka::SharedDataFolder() + QLatin1Char('/') + sub;
}

// Creates the parent folder first, so a preset can be placed in a subfolder such as angles. The
// file name and the preset's own name are separate arguments, which lets a test make them differ.
void WritePreset(const QString& path, const QString& name, float pitch, float yaw, float zoom, float fov, float panX,
                 float panY)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ka::SaveSingleObject(path, ka::testing::MakeCameraPreset(name, pitch, yaw, zoom, fov, panX, panY), {}, 4);
}

// Copies the entries in display order. Tests that don't care about the order of files found on
// disk sort the result themselves, leaving the fixed leading entries in place.
QStringList Items(const QComboBox& combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items.append(combo.itemText(i));
    return items;
}

// Joins the titles of the messages recorded since the last Reset(). Comparing the result with a
// single title therefore also proves that just one message appeared: a second one would add ", "
// and its title.
QString Titles()
{
    QStringList titles;
    for (const ka::MessageRequest& m : ScriptedPrompts::Instance().Messages())
        titles.append(m.title);
    return titles.join(QStringLiteral(", "));
}

// Gives each test an empty settings group, empty shared folders and a document with a known
// camera. The dialogs a test opens share that one document, so camera changes made by a dialog are
// read straight from m_document.
class HiResTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The prompt script is a singleton that outlives a test, so answers left unused and
        // messages recorded by an earlier test have to go first.
        ScriptedPrompts::Instance().Reset();
        Settings().remove(QStringLiteral("HiRes"));
        // System unit 1 makes the resolution open in pixels per inch, which the tests rely on when
        // they set 300 or 72 without choosing a unit.
        Settings().setValue(QStringLiteral("Preferences/systemUnits"), 1);
        for (const char* sub : {"Settings", "ICCProfiles", "CameraPresets"})
            QDir(Shared(QLatin1String(sub))).removeRecursively();
        m_document = QSharedPointer<ka::Document>::create(true);
        // These camera values differ from those of the presets the tests write, so a restored
        // camera cannot be mistaken for an applied preset. The third component of the position is
        // the zoom, 80 here.
        m_document->SetCameraPitch(5.0f);
        m_document->SetCameraYaw(-15.0f);
        m_document->SetCameraFov(35.0f);
        m_document->SetCameraPosition(QVector3D(0.5f, -0.25f, 80.0f));
    }

    // The first size belongs to the standard renderer's view and the second to the ray-trace view;
    // the remembered renderer decides which one the dialog starts with. The dialog is neither
    // shown nor run modally here, so tests click its buttons directly and show it only where
    // exposure or visibility matters.
    std::unique_ptr<HiRes> Open(float width = 800, float height = 600, float raytraceWidth = 800,
                                float raytraceHeight = 600)
    {
        return std::make_unique<HiRes>(m_document, nullptr, width, height, raytraceWidth, raytraceHeight);
    }

    // Export with the file dialog answered; true when the dialog closed Accepted.
    static bool Export(HiRes& dialog, const QString& path, const QString& filter = QString())
    {
        // The path is queued before the click, since the file dialog is answered while the click
        // is being handled. A QDialog's result is Rejected until it is accepted, so false covers a
        // refused size, a cancelled file dialog and a dialog that is still open. Once accepted,
        // the result stays, so a second call on the same dialog could not show a failure.
        ScriptedPrompts::Instance().AnswerFiles({path}, filter);
        dialog.exportButton->click();
        return dialog.result() == QDialog::Accepted;
    }

    // The fields of an option file as the independent reader sees them.
    static QStringList FileFields(const QString& path)
    {
        QString output;
        // Each argument after the path is a field name with the type to read it as, and the script
        // answers with one name=value line per field. Reading the file outside the program's own
        // loader keeps a matching mistake in writer and reader from hiding itself.
        const int rc = ka::testing::RunProgram(
            QStringLiteral("python3"),
            {ka::testing::SourceDir() + QStringLiteral("/tests/raytrace/keyed_fields.py"), path,
             QStringLiteral("width:double"), QStringLiteral("height:double"), QStringLiteral("dpi:double"),
             QStringLiteral("widthUnits:i32"), QStringLiteral("depthUnits:i32"), QStringLiteral("dpiUnits:i32"),
             QStringLiteral("constrain:bool"), QStringLiteral("doAlpha:bool"), QStringLiteral("iccProfile:text"),
             QStringLiteral("rendererType:i32"), QStringLiteral("samples:i32")},
            &output);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a list. The script's output is added to the failure text.
        EXPECT_EQ(rc, 0) << output.toStdString();
        return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Answers the name-only save dialog with name.
    static void AnswerName(const QString& name)
    {
        // The name is captured by value because the callback runs later, when the save button
        // opens the dialog and AnswerName has already returned.
        ScriptedPrompts::Instance().AnswerDialog([name](QDialog& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->setText(name);
            dialog.accept();
            return dialog.result();
        });
    }

    // Held by the fixture as well as handed to the dialogs, so the camera can still be inspected
    // after a dialog has been cancelled or destroyed.
    QSharedPointer<ka::Document> m_document;
};

// Runs four first openings that vary the system unit and the remembered renderer. Unit 0 opens the
// resolution per millimetre, unit 1 per inch, and unit 2 per inch with the resolution field
// disabled. Renderer 1 takes its size from the ray-trace view, 640 x 360, instead of 800 x 600.
TEST_F(HiResTest, FirstUseShowsTheViewSizeInPixelsAndSeventyTwoDotsPerInchInTheSystemUnit)
{
    struct Case
    {
        int systemUnit;
        int storedRenderer;
        int resolutionEntry;
        bool resolutionEnabled;
        QSize pixels;
    };
    for (const Case& c : {Case{0, 0, kPerMillimetre, true, {800, 600}}, Case{1, 0, kPerInch, true, {800, 600}},
                          Case{1, 1, kPerInch, true, {640, 360}}, Case{2, 0, kPerInch, false, {800, 600}}}) {
        // Has to come before outputRender is written, because removing the group would drop that
        // value as well. It also clears what the previous case's dialog stored.
        Settings().remove(QStringLiteral("HiRes"));
        Settings().setValue(QStringLiteral("Preferences/systemUnits"), c.systemUnit);
        Settings().setValue(QStringLiteral("HiRes/outputRender"), c.storedRenderer);
        auto dialog = Open(800, 600, 640, 360);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("HiRes Image Export"));
        EXPECT_EQ(dialog->size(), QSize(421, 745));
        // The length fields open in pixels whatever the system unit is; the unit affects the
        // resolution field alone.
        EXPECT_EQ(dialog->dimWidthCombo->currentIndex(), kPixels);
        EXPECT_EQ(dialog->dimHeightCombo->currentIndex(), kPixels);
        EXPECT_EQ(dialog->dimWidthSpinBox->value(), c.pixels.width());
        EXPECT_EQ(dialog->dimHeightSpinBox->value(), c.pixels.height());
        EXPECT_EQ(dialog->resolutionCombo->currentIndex(), c.resolutionEntry) << c.systemUnit;
        // 72 dots per inch, in the unit shown: 2.835 pixels / mm.
        EXPECT_DOUBLE_EQ(dialog->resolutionSpinBox->value(), c.resolutionEntry == kPerMillimetre ? 2.835 : 72.0)
            << c.systemUnit;
        EXPECT_EQ(dialog->resolutionSpinBox->isEnabled(), c.resolutionEnabled);
        EXPECT_EQ(dialog->sizeLabel->text(), QStringLiteral("%1 x %2").arg(c.pixels.width()).arg(c.pixels.height()));
        EXPECT_EQ(dialog->samplesComboBox->currentText(), QStringLiteral("128"));
        // The sample count applies to the ray tracer, so the field is enabled for renderer 1 only,
        // though it shows its default of 128 in both cases.
        EXPECT_EQ(dialog->samplesComboBox->isEnabled(), c.storedRenderer == 1);
        EXPECT_EQ(Items(*dialog->outputPresetsCombo), QStringList{QStringLiteral("Custom Settings")});
        EXPECT_TRUE(dialog->settingsGroup->isEnabled());
        EXPECT_TRUE(dialog->outputGroup->isEnabled());
        EXPECT_TRUE(dialog->saveButton->isEnabled());
        // With no preset files there are two fixed entries. Presets found on disk are listed after
        // them, which is why other tests skip the first two.
        EXPECT_EQ(Items(*dialog->presetsComboBox),
                  (QStringList{QStringLiteral("Current Camera Settings"), QStringLiteral("Use Preset List -->")}));
        EXPECT_EQ(Items(*dialog->iccComboBox), QStringList{QStringLiteral("No Embedded Profile")});
        // One screenshot is enough, so it is taken for a single combination and not overwritten by
        // the later cases.
        if (c.systemUnit == 1 && c.storedRenderer == 0) {
            dialog->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
            ka::testing::KeepScreenshot(*dialog, QStringLiteral("first-use.png"));
        }
    }
    // SetUp deleted this folder and the test itself does not create it, so it came into being
    // along with opening the dialog.
    EXPECT_TRUE(QDir(Shared(QStringLiteral("CameraPresets"))).exists());
}

// Follows one image of 3000 x 2250 pixels through the length units and then through the resolution
// units. The pixel size is the fixed quantity when a length unit changes: at 300 per inch the
// width is 3000 / 300 = 10 inches, or 254 mm, and the height 7.5 inches, or 190.5 mm.
TEST_F(HiResTest, UnitChangesConvertTheFieldsAndKeepThePixels)
{
    auto dialog = Open();
    // The resolution is set while the lengths are in pixels, so it does not alter them. The 800 x
    // 600 start gives the 4:3 ratio that turns a width of 3000 into a height of 2250.
    dialog->resolutionSpinBox->setValue(300.0);
    dialog->dimWidthSpinBox->setValue(3000.0);
    EXPECT_EQ(dialog->dimHeightSpinBox->value(), 2250.0); // proportions kept
    dialog->dimWidthCombo->setCurrentIndex(kMillimetres);
    // The two length units move together, whichever of the combos is changed; the height combo is
    // used for the next switch to show the other direction.
    EXPECT_EQ(dialog->dimHeightCombo->currentIndex(), kMillimetres);
    EXPECT_DOUBLE_EQ(dialog->dimWidthSpinBox->value(), 254.0);
    EXPECT_DOUBLE_EQ(dialog->dimHeightSpinBox->value(), 190.5);
    EXPECT_EQ(dialog->sizeLabel->text(), QStringLiteral("3000 x 2250"));
    EXPECT_EQ(Settings().value(QStringLiteral("HiRes/exportWUnits")).toInt(), kMillimetres);
    dialog->dimHeightCombo->setCurrentIndex(kInches);
    EXPECT_EQ(dialog->dimWidthCombo->currentIndex(), kInches);
    EXPECT_DOUBLE_EQ(dialog->dimWidthSpinBox->value(), 10.0);
    EXPECT_EQ(Settings().value(QStringLiteral("HiRes/exportHUnits")).toInt(), kInches);
    EXPECT_EQ(dialog->sizeLabel->text(), QStringLiteral("3000 x 2250"));

    // Resolution units: converted from the value the user had, then held to the new range.
    struct Switch
    {
        double perInch;
        double perMillimetre;
        double back;
    };
    // Each row goes from inches to millimetres and back. The field shows three decimals: 72 / 25.4
    // = 2.8346 appears as 2.835. Converting that rounded number back would give 2.835 x 25.4 =
    // 72.009, so the expected 72 requires the dialog to work from the unrounded value and not from
    // the displayed one.
    for (const Switch& s : {Switch{72.0, 2.835, 72.0}, Switch{100.0, 3.937, 100.0}, Switch{2400.0, 94.488, 2400.0},
                            Switch{300.0, 11.811, 300.0}}) {
        dialog->resolutionSpinBox->setValue(s.perInch);
        dialog->resolutionCombo->setCurrentIndex(kPerMillimetre);
        EXPECT_DOUBLE_EQ(dialog->resolutionSpinBox->value(), s.perMillimetre) << s.perInch;
        // The per-millimetre ceiling of 95 leaves room for the per-inch ceiling, since 2400 / 25.4
        // = 94.488.
        EXPECT_EQ(dialog->resolutionSpinBox->maximum(), 95.0);
        // The lengths are in inches at this point and the width is 10, so the pixel width in the
        // label is ten times the resolution: 720 at 72 and 1000 at 100. section() takes the number
        // before the first space.
        EXPECT_EQ(dialog->sizeLabel->text().section(QLatin1Char(' '), 0, 0).toInt(), int(10 * s.perInch))
            << "the pixels stay as they were at " << s.perInch;
        dialog->resolutionCombo->setCurrentIndex(kPerInch);
        EXPECT_DOUBLE_EQ(dialog->resolutionSpinBox->value(), s.back) << s.perInch;
        EXPECT_EQ(dialog->resolutionSpinBox->maximum(), 2400.0);
    }
    EXPECT_EQ(Settings().value(QStringLiteral("HiRes/dpiUnits")).toInt(), kPerInch);
    dialog->resolutionCombo->setCurrentIndex(kPerMillimetre);
    // A value over the maximum is held to it by the spin box, and the setting receives the held
    // value, 95, not the 2500 that was asked for.
    dialog->resolutionSpinBox->setValue(2500.0);
    EXPECT_EQ(dialog->resolutionSpinBox->value(), 95.0);
    EXPECT_EQ(Settings().value(QStringLiteral("HiRes/dpiValue")).toDouble(), 95.0);
    // 95 per millimetre amounts to 2413 per inch, which is over the per-inch range. After the
    // switch the upper limit is 2400, so 3000 ends there as well.
    dialog->resolutionCombo->setCurrentIndex(kPerInch);
    dialog->resolutionSpinBox->setValue(3000.0);
    EXPECT_EQ(dialog->resolutionSpinBox->value(), 2400.0);
}

TEST_F(HiResTest, FractionalResolutionsConvertAsTheyAre)
{
    auto dialog = Open(145, 290, 145, 290);
    dialog->resolutionSpinBox->setValue(72.5);
    dialog->dimWidthCombo->setCurrentIndex(kInches);
    EXPECT_DOUBLE_EQ(dialog->dimWidthSpinBox->value(), 2.0);
    EXPECT_DOUBLE_EQ(dialog->dimHeightSpinBox->value(), 4.0);
    EXPECT_EQ(dialog->sizeLabel->text(), QStringLiteral("145 x 290"));
    dialog->dimWidthCombo->setCurrentIndex(kPixels);
    EXPECT_DOUBLE_EQ(dialog->dimWidthSpinBox->value(), 145.0);
}

TEST_F(HiResTest, ConstrainKeepsTheRatioAndTinyChangesAreNone)
{
    auto dialog = Open();
    // The ratio is followed from the height as well as from the width: 1200 x 800 / 600 = 1600.
    dialog->dimHeightSpinBox->setValue(1200.0);
    EXPECT_EQ(dialog->dimWidthSpinBox->value(), 1600.0);
    // A difference of 0.0004 counts as no change. Following it through the ratio would ask for a
    // height of 1200.0003, while the check wants exactly 1200.
    dialog->dimWidthSpinBox->setValue(1600.0004);
    EXPECT_EQ(dialog->dimHeightSpinBox->value(), 1200.0);
    // With the constraint off each side moves alone, so the height remains 1200 when the width
    // becomes 500, and the label shows a ratio other than 4:3.
    dialog->constrainCheckBox->setChecked(false);
    EXPECT_FALSE(Settings().value(QStringLiteral("HiRes/constrainPropotions")).toBool());
    dialog->dimWidthSpinBox->setValue(500.0);
    EXPECT_EQ(dialog->dimHeightSpinBox->value(), 1200.0);
    EXPECT_EQ(dialog->sizeLabel->text(), QStringLiteral("500 x 1200"));
}

// Covers both ends of what an image can hold. 1 mm at 1 pixel per inch is 0.04 pixels, less than
// one; 30000 x 30000 and 240,000,000 x 120,000,000 pixels are far too many. The upper bound is
// that four times the pixel count fits a signed 32-bit integer, so a square may have sides of up
// to 23170.
TEST_F(HiResTest, SizesNoImageCanHoldAreAdjustedBeforeAnyFileIsAsked)
{
    struct Case
    {
        int unit;
        double width, height, perInch;
        // False for the tiny case, where both sides are raised to one pixel and the ratio has no
        // room to survive; the oversized cases are scaled down with their ratio kept.
        bool sameAspect;
    };
    for (const Case& c : {Case{kMillimetres, 1.0, 1.0, 1.0, false}, Case{kPixels, 30000.0, 30000.0, 72.0, true},
                          Case{kInches, 100000.0, 50000.0, 2400.0, true}}) {
        ScriptedPrompts::Instance().Reset();
        auto dialog = Open();
        // The order of these five steps matters. The constraint goes off first so that setting the
        // height does not move the width, and the unit is chosen before the sizes because a later
        // switch would convert them.
        dialog->constrainCheckBox->setChecked(false);
        dialog->dimWidthCombo->setCurrentIndex(c.unit);
        dialog->resolutionSpinBox->setValue(c.perInch);
        dialog->dimWidthSpinBox->setValue(c.width);
        dialog->dimHeightSpinBox->setValue(c.height);
        ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
        dialog->exportButton->click();
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(Titles(), QStringLiteral("Image Size Error"));
        // The size check comes before the file prompt, so the user is not asked for a name that
        // the export could not use.
        EXPECT_TRUE(ScriptedPrompts::Instance().FileRequests().isEmpty());
        // Whatever units were in use, the adjusted size is put back in pixels at 300 per inch, so
        // the numbers in the fields are the exact pixel counts.
        EXPECT_EQ(dialog->dimWidthCombo->currentIndex(), kPixels);
        EXPECT_EQ(dialog->dimHeightCombo->currentIndex(), kPixels);
        EXPECT_EQ(dialog->resolutionCombo->currentIndex(), kPerInch);
        EXPECT_EQ(dialog->resolutionSpinBox->value(), 300.0);
        // 64-bit, because the product below is compared with the 32-bit limit and must not
        // overflow while doing so.
        const qint64 w = qint64(dialog->dimWidthSpinBox->value());
        const qint64 h = qint64(dialog->dimHeightSpinBox->value());
        EXPECT_GE(w, 1);
        EXPECT_GE(h, 1);
        EXPECT_LE(4 * w * h, 2147483647LL) << c.width;
        // Whole pixels cannot hit the ratio exactly, hence the small tolerance.
        if (c.sameAspect)
            EXPECT_NEAR(double(w) / double(h), c.width / c.height, 1e-3);
        else
            EXPECT_EQ(QSize(int(w), int(h)), QSize(1, 1));
        EXPECT_EQ(dialog->sizeLabel->text(), QStringLiteral("%1 x %2").arg(w).arg(h));
        // The adjusted size exports.
        EXPECT_TRUE(Export(*dialog, ka::testing::MakeTempFolder() + QStringLiteral("/big.png")));
        // The accepted dialog hands out the adjusted size. The export above queued its own file
        // answer, as the first click had not used one.
        EXPECT_EQ(dialog->outputWidth, int(w));
        EXPECT_EQ(dialog->outputHeight, int(h));
        EXPECT_EQ(dialog->resolution, 300.0f);
    }
}

// The limit applies per side and is inclusive: 16384 x 16384 passes and one pixel more in either
// direction fails. The last case repeats the 16385 width with renderer 0, which accepts it. Even
// the largest square stays below the general image limit, as 4 x 16384 x 16384 is 1,073,741,824.
TEST_F(HiResTest, RayTracedSizesOverTheRayTracersLimitAreRefused)
{
    // Over the ray tracer's 16384 pixels a side, yet an image the standard renderer makes.
    struct Case
    {
        int renderer;
        double width, height;
        bool refused;
    };
    for (const Case& c : {Case{1, 16385, 100, true}, Case{1, 100, 20000, true}, Case{1, 16384, 16384, false},
                          Case{0, 16385, 100, false}}) {
        ScriptedPrompts::Instance().Reset();
        auto dialog = Open();
        dialog->constrainCheckBox->setChecked(false);
        dialog->dimWidthCombo->setCurrentIndex(kPixels);
        // Queued before the renderer is switched and answered No, so that the switch leaves the
        // size alone. The sizes under test are entered after it.
        ScriptedPrompts::Instance().AnswerMessage(PromptButton::No); // "Renderer Dimension Change", if asked
        dialog->rendererComboBox->setCurrentIndex(c.renderer);
        dialog->dimWidthSpinBox->setValue(c.width);
        dialog->dimHeightSpinBox->setValue(c.height);
        // Drops the renderer answer if it was not used, along with any message the switch
        // recorded, so that the titles checked below come from the export alone.
        ScriptedPrompts::Instance().Reset();
        if (c.refused) {
            ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
            EXPECT_FALSE(Export(*dialog, ka::testing::MakeTempFolder() + QStringLiteral("/big.png"))) << c.width;
            EXPECT_EQ(Titles(), QStringLiteral("Image Size Error"));
            EXPECT_TRUE(ScriptedPrompts::Instance().Messages().first().text.contains(QStringLiteral("16384 x 16384")));
            // The size stays for the user to change.
            EXPECT_EQ(dialog->dimWidthSpinBox->value(), c.width);
            EXPECT_EQ(dialog->dimHeightSpinBox->value(), c.height);
            ScriptedPrompts::Instance().Reset();
        } else {
            EXPECT_TRUE(Export(*dialog, ka::testing::MakeTempFolder() + QStringLiteral("/big.png"))) << c.width;
            EXPECT_EQ(dialog->outputWidth, int(c.width));
            EXPECT_EQ(dialog->outputHeight, int(c.height));
        }
    }
}

// The filter that is preselected, JPEG without alpha and PNG with it, gives way to a typed
// extension of another offered format: render.TGA stays as it is. A filter the user switched to
// wins and its extension is appended, so render.png with TIFF becomes render.png.tif. An extension
// that isn't recognised, such as .jpeg, is kept as part of the name and followed by .jpg.
TEST_F(HiResTest, TheFileNameAndFilterGiveTheFormat)
{
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("out"));
    const QString jpeg = QStringLiteral("JPEG Files (*.jpg)");
    const QString png = QStringLiteral("PNG Files (*.png)");
    const QString tiff = QStringLiteral("TIFF Files(*.tif)");
    const QString targa = QStringLiteral("TARGA Files(*.tga)");
    struct Case
    {
        bool alpha;
        const char* typed;
        // An empty filter stands for a file dialog that reports none; the format then falls back
        // to the preselected one, giving render.jpg without alpha and render.png with it.
        QString filter;
        const char* name;
        const char* format;
    };
    const Case cases[] = {
        {false, "render.png", jpeg, "render.png", "PNG"},      {false, "render.jpeg", jpeg, "render.jpeg.jpg", "JPG"},
        {false, "render.png", tiff, "render.png.tif", "TIF"},  {false, "render.TGA", jpeg, "render.TGA", "TGA"},
        {false, "render", QString(), "render.jpg", "JPG"},     {true, "render", tiff, "render.tif", "TIF"},
        {true, "render", QString(), "render.png", "PNG"},      {true, "render.jpg", targa, "render.jpg.tga", "TGA"},
        {true, "render.jpg", png, "render.jpg.png", "PNG"},
    };
    for (const Case& c : cases) {
        ScriptedPrompts::Instance().Reset();
        auto dialog = Open();
        dialog->alphaCheckBox->setChecked(c.alpha);
        ASSERT_TRUE(Export(*dialog, folder + QLatin1Char('/') + QLatin1String(c.typed), c.filter)) << c.typed;
        const ka::FileRequest& asked = ScriptedPrompts::Instance().FileRequests().last();
        EXPECT_EQ(asked.caption, QStringLiteral("Save Image"));
        // JPEG has no alpha channel, so its filter is offered only while alpha is off. That is
        // also why render.jpg typed with alpha on gets .png added.
        EXPECT_EQ(asked.filter.contains(jpeg), !c.alpha);
        EXPECT_EQ(asked.selectedFilter, c.alpha ? png : jpeg);
        EXPECT_EQ(dialog->outputFileName, folder + QLatin1Char('/') + QLatin1String(c.name)) << c.typed;
        EXPECT_EQ(dialog->outputFormat, QLatin1String(c.format)) << c.typed;
        EXPECT_EQ(dialog->exportAlpha, c.alpha);
        EXPECT_EQ(dialog->outputWidth, 800);
        EXPECT_EQ(dialog->outputHeight, 600);
        // The folder of the chosen file is remembered, without the file name.
        EXPECT_EQ(Settings().value(QStringLiteral("HiRes/lastopenfolder")).toString(), folder);
        EXPECT_EQ(Settings().value(QStringLiteral("HiRes/exportAlpha")).toBool(), c.alpha);
    }
    // Cancelling the file dialog keeps the dialog open.
    auto dialog = Open();
    // An empty path is what a cancelled save dialog returns, so the export stops before any output
    // name is set.
    EXPECT_FALSE(Export(*dialog, QString()));
    EXPECT_TRUE(dialog->outputFileName.isEmpty());
}

// An entry shows the file name without its last extension and without its folder, so
// display.print.icc is listed as display.print, and press/coated.icc as coated. The path cannot be
// rebuilt from such an entry, which is why the dialog has to keep the path each profile was found
// at. notes.ICC and readme.txt are not listed: the extension match is case-sensitive.
TEST_F(HiResTest, ProfilesAreExportedByThePathTheyWereFoundAt)
{
    const QString profiles = Shared(QStringLiteral("ICCProfiles"));
    QDir().mkpath(profiles + QStringLiteral("/press"));
    for (const QString& name : {QStringLiteral("/display.print.icc"), QStringLiteral("/press/coated.icc"),
                                QStringLiteral("/notes.ICC"), QStringLiteral("/readme.txt")}) {
        // Empty files are enough here, since the listing goes by file name. Each one is closed
        // when the object leaves scope.
        QFile file(profiles + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case
    {
        QString entry;
        QString path;
    };
    for (const Case& c : {Case{QStringLiteral("No Embedded Profile"), QString()},
                          Case{QStringLiteral("display.print"), profiles + QStringLiteral("/display.print.icc")},
                          Case{QStringLiteral("coated"), profiles + QStringLiteral("/press/coated.icc")}}) {
        ScriptedPrompts::Instance().Reset();
        auto dialog = Open();
        QStringList listed = Items(*dialog->iccComboBox);
        // The fixed entry must come first; the rest is sorted before comparing because the order
        // in which the files are found is not part of the check.
        EXPECT_EQ(listed.takeFirst(), QStringLiteral("No Embedded Profile"));
        listed.sort();
        EXPECT_EQ(listed, (QStringList{QStringLiteral("coated"), QStringLiteral("display.print")}));
        dialog->iccComboBox->setCurrentText(c.entry);
        // On a combo that is not editable, setCurrentText does nothing when no entry matches, so
        // this confirms that the choice took effect.
        EXPECT_EQ(dialog->iccComboBox->currentText(), c.entry);
        ASSERT_TRUE(Export(*dialog, ka::testing::MakeTempFolder() + QStringLiteral("/a.jpg")));
        EXPECT_EQ(dialog->iccProfilePath, c.path) << c.entry.toStdString();
        // The setting keeps the entry text and not the path, so the next dialog has to find the
        // profile in its list again.
        EXPECT_EQ(Settings().value(QStringLiteral("HiRes/currentICC")).toString(), c.entry);
        if (!c.path.isEmpty()) {
            EXPECT_TRUE(QFileInfo::exists(dialog->iccProfilePath));
        }
        // The next dialog opens with the remembered profile.
        EXPECT_EQ(Open()->iccComboBox->currentText(), c.entry);
    }
}

// Goes from remembered sample counts to the question raised by a renderer change, then to the
// exported values, and ends with a second dialog that must start from what the first one stored.
TEST_F(HiResTest, SamplesAndRendererAreRememberedAndAskedAbout)
{
    struct Case
    {
        int stored;
        const char* shown;
    };
    // A stored count is used only if the list offers it: 512 and 32 come back, while 100 and -1
    // fall back to 128.
    for (const Case& c : {Case{100, "128"}, Case{512, "512"}, Case{32, "32"}, Case{-1, "128"}}) {
        Settings().setValue(QStringLiteral("HiRes/numSamples"), c.stored);
        EXPECT_EQ(Open()->samplesComboBox->currentText(), QLatin1String(c.shown)) << c.stored;
    }
    // Views of different sizes: the renderer change asks, and Yes fits the height to its view.
    auto dialog = Open(800, 600, 400, 400);
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes);
    dialog->rendererComboBox->setCurrentIndex(1);
    EXPECT_EQ(Titles(), QStringLiteral("Renderer Dimension Change"));
    // Yes keeps the width and takes the proportions of the ray-trace view: 800 x 400 / 400 gives a
    // height of 800 in place of 600.
    EXPECT_EQ(dialog->dimWidthSpinBox->value(), 800.0);
    EXPECT_EQ(dialog->dimHeightSpinBox->value(), 800.0);
    EXPECT_EQ(dialog->sizeLabel->text(), QStringLiteral("800 x 800"));
    EXPECT_TRUE(dialog->samplesComboBox->isEnabled());
    EXPECT_TRUE(dialog->hideRearFacingCheckBox->isEnabled());
    // Going back to the standard renderer asks again, as its view is 4:3. No keeps the height at
    // 800, where fitting would have made it 600.
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::No);
    dialog->rendererComboBox->setCurrentIndex(0);
    EXPECT_EQ(dialog->dimHeightSpinBox->value(), 800.0);
    // Suppressed warnings ask nothing and change nothing.
    dialog->supressWarningsCheckBox->setChecked(true);
    EXPECT_TRUE(Settings().value(QStringLiteral("HiRes/SuppressWarnings")).toBool());
    dialog->rendererComboBox->setCurrentIndex(1);
    // The two messages are the Yes and the No above; a third would mean that the suppressed
    // warning was still shown.
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), 2);
    EXPECT_EQ(dialog->dimHeightSpinBox->value(), 800.0);
    dialog->samplesComboBox->setCurrentText(QStringLiteral("1024"));
    dialog->hideRearFacingCheckBox->setChecked(true);
    dialog->usePresetFOVCheckBox->setChecked(true);
    ASSERT_TRUE(Export(*dialog, ka::testing::MakeTempFolder() + QStringLiteral("/r.png")));
    EXPECT_EQ(dialog->rendererType, 1);
    EXPECT_EQ(dialog->samples, 1024);
    EXPECT_TRUE(dialog->hideRearFacing);
    EXPECT_TRUE(dialog->applyPresetFov);
    // The setting holds the sample count itself, unlike an option file, which holds the position
    // in the list.
    EXPECT_EQ(Settings().value(QStringLiteral("HiRes/numSamples")).toInt(), 1024);
    EXPECT_EQ(Settings().value(QStringLiteral("HiRes/outputRender")).toInt(), 1);
    EXPECT_TRUE(Settings().value(QStringLiteral("HiRes/ApplyPresetFOV")).toBool());
    // Opened again with the ray tracer remembered: the ray-trace view's size.
    auto again = Open(800, 600, 400, 400);
    EXPECT_EQ(again->dimWidthSpinBox->value(), 400.0);
    EXPECT_EQ(again->rendererComboBox->currentIndex(), 1);
    EXPECT_EQ(again->samplesComboBox->currentText(), QStringLiteral("1024"));
    EXPECT_TRUE(again->usePresetFOVCheckBox->isChecked());
}

// Saves option files from one dialog, then applies one in a second dialog and lets a third pick it
// up at opening. While a file is selected the fields are locked and saving is off; returning to
// Custom Settings unlocks them.
TEST_F(HiResTest, OptionFilesSaveApplyAndLock)
{
    const QString folder = Shared(QStringLiteral("Settings"));
    {
        // Lives in its own block so that it is gone before the next dialog is opened and reads the
        // folder.
        auto dialog = Open();
        dialog->resolutionSpinBox->setValue(300.0);
        dialog->dimWidthSpinBox->setValue(3000.0);
        dialog->rendererComboBox->setCurrentIndex(1);
        dialog->samplesComboBox->setCurrentText(QStringLiteral("128"));
        AnswerName(QStringLiteral("Print A4"));
        dialog->saveButton->click();
        EXPECT_EQ(ScriptedPrompts::Instance().Dialogs(), QStringList{QStringLiteral("Save As")});
        // Units are stored as combo positions, 2 for pixels and 1 for per inch. The sample count
        // is a position too: samples=2 stands for the entry 128, so inserting entries into that
        // list would alter existing files.
        const QStringList fields = FileFields(folder + QStringLiteral("/Print A4.hrs"));
        EXPECT_EQ(fields,
                  (QStringList{QStringLiteral("width=3000.0"), QStringLiteral("height=2250.0"), QStringLiteral("dpi=300.0"),
                               QStringLiteral("widthUnits=2"), QStringLiteral("depthUnits=2"), QStringLiteral("dpiUnits=1"),
                               QStringLiteral("constrain=true"), QStringLiteral("doAlpha=false"),
                               QStringLiteral("iccProfile=No Embedded Profile"), QStringLiteral("rendererType=1"),
                               QStringLiteral("samples=2")}));
        // A name that cannot be a file name is stored encoded, and listed so.
        AnswerName(QStringLiteral("Press/Proof"));
        dialog->saveButton->click();
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Press%2FProof.hrs")));
        // The list is not refilled until the next opening.
        EXPECT_EQ(dialog->outputPresetsCombo->count(), 1);
        // Overwriting asks, and No writes nothing.
        const QByteArray before = [&] {
            QFile f(folder + QStringLiteral("/Print A4.hrs"));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        // Makes the fields differ from the saved file; without this an unwanted overwrite would
        // write the same values and the byte comparison could not notice it.
        dialog->dimWidthSpinBox->setValue(1000.0);
        // Two prompts follow one click, the name first and the overwrite question after it, so
        // both answers are queued beforehand.
        AnswerName(QStringLiteral("Print A4"));
        ScriptedPrompts::Instance().AnswerMessage(PromptButton::No);
        dialog->saveButton->click();
        // Nothing has been reset since SetUp, so this single title also shows that the first two
        // saves and the renderer change raised no message. The latter asks nothing because both
        // views have the same size.
        EXPECT_EQ(Titles(), QStringLiteral("File Overwrite Warning"));
        QFile after(folder + QStringLiteral("/Print A4.hrs"));
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), before);
        // A cancelled name writes nothing either.
        ScriptedPrompts::Instance().AnswerDialog([](QDialog& d) { d.reject(); return int(QDialog::Rejected); });
        dialog->saveButton->click();
        // Still the two files saved above, Print A4 and the encoded Press%2FProof.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
    }
    // Shown in pixels per millimetre, the file's 300 pixels per inch come back as they were.
    auto dialog = Open();
    QStringList listed = Items(*dialog->outputPresetsCombo);
    // Sorts from the second entry on, because Custom Settings has to stay first.
    std::sort(listed.begin() + 1, listed.end());
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Custom Settings"), QStringLiteral("Press%2FProof"),
                                   QStringLiteral("Print A4")}));
    // The unit and the renderer are moved away from the file's values, so the checks after the
    // selection can pass only if the file was applied.
    dialog->resolutionCombo->setCurrentIndex(kPerMillimetre);
    dialog->rendererComboBox->setCurrentIndex(0);
    dialog->outputPresetsCombo->setCurrentText(QStringLiteral("Print A4"));
    EXPECT_EQ(dialog->resolutionCombo->currentIndex(), kPerInch);
    EXPECT_EQ(dialog->resolutionSpinBox->value(), 300.0);
    EXPECT_EQ(dialog->dimWidthSpinBox->value(), 3000.0);
    EXPECT_EQ(dialog->rendererComboBox->currentIndex(), 1);
    EXPECT_EQ(dialog->samplesComboBox->currentText(), QStringLiteral("128"));
    EXPECT_EQ(dialog->sizeLabel->text(), QStringLiteral("3000 x 2250"));
    EXPECT_FALSE(dialog->settingsGroup->isEnabled());
    EXPECT_FALSE(dialog->outputGroup->isEnabled());
    EXPECT_FALSE(dialog->saveButton->isEnabled());
    EXPECT_EQ(Settings().value(QStringLiteral("HiRes/LastSelectedOptions")).toString(), QStringLiteral("Print A4"));
    // Destroys this dialog before the next opens, so the reopened one depends on what was stored
    // and not on a dialog still alive.
    dialog.reset();

    // The remembered file is applied, locked, when the dialog opens.
    auto reopened = Open();
    EXPECT_EQ(reopened->outputPresetsCombo->currentText(), QStringLiteral("Print A4"));
    EXPECT_EQ(reopened->dimWidthSpinBox->value(), 3000.0);
    EXPECT_FALSE(reopened->settingsGroup->isEnabled());
    EXPECT_FALSE(reopened->saveButton->isEnabled());
    reopened->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(reopened.get()));
    ka::testing::KeepScreenshot(*reopened, QStringLiteral("option-file-applied.png"));
    // The first entry stands for the user's own settings; choosing it lifts the lock.
    reopened->outputPresetsCombo->setCurrentIndex(0);
    EXPECT_TRUE(reopened->settingsGroup->isEnabled());
    EXPECT_TRUE(reopened->saveButton->isEnabled());
    // An empty path names no file, and both calls report that by returning false.
    EXPECT_FALSE(reopened->ApplySettingsFile(QString()));
    EXPECT_FALSE(reopened->SaveSettingsFile(QString()));
}

// Damage is met at two moments. Files found unreadable while the dialog opens are left out of the
// lists and reported together in one message; a file that goes bad afterwards is reported when it
// is chosen, with nothing applied from it.
TEST_F(HiResTest, DamagedFilesAreSkippedWithOneWarning)
{
    const QString settings = Shared(QStringLiteral("Settings"));
    QDir().mkpath(settings);
    // The arguments follow the order of the file's fields: width, height, resolution, the three
    // units, constrain, alpha, profile, renderer and sample position. Position 3 is the entry 256,
    // checked further down.
    ka::SaveSingleObject(settings + QStringLiteral("/Good.hrs"),
                         ka::HiresSettings(640, 480, 150, 2, 2, 1, false, false, QString(), 0, 3), {}, 4);
    QFile good(settings + QStringLiteral("/Good.hrs"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    QFile broken(settings + QStringLiteral("/Broken.hrs"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The first half of a valid file: it starts correctly and ends too early, unlike the preset
    // below, which is wrong from its first byte.
    broken.write(bytes.left(bytes.size() / 2));
    broken.close();
    const QString presets = Shared(QStringLiteral("CameraPresets"));
    WritePreset(presets + QStringLiteral("/Front.icp"), QStringLiteral("Front"), 10, 20, 50, 40, 1, 2);
    QDir().mkpath(presets);
    QFile junk(presets + QStringLiteral("/Junk.icp"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a preset");
    junk.close();
    // The remembered option file is the damaged one: nothing is applied from it.
    Settings().setValue(QStringLiteral("HiRes/LastSelectedOptions"), QStringLiteral("Broken"));

    // One answer for two damaged files from two different folders, which is the point of
    // collecting them into a single warning.
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    auto dialog = Open();
    // ASSERT, because the next line takes the first message and must not run on an empty list.
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1) << Titles().toStdString();
    const QString text = ScriptedPrompts::Instance().Messages().first().text;
    EXPECT_TRUE(text.contains(QStringLiteral("Broken.hrs"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Junk.icp"))) << text.toStdString();
    EXPECT_EQ(Items(*dialog->outputPresetsCombo), (QStringList{QStringLiteral("Custom Settings"), QStringLiteral("Good")}));
    EXPECT_EQ(Items(*dialog->presetsComboBox).mid(2), QStringList{QStringLiteral("Front")});
    // Broken is not in the list, so the remembered name finds no entry and the dialog falls back
    // to Custom Settings with the fields unlocked.
    EXPECT_EQ(dialog->outputPresetsCombo->currentIndex(), 0);
    EXPECT_TRUE(dialog->settingsGroup->isEnabled());
    dialog->outputPresetsCombo->setCurrentText(QStringLiteral("Good"));
    EXPECT_EQ(dialog->dimWidthSpinBox->value(), 640.0);
    EXPECT_EQ(dialog->samplesComboBox->currentText(), QStringLiteral("256"));

    // A file damaged after it was listed is reported when chosen; the fields keep their values.
    dialog->outputPresetsCombo->setCurrentIndex(0);
    dialog->dimWidthSpinBox->setValue(900.0);
    // The file has been open for reading since the start of the test, and an open QFile cannot be
    // opened again in another mode.
    good.close();
    ASSERT_TRUE(good.open(QIODevice::WriteOnly | QIODevice::Truncate));
    good.write("xx");
    good.close();
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    dialog->outputPresetsCombo->setCurrentText(QStringLiteral("Good"));
    // The first message is the warning from opening the dialog, the second comes from choosing the
    // damaged file. The width of 900 entered before the choice shows that the fields were left
    // alone.
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), 2);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("Apply HiRes Export Settings Failed"));
    EXPECT_EQ(dialog->dimWidthSpinBox->value(), 900.0);
}

// Feeds one option file with a value out of range in nearly every field and checks where each ends
// up: unknown list positions become defaults, numbers are held to the field's range, and a width
// that is not a number is ignored.
TEST_F(HiResTest, OptionValuesOutsideTheListsTakeTheDefaults)
{
    const QString folder = Shared(QStringLiteral("Settings"));
    QDir().mkpath(folder);
    // Values the lists do not offer take the lists' defaults; a width that is no number is kept.
    ka::SaveSingleObject(folder + QStringLiteral("/Odd.hrs"),
                         ka::HiresSettings(std::nanf(""), 1e12f, -5.0f, 9, -1, 7, true, false, QStringLiteral("?"), 5, 42),
                         {}, 4);
    auto odd = Open();
    // Entered before the file is applied, so there is a known width to keep when the file offers
    // none.
    odd->dimWidthSpinBox->setValue(640.0);
    odd->outputPresetsCombo->setCurrentText(QStringLiteral("Odd"));
    EXPECT_EQ(odd->dimWidthCombo->currentIndex(), kPixels);
    EXPECT_EQ(odd->dimHeightCombo->currentIndex(), kPixels);
    EXPECT_EQ(odd->resolutionCombo->currentIndex(), kPerInch);
    EXPECT_EQ(odd->samplesComboBox->currentText(), QStringLiteral("128"));
    EXPECT_EQ(odd->rendererComboBox->currentIndex(), 0);
    EXPECT_EQ(odd->dimWidthSpinBox->value(), 640.0);
    // 1e12 is held to the field's maximum of 100000, and a resolution of -5 to the minimum of 1.
    // The file turns the constraint on, yet the width stays 640: applying a file does not
    // recompute one side from the other.
    EXPECT_EQ(odd->dimHeightSpinBox->value(), 100000.0);
    EXPECT_EQ(odd->resolutionSpinBox->value(), 1.0);
    ASSERT_TRUE(Export(*odd, ka::testing::MakeTempFolder() + QStringLiteral("/odd.png")));
    EXPECT_EQ(odd->samples, 128);
    EXPECT_EQ(odd->rendererType, 0);
    // Large but allowed: 4 x 640 x 100000 is 256,000,000, within the image limit, and the ray
    // tracer's limit per side does not apply to renderer 0.
    EXPECT_EQ(QSize(odd->outputWidth, odd->outputHeight), QSize(640, 100000));
}

// Follows the document's camera as presets are chosen. A preset's pan and zoom end up together in
// the camera position, so Front, with pan 1, 2 and zoom 50, gives (1, 2, 50). The dialog keeps the
// camera it found on opening and returns to it through the first entry or Cancel.
TEST_F(HiResTest, CameraPresetsMoveTheCameraAndCancelPutsItBack)
{
    const QString presets = Shared(QStringLiteral("CameraPresets"));
    WritePreset(presets + QStringLiteral("/Front.icp"), QStringLiteral("Front"), 10, 20, 50, 40, 1, 2);
    WritePreset(presets + QStringLiteral("/angles/renamed.icp"), QStringLiteral("Side"), -30, 90, 120, 25, -3, 4);
    // Written before the dialog is constructed, since the remembered preset is applied during
    // construction.
    Settings().setValue(QStringLiteral("HiRes/LastSelectedPreset"), QStringLiteral("Front"));

    // The remembered preset is on the camera before the dialog shows.
    auto dialog = Open();
    EXPECT_EQ(dialog->presetsComboBox->currentText(), QStringLiteral("Front"));
    EXPECT_FLOAT_EQ(m_document->cameraPitch, 10.0f);
    EXPECT_FLOAT_EQ(m_document->cameraYaw, 20.0f);
    EXPECT_FLOAT_EQ(m_document->CameraFov(), 40.0f);
    EXPECT_FLOAT_EQ(m_document->CameraZoom(), 50.0f);
    EXPECT_EQ(m_document->cameraPosition, QVector3D(1, 2, 50));

    // A preset in a subfolder, stored under another name than its file's, applies; with the file's
    // zoom kept, only the zoom stays.
    dialog->useFileZoomRadio->setChecked(true);
    // The zoom choice is stored as a number, and 1 is the one that keeps the file's zoom.
    EXPECT_EQ(Settings().value(QStringLiteral("HiRes/PresetZoomType")).toInt(), 1);
    dialog->presetsComboBox->setCurrentText(QStringLiteral("Side"));
    EXPECT_FLOAT_EQ(m_document->cameraPitch, -30.0f);
    EXPECT_FLOAT_EQ(m_document->cameraYaw, 90.0f);
    EXPECT_FLOAT_EQ(m_document->CameraFov(), 25.0f);
    // Pan comes from Side, while the third component stays 50 instead of the preset's 120.
    EXPECT_EQ(m_document->cameraPosition, QVector3D(-3, 4, 50));
    EXPECT_FALSE(Settings().value(QStringLiteral("HiRes/RenderPresetList")).toBool());

    // Fit to view is asked for after the preset applies.
    QSignalSpy fits(m_document.data(), &ka::Document::updateFitToScreen);
    dialog->useFTVZoomRadio->setChecked(true);
    EXPECT_EQ(fits.count(), 0); // a change of the zoom choice applies nothing
    dialog->presetsComboBox->setCurrentText(QStringLiteral("Front"));
    EXPECT_EQ(fits.count(), 1);
    EXPECT_FLOAT_EQ(m_document->CameraZoom(), 50.0f);

    // The preset list leaves the camera as it is.
    dialog->presetsComboBox->setCurrentText(QStringLiteral("Use Preset List -->"));
    EXPECT_TRUE(Settings().value(QStringLiteral("HiRes/RenderPresetList")).toBool());
    EXPECT_FLOAT_EQ(m_document->cameraPitch, 10.0f);

    // "Current Camera Settings" puts back the camera the dialog found.
    dialog->presetsComboBox->setCurrentIndex(0);
    EXPECT_FLOAT_EQ(m_document->cameraPitch, 5.0f);
    EXPECT_FLOAT_EQ(m_document->CameraFov(), 35.0f);
    EXPECT_EQ(m_document->cameraPosition, QVector3D(0.5f, -0.25f, 80.0f));
    EXPECT_FALSE(Settings().value(QStringLiteral("HiRes/RenderPresetList")).toBool());

    // Cancel restores the camera too.
    dialog->presetsComboBox->setCurrentText(QStringLiteral("Side"));
    EXPECT_FLOAT_EQ(m_document->cameraYaw, 90.0f);
    // Shown first so that the visibility check below means something. A dialog's result is
    // Rejected from the start, so it is isVisible turning false that proves Cancel closed it.
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    dialog->cancelButton->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FLOAT_EQ(m_document->cameraPitch, 5.0f);
    EXPECT_FLOAT_EQ(m_document->cameraYaw, -15.0f);
    EXPECT_FLOAT_EQ(m_document->CameraFov(), 35.0f);
    EXPECT_EQ(m_document->cameraPosition, QVector3D(0.5f, -0.25f, 80.0f));
    // Cancel undoes the camera but not the remembered choice, so Side will be selected at the next
    // opening.
    EXPECT_EQ(Settings().value(QStringLiteral("HiRes/LastSelectedPreset")).toString(), QStringLiteral("Side"));
}

// Opens the render list three times: to replace the ticks and accept, to change them and cancel,
// and to read what is stored. The setting holds the names of the ticked presets.
TEST_F(HiResTest, TheRenderListKeepsTheTickedPresets)
{
    const QString presets = Shared(QStringLiteral("CameraPresets"));
    WritePreset(presets + QStringLiteral("/Front.icp"), QStringLiteral("Front"), 10, 20, 50, 40, 1, 2);
    WritePreset(presets + QStringLiteral("/angles/Side.icp"), QStringLiteral("Side"), -30, 90, 120, 25, -3, 4);
    Settings().setValue(QStringLiteral("HiRes/ExportCameraPresetList"), QStringList{QStringLiteral("Front")});
    auto dialog = Open();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // Filled by the callbacks through a reference capture, so it is declared in the test body,
    // where it outlives the clicks that run them.
    QStringList shownChecked;
    ScriptedPrompts::Instance().AnswerDialog([&shownChecked](QDialog& list) {
        list.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
        auto* rows = list.findChild<QListWidget*>(QStringLiteral("optionListWidget"));
        // Reads the ticks as the list opened with them, before the next loop changes them. The row
        // text is trimmed so that padding does not affect the comparison.
        for (int i = 0; i < rows->count(); ++i) {
            if (rows->item(i)->checkState() == Qt::Checked)
                shownChecked.append(rows->item(i)->text().trimmed());
        }
        // Ticks Side and clears the others, so the stored list must be replaced and not merely
        // extended.
        for (int i = 0; i < rows->count(); ++i)
            rows->item(i)->setCheckState(rows->item(i)->text().trimmed() == QLatin1String("Side") ? Qt::Checked : Qt::Unchecked);
        ka::testing::KeepScreenshot(list, QStringLiteral("render-list.png"));
        list.accept();
        return list.result();
    });
    dialog->cameraListButton->click();
    EXPECT_EQ(ScriptedPrompts::Instance().Dialogs(), QStringList{QStringLiteral("Camera Preset Render List")});
    EXPECT_EQ(shownChecked, QStringList{QStringLiteral("Front")});
    EXPECT_EQ(Settings().value(QStringLiteral("HiRes/ExportCameraPresetList")).toStringList(),
              QStringList{QStringLiteral("Side")});
    // Cancelled, the list stays as it was.
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& list) {
        // Ticks every row before rejecting, so a list saved in spite of the cancel would contain
        // Front as well as Side and be noticed.
        for (QListWidget* rows : list.findChildren<QListWidget*>())
            for (int i = 0; i < rows->count(); ++i)
                rows->item(i)->setCheckState(Qt::Checked);
        list.reject();
        return list.result();
    });
    dialog->cameraListButton->click();
    EXPECT_EQ(Settings().value(QStringLiteral("HiRes/ExportCameraPresetList")).toStringList(),
              QStringList{QStringLiteral("Side")});
    // The third opening shows the list as stored.
    shownChecked.clear();
    ScriptedPrompts::Instance().AnswerDialog([&shownChecked](QDialog& list) {
        auto* rows = list.findChild<QListWidget*>(QStringLiteral("optionListWidget"));
        for (int i = 0; i < rows->count(); ++i) {
            if (rows->item(i)->checkState() == Qt::Checked)
                shownChecked.append(rows->item(i)->text().trimmed());
        }
        // This opening serves to look at the ticks, so it ends without saving.
        list.reject();
        return list.result();
    });
    dialog->cameraListButton->click();
    EXPECT_EQ(shownChecked, QStringList{QStringLiteral("Side")});
}

} // namespace
