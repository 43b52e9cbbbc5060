#include "shell/MainWin.h"
#include "shell/Startup.h"
#include "shell/TransparentSplashScreen.h"

#include "common/AppGlobals.h"
#include "common/Oem.h"
#include "scene/Environment.h"
#include "model/SingleObjectFile.h"
#include "dialogs/MainStatusBar.h"
#include "gl/GLFormats.h"
#include "gl/GLInfo.h"
#include "raytrace/loader/Loader.h"

#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStatusBar>
#include <QTest>

namespace {

TEST(StartupTest, OpenGLBelow32IsRefused)
{
    struct Case
    {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"2.1 NVIDIA-10.4.2", false},
        {"", false},
        {"3.1 Mesa 22.3.6", false},
        {"3.2", true},
        {"4.1 ATI-1.68.20", true},
    };
    auto& prompts = ka::testing::ScriptedPrompts::Instance();
    for (const Case& c : cases) {
        prompts.Reset();
        if (!c.accepted)
            prompts.AnswerMessage(ka::PromptButton::Ok);
        EXPECT_EQ(ka::CheckOpenGLVersion(ka::Version(c.text, ka::Version::StopAtSpace)), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_TRUE(prompts.Messages().isEmpty());
        } else {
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
    ka::GLInfo old;
    old.versionText = QStringLiteral("2.1 NVIDIA-10.4.2");
    ka::OverrideGLInfo(old);
    EXPECT_EQ(ka::ConfigureOpenGL(), ka::Version(2, 1, 0));
    EXPECT_EQ(ka::RequestedGLMajor(), -1) << "no default format below 3.2";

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
    const QPixmap picture = ka::AppGlobals::Branding()->Image(0);
    ASSERT_FALSE(picture.isNull());
    const QImage before = picture.toImage();
    const QImage after = ka::PaintSplashPixmap(picture).toImage();
    ASSERT_EQ(after.size(), before.size());
    // Text is painted in the top band only, in the left (product) and right (version) corners.
    auto changedIn = [&](const QRect& r) {
        int changed = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                changed += before.pixel(x, y) != after.pixel(x, y);
        return changed;
    };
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
    QTest::qWait(1000);
    early.Finish();
    EXPECT_TRUE(early.isVisible()) << "finished after " << clock.elapsed() << " ms: stays until 3 s";
    while (early.isVisible() && clock.elapsed() < 10000)
        QTest::qWait(10);
    EXPECT_FALSE(early.isVisible());
    // A coarse single-shot timer may fire up to 5 % early.
    EXPECT_GE(clock.elapsed(), 2850);

    // After the minimum time, Finish closes at once.
    ka::TransparentSplashScreen late(QPixmap(40, 30));
    late.show();
    QMetaObject::invokeMethod(&late, "timeout");
    EXPECT_TRUE(late.isVisible());
    late.Finish();
    EXPECT_FALSE(late.isVisible());
}

TEST(StartupTest, MainWindowAttachesTheStatusChannelWhenShown)
{
    ka::MainStatusBar* channel = ka::AppGlobals::StatusChannel();
    ka::MainWin window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Zuno - untitled.zun[*]"));
    EXPECT_FALSE(window.windowIcon().isNull());
    channel->SetMessage(QStringLiteral("dropped"), 0);
    window.show();
    EXPECT_EQ(channel->MainWindow(), &window);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.statusBar()->currentMessage().isEmpty()) << "texts sent before the first show are dropped";
    window.updateStatusMsg(QStringLiteral("direct"), 0);
    EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("direct"));
    window.close();
    channel->SetMainWindow(nullptr);
}

// First start: the shipped default map appears in the Maps folder.
TEST(StartupTest, DefaultEnvironmentMapIsInstalled)
{
    const QString map = ka::Environment::MapsFolder() + QStringLiteral("default.env");
    QFile::remove(map);
    ka::StartEnvironmentMaps();
    ASSERT_TRUE(QFile::exists(map));
    ka::Environment installed;
    ka::LoadSingleObject(map, installed);
    EXPECT_TRUE(installed.IsValid());
}

TEST(StartupTest, RayTracerLibrariesAreSearchedInTheRaytraceFolderBesideTheProgram)
{
    lu::SetLibraryPath("/elsewhere");
    ka::SetRayTracerLibraryPath();
    const std::string expected =
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/../Raytrace")).toStdString();
    EXPECT_EQ(lu::LibraryPath(), std::vector<std::string>{expected});
}

} // namespace
