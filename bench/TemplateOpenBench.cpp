// Opening the shrink sleeve ("Shrink Film"), "Sealed Shrink" and "Shaped Bag" dialogs from the
// main window's template library as the user does: a 60 x 120 x 60 mm pack opened and selected, a
// double click on the library entry, the dialog closed again once it has shown. Each row is one
// opening; run it with --benchmark_repetitions=5 for the medians. Needs a display: run it under
// xvfb-run -a -s "-screen 0 1920x1080x24".
//
// Figures of one opening, from the double click:
// - the manual time: wall time until the first paint of the dialog's shown window is done (what
//   the window system then puts on the screen);
// - first_paint_cpu_ms: the process's processor time (all threads) until then;
// - ready_ms, ready_cpu_ms: until the dialog is filled in: its preview has painted with no busy
//   pointer left (the same moment as the first paint where the dialog builds everything first).

#include "BenchTiming.h"

#include "common/AppGlobals.h"
#include "common/AppSettings.h"
#include "common/Oem.h"
#include "common/SharedDataFolder.h"
#include "dialogs/MainStatusBar.h"
#include "dialogs/ProgressDialog.h"
#include "dialogs/WidgetPrompt.h"
#include "dialogs/prompt/Prompt.h"
#include "docks/TemplateDockWidget.h"
#include "document/Document.h"
#include "shell/MainWin.h"
#include "shell/Startup.h"

#include "support/ScriptedPrompts.h"
#include "support/TestModels.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QListWidget>
#include <QOpenGLWidget>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <QWindow>

#include <chrono>
#include <ctime>
#include <memory>

namespace {

double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return 1e3 * double(t.tv_sec) + 1e-6 * double(t.tv_nsec);
}

double WallMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

struct Opening
{
    double start = 0.0, startCpu = 0.0;
    double firstPaint = -1.0, firstPaintCpu = -1.0;
    double ready = -1.0, readyCpu = -1.0;
    QString className;
};

/// Watches every event of the application while one dialog opens.
class OpeningWatch : public QObject
{
public:
    explicit OpeningWatch(Opening& opening) : m_opening(opening) { qApp->installEventFilter(this); }
    ~OpeningWatch() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        auto* dialog = qobject_cast<QDialog*>(widget->window());
        if (!dialog || dialog->metaObject()->className() != m_kind)
            return false;
        // The toolkit may paint the window once before the window system shows it.
        const QWindow* shown = dialog->windowHandle();
        if (!shown || !shown->isExposed())
            return false;
        if (!m_dialog) {
            m_dialog = dialog;
            m_opening.className = QLatin1String(dialog->metaObject()->className());
            // Runs once the paint pass this event belongs to (and its flush) is over.
            QTimer::singleShot(0, this, [this] {
                m_opening.firstPaint = WallMs();
                m_opening.firstPaintCpu = ProcessCpuMs();
                Finish();
            });
        }
        if (qobject_cast<QOpenGLWidget*>(widget) && m_opening.ready < 0.0 && !m_readyPending) {
            m_readyPending = true;
            // Filled in: a paint of the preview that leaves no busy pointer behind.
            QTimer::singleShot(0, this, [this] {
                m_readyPending = false;
                if (QGuiApplication::overrideCursor())
                    return;
                m_opening.ready = WallMs();
                m_opening.readyCpu = ProcessCpuMs();
                Finish();
            });
        }
        return false;
    }

    QByteArray m_kind;

private:
    void Finish()
    {
        if (m_opening.firstPaint >= 0.0 && m_opening.ready >= 0.0 && m_dialog)
            QTimer::singleShot(0, m_dialog.data(), &QDialog::reject);
    }

    Opening& m_opening;
    QPointer<QDialog> m_dialog;
    bool m_readyPending = false;
};

struct Bench
{
    std::unique_ptr<ka::MainWin> window;
    QListWidget* list = nullptr;
};

Bench& TheBench()
{
    static Bench bench;
    return bench;
}

void OpenWindow()
{
    Bench& b = TheBench();
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("pack.zun"));
    {
        ka::Document saved(false);
        saved.models = {ka::testing::BoxModel(QVector3D(60, 120, 60), QVector3D(0, 60, 0), QColor(200, 120, 60),
                                              Qt::black)};
        saved.Save(path, true, 4);
    }
    b.window = std::make_unique<ka::MainWin>();
    b.window->resize(1600, 1000);
    b.window->show();
    if (!QTest::qWaitForWindowExposed(b.window.get()))
        qFatal("the main window never showed");
    ka::testing::ScriptedPrompts::Instance().AnswerFiles({path});
    b.window->findChild<QAction*>(QStringLiteral("actionOpen"))->trigger();
    const QSharedPointer<ka::Document> document = b.window->CurrentDocument();
    const uint pack = uint(document->models.value(0).Id());
    document->SetSelection({pack}, document->IdsBelow(pack));
    auto* dock = b.window->findChild<ka::TemplateDockWidget*>();
    dock->show();
    dock->raise();
    dock->UpdateTemplates(true, true);
    b.list = dock->findChild<QListWidget*>(QStringLiteral("templateListWidget"));
    QTest::qWait(200);
}

void BM_OpenDialog(benchmark::State& state, const char* kind, const char* className)
{
    Bench& b = TheBench();
    const QList<QListWidgetItem*> items = b.list->findItems(QLatin1String(kind), Qt::MatchExactly);
    if (items.size() != 1) {
        state.SkipWithError("the library does not list the kind");
        return;
    }
    for (auto _ : state) {
        b.list->setCurrentItem(items.first());
        b.list->scrollToItem(items.first());
        QTest::qWait(50);
        const QPoint centre = b.list->visualItemRect(items.first()).center();
        QTest::mouseClick(b.list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::qWait(400); // no double click of the one before
        Opening opening;
        OpeningWatch watch(opening);
        watch.m_kind = className;
        opening.start = WallMs();
        opening.startCpu = ProcessCpuMs();
        QTest::mouseDClick(b.list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        if (opening.firstPaint < 0.0 || opening.ready < 0.0) {
            state.SkipWithError("the dialog did not open and paint");
            return;
        }
        state.SetIterationTime((opening.firstPaint - opening.start) / 1e3);
        state.counters["first_paint_cpu_ms"] = opening.firstPaintCpu - opening.startCpu;
        state.counters["ready_ms"] = opening.ready - opening.start;
        state.counters["ready_cpu_ms"] = opening.readyCpu - opening.startCpu;
        ka::AppGlobals::UndoStack()->clear();
        QTest::qWait(200);
    }
}

void Register()
{
    struct Kind
    {
        const char* row;
        const char* kind;
        const char* className;
    };
    static const Kind kinds[] = {{"ShrinkFilm", "Shrink Film", "ka::ShrinkTemplate"},
                                 {"SealedShrink", "Sealed Shrink", "ka::SealedShrinkTemplate"},
                                 {"ShapedBag", "Shaped Bag", "ka::ShapedBagTemplate"}};
    for (const Kind& k : kinds) {
        benchmark::RegisterBenchmark((std::string("BM_OpenDialog/") + k.row).c_str(), BM_OpenDialog, k.kind,
                                     k.className)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool listing = ka::bench::ListingOnly(argc, argv);
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/zuno-bench-XXXXXX"));
    const QString base = root.path();
    for (const char* sub : {"config", "data", "cache", "runtime", "shared"})
        QDir().mkpath(base + QLatin1Char('/') + QLatin1String(sub));
    QFile::setPermissions(base + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_CONFIG_HOME", (base + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (base + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (base + QStringLiteral("/cache")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (base + QStringLiteral("/runtime")).toLocal8Bit());
    qputenv(ka::kSharedDataFolderEnv, (base + QStringLiteral("/shared")).toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, base + QStringLiteral("/config"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, base + QStringLiteral("/config"));

    Register();
    benchmark::Initialize(&argc, argv);
    if (listing) {
        benchmark::RunSpecifiedBenchmarks();
        return 0;
    }

    // As start-up does, before the application object.
    ka::bench::KeepGlDriverLoaded();
    ka::ConfigureOpenGL();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    static ka::Oem oem;
    ka::AppGlobals::SetBranding(&oem);
    QCoreApplication::setApplicationName(oem.String(ka::Oem::ApplicationName));
    QCoreApplication::setOrganizationName(oem.String(ka::Oem::CompanyName));
    static ka::AppSettings settings;
    ka::AppGlobals::SetSettings(&settings);
    ka::InstallSharedData(ka::ShippedDataFolder());
    static QUndoStack undoStack;
    ka::AppGlobals::SetUndoStack(&undoStack);
    static ka::ProgressDialog progress;
    ka::AppGlobals::SetProgressDriver(&progress);
    static ka::MainStatusBar statusChannel;
    ka::AppGlobals::SetStatusChannel(&statusChannel);
    ka::WidgetPrompt::Install();
    // Any question on the way takes its default answer rather than waiting for a hand.
    ka::Prompt::SetHandler(&ka::testing::ScriptedPrompts::Instance());

    OpenWindow();
    benchmark::RunSpecifiedBenchmarks();
    TheBench().window.reset();
    ka::Prompt::SetHandler(nullptr);
    return 0;
}
