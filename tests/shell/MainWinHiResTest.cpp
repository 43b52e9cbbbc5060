/*
 * Drives the Hi-Res image command of a real main window through scripted prompts, then checks what
 * lands on disk. The fixture clears stored dialog choices, points the hot folder into a temporary
 * folder and opens a window with one box. A test queues its message answers, calls Run with a
 * function that fills in the dialog, and afterwards reads the recorded messages and the files. One
 * renderer choice writes an image directly; the other writes a numbered job record and a project
 * copy into the hot folder. Results are read back by outside programs as well as by Qt and the
 * application's own loader, so an error shared by writer and reader does not hide.
 */
#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "dialogs/EditPresets.h"
#include "document/Document.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "raytrace/RendermanInfo.h"
#include "raytrace/ui/HiRes.h"
#include "scene/CameraPreset.h"
#include "view/RenderView.h"

#include "support/FileSizeLimit.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QUndoStack>

#include <functional>
#include <memory>

namespace {

using ka::HiRes;
using ka::PromptButton;
using ka::testing::ScriptedPrompts;

// Hands out the application's one settings object, so a value written here is what the window and
// its dialogs read. The pointer is dereferenced unchecked: the settings must exist before the
// first call.
QSettings& Settings()
{
    return *ka::AppGlobals::Settings();
}

// What `identify -verbose` reports of a file.
QString Identify(const QString& path)
{
    QProcess process;
    // Error output is merged into the result and the exit code is not looked at, so a failed run
    // shows up as a missing phrase in the caller's check, with the tool's own words in the failure
    // text.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("identify"), {QStringLiteral("-verbose"), path});
    EXPECT_TRUE(process.waitForFinished(300000));
    return QString::fromUtf8(process.readAll());
}

// A file that cannot be opened gives the same empty array as an empty file. Comparisons with
// non-empty expected bytes still fail for a missing file.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Stores a preset under the path the application itself derives from the name, so names that are
// no valid file names, such as "a/b", can be used. The folder is made first because SetUp may have
// removed it.
void SavePreset(const QString& name, float pitch, float yaw, float zoom, float fov, float panX, float panY)
{
    const QString folder = ka::EditPresets::PresetFolder();
    QDir().mkpath(folder);
    ka::SaveSingleObject(ka::EditPresets::PresetPath(folder, name),
                         ka::testing::MakeCameraPreset(name, pitch, yaw, zoom, fov, panX, panY), {}, 4);
}

// Gives each test a fresh window over a known state. Whatever outlives a window, which is
// settings, shared folders and the undo stack, is reset by hand, so that tests do not depend on
// their order.
class MainWinHiResTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Removing a group name also removes the keys below it, so no size, unit or preset list
        // chosen in an earlier test comes back in the dialog.
        Settings().remove(QStringLiteral("HiRes"));
        Settings().setValue(QStringLiteral("Preferences/systemUnits"), 1);
        // These folders are shared by the tests; a profile or preset left over from another test
        // would appear in the dialog's lists.
        for (const char* sub : {"ICCProfiles", "CameraPresets", "Settings"})
            QDir(ka::SharedDataFolder() + QLatin1Char('/') + QLatin1String(sub)).removeRecursively();
        folder = ka::testing::MakeTempFolder(QStringLiteral("hires"));
        // Only the path is set, two levels deep and not yet created. The ray-traced export has to
        // make it, which lets a test check the permissions it gets.
        hotFolder = folder + QStringLiteral("/hot/jobs");
        Settings().setValue(QStringLiteral("Renderman/lasthotfolder"), hotFolder);
        window = std::make_unique<ka::MainWin>();
        window->resize(900, 650);
        window->show();
        // A shown window gets its final layout only once the window system has exposed it, and a
        // test compares the dialog's starting size with the view's. The fatal check keeps the test
        // body from running without a window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ka::Model box = ka::testing::BoxModel(QVector3D(100, 60, 40), QVector3D(), Qt::red, Qt::white);
        int index = -1;
        window->CurrentDocument()->AddModel(box, &index);
        // Puts the box in the middle of the view; the pixel comparison between image centre and
        // corner relies on this.
        window->Form().actionFitToScreen->trigger();
    }
    void TearDown() override
    {
        // The undo stack is reached through the application's globals and not through the window,
        // so it is emptied separately, and only if there is one.
        window.reset();
        if (QUndoStack* stack = ka::AppGlobals::UndoStack())
            stack->clear();
    }

    // Runs the command with the dialog set up by setup, exporting to path.
    void Run(const QString& path, const std::function<void(HiRes&)>& setup)
    {
        // Triggering the action runs the whole command before it returns, so every answer must be
        // queued beforehand. Run queues the file and the options dialog; messages, including the
        // closing one, are the caller's to queue before calling Run.
        auto& prompts = ScriptedPrompts::Instance();
        prompts.AnswerFiles({path});
        // The function is captured by value because it is kept in the queue and called later, from
        // inside the command. The cast is unchecked and relies on the options dialog being the
        // first dialog the command opens.
        prompts.AnswerDialog([setup](QDialog& d) {
            auto& dialog = static_cast<HiRes&>(d);
            setup(dialog);
            dialog.exportButton->click();
            return dialog.result();
        });
        window->Form().actionHi_Res_Image->trigger();
    }

    // Pixels, at a resolution in pixels per inch, in the given renderer.
    static void Size(HiRes& dialog, int width, int height, double perInch, int renderer = 0)
    {
        // Order matters here. The constraint goes off first so that width and height can be set
        // independently, and the units are chosen before the numbers so that each number is taken
        // in its unit: index 2 is pixels for the size, index 1 is pixels per inch for the
        // resolution.
        dialog.constrainCheckBox->setChecked(false);
        dialog.dimWidthCombo->setCurrentIndex(2);
        dialog.resolutionCombo->setCurrentIndex(1);
        // Renderer 0 writes the image itself; renderer 1 makes a ray-traced job for the hot
        // folder.
        dialog.rendererComboBox->setCurrentIndex(renderer);
        dialog.dimWidthSpinBox->setValue(width);
        dialog.dimHeightSpinBox->setValue(height);
        dialog.resolutionSpinBox->setValue(perInch);
    }

    QString folder;
    QString hotFolder;
    // Built in SetUp after the settings are written, and destroyed in TearDown before the undo
    // stack is cleared.
    std::unique_ptr<ka::MainWin> window;
};

TEST_F(MainWinHiResTest, StillsHaveTheirSizeResolutionAndProfile)
{
    ASSERT_TRUE(window->Form().actionHi_Res_Image->isEnabled());
    const QString profiles = ka::SharedDataFolder() + QStringLiteral("/ICCProfiles");
    QDir().mkpath(profiles);
    // A wide-gamut profile differs from plain sRGB, so the later byte comparison fails if the
    // exporter embeds a default profile instead of the chosen one.
    const QByteArray p3 = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    ASSERT_FALSE(p3.isEmpty());
    {
        // The inner dot in the name checks that the dialog's list drops only the last suffix and
        // shows "wide.gamut". The block closes the file, so its bytes are on disk before the
        // dialog looks for profiles.
        QFile file(profiles + QStringLiteral("/wide.gamut.icc"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(p3);
    }
    const QString path = folder + QStringLiteral("/print.png");
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    Run(path, [this](HiRes& dialog) {
        // Opened from the menu, the dialog starts at the view's size.
        EXPECT_EQ(dialog.dimWidthSpinBox->value(), window->View()->width());
        EXPECT_EQ(dialog.dimHeightSpinBox->value(), window->View()->height());
        // Shown only for the screenshot, which needs an exposed window. The sizes are changed
        // afterwards, so the picture has the values the dialog opened with.
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ka::testing::KeepScreenshot(dialog, QStringLiteral("dialog-from-menu.png"));
        // Much larger than the 900 x 650 window, so a plain grab of the view could not pass the
        // size check.
        Size(dialog, 2400, 1600, 300.0);
        dialog.iccComboBox->setCurrentText(QStringLiteral("wide.gamut"));
    });
    // One information message names the file written.
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].icon, ka::PromptIcon::Information);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Hi-Res Image Export"));
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].informativeText, QDir::toNativeSeparators(path));
    QImageReader reader(path);
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(image.size(), QSize(2400, 1600));
    // The resolution is held as whole pixels per metre: 300 per inch times 39.37 inches is 11811.
    // The tolerance of 1 allows for rounding.
    EXPECT_NEAR(image.dotsPerMeterX(), 300 * 39.37, 1.0);
    EXPECT_NEAR(image.dotsPerMeterY(), 300 * 39.37, 1.0);
    EXPECT_EQ(image.colorSpace().iccProfile(), p3);
    // The box in the middle is drawn, the corners show the background.
    EXPECT_NE(image.pixel(1200, 800), image.pixel(2, 2));
    const QString report = Identify(path);
    EXPECT_TRUE(report.contains(QStringLiteral("Geometry: 2400x1600"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Profile-icc: %1 bytes").arg(p3.size()))) << report.toStdString();
    // The tool may report the value per centimetre or per inch, and 300 / 2.54 is 118.11, so both
    // spellings are accepted.
    EXPECT_TRUE(report.contains(QStringLiteral("Resolution: 118.11x118.11")) || report.contains(QStringLiteral("Resolution: 300x300")))
        << report.toStdString();
    ka::testing::KeepArtifact(path);

    // Other formats by their suffix; Targa carries no profile.
    struct Format
    {
        const char* name;
        const char* identified;
        bool profile;
    };
    for (const Format& f : {Format{"print.jpg", "Format: JPEG", true}, Format{"print.tif", "Format: TIFF", true},
                            Format{"print.tga", "Format: TGA", false}}) {
        // Reset drops the messages and answers of the previous export, so the closing answer has
        // to be queued again for each format.
        ScriptedPrompts::Instance().Reset();
        ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
        const QString other = folder + QLatin1Char('/') + QLatin1String(f.name);
        Run(other, [](HiRes& dialog) {
            Size(dialog, 64, 48, 150.0);
            dialog.iccComboBox->setCurrentText(QStringLiteral("wide.gamut"));
        });
        const QString info = Identify(other);
        EXPECT_TRUE(info.contains(QLatin1String(f.identified))) << f.name << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("Geometry: 64x48"))) << f.name;
        // Compared with the expected flag in both directions: a missing profile in JPEG or TIFF
        // fails, and so does an unexpected one in Targa.
        EXPECT_EQ(info.contains(QStringLiteral("Profile-icc")), f.profile) << f.name << info.toStdString();
    }
}

// The pHYs chunk of a PNG as python3 reads it: "x y unit" (pixels per unit; unit 1 is the metre).
QString PngPhys(const QString& path)
{
    // The script walks the chunks from byte 8, just past the signature. A chunk is a 4-byte
    // length, a 4-byte type, n data bytes and a 4-byte checksum, so the next one starts 12 + n
    // further on: the 13-byte header chunk at 8 leads to 33. The 9 bytes of pHYs data are two
    // 32-bit numbers and the unit byte. Without such a chunk nothing is printed and the result is
    // empty.
    QString out;
    const int rc = ka::testing::RunProgram(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import struct,sys\n"
                        "d=open(sys.argv[1],'rb').read(); i=8\n"
                        "while i<len(d):\n"
                        "  n,=struct.unpack('>I',d[i:i+4]); t=d[i+4:i+8]\n"
                        "  if t==b'pHYs':\n"
                        "    x,y,u=struct.unpack('>IIB',d[i+8:i+17]); print(x,y,u); break\n"
                        "  i+=12+n\n"),
         path},
        &out);
    EXPECT_EQ(rc, 0) << out.toStdString();
    return out.trimmed();
}

TEST_F(MainWinHiResTest, AFreshProfilePrintsAt72DotsPerInchInEitherUnit)
{
    // A fresh profile: no dialog settings and the system's metric unit.
    Settings().remove(QStringLiteral("Preferences/systemUnits"));
    // One closing answer for each of the three exports below; there is no Reset between them.
    for (int closing = 0; closing < 3; ++closing)
        ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    const QString defaults = folder + QStringLiteral("/defaults.png");
    Run(defaults, [](HiRes& dialog) {
        EXPECT_EQ(dialog.resolutionCombo->currentText(), QStringLiteral("pixels / mm"));
        // 72 pixels per inch divided by 25.4 is 2.8346, shown with three decimals as 2.835. Per
        // metre that becomes the 2835 checked below.
        EXPECT_DOUBLE_EQ(dialog.resolutionSpinBox->value(), 2.835);
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ka::testing::KeepScreenshot(dialog, QStringLiteral("fresh-profile-resolution.png"));
    });
    EXPECT_EQ(PngPhys(defaults), QStringLiteral("2835 2835 1"));

    // Chosen by the user, pixels per inch are kept as typed.
    const QString typed = folder + QStringLiteral("/typed.png");
    Run(typed, [](HiRes& dialog) {
        // The unit is switched before the number is typed, so that 300 is taken per inch. In the
        // file this is 300 / 0.0254 = 11811 per metre.
        dialog.resolutionCombo->setCurrentIndex(1);
        dialog.resolutionSpinBox->setValue(300.0);
    });
    EXPECT_EQ(PngPhys(typed), QStringLiteral("11811 11811 1"));

    // The next run shows what was chosen.
    Run(folder + QStringLiteral("/again.png"), [](HiRes& dialog) {
        // The checks run inside the dialog, before the export button is clicked; the image of this
        // third run is not examined.
        EXPECT_EQ(dialog.resolutionCombo->currentText(), QStringLiteral("pixels / in"));
        EXPECT_DOUBLE_EQ(dialog.resolutionSpinBox->value(), 300.0);
    });
}

// The resolution a file declares, as exiftool reads it: "x y unit".
QString DeclaredResolution(const QString& path)
{
    // The tool prints bare values on separate lines, and simplified() joins them with single
    // spaces. The unit comes as a word, "meters", where PngPhys gives the raw number 1.
    return ka::testing::ToolOutput(QStringLiteral("exiftool"),
                                   {QStringLiteral("-s3"), QStringLiteral("-PixelsPerUnitX"),
                                    QStringLiteral("-PixelsPerUnitY"), QStringLiteral("-PixelUnits"), path})
        .simplified();
}

TEST_F(MainWinHiResTest, ThreeHundredDotsPerInchTypedPerMillimetreStayThreeHundred)
{
    // 11.811 pixels / mm is 299.9994 pixels / in: the still and the ray-traced job both say 300.
    const auto perMillimetre = [](int renderer) {
        // Returns the dialog setup for either renderer, so that both routes get exactly the same
        // input. Size leaves the unit at inches with 72, which the two lines after it replace by
        // millimetres and 11.811.
        return [renderer](HiRes& dialog) {
            Size(dialog, 64, 48, 72.0, renderer);
            dialog.resolutionCombo->setCurrentIndex(0);
            dialog.resolutionSpinBox->setValue(11.811);
        };
    };
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    const QString still = folder + QStringLiteral("/still.png");
    Run(still, perMillimetre(0));
    EXPECT_EQ(DeclaredResolution(still).toStdString(), "11811 11811 meters");

    auto& prompts = ScriptedPrompts::Instance();
    prompts.Reset();
    prompts.AnswerMessage(PromptButton::No);  // "Renderer Dimension Change"
    prompts.AnswerMessage(PromptButton::Yes); // "Raytraced Output"
    prompts.AnswerMessage(PromptButton::Ok);  // "Output Success"
    Run(folder + QStringLiteral("/job.png"), perMillimetre(1));
    // The hot folder is new for each test, so the first job has number 0.
    const QString record = hotFolder + QStringLiteral("/RenderManagerJob0.nfo");
    ASSERT_TRUE(QFileInfo::exists(record));
    QString fields;
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("python3"),
                                      {ka::testing::SourceDir() + QStringLiteral("/tests/raytrace/keyed_fields.py"),
                                       record, QStringLiteral("dpi:u32")},
                                      &fields),
              0)
        << fields.toStdString();
    // The job keeps a whole number. Cutting off 299.9994 would give 299, so this check demands
    // rounding.
    EXPECT_EQ(fields.trimmed().toStdString(), "dpi=300");
}

TEST_F(MainWinHiResTest, PresetListsGiveOneFilePerPresetFound)
{
    SavePreset(QStringLiteral("Front"), 10, 20, 300, 40, 0, 0);
    SavePreset(QStringLiteral("a/b"), -20, 45, 400, 30, 5, 5);
    // The missing preset stands between two good ones, which shows that the export carries on
    // after reporting it.
    Settings().setValue(QStringLiteral("HiRes/ExportCameraPresetList"),
                        QStringList{QStringLiteral("Front"), QStringLiteral("Gone"), QStringLiteral("a/b")});
    QDir().mkpath(folder + QStringLiteral("/shots"));
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok); // the missing preset's message
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok); // the closing one
    Run(folder + QStringLiteral("/shots/pack.final.png"), [](HiRes& dialog) {
        Size(dialog, 160, 120, 72.0);
        dialog.presetsComboBox->setCurrentText(QStringLiteral("Use Preset List -->"));
    });
    QStringList written = QDir(folder + QStringLiteral("/shots")).entryList(QDir::Files);
    written.sort();
    // The output name is cut at its first dot, so "pack.final.png" gives "pack", then an
    // underscore, the preset's name and the suffix. The slash of "a/b" is percent-encoded, as it
    // would otherwise name a subfolder. The sort is case-sensitive, hence "F" before "a".
    EXPECT_EQ(written, (QStringList{QStringLiteral("pack_Front.png"), QStringLiteral("pack_a%2Fb.png")}));
    const auto& messages = ScriptedPrompts::Instance().Messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.first().title, QStringLiteral("Camera Preset Missing"));
    EXPECT_TRUE(messages.first().text.contains(QStringLiteral("Gone")));
    EXPECT_EQ(messages.last().text, QStringLiteral("2 Hi-Res images exported successfully"));
    // With several images the closing message names their folder, where a single export names its
    // file.
    EXPECT_EQ(messages.last().informativeText, QDir::toNativeSeparators(folder + QStringLiteral("/shots")));
    // The last preset stays on the camera.
    EXPECT_FLOAT_EQ(window->CurrentDocument()->cameraPitch, -20.0f);
    EXPECT_FLOAT_EQ(window->CurrentDocument()->cameraYaw, 45.0f);
    // The two presets look at the box from different sides.
    EXPECT_NE(ReadAll(folder + QStringLiteral("/shots/pack_Front.png")),
              ReadAll(folder + QStringLiteral("/shots/pack_a%2Fb.png")));
}

TEST_F(MainWinHiResTest, RayTracedJobsGoToAPrivateHotFolderAndLeaveTheProjectAlone)
{
    // Writing the project copy goes through saving code that could clear the modified mark or
    // rename the window. Starting from a modified window makes either change visible in the checks
    // below.
    window->setWindowModified(true);
    const QString title = window->windowTitle();
    auto& prompts = ScriptedPrompts::Instance();
    // The hidden ray-trace panel is smaller than the OpenGL view: the dimensions are kept.
    prompts.AnswerMessage(PromptButton::No);  // "Renderer Dimension Change"
    prompts.AnswerMessage(PromptButton::Yes); // "Raytraced Output"
    prompts.AnswerMessage(PromptButton::Ok);  // "Output Success"
    const QString output = folder + QStringLiteral("/final.png");
    Run(output, [](HiRes& dialog) {
        Size(dialog, 2000, 1500, 300.0, 1);
        dialog.samplesComboBox->setCurrentText(QStringLiteral("512"));
    });
    QStringList titles;
    for (const ka::MessageRequest& m : prompts.Messages())
        titles.append(m.title);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Renderer Dimension Change"), QStringLiteral("Raytraced Output"),
                                   QStringLiteral("Output Success")}));
    const QString record = hotFolder + QStringLiteral("/RenderManagerJob0.nfo");
    ASSERT_TRUE(QFileInfo::exists(record));
    ASSERT_TRUE(QFileInfo::exists(hotFolder + QStringLiteral("/RenderManagerJob0.zun")));
    // Qt keeps separate bits for the owner (0x7000), the current user (0x0700), the group (0x0070)
    // and others (0x0007). The mask leaves out the current user's bits, which repeat those of
    // whichever class applies. What remains must be the owner's alone: mode 700 for the folder
    // and, below, 600 for the record.
    EXPECT_EQ(int(QFileInfo(hotFolder).permissions() & 0x7077),
              int(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    EXPECT_EQ(int(QFileInfo(record).permissions() & 0x7077), int(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(window->windowTitle(), title);
    EXPECT_TRUE(window->isWindowModified());

    QString fields;
    // An outside script decodes the record, each argument naming a field and the type to read it
    // as. The lines come back in the order asked for, which the expected list follows.
    const int rc = ka::testing::RunProgram(
        QStringLiteral("python3"),
        {ka::testing::SourceDir() + QStringLiteral("/tests/raytrace/keyed_fields.py"), record,
         QStringLiteral("jobname:text"), QStringLiteral("inputFilename:text"), QStringLiteral("outputFilename:text"),
         QStringLiteral("renderWidth:i32"), QStringLiteral("renderHeight:i32"), QStringLiteral("samples:i32"),
         QStringLiteral("dpi:u32"), QStringLiteral("vantryPass:text"), QStringLiteral("rendermanFilename:text"),
         QStringLiteral("doAlpha:bool")},
        &fields);
    ASSERT_EQ(rc, 0) << fields.toStdString();
    const QStringList lines = fields.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The input is the project copy in the hot folder with its full path, while the record's own
    // name is stored without a folder. The output keeps the name chosen in the file prompt,
    // because no preset is in use.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("jobname=Zuno Untitled Job - (2000 x 1500 using 512 samples )"),
                                  QStringLiteral("inputFilename=") + hotFolder + QStringLiteral("/RenderManagerJob0.zun"),
                                  QStringLiteral("outputFilename=") + output, QStringLiteral("renderWidth=2000"),
                                  QStringLiteral("renderHeight=1500"), QStringLiteral("samples=512"),
                                  QStringLiteral("dpi=300"), QStringLiteral("vantryPass="),
                                  QStringLiteral("rendermanFilename=RenderManagerJob0.nfo"),
                                  QStringLiteral("doAlpha=false")}));
    // The same record is read again with the application's loader, for the nested camera and the
    // mask that the script was not asked for.
    ka::RendermanInfo job;
    ka::LoadSingleObject(record, job);
    EXPECT_EQ(job.cameraPreset.name, QStringLiteral("Zuno HiRes Exporter"));
    EXPECT_FLOAT_EQ(job.cameraPreset.zoom, window->CurrentDocument()->CameraZoom());
    EXPECT_TRUE(job.transparancyMask.isNull());
    // The project copy is a whole project.
    ka::Document copy(false);
    ka::LoadSingleObject(hotFolder + QStringLiteral("/RenderManagerJob0.zun"), copy);
    EXPECT_EQ(copy.models.size(), window->CurrentDocument()->models.size());

    // A second export with alpha and a preset list: the next number, a mask, and the missing
    // preset's job with the camera "Invalid"; warnings suppressed ask nothing.
    SavePreset(QStringLiteral("Front"), 10, 20, 300, 40, 0, 0);
    // A missing preset is treated differently here than for directly written images: it still gets
    // a job, so two presets take the numbers 1 and 2.
    Settings().setValue(QStringLiteral("HiRes/ExportCameraPresetList"), QStringList{QStringLiteral("Front"), QStringLiteral("Gone")});
    prompts.Reset();
    Run(output, [](HiRes& dialog) {
        // The sample count is left alone on purpose; the job name below must show the 512 from the
        // first export.
        Size(dialog, 200, 150, 72.0, 1);
        dialog.alphaCheckBox->setChecked(true);
        dialog.supressWarningsCheckBox->setChecked(true);
        dialog.presetsComboBox->setCurrentText(QStringLiteral("Use Preset List -->"));
    });
    EXPECT_TRUE(prompts.Messages().isEmpty());
    ka::RendermanInfo front;
    ka::LoadSingleObject(hotFolder + QStringLiteral("/RenderManagerJob1.nfo"), front);
    EXPECT_EQ(front.cameraPreset.name, QStringLiteral("Front"));
    EXPECT_EQ(front.outputFilename, folder + QStringLiteral("/final_Front.png"));
    // The sample count chosen in the first export is remembered.
    EXPECT_TRUE(front.jobname.endsWith(QStringLiteral("(200 x 150 using 512 samples (A))"))) << front.jobname.toStdString();
    // The mask has the size of the output, not that of the view.
    EXPECT_EQ(front.transparancyMask.size(), QSize(200, 150));
    EXPECT_TRUE(front.doAlpha);
    ka::RendermanInfo gone;
    ka::LoadSingleObject(hotFolder + QStringLiteral("/RenderManagerJob2.nfo"), gone);
    EXPECT_EQ(gone.cameraPreset.name, QStringLiteral("Invalid"));
    EXPECT_FLOAT_EQ(gone.cameraPreset.pitch, 0.0f);
    EXPECT_EQ(window->windowTitle(), title);
    EXPECT_TRUE(window->isWindowModified());
}

TEST_F(MainWinHiResTest, FailuresSaySoAndKeepOlderFiles)
{
    // A full disk: the message, and the older image byte for byte.
    const QString path = folder + QStringLiteral("/older.png");
    const QByteArray older("older image, kept\n");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(older);
    }
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    {
        // The limit equals the older file's 18 bytes, so that file fits but no real image does.
        // The block ends the limit before the later steps write anything else.
        ka::testing::FileSizeLimit full(older.size());
        Run(path, [](HiRes& dialog) { Size(dialog, 300, 200, 72.0); });
    }
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().first().text, QStringLiteral("Unable to write to file %1").arg(path));
    // Unchanged bytes mean the failed export never truncated or partly overwrote the file in
    // place.
    EXPECT_EQ(ReadAll(path), older);

    // A hot folder that cannot be made ends the command with its message.
    ScriptedPrompts::Instance().Reset();
    // A plain file where a parent folder is needed makes creating the hot folder fail for every
    // user, including root, whom permissions alone would not stop.
    QFile blocker(folder + QStringLiteral("/plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Settings().setValue(QStringLiteral("Renderman/lasthotfolder"), folder + QStringLiteral("/plain-file/hot"));
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::No); // "Renderer Dimension Change"
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    Run(folder + QStringLiteral("/job.png"), [](HiRes& dialog) { Size(dialog, 300, 200, 72.0, 1); });
    // Two messages are the dimension question and the error, so the command stops before it asks
    // about the ray-traced output.
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 2);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("Output Error"));

    // A declined question writes no job.
    ScriptedPrompts::Instance().Reset();
    Settings().setValue(QStringLiteral("Renderman/lasthotfolder"), hotFolder);
    // This declines the ray-traced output itself. With the size unchanged since the previous run,
    // the dimension question does not come first, as the titles checked in the last run also show.
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::No);
    Run(folder + QStringLiteral("/job.png"), [](HiRes& dialog) { Size(dialog, 300, 200, 72.0, 1); });
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    // The list is also empty when the folder does not exist, so this holds whether or not the
    // folder was made before the question.
    EXPECT_TRUE(QDir(hotFolder).entryList(QDir::Files).isEmpty());

    // A project copy that cannot be written: its message, and no record for it.
    ScriptedPrompts::Instance().Reset();
    // A folder occupying the name of the project copy makes writing that file fail, while the hot
    // folder itself stays usable.
    ASSERT_TRUE(QDir().mkpath(hotFolder + QStringLiteral("/RenderManagerJob0.zun")));
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes);
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    Run(folder + QStringLiteral("/job.png"), [](HiRes& dialog) { Size(dialog, 300, 200, 72.0, 1); });
    QStringList titles;
    for (const ka::MessageRequest& m : ScriptedPrompts::Instance().Messages())
        titles.append(m.title);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Raytraced Output"), QStringLiteral("Output Error")}));
    // Only files are listed, so the blocking folder does not count; a record or a leftover partial
    // copy would.
    EXPECT_TRUE(QDir(hotFolder).entryList(QDir::Files).isEmpty());
}

} // namespace
