#include "dialogs/SectionalProgressBar.h"
#include "dialogs/SplitProgressBar.h"
#include "dialogs/SplitProgressDialog.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

struct BarForm
{
    BarForm()
    {
        form.resize(420, 160);
        for (QWidget* w : {static_cast<QWidget*>(&bar), static_cast<QWidget*>(&companion),
                           static_cast<QWidget*>(&cancel), static_cast<QWidget*>(&other)})
            w->setParent(&form);
        bar.setGeometry(10, 10, 300, 24);
        companion.setGeometry(10, 44, 300, 24);
        companion.setText(QStringLiteral("Uploading files"));
        cancel.setGeometry(320, 10, 90, 30);
        cancel.setText(QStringLiteral("Cancel"));
        other.setGeometry(10, 100, 120, 30);
        other.setText(QStringLiteral("Delete model"));
        form.show();
    }
    QWidget form;
    QProgressBar bar;
    QLabel companion;
    QPushButton cancel;
    QPushButton other;
};

TEST(ProgressBarsTest, SplitBarShowsThousandthsAndHidesWhenDone)
{
    {
        // No companion and no button: only the bar comes and goes, once the work has run a second.
        BarForm f;
        ka::SplitProgressBar progress(&f.bar, nullptr, nullptr);
        EXPECT_FALSE(f.bar.isVisible());
        EXPECT_EQ(f.bar.maximum(), 1000);
        QThread::msleep(1010);
        // The bar shows what the progress window shows (499 of 1000 for 0.4999, its own test).
        const float fractions[] = {0.4999f, 1.0f, 0.0f};
        ka::SplitProgressDialog window(QString(), QString(), true, false, nullptr);
        for (const float fraction : fractions) {
            progress.setProgress(fraction);
            window.setProgress(fraction);
            EXPECT_TRUE(f.bar.isVisible());
            EXPECT_EQ(f.bar.value(), window.Window().value()) << fraction;
        }
        EXPECT_EQ(f.bar.value(), 0);
        progress.setProgress(0.4999f);
        EXPECT_EQ(f.bar.value(), 499);
        EXPECT_TRUE(f.companion.isVisible()) << "not the bar's companion";
        EXPECT_TRUE(f.cancel.isVisible());
        progress.finished();
        EXPECT_EQ(f.bar.value(), 1000);
        EXPECT_FALSE(f.bar.isVisible());
        EXPECT_TRUE(f.companion.isVisible());
        EXPECT_FALSE(progress.cancelled());
    }
    {
        BarForm f;
        ka::SplitProgressBar progress(&f.bar, &f.companion, &f.cancel);
        EXPECT_FALSE(f.companion.isVisible());
        EXPECT_FALSE(f.cancel.isVisible());
        progress.setProgress(0.25f);
        EXPECT_TRUE(f.companion.isVisible());
        EXPECT_TRUE(f.cancel.isVisible());
        ka::testing::KeepScreenshot(f.form, QStringLiteral("split-bar.png"));
        f.cancel.click();
        EXPECT_TRUE(progress.cancelled());
        EXPECT_FALSE(f.bar.isVisible());
        EXPECT_FALSE(f.cancel.isVisible());
        progress.finished();
        EXPECT_TRUE(progress.cancelled()) << "a cancel is remembered for the object's life";
    }
    {
        // A null bar reports nothing, yet Cancel still counts.
        BarForm f;
        ka::SplitProgressBar progress(nullptr, &f.companion, &f.cancel);
        progress.setProgress(0.5f);
        progress.finished();
        EXPECT_FALSE(f.companion.isVisible());
        EXPECT_FALSE(progress.cancelled());
        f.cancel.click();
        EXPECT_TRUE(progress.cancelled());
    }
}

/// A widget that counts its paints, standing for the 3D view beside a bar.
class PaintCounter : public QWidget
{
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(ProgressBarsTest, QuickWorkWithoutCancelNeitherShowsTheBarNorRepaints)
{
    BarForm f;
    PaintCounter view(&f.form);
    view.setGeometry(140, 100, 100, 40);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.form));
    QCoreApplication::processEvents();
    const int before = view.paints;
    {
        ka::SplitProgressBar progress(&f.bar, nullptr, nullptr);
        view.update(); // the view has a new picture to draw when the work reports
        for (const float fraction : {0.0f, 0.5f, 1.0f})
            progress.setProgress(fraction);
        EXPECT_FALSE(progress.cancelled());
        EXPECT_FALSE(f.bar.isVisible()) << "no bar in the work's first second";
        EXPECT_EQ(view.paints, before) << "no report drew the window";
        QThread::msleep(1010);
        progress.setProgress(0.75f);
        EXPECT_TRUE(f.bar.isVisible()) << "longer work shows its bar";
        EXPECT_EQ(f.bar.value(), 750);
        EXPECT_GT(view.paints, before) << "and draws what was due";
        progress.finished();
        EXPECT_FALSE(f.bar.isVisible());
    }
    {
        // With a Cancel button the first report shows the bar at once, so that quick work can be stopped.
        ka::SplitProgressBar progress(&f.bar, nullptr, &f.cancel);
        progress.setProgress(0.25f);
        EXPECT_TRUE(f.bar.isVisible());
        EXPECT_TRUE(f.cancel.isVisible());
        progress.finished();
    }
}

TEST(ProgressBarsTest, SectionalBarSharesOneBarBetweenReporters)
{
    {
        BarForm f;
        ka::SectionalProgressBar progress(1, &f.bar, &f.companion, &f.cancel);
        EXPECT_FALSE(f.bar.isVisible());
        const int reporter = 0;
        progress.SetProgress(0.25f, &reporter);
        EXPECT_EQ(f.bar.maximum(), 1000);
        EXPECT_EQ(f.bar.value(), 250);
        EXPECT_TRUE(f.companion.isVisible());
    }
    {
        BarForm f;
        ka::SectionalProgressBar progress(3, &f.bar, &f.companion, &f.cancel);
        const int reporters[3] = {};
        progress.SetProgress(0.2f, &reporters[0]);
        progress.SetProgress(1.0f, &reporters[0]); // replaces its earlier report
        progress.SetProgress(0.5f, &reporters[1]);
        progress.SetProgress(0.0f, &reporters[2]);
        EXPECT_EQ(f.bar.value() * 2, f.bar.maximum()) << "one and a half of three sections";
        ka::testing::KeepScreenshot(f.form, QStringLiteral("sectional-bar.png"));
        progress.Finish();
        EXPECT_EQ(f.bar.value(), f.bar.maximum());
        EXPECT_TRUE(f.bar.isVisible()) << "a finished bar stays";
        EXPECT_FALSE(f.companion.isVisible());
        EXPECT_FALSE(f.cancel.isVisible());
        EXPECT_FALSE(progress.IsCancelled());
    }
    {
        BarForm f;
        ka::SectionalProgressBar silent(2, nullptr, &f.companion, &f.cancel);
        const int reporter = 0;
        silent.SetProgress(0.5f, &reporter);
        silent.Finish();
        EXPECT_FALSE(f.companion.isVisible());
        f.cancel.click();
        EXPECT_TRUE(silent.IsCancelled());
    }
}

/// Two OpenGL contexts on one surface: the operation's, current before each report, and an
/// intruder that events and paints handled during the report make current.
class ContextFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        surface.create();
        ASSERT_TRUE(operation.create());
        ASSERT_TRUE(intruder.create());
        ASSERT_TRUE(operation.makeCurrent(&surface));
    }
    void TearDown() override { operation.doneCurrent(); }

    /// Posts an event whose handling makes the intruding context current, then reports.
    void Report(const char* what, const std::function<void()>& report)
    {
        ASSERT_TRUE(operation.makeCurrent(&surface));
        QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
        report();
        EXPECT_EQ(QOpenGLContext::currentContext(), &operation) << what;
    }

    class Handler : public QObject
    {
    public:
        explicit Handler(ContextFixture* f) : fixture(f) {}
        bool event(QEvent* e) override
        {
            if (e->type() != QEvent::User)
                return QObject::event(e);
            fixture->intruder.makeCurrent(&fixture->surface);
            ++fixture->intrusions;
            return true;
        }
        ContextFixture* fixture;
    };

    /// A bar whose painting makes the intruding context current, as an OpenGL view repainted
    /// beside it would.
    class IntrudingBar : public QProgressBar
    {
    public:
        explicit IntrudingBar(ContextFixture* f) : fixture(f) {}
        void paintEvent(QPaintEvent* e) override
        {
            QProgressBar::paintEvent(e);
            fixture->intruder.makeCurrent(&fixture->surface);
            ++fixture->intrusions;
        }
        ContextFixture* fixture;
    };

    QOffscreenSurface surface;
    QOpenGLContext operation;
    QOpenGLContext intruder;
    Handler handler{this};
    int intrusions = 0;
};

TEST_F(ContextFixture, EveryReportLeavesTheOperationsContextCurrent)
{
    {
        ka::SplitProgressDialog dialog(QStringLiteral("Export"), QStringLiteral("Exporting file"), false, false, nullptr);
        Report("dialog setTitle", [&] { dialog.setTitle(QStringLiteral("Export")); });
        Report("dialog setLabel", [&] { dialog.setLabel(QStringLiteral("Exporting STL file")); });
        Report("dialog setProgress", [&] { dialog.setProgress(0.5f); });
        Report("dialog cancelled", [&] { dialog.cancelled(); });
        Report("dialog finished", [&] { dialog.finished(); });
    }
    const int afterDialog = intrusions;
    EXPECT_GE(afterDialog, 5) << "each report handled the posted event";
    QWidget form;
    form.resize(320, 80);
    IntrudingBar bar(this);
    bar.setParent(&form);
    bar.setGeometry(10, 10, 300, 24);
    QPushButton cancel(&form);
    cancel.setGeometry(10, 40, 80, 30);
    form.show();
    // An immediate repaint needs the window on the screen, which a busy display can take a while to do.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    {
        ka::SplitProgressBar progress(&bar, nullptr, &cancel);
        Report("bar setProgress", [&] { progress.setProgress(0.3f); });
        Report("bar cancelled", [&] { progress.cancelled(); });
        Report("bar finished", [&] { progress.finished(); });
    }
    {
        ka::SectionalProgressBar progress(2, &bar, nullptr, &cancel);
        const int reporter = 0;
        const int before = intrusions;
        ASSERT_TRUE(operation.makeCurrent(&surface));
        progress.SetProgress(0.5f, &reporter);
        EXPECT_GT(intrusions, before) << "the bar was repainted at once";
        EXPECT_EQ(QOpenGLContext::currentContext(), &operation) << "sectional SetProgress";
        progress.Finish();
        EXPECT_EQ(QOpenGLContext::currentContext(), &operation) << "sectional Finish";
    }
    EXPECT_GT(intrusions, afterDialog);
}

// ---- Window-system input during a report (real X events through xdotool) ----

class KeyCounter : public QWidget
{
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

void XdoTool(const QStringList& arguments)
{
    QString output;
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("xdotool"), arguments, &output, 10000), 0) << output.toStdString();
}

QStringList ClickAt(const QWidget& widget)
{
    const QPoint p = widget.mapToGlobal(widget.rect().center());
    return {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()), QStringLiteral("click"),
            QStringLiteral("1")};
}

void Activate(QWidget& window)
{
    window.activateWindow();
    window.raise();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 5000));
}

class WindowInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ka::testing::HaveTool(QStringLiteral("xdotool"))) << "scripts/setup installs xdotool";
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        main.setFocusPolicy(Qt::StrongFocus);
        main.setGeometry(20, 40, 360, 220);
        other.setParent(&main);
        other.setText(QStringLiteral("Delete model"));
        other.setFocusPolicy(Qt::NoFocus);
        other.setGeometry(20, 150, 140, 40);
        QObject::connect(&other, &QPushButton::clicked, [this] { ++otherClicks; });
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    }

    /// Reports for a while as an operation would, with the given report; returns the largest
    /// number of keys and clicks the main window had taken meanwhile.
    int Operate(const std::function<void(int)>& report)
    {
        int seen = 0;
        for (int i = 0; i < 40; ++i) {
            report(i);
            seen = std::max(seen, main.keys + otherClicks);
            QThread::msleep(5);
        }
        return seen;
    }

    KeyCounter main;
    QPushButton other;
    int otherClicks = 0;
};

TEST_F(WindowInput, WithoutCancelInputWaitsUntilTheOperationEnds)
{
    const struct
    {
        const char* what;
        bool bar;
    } cases[] = {{"bar in a form", true}, {"progress window", false}};
    for (const auto& c : cases) {
        main.keys = 0;
        QProgressBar bar(&main);
        bar.setGeometry(20, 20, 300, 24);
        std::unique_ptr<ka::Progress> progress;
        if (c.bar) {
            progress = std::make_unique<ka::SplitProgressBar>(&bar, nullptr, nullptr);
        } else {
            auto dialog = std::make_unique<ka::SplitProgressDialog>(QStringLiteral("Export"), QStringLiteral("Exporting file"),
                                                                    true, false, &main);
            dialog->Window().move(420, 40);
            progress = std::move(dialog);
        }
        progress->setProgress(0.0f);
        Activate(main);
        main.setFocus();
        // The X server's input focus may have gone with an earlier window Qt still counts active.
        XdoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(main.winId()),
                 QStringLiteral("key"), QStringLiteral("a")});
        const int during = Operate([&](int i) { progress->setProgress(float(i) / 40.0f); });
        EXPECT_EQ(during, 0) << c.what << ": no key reached the window while the operation ran";
        progress.reset();
        // Qt's X connection hands on input it held back at its next event from the server; a
        // pointer move stands for whatever the user does next.
        XdoTool({QStringLiteral("mousemove_relative"), QStringLiteral("1"), QStringLiteral("0")});
        QElapsedTimer wait;
        wait.start();
        while (main.keys == 0 && wait.elapsed() < 3000)
            QTest::qWait(10);
        EXPECT_EQ(main.keys, 1) << c.what << ": the key arrives once the operation is over";
    }
}

TEST_F(WindowInput, WithCancelOnlyTheCancelControlTakesInput)
{
    const struct
    {
        const char* what;
        bool bar;
    } cases[] = {{"progress window", false}, {"bar in a form", true}};
    for (const auto& c : cases) {
        otherClicks = 0;
        QProgressBar bar(&main);
        bar.setGeometry(20, 20, 200, 24);
        QPushButton cancel(QStringLiteral("Cancel"), &main);
        cancel.setGeometry(240, 20, 100, 40);
        std::unique_ptr<ka::Progress> progress;
        QWidget* cancelControl = nullptr;
        ka::SplitProgressDialog* dialog = nullptr;
        if (c.bar) {
            progress = std::make_unique<ka::SplitProgressBar>(&bar, nullptr, &cancel);
            cancelControl = &cancel;
        } else {
            auto window = std::make_unique<ka::SplitProgressDialog>(QStringLiteral("Export"),
                                                                    QStringLiteral("Exporting file"), false, false, &main);
            window->Window().move(420, 40);
            dialog = window.get();
            cancelControl = window->Window().findChild<QPushButton*>();
            progress = std::move(window);
        }
        ASSERT_TRUE(cancelControl) << c.what;
        progress->setProgress(0.1f);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(cancelControl->window()));
        QTest::qWait(50);
        if (dialog)
            ka::testing::KeepScreenshot(dialog->Window(), QStringLiteral("split-progress-dialog.png"));
        else
            ka::testing::KeepScreenshot(main, QStringLiteral("form-with-split-bar.png"));
        // A click on the main window's button, then one on Cancel, while the operation reports.
        XdoTool(ClickAt(other) + ClickAt(*cancelControl));
        QElapsedTimer wait;
        wait.start();
        bool cancelled = false;
        while (!cancelled && wait.elapsed() < 5000) {
            progress->setProgress(0.2f);
            cancelled = progress->cancelled();
        }
        EXPECT_TRUE(cancelled) << c.what << ": the Cancel click came through";
        EXPECT_EQ(otherClicks, 0) << c.what << ": the other button took no click";
        progress.reset();
        QTest::qWait(100);
        EXPECT_EQ(otherClicks, 0) << c.what << ": nor afterwards";
    }
}

} // namespace
