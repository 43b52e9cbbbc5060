/*
 * Leaves a main window with rearranged docks, opens a second one and checks that docks and tab
 * groups come back, then that each tab title can be read. LayoutOfTheWindow takes the snapshots,
 * ExpectTheSameLayout compares two of them, and Describe turns them into text for a failure. The
 * snapshot must be taken while the window is still open, since a closed window has no docks in
 * sight. The last case runs the other two again on a smaller screen.
 */
#include "shell/MainWin.h"

#include "common/AppGlobals.h"
#include "docks/LumoDockWidget.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTabBar>
#include <QTest>

#include <algorithm>

namespace {

QSettings* LayoutSettings()
{
    return ka::AppGlobals::Settings();
}

/// What a user sees of the window's docks: where each dock in sight is, and each tab group's
/// titles in order with the one in front marked.
struct WindowLayout
{
    QSize window;
    QMap<QString, QRect> docks;
    QVector<QStringList> tabs;
};

// Looks at direct children only, because Qt parents the tab bars of dock groups to the main window
// itself; tab bars deeper inside a dock's contents are left out. A bar with a single tab is no
// group.
QVector<QTabBar*> DockTabBars(ka::MainWin& window)
{
    QVector<QTabBar*> bars;
    for (QTabBar* bar : window.findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (bar->isVisible() && bar->count() > 1)
            bars.append(bar);
    }
    // Child order says nothing about position, and snapshots compare their groups index by index.
    // Sorting by x, then y fixes the order: bars at (900,300), (0,700) and (900,20) become
    // (0,700), (900,20), (900,300).
    std::sort(bars.begin(), bars.end(), [](const QTabBar* a, const QTabBar* b) {
        return std::make_pair(a->x(), a->y()) < std::make_pair(b->x(), b->y());
    });
    return bars;
}

WindowLayout LayoutOfTheWindow(ka::MainWin& window)
{
    WindowLayout layout;
    layout.window = window.size();
    int index = 0;
    // The number goes up for hidden docks too, so a dock's key depends on its place in the list
    // and not on which others are in sight: with the third hidden, the fourth is still #4.
    for (QDockWidget* dock : window.Docks()) {
        // The shelf and carton docks share one object name: told apart by their place in the list.
        const QString key = QStringLiteral("%1 #%2").arg(dock->objectName()).arg(++index);
        // A dock behind another tab may count as visible with nothing of it on screen, hence the
        // region test. Positions are relative to the window, so where the window lies on the
        // screen plays no part.
        if (dock->isVisible() && !dock->visibleRegion().isEmpty())
            layout.docks.insert(key, QRect(dock->mapTo(&window, QPoint(0, 0)), dock->size()));
    }
    for (const QTabBar* bar : DockTabBars(window)) {
        QStringList titles;
        // The mark makes the front tab part of the compared text: titles A and B with B in front
        // give "A", "> B".
        for (int i = 0; i < bar->count(); ++i)
            titles.append((i == bar->currentIndex() ? QStringLiteral("> ") : QString()) + bar->tabText(i));
        layout.tabs.append(titles);
    }
    return layout;
}

std::string Describe(const WindowLayout& layout)
{
    QString text = QStringLiteral("window %1 x %2\n").arg(layout.window.width()).arg(layout.window.height());
    for (auto it = layout.docks.cbegin(); it != layout.docks.cend(); ++it)
        text += QStringLiteral("  %1 at %2,%3 %4 x %5\n")
                    .arg(it.key())
                    .arg(it->x())
                    .arg(it->y())
                    .arg(it->width())
                    .arg(it->height());
    for (const QStringList& group : layout.tabs)
        text += QStringLiteral("  tabs: %1\n").arg(group.join(QLatin1String(" | ")));
    return text.toStdString();
}

// Tab groups and the set of docks must match exactly, while positions and sizes may differ by up
// to 4 pixels. The window's own size appears only in the trace.
void ExpectTheSameLayout(const WindowLayout& left, const WindowLayout& back)
{
    SCOPED_TRACE("left:\n" + Describe(left) + "back:\n" + Describe(back));
    EXPECT_EQ(back.tabs, left.tabs);
    EXPECT_EQ(back.docks.keys(), left.docks.keys());
    for (auto it = left.docks.cbegin(); it != left.docks.cend(); ++it) {
        // A dock missing from the second snapshot yields an empty rectangle, so its sizes fail the
        // checks below and the loop goes on.
        const QRect now = back.docks.value(it.key());
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_NEAR(now.x(), it->x(), 4);
        EXPECT_NEAR(now.y(), it->y(), 4);
        EXPECT_NEAR(now.width(), it->width(), 4);
        EXPECT_NEAR(now.height(), it->height(), 4);
    }
}

/// Each tab of the docks' groups shows its whole title, or its title shortened with the whole one
/// as its tool tip.
void ExpectEveryTabTitleReadable(ka::MainWin& window)
{
    for (const QTabBar* bar : DockTabBars(window)) {
        // On a vertical bar the title runs along the tab's height, so that is the length to
        // measure.
        const bool vertical = bar->shape() == QTabBar::RoundedEast || bar->shape() == QTabBar::RoundedWest
                              || bar->shape() == QTabBar::TriangularEast || bar->shape() == QTabBar::TriangularWest;
        const int padding = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
        for (int i = 0; i < bar->count(); ++i) {
            const QString title = bar->tabText(i);
            const QRect tab = bar->tabRect(i);
            const int length = vertical ? tab.height() : tab.width();
            // A mnemonic's ampersand takes no room, so it isn't counted. With a title 90 wide and
            // padding 24, a tab needs 114: at 120 it passes, at 100 its tool tip must equal the
            // title.
            const int needs = bar->fontMetrics().size(Qt::TextShowMnemonic, title).width() + padding;
            if (length < needs)
                EXPECT_EQ(bar->tabToolTip(i), title) << "a tab " << length << " long for " << needs;
        }
    }
}

class MainWinLayoutTest : public ::testing::Test
{
protected:
    // Removing the key drops everything stored below it, so a case starts without a layout from an
    // earlier run.
    void SetUp() override { LayoutSettings()->remove(QStringLiteral("MainWin")); }
    void TearDown() override { LayoutSettings()->remove(QStringLiteral("MainWin")); }
};

// Run on the test display and, by the next case, on a laptop's screen.
TEST_F(MainWinLayoutTest, ARestartBringsBackTheDocksAsTheyWereLeft)
{
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const QString size = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
    // Declared outside the block, as the snapshot has to outlive the first window, which is
    // destroyed before the second is made.
    WindowLayout left;
    {
        ka::MainWin window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.FirstRunSetup();
        QCoreApplication::processEvents();
        // The user gives the bottom row and the label column other sizes, moves the backgrounds
        // beside the labels, brings the layers forward and the material library to the bottom.
        const auto dock = [&](const char* name) { return window.findChild<QDockWidget*>(QLatin1String(name)); };
        QDockWidget* labels = dock("Label Setting");
        QDockWidget* background = dock("Background");
        QDockWidget* layers = dock("Layers");
        QDockWidget* materials = dock("Materials");
        QDockWidget* library = dock("Template Library");
        ASSERT_TRUE(labels && background && layers && materials && library);
        window.tabifyDockWidget(labels, background);
        layers->raise();
        window.tabifyDockWidget(library, materials);
        materials->raise();
        // Lets the new tab groups settle first, because the resizes below start from the docks'
        // current height and width.
        QCoreApplication::processEvents();
        window.resizeDocks({materials}, {materials->height() + 40}, Qt::Vertical);
        window.resizeDocks({labels}, {labels->width() + 60}, Qt::Horizontal);
        QCoreApplication::processEvents();
        left = LayoutOfTheWindow(window);
        ka::testing::KeepScreenshot(window, QStringLiteral("left-%1.png").arg(size));
        // A window may refuse to close; going on would then compare against a session that never
        // ended.
        ASSERT_TRUE(window.close());
    }
    ka::MainWin again;
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    QCoreApplication::processEvents();
    ka::testing::KeepScreenshot(again, QStringLiteral("back-%1.png").arg(size));
    ExpectTheSameLayout(left, LayoutOfTheWindow(again));
    ExpectEveryTabTitleReadable(again);
}

// A newcomer opens the ray-traced view: its tab joins the column's group.
TEST_F(MainWinLayoutTest, TheFirstLayoutsTabsAreWholeOrSayTheirTitles)
{
    ka::MainWin window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.FirstRunSetup();
    window.findChild<QAction*>(QStringLiteral("actionRayTracedView"))->trigger();
    // The dock may take a while to appear, so this waits up to ten seconds for some part of it to
    // be on screen before the titles are measured.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !window.RayTraceDock()->visibleRegion().isEmpty(); }, 10000));
    QCoreApplication::processEvents();
    ExpectEveryTabTitleReadable(window);
}

TEST_F(MainWinLayoutTest, OnALaptopScreenTooTheLayoutComesBack)
{
    if (!ka::testing::HaveTool(QStringLiteral("xvfb-run")))
        GTEST_SKIP() << "needs xvfb-run";
    QString output;
    // The colon separates the two test names in the filter, and the 2 matches their number, so
    // both change together when a case is added.
    EXPECT_TRUE(ka::testing::RunCasesOnScreen(QStringLiteral("1366x768"),
                                              QStringLiteral("MainWinLayoutTest.ARestartBringsBackTheDocksAsTheyWereLeft:"
                                                             "MainWinLayoutTest.TheFirstLayoutsTabsAreWholeOrSayTheirTitles"),
                                              2, &output))
        << output.toStdString();
}

} // namespace
