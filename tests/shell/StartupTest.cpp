/*
 * Follows a start of the program from the OpenGL check to the lit window: version test and default
 * format, splash screen, status channel, the hold on the lighting maps, the shipped environment
 * map and the ray tracer's library path. The tests work on process-wide state (AppGlobals, the
 * OpenGL override, LightingMaps, the scripted prompts), so they set what they depend on and
 * release the hold and the status channel when done. The largest test calls StartWindow twice,
 * with and without the hold, and compares the StartupPictures it returns. The first of these
 * starts also writes a timing log, which the test reads back.
 */
#include "shell/MainWin.h"
#include "shell/Startup.h"
#include "shell/StartupLog.h"
#include "shell/TransparentSplashScreen.h"
#include "ui_MainWin.h"

#include "common/AppGlobals.h"
#include "common/Oem.h"
#include "docks/LightingEditorDockWidget.h"
#include "document/Document.h"
#include "document/commands/AddModel.h"
#include "gl/LightingMaps.h"
#include "view/RenderView.h"
#include "scene/Environment.h"
#include "scene/LightMapProject.h"
#include "model/SingleObjectFile.h"
#include "dialogs/MainStatusBar.h"
#include "gl/GLFormats.h"
#include "gl/GLInfo.h"
#include "raytrace/loader/Loader.h"

#include "support/GoldenImage.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStatusBar>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <memory>

namespace {

// Runs version texts on both sides of the limit through the check. A refused version must bring up
// exactly one critical message, an accepted one none.
TEST(StartupTest, OpenGLBelow32IsRefused)
{
    struct Case
    {
        const char* text;
        bool accepted;
    };
    // Only the part before the space counts as the version: "3.1 Mesa 22.3.6" is judged as 3.1 and
    // refused, while "3.2" sits exactly on the limit and passes. An empty text must be refused as
    // well, as a version below any real one.
    const Case cases[] = {
        {"2.1 NVIDIA-10.4.2", false},
        {"", false},
        {"3.1 Mesa 22.3.6", false},
        {"3.2", true},
        {"4.1 ATI-1.68.20", true},
    };
    auto& prompts = ka::testing::ScriptedPrompts::Instance();
    for (const Case& c : cases) {
        // The record of messages is emptied for every case, since the checks below count from zero
        // and read entry 0.
        prompts.Reset();
        // The answer has to be queued before the call, because the check shows its message while
        // it runs. Accepted versions get no answer, as no message is expected.
        if (!c.accepted)
            prompts.AnswerMessage(ka::PromptButton::Ok);
        EXPECT_EQ(ka::CheckOpenGLVersion(ka::Version(c.text, ka::Version::StopAtSpace)), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_TRUE(prompts.Messages().isEmpty());
        } else {
            // ASSERT rather than EXPECT: the next lines index the first message, which must exist.
            ASSERT_EQ(prompts.Messages().size(), 1);
            EXPECT_EQ(prompts.Messages()[0].icon, ka::PromptIcon::Critical);
            EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Machine Incompatible"));
            EXPECT_EQ(prompts.Messages()[0].text,
                      QStringLiteral("Unable to start application as machine doesn't support at least OpenGL 3.2"));
            EXPECT_EQ(prompts.Messages()[0].buttons, ka::PromptButton::Ok);
        }
    }
}

TEST(StartupTest, ProbedVersionBecomesTheDefaultFormat)
{
    // The refused version goes first. The default surface format belongs to the whole process, so
    // the 4.1 stored further down would outlive its own call.
    ka::GLInfo old;
    old.versionText = QStringLiteral("2.1 NVIDIA-10.4.2");
    ka::OverrideGLInfo(old);
    EXPECT_EQ(ka::ConfigureOpenGL(), ka::Version(2, 1, 0));
    EXPECT_EQ(ka::RequestedGLMajor(), -1) << "no default format below 3.2";

    // With the core flag set, 4.1 must arrive in the default format as major 4, minor 1 and the
    // core profile.
    ka::GLInfo mac;
    mac.versionText = QStringLiteral("4.1 ATI-1.68.20");
    mac.core = true;
    ka::OverrideGLInfo(mac);
    EXPECT_EQ(ka::ConfigureOpenGL(), ka::Version(4, 1, 0));
    EXPECT_EQ(QSurfaceFormat::defaultFormat().majorVersion(), 4);
    EXPECT_EQ(QSurfaceFormat::defaultFormat().minorVersion(), 1);
    EXPECT_EQ(QSurfaceFormat::defaultFormat().profile(), QSurfaceFormat::CoreProfile);
}

TEST(StartupTest, SplashShowsVersionAtTheRight)
{
    // The untouched picture is the reference for the pixel comparison below, so a missing one ends
    // the test here.
    const QPixmap picture = ka::AppGlobals::Branding()->Image(0);
    ASSERT_FALSE(picture.isNull());
    const QImage before = picture.toImage();
    const QImage after = ka::PaintSplashPixmap(picture).toImage();
    ASSERT_EQ(after.size(), before.size());
    // Text is painted in the top band only, in the left (product) and right (version) corners.
    auto changedIn = [&](const QRect& r) {
        // QRect's right and bottom are the last pixels inside it, hence the <= in both loops.
        // QRect(10, 0, 60, 26) covers x 10 to 69 and y 0 to 25. Each comparison adds 1 for a
        // differing pixel and 0 for an equal one.
        int changed = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                changed += before.pixel(x, y) != after.pixel(x, y);
        return changed;
    };
    // For a picture 500 pixels wide this looks at x 380 to 489, and the last check of the test at
    // x 491 to 499, which must stay as it was. More than 10 changed pixels is enough to show that
    // text is there without depending on the font.
    EXPECT_GT(changedIn(QRect(after.width() - 120, 0, 110, 26)), 10);
    EXPECT_GT(changedIn(QRect(10, 0, 60, 26)), 10);
    EXPECT_EQ(changedIn(QRect(0, 40, after.width(), after.height() - 40)), 0);
    EXPECT_EQ(changedIn(QRect(after.width() - 9, 0, 9, 40)), 0) << "the version ends 10 pixels from the edge";
}

TEST(StartupTest, SplashStaysAtLeastThreeSeconds)
{
    // Timed from before construction, where the minimum starts; waits run long on a busy machine,
    // so the test watches when the splash goes rather than looking at fixed moments.
    QElapsedTimer clock;
    clock.start();
    ka::TransparentSplashScreen early(QPixmap(40, 30));
    early.show();
    EXPECT_EQ(early.size(), QSize(40, 30));
    EXPECT_TRUE(early.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(early.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(early.testAttribute(Qt::WA_TranslucentBackground));
    // One second is well short of the minimum, so the Finish that follows comes too early and must
    // leave the splash on the screen.
    QTest::qWait(1000);
    early.Finish();
    EXPECT_TRUE(early.isVisible()) << "finished after " << clock.elapsed() << " ms: stays until 3 s";
    // The loop ends as soon as the splash goes. The limit of 10 seconds turns a splash that never
    // closes into a failure instead of a hang.
    while (early.isVisible() && clock.elapsed() < 10000)
        QTest::qWait(10);
    EXPECT_FALSE(early.isVisible());
    // A coarse single-shot timer may fire up to 5 % early.
    EXPECT_GE(clock.elapsed(), 2850);

    // After the minimum time, Finish closes at once.
    ka::TransparentSplashScreen late(QPixmap(40, 30));
    late.show();
    // Calls the slot by name, which stands for the minimum time having passed without waiting for
    // it. The slot alone must not close the splash: it goes only when both the time is up and
    // Finish was called, in either order.
    QMetaObject::invokeMethod(&late, "timeout");
    EXPECT_TRUE(late.isVisible());
    late.Finish();
    EXPECT_FALSE(late.isVisible());
}

TEST(StartupTest, MainWindowAttachesTheStatusChannelWhenShown)
{
    // The channel is global and exists before the window; the window attaches itself to it on
    // being shown, not on being constructed.
    ka::MainStatusBar* channel = ka::AppGlobals::StatusChannel();
    ka::MainWin window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Zuno - untitled.zun[*]"));
    EXPECT_FALSE(window.windowIcon().isNull());
    // Sent while the window exists but has not been shown, so no status bar may receive it, not
    // even later.
    channel->SetMessage(QStringLiteral("dropped"), 0);
    window.show();
    EXPECT_EQ(channel->MainWindow(), &window);
    // Delivers whatever is queued, so that a text arriving late would also be seen by the next
    // check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.statusBar()->currentMessage().isEmpty()) << "texts sent before the first show are dropped";
    window.updateStatusMsg(QStringLiteral("direct"), 0);
    EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("direct"));
    window.close();
    // The window is a local object and the channel outlives it, so the channel must not go on
    // pointing to it.
    channel->SetMainWindow(nullptr);
}

// What the user sees of a start-up window holding a pack: the view's first frame, the view and
// the lighting editor's light map once everything has settled.
struct StartupPictures
{
    // Stays null when the view had no frame buffer at its first swap; the test asserts that it is
    // there before comparing it.
    QImage firstFrame;
    // This and the next two flags are read at the first swap itself, because the hold is released
    // soon after and a later look would find it gone.
    bool mapsInFirstFrame = false;
    bool heldAtFirstFrame = false;
    bool dockHeldAtFirstFrame = false;
    // Read straight after the window's constructor, before any event has run.
    bool dockHeldAfterConstruction = false;
    // Taken once the maps have arrived and the dock no longer waits, as are all the members below
    // it.
    QImage litFrame;
    QImage lightMap;
    QImage lightingBackground;
    ka::LightMapProject lightingProject;
    float dynamicRange = 0.0f;
    bool unsavedLighting = false;
};

// Makes a main window with one box in it, records its first frame from the frameSwapped signal,
// then waits until the lighting maps are there and takes the settled pictures. With held set, the
// maps must wait for the first paint; without it they are made beforehand. Both calls take the
// same steps, so the results can be compared pixel by pixel.
StartupPictures StartWindow(bool held)
{
    StartupPictures pictures;
    // Stored window settings are dropped, so that both starts begin with the same layout and the
    // same view size.
    ka::AppGlobals::Settings()->remove(QStringLiteral("MainWin"));
    // Must precede the constructor: the lighting editor loads its map in there and has to find the
    // hold already set.
    ka::LightingMaps::SetHeld(held);
    auto window = std::make_unique<ka::MainWin>();
    window->resize(1200, 800);
    auto* dock = window->findChild<ka::LightingEditorDockWidget*>();
    ka::RenderView* view = window->View();
    // The hold is shared by the whole process, so the early way out releases it too; otherwise the
    // tests that follow would run with it.
    if (!dock || !view) {
        ADD_FAILURE() << "no lighting editor or view";
        ka::LightingMaps::SetHeld(false);
        return pictures;
    }
    pictures.dockHeldAfterConstruction = dock->LightMapHeld();
    QUndoStack* stack = ka::AppGlobals::UndoStack();
    // Pushing runs the command, which puts the pack into the document, and hands the command to
    // the stack.
    stack->push(new ka::AddModel(window->CurrentDocument(),
                                 ka::testing::BoxModel({40, 40, 40}, {0, 20, 0}, QColor(200, 120, 40), Qt::white)));
    // Clearing deletes the command without undoing it: the pack stays, and the history is empty
    // and clean.
    stack->clear();
    // Comes after the pack is in the document, so that the camera is fitted to it in both starts.
    window->Form().actionFitToScreen->trigger();
    // The watch and the connection below are set up before the show, as the first paint would
    // otherwise be missed.
    ka::StartupLog::Watch(*view);
    int swaps = 0;
    QObject::connect(view, &QOpenGLWidget::frameSwapped, view, [&] {
        // Only the first swap is recorded. The counter goes from 0 to 1 there, and later swaps
        // return at once.
        if (swaps++ > 0)
            return;
        pictures.mapsInFirstFrame = view->HasLightingMaps();
        pictures.heldAtFirstFrame = ka::LightingMaps::Held();
        pictures.dockHeldAtFirstFrame = dock->LightMapHeld();
        // The frame buffer the view has just put on the screen.
        pictures.firstFrame = view->ViewFrameBuffer() ? view->grabFramebuffer() : QImage();
    });
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QElapsedTimer clock;
    clock.start();
    // Waits for all three: maps in the view, the dock's render done and the hold gone. After 60
    // seconds it gives up, and the expectations below then name the condition that was not met.
    while ((!view->HasLightingMaps() || dock->LightMapHeld() || ka::LightingMaps::Held()) && clock.elapsed() < 60000)
        QTest::qWait(20);
    // A little more time for repaints still queued when the last condition came true.
    QTest::qWait(100);
    EXPECT_FALSE(ka::LightingMaps::Held()) << "released after the first paint";
    EXPECT_TRUE(view->HasLightingMaps());
    EXPECT_FALSE(dock->LightMapHeld());
    pictures.litFrame = view->grabFramebuffer();
    pictures.lightMap = dock->LightMapImage();
    pictures.lightingBackground = dock->BackgroundImage();
    pictures.lightingProject = dock->WorkingProject();
    pictures.dynamicRange = dock->DynamicRange();
    pictures.unsavedLighting = dock->HasUnsavedEdits();
    ka::testing::KeepScreenshot(*window, held ? QStringLiteral("startup-lit.png") : QStringLiteral("startup-plain.png"));
    // Releases the hold even if the program did not, so a failure here does not spread to later
    // tests.
    ka::LightingMaps::SetHeld(false);
    return pictures;
}

// Start-up shows the window without waiting for the lighting maps; once they are made, the pack
// and the lighting editor look as they do in a window made without the hold.
TEST(StartupTest, TheWindowPaintsBeforeItsLightingMapsAndIsLitOnceTheyArrive)
{
    // The folder and the log in it are deleted when this object goes, so the log is read within
    // this test.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString logPath = folder.filePath(QStringLiteral("startup.log"));
    // Set for the held start alone and removed before the plain one, so the log has two lines and
    // not four.
    qputenv("ZUNO_STARTUP_LOG", logPath.toUtf8());
    const StartupPictures held = StartWindow(true);
    qunsetenv("ZUNO_STARTUP_LOG");
    const StartupPictures plain = StartWindow(false);

    // These checks show that the hold made a difference in the first start and none in the second.
    // Without them, two equal lit pictures could also mean that nothing was ever held back.
    EXPECT_TRUE(held.dockHeldAfterConstruction) << "the lighting editor's load left its render waiting";
    EXPECT_FALSE(held.mapsInFirstFrame);
    EXPECT_TRUE(held.heldAtFirstFrame) << "released only after the first frame";
    EXPECT_TRUE(held.dockHeldAtFirstFrame);
    EXPECT_FALSE(plain.dockHeldAfterConstruction);
    EXPECT_TRUE(plain.mapsInFirstFrame);

    ASSERT_FALSE(held.firstFrame.isNull());
    ASSERT_FALSE(plain.litFrame.isNull());
    ka::testing::KeepImage(held.firstFrame, QStringLiteral("startup-first-frame.png"));
    ka::testing::KeepImage(held.litFrame, QStringLiteral("startup-lit-frame.png"));
    // The first frame lacks the environment's light on the pack; the lit one has all of it.
    EXPECT_GT(ka::testing::ChangedPixels(held.firstFrame, plain.litFrame), 500);
    // A few pixels may differ between two renderings of the view, whereas the light map and the
    // background must match exactly.
    EXPECT_LT(ka::testing::ChangedPixels(held.litFrame, plain.litFrame), 20);
    EXPECT_FALSE(held.lightMap.isNull());
    EXPECT_EQ(held.lightMap, plain.lightMap) << "the light map rendered after the paint is the one a load renders";
    EXPECT_EQ(held.lightingBackground, plain.lightingBackground);
    EXPECT_TRUE(held.lightingProject == plain.lightingProject);
    EXPECT_FLOAT_EQ(held.dynamicRange, plain.dynamicRange);
    // Rendering the map late must not count as an edit, or a freshly started program would ask
    // about saving lighting nobody touched.
    EXPECT_FALSE(held.unsavedLighting);
    EXPECT_FALSE(plain.unsavedLighting);

    // The developer's timing of the start: the first paint, then the lit frame.
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly | QIODevice::Text));
    // Empty parts are skipped, so the line end after the last entry does not count as a third
    // line.
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1String(" | ")).toStdString();
    // The anchors make the whole line match: "lit 840 ms" gives "lit" and "840", and anything
    // before or after it is refused.
    const QRegularExpression line(QStringLiteral("^(first paint|lit) (\\d+) ms$"));
    const QRegularExpressionMatch first = line.match(lines[0]);
    const QRegularExpressionMatch lit = line.match(lines[1]);
    ASSERT_TRUE(first.hasMatch() && lit.hasMatch()) << lines.join(QLatin1String(" | ")).toStdString();
    EXPECT_EQ(first.captured(1), QStringLiteral("first paint"));
    EXPECT_EQ(lit.captured(1), QStringLiteral("lit"));
    // The times must rise in order: above zero, first paint no later than lit, and lit no later
    // than the time since process start read now.
    EXPECT_LE(first.captured(2).toLongLong(), lit.captured(2).toLongLong());
    EXPECT_GT(first.captured(2).toLongLong(), 0);
    EXPECT_LE(lit.captured(2).toLongLong(), ka::StartupLog::SinceProcessStart());
}

// First start: the shipped default map appears in the Maps folder.
TEST(StartupTest, DefaultEnvironmentMapIsInstalled)
{
    // The folder and the file name are joined without a slash, so MapsFolder has to end in a
    // separator.
    const QString map = ka::Environment::MapsFolder() + QStringLiteral("default.env");
    // A copy left by an earlier start would let the test pass without anything being installed.
    QFile::remove(map);
    ka::StartEnvironmentMaps();
    ASSERT_TRUE(QFile::exists(map));
    ka::Environment installed;
    // Loading the map shows that its content is usable, which the mere existence of a file would
    // not.
    ka::LoadSingleObject(map, installed);
    EXPECT_TRUE(installed.IsValid());
}

TEST(StartupTest, RayTracerLibrariesAreSearchedInTheRaytraceFolderBesideTheProgram)
{
    // A path set beforehand shows that the call replaces the search list rather than adding to it:
    // the comparison allows one entry only.
    lu::SetLibraryPath("/elsewhere");
    ka::SetRayTracerLibraryPath();
    // The ".." stays in the path. A program in /opt/zuno/bin gives /opt/zuno/bin/../Raytrace, and
    // a shortened form of the same folder would not compare equal.
    const std::string expected =
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/../Raytrace")).toStdString();
    EXPECT_EQ(lu::LibraryPath(), std::vector<std::string>{expected});
}

} // namespace
