#include "shell/WindowPlacement.h"

#include "common/AppGlobals.h"
#include "shell/MainWin.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include <memory>

namespace {

using ka::PlaceWindow;

// The screens of the cases: available areas below a 40-pixel panel.
const QRect kLarge(0, 40, 1920, 1160);
const QRect kMedium(0, 40, 1600, 960);
const QRect kSmall(0, 40, 1024, 728);

TEST(WindowPlacement, EveryFrameEndsWhollyOnAScreen)
{
    const struct
    {
        const char* what;
        QRect frame;
        QList<QRect> screens;
        bool restored;
        QRect expected;
        bool maximised;
    } cases[] = {
        // The first start seen on a 1600 x 1000 screen: the frame at (0, 415), its bottom off screen.
        {"first start, fits: centred", {0, 415, 1496, 630}, {kMedium}, false, {52, 205, 1496, 630}, false},
        {"first start, too large: maximised", {0, 0, 1496, 630}, {kSmall}, false, kSmall, true},
        {"restored on its screen: kept", {100, 100, 1200, 800}, {kMedium}, true, {100, 100, 1200, 800}, false},
        {"saved on a larger screen: shrunk and pulled on", {300, 200, 1800, 1100}, {kSmall}, true,
         {0, 40, 1024, 728}, false},
        {"off the right edge: moved back", {900, 100, 1000, 700}, {kMedium}, true, {600, 100, 1000, 700}, false},
        {"on a screen that is gone: onto the primary", {2500, 300, 800, 600}, {kSmall}, true,
         {224, 168, 800, 600}, false},
        {"across two screens: onto the one it overlaps most", {1500, 100, 800, 600},
         {kMedium, kMedium.translated(1600, 0)}, true, {1600, 100, 800, 600}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ka::WindowPlace place = PlaceWindow(c.frame, c.screens, c.restored);
        EXPECT_EQ(place.frame, c.expected);
        EXPECT_EQ(place.maximised, c.maximised);
        bool onOne = false;
        for (const QRect& screen : c.screens)
            onOne = onOne || screen.contains(place.frame);
        EXPECT_TRUE(onOne);
    }
}

// The real main window on this display, on a fresh profile and with a geometry saved on a far
// larger screen: its frame, as the window system reports it, lies within the available area.
TEST(WindowPlacement, MainWindowFirstLayoutAndRestoredGeometryStayOnScreen)
{
    QSettings* settings = ka::AppGlobals::Settings();
    ASSERT_NE(settings, nullptr);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const auto expectOnScreen = [&available](ka::MainWin& window) {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50);
        EXPECT_TRUE(available.contains(window.frameGeometry()))
            << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
            << window.frameGeometry().width() << "x" << window.frameGeometry().height();
    };
    settings->remove(QStringLiteral("MainWin"));
    QByteArray saved;
    {
        ka::MainWin window;
        expectOnScreen(window);
        ka::testing::KeepScreenshot(window, QStringLiteral("first-layout.png"));
        // A layout left on a screen twice as large, partly beyond this one's corner.
        window.setGeometry(QRect(available.topLeft() + QPoint(available.width() / 2, available.height() / 2),
                                 available.size() * 2));
        saved = window.saveGeometry();
        window.close();
    }
    settings->setValue(QStringLiteral("MainWin/geometry"), saved);
    {
        ka::MainWin window;
        expectOnScreen(window);
        window.close();
    }
    settings->remove(QStringLiteral("MainWin"));
}

} // namespace
