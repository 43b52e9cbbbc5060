#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "common/AppGlobals.h"
#include "dialogs/ExtendedQProgressDialog.h"
#include "dialogs/ProgressDialog.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStatusBar>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <future>
#include <csignal>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ka::testing::ScriptedPrompts;

// A cancelled import gives the window back at once: the reader goes on in the background and
// what it reads is dropped. The stand-in for a slow file is a named pipe, whose reader waits until
// a writer comes, here a thread that writes once the window is back (or after half a minute, when
// the window waits for the reader and the test fails).
TEST(MainWinImportCancel, ACancelledImportLeavesTheWindowAtOnceAndDropsTheModel)
{
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("import-cancel"));
    const QString pipe = folder + QStringLiteral("/slow.stl");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    auto window = std::make_unique<ka::MainWin>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QSharedPointer<ka::Document> document = window->CurrentDocument();
    auto& prompts = ScriptedPrompts::Instance();
    prompts.AnswerFiles({pipe});
    prompts.AnswerMessage(ka::PromptButton::No); // no smoothing

    // The import may open and close the pipe (its format check) before the writer's write: that write
    // then fails with EPIPE instead of ending the test process.
    struct IgnorePipeSignal
    {
        void (*previous)(int) = std::signal(SIGPIPE, SIG_IGN);
        ~IgnorePipeSignal() { std::signal(SIGPIPE, previous); }
    } ignorePipeSignal;
    std::promise<void> windowBack;
    std::future<void> whenWindowBack = windowBack.get_future();
    std::atomic<bool> wrote{false};
    std::thread writer([pipe, &whenWindowBack, &wrote] {
        whenWindowBack.wait_for(std::chrono::seconds(30));
        wrote = true;
        const int fd = open(QFile::encodeName(pipe).constData(), O_WRONLY);
        if (fd >= 0) {
            const char stl[] = "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                               "vertex 0 1 0\nendloop\nendfacet\nendsolid t\n";
            const ssize_t written = write(fd, stl, sizeof stl - 1);
            (void)written;
            close(fd);
        }
    });
    // Cancel as soon as the progress window runs.
    bool cancelled = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (ka::ExtendedQProgressDialog* progress = ka::AppGlobals::ProgressDriver()->Window()) {
            if (progress->isVisible() && !cancelled) {
                cancelled = true;
                Q_EMIT progress->canceled();
            }
        }
    });
    poll.start(20);
    window->Form().actionImport->trigger();
    const bool readerFedFirst = wrote;
    windowBack.set_value();
    poll.stop();
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(readerFedFirst) << "the window waited for the reader";
    EXPECT_TRUE(document->models.isEmpty());

    writer.join();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(document->models.isEmpty()) << "the late model is dropped";
    EXPECT_EQ(prompts.Messages().size(), 1) << "only the smoothing question, no failure";
}

} // namespace
