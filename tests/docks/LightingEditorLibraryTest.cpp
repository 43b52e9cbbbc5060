// The lighting editor's environment library in "Maps": listing, default, New, Add, Save with the
// prefilter on a worker, Delete, Revert, Export read back by outside tools, and names that stay inside.
#include "docks/LightingEditorTestFixture.h"

#include "support/FileSizeLimit.h"
#include "support/PoolHold.h"
#include "support/HostileInput.h"

#include "dialogs/ExtendedQProgressDialog.h"
#include "dialogs/ProgressDialog.h"
#include "lighting/image/ImageFiles.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <functional>

namespace {

class LightingEditorLibraryTest : public LightingEditorDockTest
{
protected:
    QString Folder()
    {
        if (m_folder.isEmpty())
            m_folder = ka::testing::MakeTempFolder(QStringLiteral("maps-in"));
        return m_folder;
    }
    QString Picture(const QString& name, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(90, 120, 150));
        const QString path = Folder() + QLatin1Char('/') + name;
        EXPECT_TRUE(image.save(path));
        return path;
    }
    static QString MapFile(const QString& name) { return MapsFolder() + QLatin1Char('/') + name + QStringLiteral(".env"); }
    // The next name question is answered with name (empty: cancelled).
    static void AnswerName(const QString& name)
    {
        ScriptedPrompts::Instance().AnswerDialog([name](QDialog& dialog) {
            if (name.isEmpty()) {
                dialog.reject();
                return dialog.result();
            }
            dialog.findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->setText(name);
            dialog.accept();
            return dialog.result();
        });
    }
    static QStringList Titles()
    {
        QStringList titles;
        for (const ka::MessageRequest& m : ScriptedPrompts::Instance().Messages())
            titles << m.title;
        return titles;
    }
    // Add Environment Map given paths: each is reported as a map that cannot be loaded, within the
    // bounds of a hostile input, and the map in use stays.
    static void ExpectMapsRefusedAtOnce(LightingEditorDockWidget& d, const QStringList& paths, const QString& what)
    {
        auto& prompts = ScriptedPrompts::Instance();
        const QString before = d.MapName();
        prompts.Reset();
        prompts.AnswerFiles(paths);
        for (int i = 0; i < paths.size(); ++i)
            prompts.AnswerMessage(ka::PromptButton::Ok);
        const ka::testing::Cost cost = ka::testing::Measure([&] { d.envOpenButton->click(); });
        ka::testing::ExpectHostileInputBounds(cost, what);
        ASSERT_EQ(Titles(), QStringList(QVector<QString>(paths.size(), QStringLiteral("Add Environment Error")).toList()));
        for (int i = 0; i < paths.size(); ++i)
            EXPECT_EQ(prompts.Messages()[i].text, QStringLiteral("Unable to load the selected environment map: ") + paths[i]);
        EXPECT_EQ(d.MapName(), before);
    }
    static QByteArray Contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QString m_folder;
};

TEST_F(LightingEditorLibraryTest, ListingDefaultAndDelete)
{
    for (const char* name : {"a", "B", "studio.v2"})
        WriteMap(QString::fromLatin1(name), EnvironmentWithProject(5.0f));
    WriteMap(QStringLiteral("c"), EnvironmentWithProject(5.0f));
    QFile::rename(MapFile(QStringLiteral("c")), MapsFolder() + QStringLiteral("/c.ENV"));
    ka::AppGlobals::Settings()->setValue(QStringLiteral("Lighting/DefaultMapName"), QStringLiteral("a"));
    document->environmentName = QStringLiteral("a");
    LightingEditorDockWidget& d = OpenDock();
    EXPECT_EQ(Entries(d), (QStringList{"a", "B", "studio"}));
    EXPECT_EQ(d.envComboBox->itemData(0, Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));

    // The entry "studio" stands for the file it was listed from.
    d.envComboBox->setCurrentIndex(2);
    EXPECT_EQ(document->environmentName, QStringLiteral("studio"));
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());

    d.envComboBox->setCurrentIndex(1);
    d.envSetDefaultButton->click();
    EXPECT_EQ(d.envComboBox->itemData(0, Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 0));
    EXPECT_EQ(d.envComboBox->itemData(1, Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(ka::AppGlobals::Settings()->value(QStringLiteral("Lighting/DefaultMapName")).toString(),
              QStringLiteral("B"));

    // Delete asks; No keeps the file, Yes removes it and the neighbour becomes the environment.
    auto& prompts = ScriptedPrompts::Instance();
    prompts.AnswerMessage(ka::PromptButton::No);
    d.envDelButton->click();
    EXPECT_TRUE(QFileInfo::exists(MapFile(QStringLiteral("B"))));
    prompts.AnswerMessage(ka::PromptButton::Yes);
    d.envDelButton->click();
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Deletion Warning"));
    EXPECT_FALSE(QFileInfo::exists(MapFile(QStringLiteral("B"))));
    EXPECT_EQ(Entries(d), (QStringList{"a", "studio"}));
    EXPECT_EQ(document->environmentName, d.envComboBox->currentText());
}

TEST_F(LightingEditorLibraryTest, NewAndAddTakeTheirShapes)
{
    LightingEditorDockWidget& d = OpenDock();
    auto& prompts = ScriptedPrompts::Instance();
    d.newButton->click();
    EXPECT_DOUBLE_EQ(d.dynamicSpinBox->value(), 7.5);
    EXPECT_EQ(d.dynamicSlider->value(), 6500);
    EXPECT_EQ(document->environmentName, QStringLiteral("New Environment"));
    EXPECT_TRUE(document->environment.isNewAndUnsaved);
    EXPECT_EQ(d.envComboBox->currentText(), QStringLiteral("New Environment"));
    EXPECT_TRUE(d.IsTemporaryEntry(d.envComboBox->currentIndex()));
    EXPECT_TRUE(d.backColourRadio->isChecked());
    EXPECT_EQ(d.LightMapImage().pixelColor(1024, 512), QColor(0, 0, 0));

    struct Shape {
        int width;
        int height;
        bool taken;
    };
    for (const Shape& s : {Shape{4096, 2048, true}, Shape{1001, 500, true}, Shape{4096, 3072, true},
                           Shape{3072, 4096, true}, Shape{1000, 700, false}}) {
        const QString path = Picture(QStringLiteral("map%1x%2.png").arg(s.width).arg(s.height), s.width, s.height);
        if (s.taken)
            AnswerName(QString());
        ASSERT_FALSE(d.interactiveCheckBox->isChecked());
        QSignalSpy applied(document.data(), &ka::Document::interactiveEnvironmentChanged);
        EXPECT_EQ(d.ImportMap(path), s.taken) << s.width << " x " << s.height;
        if (!s.taken)
            continue;
        EXPECT_GE(applied.count(), 1) << "a loaded map lights the scene without Update";
        EXPECT_EQ(d.MapName(), QStringLiteral("map%1x%2").arg(s.width).arg(s.height));
        EXPECT_EQ(d.LightMapImage().size(), QSize(2048, 1024));
        EXPECT_DOUBLE_EQ(d.dynamicSpinBox->value(), 2.0);
        EXPECT_EQ(d.dynamicSlider->value(), 1000);
        EXPECT_TRUE(d.backSphericalImageRadio->isChecked());
        EXPECT_FALSE(d.HasUnsavedEdits());
    }
    EXPECT_EQ(prompts.Dialogs().size(), 4);

    // An HDR map keeps its range.
    ka::FloatImage hdr(256, 128, 3, ka::FloatImage::Tags::Colour);
    hdr.Fill(0.5f);
    hdr.Pixel(7, 7)[0] = 6.0f;
    const QString exr = Folder() + QStringLiteral("/bright.exr");
    ASSERT_EQ(ka::SaveFloatImageFile(exr, hdr, ka::FloatImageFileKind::Exr), 0);
    AnswerName(QString());
    EXPECT_TRUE(d.ImportMap(exr));
    EXPECT_DOUBLE_EQ(d.dynamicSpinBox->value(), 6.0);

    // Add: a refused shape is reported and the next file is still taken; files whose map already
    // exists are asked about, each one.
    WriteMap(QStringLiteral("first"), EnvironmentWithProject(0.0f));
    WriteMap(QStringLiteral("second"), EnvironmentWithProject(0.0f));
    prompts.Reset();
    prompts.AnswerFiles({Picture(QStringLiteral("odd.png"), 1000, 700), Picture(QStringLiteral("first.png"), 400, 200),
                         Picture(QStringLiteral("second.png"), 400, 200)});
    prompts.AnswerMessage(ka::PromptButton::Ok);
    prompts.AnswerMessage(ka::PromptButton::No);
    prompts.AnswerMessage(ka::PromptButton::Yes);
    AnswerName(QString());
    d.envOpenButton->click();
    EXPECT_EQ(Titles(), (QStringList{"Add Environment Error", "Duplicate Map Error", "Duplicate Map Error"}));
    EXPECT_TRUE(prompts.Messages()[0].text.endsWith(QStringLiteral("odd.png")));
    EXPECT_EQ(prompts.Messages()[1].text,
              QStringLiteral("The map called first already exists.\n\nAre you sure you want to overwrite?"));
    EXPECT_EQ(d.MapName(), QStringLiteral("second"));
    EXPECT_EQ(prompts.Dialogs().size(), 1);
    EXPECT_EQ(ka::AppGlobals::Settings()->value(QStringLiteral("Lighting/lastopenfolder")).toString(), Folder());
}

// Add Environment Map given a 20-byte Targa whose colour map runs past its palette, an OpenEXR file
// of 1 x 1 tiles over a mip-mapped 16384 x 16384 window and progressive JPEGs of ten thousand empty
// scans, of a 30000 x 30000 frame and of a 4000 x 4000 one: each is reported as a map that cannot
// be loaded, at once, and the map in use stays.
TEST_F(LightingEditorLibraryTest, HostileMapsAreRefusedAtOnce)
{
    LightingEditorDockWidget& d = OpenDock();
    const auto write = [this](const char* name, const QByteArray& bytes) {
        const QString path = Folder() + QLatin1Char('/') + QLatin1String(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    const QByteArray targa = QByteArray::fromHex("02010affff01010f0000000003000100" "1020cb9e");
    QByteArray exr = QByteArray::fromHex("762f310102020000");
    const auto attribute = [&exr](const char* name, const char* type, const QByteArray& value) {
        exr += QByteArray(name) + '\0' + QByteArray(type) + '\0';
        const qint32 size = value.size();
        exr += QByteArray(reinterpret_cast<const char*>(&size), 4) + value;
    };
    QByteArray channels;
    for (const char* c : {"B", "G", "R"})
        channels += QByteArray(c) + QByteArray::fromHex("00" "01000000" "00000000" "01000000" "01000000");
    channels += '\0';
    const QByteArray window = QByteArray::fromHex("0000000000000000ff3f0000ff3f0000");
    attribute("channels", "chlist", channels);
    attribute("compression", "compression", QByteArray(1, '\0'));
    attribute("dataWindow", "box2i", window);
    attribute("displayWindow", "box2i", window);
    attribute("lineOrder", "lineOrder", QByteArray(1, '\0'));
    attribute("pixelAspectRatio", "float", QByteArray::fromHex("0000803f"));
    attribute("screenWindowCenter", "v2f", QByteArray(8, '\0'));
    attribute("screenWindowWidth", "float", QByteArray::fromHex("0000803f"));
    attribute("tiles", "tiledesc", QByteArray::fromHex("010000000100000001"));
    exr += QByteArray(17, '\0');
    const QStringList paths{write("palette.tga", targa), write("tiles.exr", exr),
                            write("scans.jpg", ka::testing::ProgressiveJpeg(30000, 30000, 1, 10000)),
                            write("scans-4000.jpg", ka::testing::ProgressiveJpeg(4000, 4000, 1, 10000))};
    ASSERT_NO_FATAL_FAILURE(ExpectMapsRefusedAtOnce(d, paths, QStringLiteral("Add Environment Map of all four")));
}

// Add Environment Map given the 11 MB TIFF whose first page's one strip declares 2 GB behind
// 100,000 chained directories, and the 271 KB PSD whose runs end after 140 KB: each is reported as
// a map that cannot be loaded, at once, and the map in use stays. A TIFF of three real pages and a
// whole run-coded PSD of the same script are refused alike, as kinds of file the dialog does not
// offer, though the picture loader reads them.
TEST_F(LightingEditorLibraryTest, MapsWhoseStructureClaimsTooMuchAreRefusedAtOnce)
{
    QString failure;
    const QString fixtures = ka::testing::MakeScriptFixtures(
        ka::testing::SourceDir() + QStringLiteral("/tests/lighting/image/structural_images.py"),
        QStringLiteral("structural-maps"), &failure);
    ASSERT_FALSE(fixtures.isEmpty()) << "python3 with PIL and ImageMagick: " << failure.toStdString();
    LightingEditorDockWidget& d = OpenDock();
    const QStringList paths{fixtures + QStringLiteral("/hostile-lzw-strip-of-2-gb-100000-directories.tif"),
                            fixtures + QStringLiteral("/hostile-runs-cut-short.psd")};
    ASSERT_NO_FATAL_FAILURE(
        ExpectMapsRefusedAtOnce(d, paths, QStringLiteral("Add Environment Map of the TIFF and the PSD")));

    for (const char* name : {"whole-pil-tiff_lzw.tif", "whole-script-rle.psd"}) {
        const QString path = fixtures + QLatin1Char('/') + QLatin1String(name);
        QImage image;
        EXPECT_EQ(ka::LoadImageFile(path, image), 0) << name;
        EXPECT_FALSE(image.isNull()) << name;
        EXPECT_FALSE(d.ImportMap(path)) << name;
        EXPECT_NE(d.MapName(), QFileInfo(path).baseName());
    }
}

// Add Environment Map reads only the kinds of map its dialog offers, each as its name says, behind
// the picture loader's checks; a refusal is the dialog's own "Unable to load the selected
// environment map" and the map in use stays.
TEST_F(LightingEditorLibraryTest, MapsTakeTheDialogsFilterAndTheImageChecks)
{
    LightingEditorDockWidget& d = OpenDock();
    auto& prompts = ScriptedPrompts::Instance();
    ka::testing::ExpectPictureRoad(
        QStringLiteral("map"),
        [&](const QString& path, bool refused) {
            const QString before = d.MapName();
            prompts.AnswerFiles({path});
            if (refused)
                prompts.AnswerMessage(ka::PromptButton::Ok);
            else
                AnswerName(QString()); // the map is not kept in the library
            const int messages = prompts.Messages().size();
            d.envOpenButton->click();
            if (prompts.Messages().size() == messages && d.MapName() == QFileInfo(path).baseName())
                return d.LightMapImage();
            EXPECT_EQ(prompts.Messages().value(messages).text, QStringLiteral("Unable to load the selected environment map: ") + path);
            EXPECT_EQ(d.MapName(), before);
            return QImage();
        },
        QSize(2048, 1024), QStringLiteral("HDRI files (*.hdr);;EXR files (*.exr);;PNG files (*.png);;JPEG files(*.jpg *.jpeg)"));
}

// A lighting project loaded or a map added replaces the lighting being edited: with unsaved edits
// the dock asks first, as its New does, and No keeps the edits.
TEST_F(LightingEditorLibraryTest, LoadingAProjectOrAddingAMapAsksBeforeEditsGo)
{
    LightingEditorDockWidget& d = OpenDock();
    auto& prompts = ScriptedPrompts::Instance();
    d.contrastSlider->setValue(20);
    const QString project = Folder() + QStringLiteral("/kept.ilp");
    ka::SaveSingleObject(project, d.BuildProject(QStringLiteral("kept")));
    d.contrastSlider->setValue(55);
    ASSERT_TRUE(d.HasUnsavedEdits());
    const QString mapBefore = d.MapName();
    const QString map = Picture(QStringLiteral("added.png"), 400, 200);

    struct Step
    {
        const char* what;
        std::function<void()> press;
    };
    const Step steps[] = {
        {"Load Lighting Project", [&] {
             prompts.AnswerFiles({project});
             d.openProject->click();
         }},
        {"Add Environment Map", [&] {
             prompts.AnswerFiles({map});
             d.envOpenButton->click();
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        prompts.Reset();
        prompts.AnswerMessage(ka::PromptButton::No);
        step.press();
        ASSERT_EQ(Titles(), QStringList{QStringLiteral("Loss of edits warning")});
        EXPECT_EQ(prompts.Messages()[0].buttons, ka::PromptButton::Yes | ka::PromptButton::No);
        EXPECT_EQ(d.contrastSlider->value(), 55) << "No keeps the edits";
        EXPECT_EQ(d.MapName(), mapBefore);
        EXPECT_TRUE(d.HasUnsavedEdits());
        EXPECT_EQ(prompts.Unexpected(), 0);
    }

    prompts.Reset();
    prompts.AnswerMessage(ka::PromptButton::Yes);
    steps[0].press();
    EXPECT_EQ(Titles(), QStringList{QStringLiteral("Loss of edits warning")});
    EXPECT_EQ(d.contrastSlider->value(), 20) << "Yes loads the project";
    EXPECT_FALSE(d.HasUnsavedEdits());

    d.contrastSlider->setValue(40);
    prompts.Reset();
    prompts.AnswerMessage(ka::PromptButton::Yes);
    AnswerName(QString());
    steps[1].press();
    EXPECT_EQ(Titles(), QStringList{QStringLiteral("Loss of edits warning")});
    EXPECT_EQ(d.MapName(), QStringLiteral("added")) << "Yes adds the map";
    EXPECT_EQ(d.contrastSlider->value(), 0);
    EXPECT_EQ(prompts.Unexpected(), 0);
}

TEST_F(LightingEditorLibraryTest, SaveWritesAMapOurLoaderReads)
{
    document->environment = EnvironmentWithProject(0.0f);
    LightingEditorDockWidget& d = OpenDock();
    auto& prompts = ScriptedPrompts::Instance();
    d.addLightButton->click();
    d.backHorizRotationSpinBox->setValue(40);
    d.backVertRotationSpinBox->setValue(-20);
    ASSERT_TRUE(d.HasUnsavedEdits());

    AnswerName(QStringLiteral("studio"));
    d.saveAsButton->click();
    ka::Environment read;
    ASSERT_TRUE(QFileInfo::exists(MapFile(QStringLiteral("studio"))));
    ka::LoadSingleObject(MapFile(QStringLiteral("studio")), read);
    EXPECT_TRUE(read.hasProject);
    EXPECT_EQ(read.project.projectName, QStringLiteral("studio"));
    EXPECT_EQ(read.project.lights.size(), 2);
    EXPECT_GE(read.SpecularLevelCount(), 2);
    EXPECT_FALSE(read.DiffuseImage().isNull());
    EXPECT_EQ(read.BackgroundImage().size(), QSize(6 * 1024, 1024));
    EXPECT_EQ(read.metadata.preview.size(), QSize(220, 110));
    EXPECT_EQ(read.SourceImage().Size(), QSize(2048, 1024));
    EXPECT_FLOAT_EQ(read.yaw, 40.0f);
    EXPECT_FLOAT_EQ(read.pitch, -20.0f);
    EXPECT_FALSE(d.HasUnsavedEdits());
    EXPECT_EQ(document->environmentName, QStringLiteral("studio"));
    EXPECT_EQ(d.envComboBox->currentText(), QStringLiteral("studio"));
    EXPECT_FALSE(d.IsTemporaryEntry(d.envComboBox->currentIndex()));

    // Another existing name asks first; No writes nothing.
    WriteMap(QStringLiteral("other"), EnvironmentWithProject(0.0f));
    const QByteArray other = Contents(MapFile(QStringLiteral("other")));
    d.UpdateLightMap(false);
    AnswerName(QStringLiteral("other"));
    prompts.AnswerMessage(ka::PromptButton::No);
    EXPECT_TRUE(d.SaveEnvironmentAs(QString()));
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Overwrite warning"));
    EXPECT_EQ(prompts.Messages().last().text, QStringLiteral("Are you sure you want to overwrite the environment other"));
    EXPECT_EQ(Contents(MapFile(QStringLiteral("other"))), other);
    EXPECT_TRUE(d.HasUnsavedEdits());

    // A write that fails (the disk full) is a failure, though an older file of that name is there.
    const QByteArray studio = Contents(MapFile(QStringLiteral("studio")));
    bool written = true;
    {
        ka::testing::FileSizeLimit full(64 * 1024);
        prompts.AnswerMessage(ka::PromptButton::Ok);
        written = d.SaveCurrentEnvironment();
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Environment Save Error"));
    EXPECT_TRUE(d.HasUnsavedEdits());
    EXPECT_EQ(Contents(MapFile(QStringLiteral("studio"))), studio);

    // Revert reads the saved file back into the document.
    prompts.AnswerMessage(ka::PromptButton::Yes);
    d.revertButton->click();
    EXPECT_EQ(d.Lights().size(), 2);
    EXPECT_FALSE(d.HasUnsavedEdits());
    // A damaged file reverts nothing and says why.
    QFile damaged(MapFile(QStringLiteral("studio")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not a map");
    damaged.close();
    d.UpdateLightMap(false);
    prompts.AnswerMessage(ka::PromptButton::Yes);
    prompts.AnswerMessage(ka::PromptButton::Ok);
    d.revertButton->click();
    EXPECT_TRUE(prompts.Messages().last().text.contains(QStringLiteral("studio.env")))
        << prompts.Messages().last().text.toStdString();
    EXPECT_TRUE(d.HasUnsavedEdits());
    EXPECT_EQ(d.MapName(), QStringLiteral("studio"));
}

// Save prefilters on a worker under the program's progress window: the GUI thread's event loop
// runs on, the window shows, and the document then lights from the saved maps. Cancel writes
// nothing and leaves the document's environment as it was; Save again writes the edit.
TEST_F(LightingEditorLibraryTest, SavePrefiltersUnderTheProgressWindowAndCancelKeepsTheFile)
{
    document->environment = EnvironmentWithProject(0.0f);
    LightingEditorDockWidget& d = OpenDock();
    d.addLightButton->click();
    ka::ProgressDialog* driver = ka::AppGlobals::ProgressDriver();
    ASSERT_NE(driver, nullptr);

    // Each save polled from the event loop: ticks while it runs, the window's title, and its
    // Cancel clicked once the levels are under way when asked.
    struct Poll
    {
        int ticks = 0;
        int shown = 0;
        QString title;
        bool cancelled = false;
    };
    // late: the save's worker is held in the pool until the window shows, then let end before the
    // Cancel is clicked (its end reaches the window through the loop after the click).
    auto save = [&](bool asked, bool cancel, const QString& screenshot, bool late = false) {
        Poll poll;
        ka::testing::PoolHold hold(late);
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++poll.ticks;
            ka::ExtendedQProgressDialog* window = driver->Window();
            if (!window || !window->isVisible())
                return;
            ++poll.shown;
            poll.title = window->windowTitle();
            if (late && !poll.cancelled) {
                EXPECT_TRUE(hold.LetEverythingEnd());
                poll.cancelled = true;
                window->findChild<QPushButton*>()->click();
                return;
            }
            if (poll.shown == 1 || window->value() < 1 || poll.cancelled)
                return;
            if (!screenshot.isEmpty() && poll.shown == 2)
                ka::testing::KeepScreenshot(*window, screenshot);
            if (cancel) {
                poll.cancelled = true;
                window->findChild<QPushButton*>()->click();
            }
        });
        timer.start(5);
        const bool written = asked ? d.SaveEnvironmentAs(QString()) : d.SaveCurrentEnvironment();
        timer.stop();
        EXPECT_EQ(written, !cancel);
        return poll;
    };

    AnswerName(QStringLiteral("studio"));
    const Poll first = save(true, false, QStringLiteral("save-progress.png"));
    EXPECT_GE(first.shown, 3) << "the window showed while the GUI thread ran on";
    EXPECT_GE(first.ticks, first.shown);
    EXPECT_EQ(first.title, QStringLiteral("Saving Environment"));
    ka::Environment saved;
    ka::LoadSingleObject(MapFile(QStringLiteral("studio")), saved);
    EXPECT_EQ(saved.project.lights.size(), 2);
    ASSERT_EQ(saved.SpecularLevelCount(), 4);
    EXPECT_EQ(saved.DiffuseImage().size(), QSize(6 * 32, 32));
    EXPECT_TRUE(saved.HoldsPrefilteredMaps()) << "read again, the file lights from its maps";
    // The document lights from what was saved, not from its source filtered again.
    EXPECT_TRUE(document->environment.HoldsPrefilteredMaps());
    EXPECT_EQ(document->environment.diffuseHash, saved.diffuseHash);
    EXPECT_EQ(document->environment.specularHash, saved.specularHash);
    EXPECT_FALSE(d.HasUnsavedEdits());

    // An edit, then a cancelled save: the file and the document's environment stay as they were.
    d.addLightButton->click();
    ASSERT_TRUE(d.HasUnsavedEdits());
    EXPECT_FALSE(document->environment.HoldsPrefilteredMaps()) << "the edit left the saved maps behind";
    const QByteArray before = Contents(MapFile(QStringLiteral("studio")));
    const ka::Environment kept = document->environment;
    const int messages = ScriptedPrompts::Instance().Messages().size();
    const Poll cancelled = save(false, true, QString());
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(Contents(MapFile(QStringLiteral("studio"))), before);
    EXPECT_TRUE(document->environment.SharesImagesWith(kept));
    EXPECT_EQ(document->environment.SourceImage().ConstBits(), kept.SourceImage().ConstBits());
    EXPECT_TRUE(d.HasUnsavedEdits());
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), messages) << "a cancel is no error";
    EXPECT_EQ(QDir(MapsFolder()).entryList(QDir::Files), QStringList{QStringLiteral("studio.env")})
        << "no temporary file is left";

    // A Cancel clicked as the maps are done, the window still showing: the same.
    const Poll late = save(false, true, QString(), true);
    EXPECT_TRUE(late.cancelled);
    EXPECT_EQ(Contents(MapFile(QStringLiteral("studio"))), before);
    EXPECT_TRUE(document->environment.SharesImagesWith(kept));
    EXPECT_TRUE(d.HasUnsavedEdits());
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), messages) << "a cancel is no error";

    // Save again: the edit reaches the file.
    save(false, false, QString());
    ka::LoadSingleObject(MapFile(QStringLiteral("studio")), saved);
    EXPECT_EQ(saved.project.lights.size(), 3);
    EXPECT_FALSE(d.HasUnsavedEdits());
}

TEST_F(LightingEditorLibraryTest, ExportsReadBackByOutsideTools)
{
    LightingEditorDockWidget& d = OpenDock();
    auto& prompts = ScriptedPrompts::Instance();
    // A bright backdrop with a wide range: the lighting's own values pass 1.
    d.backColourRadio->setChecked(true);
    d.backColorWidget->SetColor(QColor(255, 255, 255));
    Q_EMIT d.backColorWidget->colorChanged();
    d.dynamicSpinBox->setValue(12.0);
    const float brightest = document->environment.SourceImage().MaxValue();
    ASSERT_GT(brightest, 1.0f);

    struct Export {
        QString file;
        QString filter;
    };
    const QString png = Folder() + QStringLiteral("/map.png");
    const QString exr = Folder() + QStringLiteral("/map.exr");
    const QString hdr = Folder() + QStringLiteral("/map.hdr");
    for (const Export& e : {Export{png, "PNG files (*.png)"}, Export{exr, "EXR files (*.exr)"},
                            Export{hdr, "HDRI files (*.hdr)"}}) {
        prompts.AnswerFiles({e.file}, e.filter);
        prompts.AnswerMessage(ka::PromptButton::Ok);
        d.exportButton->click();
        EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Export Success")) << e.file.toStdString();
    }
    EXPECT_EQ(prompts.FileRequests().last().caption, QStringLiteral("Save Lighting Project"));
    EXPECT_EQ(ka::AppGlobals::Settings()->value(QStringLiteral("LightMapEditor/lastexportfolder")).toString(), Folder());

    QString output;
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), png},
                                      &output),
              0)
        << output.toStdString();
    EXPECT_EQ(output.trimmed(), QStringLiteral("PNG 2048 1024"));
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("exrheader"), {exr}, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("(2047 1023)"))) << output.toStdString();
    ka::FloatImage exrBack;
    ASSERT_EQ(ka::LoadImageFile(exr, exrBack), 0);
    // Stored as half floats.
    EXPECT_NEAR(exrBack.MaxValue(), brightest, brightest * 1e-3f);
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("file"), {QStringLiteral("-b"), hdr}, &output), 0);
    EXPECT_TRUE(output.contains(QStringLiteral("Radiance"))) << output.toStdString();

    // A picture name without a format is not written, and says so.
    prompts.AnswerFiles({Folder() + QStringLiteral("/map.unknown")}, QStringLiteral("PNG files (*.png)"));
    prompts.AnswerMessage(ka::PromptButton::Ok);
    d.exportButton->click();
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Export Error"));
    EXPECT_FALSE(QFileInfo::exists(Folder() + QStringLiteral("/map.unknown")));
}

TEST_F(LightingEditorLibraryTest, NamesNeverReachOutsideTheLibrary)
{
    // Files beside the library and two levels up, where "../../victim" would lead.
    const QString beside = ka::SharedDataFolder() + QStringLiteral("/victim.env");
    const QString above = QDir(MapsFolder() + QStringLiteral("/../..")).absoluteFilePath(QStringLiteral("victim.env"));
    for (const QString& path : {beside, above}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    for (const QString& name : QStringList{"../x", "a/b", ".env", "..", "a\\b", "tab\there"})
        EXPECT_TRUE(Dock().MapPath(name).isEmpty()) << name.toStdString();
    EXPECT_EQ(Dock().MapPath(QStringLiteral("a.b")), MapsFolder() + QStringLiteral("/a.b.env"));
    dock.reset();

    document->environmentName = QStringLiteral("../../victim");
    LightingEditorDockWidget& d = OpenDock();
    auto& prompts = ScriptedPrompts::Instance();
    EXPECT_EQ(d.envComboBox->currentText(), QStringLiteral("../../victim"));
    prompts.AnswerMessage(ka::PromptButton::Yes);
    d.envDelButton->click();
    prompts.AnswerMessage(ka::PromptButton::Yes);
    prompts.AnswerMessage(ka::PromptButton::Ok);
    d.revertButton->click();
    EXPECT_EQ(prompts.Messages().last().text,
              QStringLiteral("This lighting map cannot be reverted as it does not currently exist on disk?"));
    d.UpdateLightMap(false);
    prompts.AnswerMessage(ka::PromptButton::Ok);
    EXPECT_FALSE(d.SaveCurrentEnvironment());
    // Typed names with a separator or a leading dot are refused and asked again.
    for (const QString& name : QStringList{"../x", "a/b", ".env"}) {
        AnswerName(name);
        prompts.AnswerMessage(ka::PromptButton::Ok);
        AnswerName(QString());
        EXPECT_TRUE(d.SaveEnvironmentAs(QString()));
        EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Shape Name Error"));
    }
    for (const QString& path : {beside, above})
        EXPECT_EQ(Contents(path), QByteArray("keep me")) << path.toStdString();
    EXPECT_EQ(QDir(MapsFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    EXPECT_FALSE(QFileInfo::exists(ka::SharedDataFolder() + QStringLiteral("/x.env")));
    EXPECT_TRUE(d.HasUnsavedEdits());
}

} // namespace
