#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "common/AppGlobals.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "docks/CartonDockWidget.h"
#include "docks/LumoDockWidget.h"
#include "docks/online/WarrowNetwork.h"
#include "raytrace/ui/LumoRenderWidget.h"
#include "shell/UpdateChecker.h"
#include "shell/Welcome.h"

#include "docks/online/WarrowStandIn.h"
#include "support/ResourceCost.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using ka::testing::ScriptedPrompts;

class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

class MainWinUpdatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Clear();
        ka::WarrowNetwork::AllowPlainLoopback(true);
    }
    void TearDown() override
    {
        Clear();
        ka::WarrowNetwork::AllowPlainLoopback(false);
    }
    static void Clear()
    {
        for (const char* key : {"MainWin", "Preferences/updateURL", "Preferences/updatePolicy", "License/UseProxy"})
            settings()->remove(QLatin1String(key));
    }
    static QSettings* settings() { return ka::AppGlobals::Settings(); }

    /// Runs one check against the stand-in with the given replies and returns the outcome.
    static int Check(ka::MainWin& window, WarrowStandIn& server, bool automatic)
    {
        settings()->setValue(QStringLiteral("Preferences/updateURL"), server.Base() + QStringLiteral("/update"));
        QSignalSpy done(&window.UpdateCheck(), &ka::UpdateChecker::finished);
        window.RunUpdateCheck(automatic);
        EXPECT_TRUE(done.wait(15000));
        return done.isEmpty() ? -1 : done.first().first().toInt();
    }
};

TEST_F(MainWinUpdatesTest, AnswersOfTheServiceGiveTheirMessages)
{
    const QString newer = QStringLiteral("Software Update Check has found a newer version of software, would you like "
                                         "to install it when you exit the application?");
    const QString upToDate = QStringLiteral("Software Update Check: Software is up to date");
    const QString unreachable = QStringLiteral("Unable to communicate with update server.  Check internet connection");
    struct Row
    {
        const char* name;
        QJsonObject reply;
        bool automatic;
        int outcome;
        QString message; // title or text of the one message, empty for none
    };
    const Row rows[] = {
        {"newer, manual", StandInReply("5.5.7\n"), false, ka::UpdateChecker::NewerVersion, newer},
        {"newer, automatic", StandInReply("5.10"), true, ka::UpdateChecker::NewerVersion, newer},
        {"same, manual", StandInReply("5.5.6"), false, ka::UpdateChecker::UpToDate, upToDate},
        {"older, automatic", StandInReply("5.4.9"), true, ka::UpdateChecker::UpToDate, QString()},
        {"server error", StandInReply("5.5.7", 500), false, ka::UpdateChecker::Unreachable, unreachable},
        {"server error, automatic", StandInReply("5.5.7", 500), true, ka::UpdateChecker::Unreachable, QString()},
        {"garbage", StandInReply("<html>5.5.7</html>"), false, ka::UpdateChecker::Unreachable, unreachable},
        {"version and more", StandInReply("5.5.7 beta"), false, ka::UpdateChecker::Unreachable, unreachable},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedPrompts::Instance().Reset();
        WarrowStandIn server(StandInScript(QStringLiteral("/update/latest"), QJsonArray{row.reply}));
        ka::MainWin window;
        if (!row.message.isEmpty())
            ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
        EXPECT_EQ(Check(window, server, row.automatic), row.outcome);
        const auto& messages = ScriptedPrompts::Instance().Messages();
        if (row.message.isEmpty()) {
            EXPECT_TRUE(messages.isEmpty());
        } else {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].title == row.message || messages[0].text == row.message)
                << messages[0].title.toStdString() << " / " << messages[0].text.toStdString();
        }
        // A declined update is remembered: automatic checks stay silent, the menu asks again.
        EXPECT_EQ(window.UpdateStateValue(),
                  row.outcome == ka::UpdateChecker::NewerVersion ? ka::MainWin::UpdateDeclined : ka::MainWin::NoUpdate);
        EXPECT_EQ(settings()->value(QStringLiteral("MainWin/lastUpdateCheck")).toDate(), QDate::currentDate());
        ASSERT_EQ(server.Requests().size(), 1);
    }
}

// Over TLS, as the service is asked: an answer gives its outcome, every failure the unreachable
// message; a reply without end is cut off at once and costs no memory; plain http is not asked.
TEST_F(MainWinUpdatesTest, OnlyAWholeHttpsAnswerCounts)
{
    ka::WarrowNetwork::AllowPlainLoopback(false);
    const QString unreachable = QStringLiteral("Unable to communicate with update server.  Check internet connection");
    TlsStandIn server;
    ASSERT_GT(server.Port(), 0);
    const QString closed = QStringLiteral("https://127.0.0.1:%1").arg(ClosedLoopbackPort());
    // The redirect to plain http is not followed either: redirects go nowhere less safe.
    QVector<ServiceFailure> cases = ServiceFailures("5.5.7");
    cases.prepend({"newer", StandInReply("5.5.7"), ""});
    for (const ServiceFailure& row : cases) {
        SCOPED_TRACE(row.name);
        ScriptedPrompts::Instance().Reset();
        server.SetScript(StandInScript(QStringLiteral("/update/latest"), QJsonArray{row.reply}));
        ka::MainWin window;
        // A reply without end is cut off at the size cap: with a time-out far past the wait below,
        // waiting it out would fail the wait, whatever the machine's pace.
        window.SetUpdateCheckTimeout(row.endless ? 120000 : 4000);
        settings()->setValue(QStringLiteral("Preferences/updateURL"),
                             (row.reply.isEmpty() ? closed : server.Base()) + QStringLiteral("/update"));
        QSignalSpy done(&window.UpdateCheck(), &ka::UpdateChecker::finished);
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
        const ka::testing::Cost cost = ka::testing::Measure([&]() {
            window.RunUpdateCheck(false);
            EXPECT_TRUE(done.wait(60000));
        });
        ASSERT_EQ(done.size(), 1);
        const bool newer = std::string(row.name) == "newer";
        EXPECT_EQ(done.first().first().toInt(), newer ? ka::UpdateChecker::NewerVersion : ka::UpdateChecker::Unreachable);
        ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
        if (!newer)
            EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].text, unreachable);
        if (row.endless) {
            EXPECT_GE(cost.peakKb, 0) << "peak memory cannot be measured here";
            EXPECT_LT(cost.peakKb, 64 * 1024);
        }
    }

    // http is refused before anything is sent, with the reason for a manual check.
    WarrowStandIn plain(StandInScript(QStringLiteral("/update/latest"), QJsonArray{StandInReply("9.0")}));
    settings()->setValue(QStringLiteral("Preferences/updateURL"), plain.Base() + QStringLiteral("/update"));
    ka::MainWin window;
    ScriptedPrompts::Instance().Reset();
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    window.RunUpdateCheck(false);
    window.RunUpdateCheck(true);
    QTest::qWaitFor([] { return !ScriptedPrompts::Instance().Messages().isEmpty(); }, 10000);
    QTest::qWait(300);
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages()[0].text.contains(QStringLiteral("not an https address")));
    EXPECT_TRUE(plain.Requests().isEmpty());
    EXPECT_FALSE(window.UpdateCheck().Start(ka::UpdateChecker::RequestUrl(plain.Base(), QStringLiteral("a"), QStringLiteral("b"),
                                                                          QStringLiteral("1"), QStringLiteral("2")),
                                            QStringLiteral("1"), 1000));
}

TEST_F(MainWinUpdatesTest, DeclinedUpdateAsksOnlyFromTheMenu)
{
    WarrowStandIn server(StandInScript(QStringLiteral("/update/latest"), QJsonArray{StandInReply("6.0")}));
    ka::MainWin window;
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    Check(window, server, false);
    ASSERT_EQ(window.UpdateStateValue(), ka::MainWin::UpdateDeclined);
    window.RunUpdateCheck(true);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    window.RunUpdateCheck(false);
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 2);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[1].text,
              QStringLiteral("An update is available to install, would you like to install it when you exit the "
                             "application?"));
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[1].defaultButton, ka::PromptButton::No);
    // The service was asked once: the other checks answered from what the run knows.
    EXPECT_EQ(server.Requests().size(), 1);
}

TEST_F(MainWinUpdatesTest, StalledServerTimesOutWhileTheWindowRepaints)
{
    QJsonObject stall = StandInReply("5.5.7");
    stall.insert(QStringLiteral("stall"), true);
    stall.insert(QStringLiteral("stall_s"), 20);
    WarrowStandIn server(StandInScript(QStringLiteral("/update/latest"), QJsonArray{stall}));
    ka::MainWin window;
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.SetUpdateCheckTimeout(1500);
    settings()->setValue(QStringLiteral("Preferences/updateURL"), server.Base() + QStringLiteral("/update"));
    auto* probe = new QLabel(QStringLiteral("probe"), &window);
    probe->setGeometry(10, 10, 100, 20);
    probe->show();
    PaintCounter counter;
    probe->installEventFilter(&counter);
    QSignalSpy done(&window.UpdateCheck(), &ka::UpdateChecker::finished);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    QElapsedTimer clock;
    clock.start();
    window.RunUpdateCheck(false);
    EXPECT_TRUE(done.isEmpty()) << "the check returns before its answer";
    EXPECT_TRUE(window.UpdateCheck().IsRunning());
    // The window keeps painting while the service keeps silent: each asked-for paint arrives
    // before the check ends, however slowly a busy machine delivers them.
    for (int i = 0; i < 3 && done.isEmpty(); ++i) {
        const int before = counter.paints;
        probe->update();
        QTest::qWaitFor([&] { return counter.paints > before || !done.isEmpty(); }, 10000);
    }
    EXPECT_GE(counter.paints, 3);
    EXPECT_TRUE(done.isEmpty()) << "painted while the check ran";
    ASSERT_TRUE(done.wait(10000));
    EXPECT_GE(clock.elapsed(), 1400);
    EXPECT_EQ(done.first().first().toInt(), ka::UpdateChecker::Unreachable);
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].text,
              QStringLiteral("Unable to communicate with update server.  Check internet connection"));
}

TEST_F(MainWinUpdatesTest, RequestCarriesItsValuesAsEncodedQueryItems)
{
    WarrowStandIn server(StandInScript(QStringLiteral("/u/latest"), QJsonArray{StandInReply("5.5.6")}));
    const QString hostile = QStringLiteral("7 \"--proxy\" x&y=z+%20/ü");
    const QUrl url = ka::UpdateChecker::RequestUrl(server.Base() + QStringLiteral("/u"), QStringLiteral("Zuno Lite"),
                                                   QStringLiteral("example.org"), QStringLiteral("5.5.6"), hostile);
    ka::UpdateChecker checker;
    QSignalSpy done(&checker, &ka::UpdateChecker::finished);
    ASSERT_TRUE(checker.Start(url, QStringLiteral("5.5.6"), 10000));
    EXPECT_FALSE(checker.Start(url, QStringLiteral("5.5.6"), 10000));
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(done.first().first().toInt(), ka::UpdateChecker::UpToDate);
    ASSERT_EQ(server.Requests().size(), 1);
    // python3 decodes the request line the service received.
    QString out;
    const QString code = QStringLiteral(
        "import sys, json, urllib.parse\n"
        "line = open(sys.argv[1], 'rb').read().split(b'\\r\\n')[0].decode('latin-1')\n"
        "target = urllib.parse.urlsplit(line.split(' ')[1])\n"
        "print(json.dumps([target.path, urllib.parse.parse_qs(target.query, keep_blank_values=True)]))\n");
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("python3"), {QStringLiteral("-c"), code, server.Requests()[0]}, &out), 0)
        << out.toStdString();
    const QJsonArray decoded = QJsonDocument::fromJson(out.toUtf8()).array();
    EXPECT_EQ(decoded[0].toString(), QStringLiteral("/u/latest"));
    const QJsonObject query = decoded[1].toObject();
    EXPECT_EQ(query.size(), 4);
    EXPECT_EQ(query[QStringLiteral("application")].toArray(), QJsonArray{QStringLiteral("Zuno Lite")});
    EXPECT_EQ(query[QStringLiteral("domain")].toArray(), QJsonArray{QStringLiteral("example.org")});
    EXPECT_EQ(query[QStringLiteral("version")].toArray(), QJsonArray{QStringLiteral("5.5.6")});
    EXPECT_EQ(query[QStringLiteral("version_id")].toArray(), QJsonArray{hostile});
}

TEST_F(MainWinUpdatesTest, PolicyDecidesByTheDaysSinceTheLastCheck)
{
    const QDate today(2026, 12, 19);
    struct Row
    {
        int policy;
        int daysAgo;
        bool due;
    };
    const Row rows[] = {{0, 400, false}, {1, 0, true},   {2, 1, true},   {2, 0, false}, {3, 6, false},
                        {3, 7, true},    {4, 30, false}, {4, 31, true},  {5, 99, false}, {-1, 99, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "policy " << row.policy << ", " << row.daysAgo << " days");
        EXPECT_EQ(ka::MainWin::UpdateCheckDue(row.policy, today.addDays(-row.daysAgo), today), row.due);
    }
    // Never checked: the default date of the first year.
    EXPECT_TRUE(ka::MainWin::UpdateCheckDue(4, QDate(1, 1, 1), today));

    // A daily policy checked today asks nothing of the service.
    WarrowStandIn server(StandInScript(QStringLiteral("/update/latest"), QJsonArray{StandInReply("9.0")}));
    settings()->setValue(QStringLiteral("Preferences/updateURL"), server.Base() + QStringLiteral("/update"));
    settings()->setValue(QStringLiteral("Preferences/updatePolicy"), 2);
    settings()->setValue(QStringLiteral("MainWin/lastUpdateCheck"), QDate::currentDate());
    ka::MainWin window;
    window.CheckForUpdates();
    QTest::qWait(300);
    EXPECT_FALSE(window.UpdateCheck().IsRunning());
    EXPECT_TRUE(server.Requests().isEmpty());
    // Yesterday's check is due again.
    settings()->setValue(QStringLiteral("MainWin/lastUpdateCheck"), QDate::currentDate().addDays(-1));
    QSignalSpy done(&window.UpdateCheck(), &ka::UpdateChecker::finished);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
    window.CheckForUpdates();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(server.Requests().size(), 1);
}

// What a dock's form needs: its content's smallest size, and a scrolled form's whole page too,
// since a dock that shows only a strip of a page hides its fields.
QSize FormNeeds(const QDockWidget& dock)
{
    QSize need = dock.widget()->minimumSizeHint();
    for (const QScrollArea* scroll : dock.widget()->findChildren<QScrollArea*>()) {
        if (scroll->widget() == nullptr || !scroll->isVisibleTo(dock.widget()))
            continue;
        // A page of wrapped text: the height the scroll area gives it at the width it has.
        QSize page = scroll->widget()->minimumSizeHint();
        if (scroll->widget()->hasHeightForWidth())
            page.setHeight(qMax(page.height(), scroll->widget()->heightForWidth(qMax(scroll->viewport()->width(), page.width()))));
        const QSize around = dock.widget()->size() - scroll->viewport()->size();
        need = need.expandedTo(page + around);
    }
    return need;
}

// A dock in sight has its form's room; a form taller than the dock's whole column may scroll its
// page, where the dock has the column to itself and its form's fixed part fits.
void ExpectItsFormsRoom(ka::MainWin& window, QDockWidget& dock)
{
    SCOPED_TRACE(dock.objectName().toStdString());
    const QSize need = FormNeeds(dock);
    const QSize has = dock.widget()->size();
    EXPECT_GE(has.width(), need.width());
    if (has.height() >= need.height()) {
        // The whole page in sight: nothing left to scroll to.
        for (const QScrollArea* scroll : dock.widget()->findChildren<QScrollArea*>()) {
            if (scroll->widget() != nullptr && scroll->isVisibleTo(dock.widget()))
                EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "a page of " << scroll->widget()->height()
                                                                     << " in " << scroll->viewport()->height();
        }
        return;
    }
    const QRect place = dock.geometry();
    for (QDockWidget* other : window.Docks()) {
        if (other == &dock || !other->isVisible() || other->visibleRegion().isEmpty() || other->isFloating()
            || window.dockWidgetArea(other) != window.dockWidgetArea(&dock))
            continue;
        const QRect beside = other->geometry();
        EXPECT_TRUE(beside.right() < place.left() || beside.left() > place.right())
            << "height " << has.height() << " of " << need.height() << ", with " << other->objectName().toStdString()
            << " in its column";
    }
    EXPECT_GE(has.height(), dock.widget()->minimumSizeHint().height());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(dock.mapToGlobal(QPoint(0, dock.height() - 1)).y(), screen.bottom()) << "below the screen";
}

/// The first layout on a fresh profile, after a newcomer's next steps: a carton brings its options
/// forward, then the ray-traced view. Each dock in sight has its form's room, on the screen.
void CheckTheFirstLayout(const QString& screenshot)
{
    ka::MainWin window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.FirstRunSetup();
    Q_EMIT window.CurrentDocument()->cartonAdded(0);
    window.findChild<QAction*>(QStringLiteral("actionRayTracedView"))->trigger();
    const auto shown = [&]() {
        return !window.CartonDock()->visibleRegion().isEmpty() && !window.RayTraceDock()->visibleRegion().isEmpty();
    };
    QElapsedTimer limit;
    limit.start();
    while (!shown() && limit.elapsed() < 10000)
        QTest::qWait(20);
    ASSERT_TRUE(shown());
    // The sizing runs once the layout has taken the shown docks in.
    QCoreApplication::processEvents();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window.frameGeometry().size().boundedTo(screen.size()), screen.size()) << "fills the screen";
    EXPECT_TRUE(screen.contains(window.geometry())) << "within the screen";
    ka::testing::KeepScreenshot(window, screenshot);
    for (QDockWidget* dock : window.Docks()) {
        if (dock->isVisible() && !dock->visibleRegion().isEmpty())
            ExpectItsFormsRoom(window, *dock);
    }
    const ka::LumoRenderWidget* panel = window.findChild<ka::LumoRenderWidget*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_GE(panel->previewGroup->height(), panel->previewGroup->minimumHeight());
    EXPECT_FALSE(panel->previewWidget->visibleRegion().isEmpty());
}

/// Each dock of the Window menu, shown from its entry on a fresh profile (hidden first when the
/// first layout shows it), is in front of its tab group with its form's room.
void CheckTheWindowMenusDocks()
{
    ka::MainWin window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.FirstRunSetup();
    QCoreApplication::processEvents();
    int rows = 0;
    for (QDockWidget* dock : window.Docks()) {
        QAction* entry = dock->toggleViewAction();
        if (!window.Form().menuWindow->actions().contains(entry))
            continue;
        ++rows;
        SCOPED_TRACE(entry->text().toStdString());
        const bool shownFirst = entry->isChecked();
        if (shownFirst)
            entry->trigger();
        ASSERT_TRUE(dock->isHidden());
        entry->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&]() { return !dock->visibleRegion().isEmpty(); }, 10000)) << "not in front";
        QCoreApplication::processEvents();
        ExpectItsFormsRoom(window, *dock);
        if (!shownFirst)
            entry->trigger();
    }
    EXPECT_EQ(rows, window.Docks().size());
}

TEST_F(MainWinUpdatesTest, TheFirstLayoutGivesEachDockTheRoomItsFormNeeds)
{
    CheckTheFirstLayout(QStringLiteral("first-layout.png"));
}

TEST_F(MainWinUpdatesTest, EachDockShownFromTheWindowMenuHasItsFormsRoom)
{
    CheckTheWindowMenusDocks();
}

TEST_F(MainWinUpdatesTest, ADockShownLaterKeepsTheSizesTheUserGaveTheOthers)
{
    ka::MainWin window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.FirstRunSetup();
    QDockWidget* carton = window.CartonDock();
    QDockWidget* labels = window.findChild<QDockWidget*>(QStringLiteral("Label Setting"));
    ASSERT_NE(labels, nullptr);
    carton->toggleViewAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return carton->height() >= FormNeeds(*carton).height(); }, 10000));
    // The user drags the separator: the pack options taller than they need, the labels still whole.
    const int total = carton->height() + labels->height();
    const int chosen = FormNeeds(*carton).height() + 120;
    ASSERT_GE(total - chosen, FormNeeds(*labels).height());
    window.resizeDocks({carton, labels}, {chosen, total - chosen}, Qt::Vertical);
    QCoreApplication::processEvents();
    const int cartonHeight = carton->height();
    const int labelsHeight = labels->height();
    const int columnWidth = carton->width();
    // Another carton brings its options forward; the ray-traced picture opens in the other column;
    // then the web library below.
    Q_EMIT window.CurrentDocument()->cartonAdded(0);
    window.findChild<QAction*>(QStringLiteral("actionRayTracedView"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !window.RayTraceDock()->visibleRegion().isEmpty(); }, 10000));
    QDockWidget* library = window.findChild<QDockWidget*>(QStringLiteral("webLibDWClass"));
    library->toggleViewAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !library->visibleRegion().isEmpty(); }, 10000));
    // The sizing runs once the layout has taken the shown dock in.
    QCoreApplication::processEvents();
    // Within a separator's few pixels, which the layout may settle differently as the forms fill in.
    EXPECT_NEAR(carton->height(), cartonHeight, 8);
    EXPECT_NEAR(labels->height(), labelsHeight, 8);
    EXPECT_NEAR(carton->width(), columnWidth, 8);
}

// Run by the next case on a screen of its own size.
TEST_F(MainWinUpdatesTest, DISABLED_OnThisScreenEveryDockHasItsFormsRoom)
{
    const QSize screen = QGuiApplication::primaryScreen()->size();
    CheckTheFirstLayout(QStringLiteral("first-layout-%1x%2.png").arg(screen.width()).arg(screen.height()));
    CheckTheWindowMenusDocks();

    // The welcome window lies wholly on this screen, its Close button and show-again box with it.
    // Its page engine refuses to start as root with its sandbox, as the program's start-up knows.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    ka::MainWin window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.findChild<QAction*>(QStringLiteral("actionWelcome"))->trigger();
    auto* welcome = window.findChild<ka::Welcome*>();
    ASSERT_NE(welcome, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(welcome));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = welcome->frameGeometry();
    EXPECT_TRUE(available.contains(frame)) << "welcome at " << frame.x() << "," << frame.y() << " " << frame.width()
                                           << " x " << frame.height();
    for (const char* name : {"okButton", "showAgainCheckBox"}) {
        auto* part = welcome->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(part, nullptr) << name;
        const QRect onScreen(part->mapToGlobal(QPoint(0, 0)), part->size());
        EXPECT_TRUE(part->isVisible() && available.contains(onScreen))
            << name << " at " << onScreen.x() << "," << onScreen.y() << " on a screen " << available.height() << " high";
    }
    ka::testing::KeepScreenshot(*welcome, QStringLiteral("welcome-%1x%2.png").arg(screen.width()).arg(screen.height()));
    welcome->reject();
}

TEST_F(MainWinUpdatesTest, OnLaptopScreensEveryDockHasItsFormsRoom)
{
    if (!ka::testing::HaveTool(QStringLiteral("xvfb-run")))
        GTEST_SKIP() << "needs xvfb-run";
    for (const char* size : {"1366x768", "1280x720"}) {
        SCOPED_TRACE(size);
        QString output;
        const int code = ka::testing::RunProgram(
            QStringLiteral("xvfb-run"),
            {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 %1x24").arg(QLatin1String(size)),
             QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_also_run_disabled_tests"),
             QStringLiteral("--gtest_filter=MainWinUpdatesTest.DISABLED_OnThisScreenEveryDockHasItsFormsRoom")},
            &output, 300000);
        EXPECT_EQ(code, 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
    }
}

TEST_F(MainWinUpdatesTest, FirstRunTabsTheDocksAndStoresToday)
{
    settings()->setValue(QStringLiteral("MainWin/lastUpdateCheck"), QDate(2001, 1, 1));
    ka::MainWin window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.FirstRunSetup();
    EXPECT_FALSE(settings()->value(QStringLiteral("MainWin/firstRun"), true).toBool());
    EXPECT_EQ(settings()->value(QStringLiteral("MainWin/lastUpdateCheck")).toDate(), QDate::currentDate());
    EXPECT_FALSE(ka::MainWin::UpdateCheckDue(2, QDate::currentDate(), QDate::currentDate()));
    EXPECT_TRUE(window.isMaximized());
    EXPECT_EQ(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    const auto dock = [&](const char* name) { return window.findChild<QDockWidget*>(QLatin1String(name)); };
    const std::pair<const char*, const char*> pairs[] = {{"Special FX", "Layers"}, {"Template Library", "Materials"}};
    for (const auto& [first, second] : pairs) {
        SCOPED_TRACE(first);
        ASSERT_NE(dock(first), nullptr);
        ASSERT_NE(dock(second), nullptr);
        EXPECT_TRUE(window.tabifiedDockWidgets(dock(first)).contains(dock(second)));
    }
    // Done once: a later call changes nothing.
    settings()->setValue(QStringLiteral("MainWin/lastUpdateCheck"), QDate(2001, 1, 1));
    window.FirstRunSetup();
    EXPECT_EQ(settings()->value(QStringLiteral("MainWin/lastUpdateCheck")).toDate(), QDate(2001, 1, 1));
}

} // namespace

