/*
 * Exercises a progress driver that worker threads report to and that shows its state in a modal
 * window. Values set without a window are checked on the driver itself. For the window, Start
 * blocks the calling thread until the window closes, so the tests look at it and click in it from
 * timers that fire inside its event loop. Atomic flags and futures keep workers alive until a
 * timer has seen what it needs, and workers are waited for before the locals they captured go
 * away.
 */
#include "dialogs/ExtendedQProgressDialog.h"
#include "dialogs/ProgressDialog.h"
#include "dialogs/ProgressDialogSink.h"
#include "dialogs/ProgressEvents.h"
#include "dialogs/ProgressTask.h"

#include "common/AppGlobals.h"
#include "dialogs/MainStatusBar.h"
#include "support/HangBound.h"
#include "support/PoolHold.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QMainWindow>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>

#include <atomic>
#include <cmath>

namespace {

TEST(ProgressDialogTest, EventTypesAreRegisteredInOrder)
{
    // The test main built the driver, then the status channel, as start-up does.
    const int title = ka::SetTitleEvent::Type();
    // Qt hands out event type numbers downwards, so an earlier registration has the higher number:
    // title comes first and the message type last. Differences of exactly 1 to 4 also show that no
    // other type was registered in between.
    EXPECT_EQ(ka::SetRangeEvent::Type(), title - 1);
    EXPECT_EQ(ka::SetLabelEvent::Type(), title - 2);
    EXPECT_EQ(ka::SetPositionEvent::Type(), title - 3);
    EXPECT_EQ(SetMessageEvent::Type(), title - 4);
}

TEST(ProgressDialogTest, SinkMapsTheOperationsReportsOntoTheDriver)
{
    ka::ProgressDialog driver;
    // A position left over from earlier work makes the reset visible: constructing the sink must
    // bring it back to 0.
    driver.SetPosition(7);
    ka::ProgressDialogSink sink(&driver);
    EXPECT_EQ(driver.Maximum(), ka::ProgressDialogSink::kRange);
    EXPECT_EQ(driver.Position(), 0);
    sink.setTitle(QStringLiteral("Loading..."));
    EXPECT_EQ(driver.Title(), QStringLiteral("Loading..."));
    // A fraction is scaled to 1000 steps and rounded: 0.9996 gives 999.6 and so 1000, where
    // cutting off would give 999. Values below 0 or above 1 are clamped to the ends, and NaN
    // counts as a full bar.
    const struct
    {
        float fraction;
        int position;
    } cases[] = {{0.25f, 250}, {0.9996f, 1000}, {-1.0f, 0}, {3.0f, 1000}, {std::nanf(""), 1000}};
    for (const auto& c : cases) {
        sink.setProgress(c.fraction);
        EXPECT_EQ(driver.Position(), c.position) << c.fraction;
    }
    // The NaN case left the bar at 1000. Moving it to the middle first means the full bar seen
    // below must come from EndSection.
    sink.setProgress(0.5f);
    // Sections of the operation end in a full bar.
    sink.BeginSection(2, QString());
    sink.EndSection();
    EXPECT_EQ(driver.Position(), ka::ProgressDialogSink::kRange);
    ka::ProgressDialogSink silent(nullptr);
    silent.setProgress(0.5f); // no driver: nothing to reach, nothing breaks
}

TEST(ProgressDialogTest, SettersKeepValuesWithoutAWindow)
{
    ka::ProgressDialog driver;
    driver.SetPosition(5);
    driver.SetMaximum(-1);
    EXPECT_EQ(driver.Maximum(), 0) << "-1 is a busy indicator";
    EXPECT_EQ(driver.Position(), 5) << "-1 keeps the position";
    // Unlike -1, a real maximum starts a new count, so the position 5 that survived the call above
    // drops to 0 here.
    driver.SetMaximum(40);
    EXPECT_EQ(driver.Maximum(), 40);
    EXPECT_EQ(driver.Position(), 0);
    driver.SetTitle(QStringLiteral("Saving"));
    EXPECT_EQ(driver.Title(), QStringLiteral("Saving"));
    EXPECT_EQ(driver.Window(), nullptr);
}

TEST(ProgressDialogTest, EveryLabelAWorkerSetsIsToldInItsOrderWithOrWithoutAWindow)
{
    ka::ProgressDialog driver;
    QStringList told;
    // The direct connection runs the lambda in the thread that emits. A queued one would need an
    // event loop, which this test never runs, and the list would stay empty.
    QObject::connect(&driver, &ka::ProgressDialog::labelTextSet, &driver,
                     [&told](const QString& label) { told.append(label); }, Qt::DirectConnection);
    // Back to back from a worker, before any window: a window would show only the last.
    QThread* worker = QThread::create([&driver] {
        for (const char* label : {"first", "second", "third"})
            driver.SetLabelText(QLatin1String(label));
    });
    worker->start();
    // Waiting ends the worker before the list is read, which is why the list needs no lock.
    worker->wait();
    delete worker;
    EXPECT_EQ(told, (QStringList{"first", "second", "third"}));
}

TEST(ProgressDialogTest, WindowFollowsAWorkerAndClosesWhenItFinishes)
{
    ka::ProgressDialog driver;
    QMainWindow main;
    driver.SetMainWindow(&main);
    QFutureWatcher<void> watcher;
    // Shared between the GUI thread and the worker, hence atomic. The plain variables below are
    // touched by the GUI thread alone.
    std::atomic<bool> windowSeen{false};
    std::atomic<bool> inspected{false};
    QString labelSeen;
    int valueSeen = -1;
    int maximumSeen = -1;
    // Queued now, but it fires only once an event loop runs, which is the one inside Start.
    // Launching the work from here means it cannot finish before there is a window.
    QTimer::singleShot(0, [&] {
        // Runs inside the modal loop: the window exists now.
        windowSeen = driver.Window() != nullptr;
        watcher.setFuture(QtConcurrent::run([&] {
            driver.SetMaximum(10);
            driver.SetPosition(7);
            driver.SetLabelText(QStringLiteral("Writing meshes"));
            // Keeps the operation running until the window has been inspected. Without it the
            // future could finish, and the window close, before the timer below sees the values.
            while (!inspected)
                QThread::msleep(2);
        }));
    });
    // The window is looked at until it shows what the worker sent: on a busy machine the worker
    // may come to it long after the window opened.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (auto* w = driver.Window()) {
            labelSeen = w->labelText();
            valueSeen = w->value();
            maximumSeen = w->maximum();
            // The three reports may reach the window at different times, so the look ends only
            // when label, value and maximum are there together.
            if (labelSeen == QStringLiteral("Writing meshes") && valueSeen == 7 && maximumSeen == 10) {
                inspected = true;
                look.stop();
            }
        }
    });
    look.start(5);
    driver.WatchFinished(&watcher);
    QTimer guard;
    guard.setSingleShot(true);
    // Breaks a hang from both sides: setting the flag lets the worker leave its loop, and closing
    // the window lets Start return.
    QObject::connect(&guard, &QTimer::timeout, [&] {
        inspected = true;
        if (auto* w = driver.Window())
            w->done(QDialog::Rejected);
    });
    guard.start(ka::testing::kHangMs);
    driver.Start(QStringLiteral("Saving Project"), QStringLiteral("Please wait"), true);
    // A single-shot timer is inactive once it has fired, so an active guard proves that the window
    // closed without its help.
    EXPECT_TRUE(guard.isActive()) << "closed by the operation, not by the guard";
    EXPECT_TRUE(windowSeen);
    EXPECT_EQ(driver.Window(), nullptr);
    EXPECT_EQ(maximumSeen, 10);
    EXPECT_EQ(valueSeen, 7);
    EXPECT_EQ(labelSeen, QStringLiteral("Writing meshes"));
}

// A Cancel clicked as the task ends, the window still showing (the task held in the pool until
// the window shows, then let end before the click): Start says the window was cancelled, and a
// caller that drops a cancelled task's result gets none, while one that keeps it (a save that was
// written) gets the task's own. A window closed by the task's end is no Cancel.
TEST(ProgressDialogTest, ACancelAsTheTaskEndsIsACancel)
{
    ka::ProgressDialog* driver = ka::AppGlobals::ProgressDriver();
    ASSERT_NE(driver, nullptr);
    // Dropping matters only together with a cancel: cancel with drop gives the default 0, cancel
    // without drop keeps 42, and with no cancel the result is 42 whatever drop says.
    const struct
    {
        bool cancel;
        bool drop;
        int result;
    } cases[] = {{true, true, 0}, {true, false, 42}, {false, true, 42}, {false, false, 42}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "cancel " << c.cancel << ", drop " << c.drop);
        // Must exist before the task is started below, so that the task waits in the pool while
        // the window comes up. A fresh hold is needed for each case, as the last one was let go.
        ka::testing::PoolHold hold;
        bool clicked = false;
        bool ended = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            ka::ExtendedQProgressDialog* window = driver->Window();
            if (clicked || !window || !window->isVisible())
                return;
            // Set before anything else so that later ticks return at once. It is also set in the
            // cases without a click, where it records that the window was reached.
            clicked = true;
            // The task's end reaches the window through this loop, after this returns.
            ended = hold.LetEverythingEnd();
            if (c.cancel) {
                if (auto* cancel = window->findChild<QPushButton*>())
                    cancel->click();
            }
        });
        poll.start(5);
        const int result = ka::RunWithProgressWindow<int>(QStringLiteral("Importing Model"),
                                                          QStringLiteral("Reading Model Data"), [] { return 42; }, c.drop);
        poll.stop();
        EXPECT_TRUE(clicked);
        EXPECT_TRUE(ended);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(driver->Window(), nullptr);
    }
}

// Counts aborts in an atomic because the worker polls the counter while the click is handled in
// the GUI thread.
class CountingObserver : public ka::ThreadObserver
{
public:
    void abort() override { ++aborts; }
    std::atomic<int> aborts{0};
};

TEST(ProgressDialogTest, CancelAbortsOnlyTheObserversOfTheRunningOperation)
{
    ka::ProgressDialog driver;
    CountingObserver first, second, elsewhere;
    std::atomic<bool> registered{false};
    std::atomic<bool> stop{false};
    // Other work (a background prefilter) registers its observer outside the operation.
    QFuture<void> other = QtConcurrent::run([&] {
        driver.AddObserver(&elsewhere);
        while (!stop)
            QThread::msleep(2);
        driver.RemoveObserver(&elsewhere);
    });
    // The watcher is handed over before it gets its future, the order Qt asks for so that a quick
    // finish is not missed.
    QFutureWatcher<void> watcher;
    driver.WatchFinished(&watcher);
    // ForOperation wraps the work so that observers added inside it belong to this operation. The
    // task above is run without the wrapper, so its observer belongs to none.
    watcher.setFuture(QtConcurrent::run(driver.ForOperation([&] {
        driver.AddObserver(&first);
        driver.AddObserver(&second);
        driver.AddObserver(&second); // twice keeps one entry
        registered = true;
        QElapsedTimer waited;
        waited.start();
        // The time limit turns a missing abort into failed expectations below instead of a test
        // that never ends.
        while (first.aborts == 0 && waited.elapsed() < 5000)
            QThread::msleep(2);
        driver.RemoveObserver(&first);
        driver.RemoveObserver(&second);
    })));
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        // Clicks only once the observers on both sides are registered. Clicking earlier could
        // leave the outside observer at 0 aborts merely because it was not there yet.
        if (!registered || !ka::ThreadObserverRegistry::Instance().Contains(&elsewhere) || !driver.Window())
            return;
        if (auto* button = driver.Window()->findChild<QPushButton*>())
            button->click();
    });
    clicker.start(5);
    driver.Start(QStringLiteral("Loading"), QStringLiteral("Loading Project File : a.zun"), false);
    clicker.stop();
    watcher.waitForFinished();
    // The outside task is released only after the operation has ended, so its observer was
    // registered throughout the cancel.
    stop = true;
    other.waitForFinished();
    EXPECT_EQ(first.aborts.load(), 1);
    // Added twice but aborted once, which shows that the second registration made no further
    // entry.
    EXPECT_EQ(second.aborts.load(), 1);
    EXPECT_EQ(elsewhere.aborts.load(), 0) << "work of no operation runs on";
    EXPECT_FALSE(ka::ThreadObserverRegistry::Instance().Contains(&first)) << "observers remove themselves";
}

TEST(ProgressDialogTest, ParallelWorkersLoseNoSteps)
{
    ka::ProgressDialog driver;
    // Equals the total to come, 8 tasks of 1000 steps, so the maximum cannot cut the count short.
    driver.SetMaximum(8000);
    // A pool of its own gives eight threads whatever the machine's core count, so that the calls
    // to Advance can overlap. An unguarded read and write of the position would then lose steps
    // and end below 8000.
    QThreadPool pool;
    pool.setMaxThreadCount(8);
    QVector<QFuture<void>> tasks;
    for (int t = 0; t < 8; ++t) {
        tasks.append(QtConcurrent::run(&pool, [&] {
            for (int i = 0; i < 1000; ++i)
                driver.Advance(1);
        }));
    }
    for (QFuture<void>& task : tasks)
        task.waitForFinished();
    EXPECT_EQ(driver.Position(), 8000);
}

TEST(ProgressDialogTest, AWorkerReportingWhileWindowsCloseIsSafe)
{
    ka::ProgressDialog driver;
    std::atomic<bool> stop{false};
    std::atomic<int> reports{0};
    // Reports without pause across all the rounds below, so its calls fall before, during and
    // after the life of each window.
    QFuture<void> reporter = QtConcurrent::run([&] {
        while (!stop) {
            driver.SetLabelText(QStringLiteral("Writing meshes"));
            driver.Advance(1);
            driver.SetMaximum(1000);
            driver.SetTitle(QStringLiteral("Saving"));
            ++reports;
        }
    });
    for (int round = 0; round < 6; ++round) {
        QFutureWatcher<void> watcher;
        driver.WatchFinished(&watcher);
        // The short sleep is the whole operation: its end closes the window after about 30 ms and
        // starts the next round.
        watcher.setFuture(QtConcurrent::run([] { QThread::msleep(30); }));
        driver.Start(QStringLiteral("Saving Project File"), QStringLiteral("Writing to disk"), true);
        EXPECT_EQ(driver.Window(), nullptr);
        // Reports posted during the window's last moments arrive after it has gone.
        QCoreApplication::processEvents();
    }
    // The reporter uses the driver by reference, so it has to be stopped and waited for before the
    // driver is destroyed.
    stop = true;
    reporter.waitForFinished();
    // With no report made, the rounds above would have proved nothing.
    EXPECT_GT(reports.load(), 0);
}

TEST(ProgressDialogTest, WindowTakesPostedEvents)
{
    ka::ExtendedQProgressDialog window;
    // postEvent takes ownership of the event, which must therefore be on the heap and is not
    // deleted here. Events of equal priority arrive in posting order, so the range of 50 is in
    // place before the position 20.
    QCoreApplication::postEvent(&window, new ka::SetTitleEvent(QStringLiteral("T")));
    QCoreApplication::postEvent(&window, new ka::SetRangeEvent(50));
    QCoreApplication::postEvent(&window, new ka::SetPositionEvent(20));
    QCoreApplication::postEvent(&window, new ka::SetLabelEvent(QStringLiteral("L")));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("T"));
    EXPECT_EQ(window.maximum(), 50);
    EXPECT_EQ(window.value(), 20);
    EXPECT_EQ(window.labelText(), QStringLiteral("L"));
}

} // namespace
