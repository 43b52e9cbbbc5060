#include "XWindowList.h"

#include "common/Oem.h"
#include "document/Document.h"
#include "support/FileSizeLimit.h"
#include "support/ManagerProcess.h"
#include "support/NodeProcess.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <iostream>

namespace {

// The program beside the test programs in the build tree's bin folder.
QString ProgramPath()
{
    return ka::testing::BinaryDir() + QStringLiteral("/bin/zuno");
}

using ka::testing::XTopWindow;

// A sanitizer build starts and ends slowly on a busy machine: at load 66 on 15 cores one took over
// 90 s to show a project and another to end after its window closed.
constexpr int kStartTimeoutMs = 240000;

// Real key presses of the window system, sent to a window.
void XdoTool(const QStringList& arguments)
{
    QString output;
    EXPECT_EQ(ka::testing::RunProgram(QStringLiteral("xdotool"), arguments, &output, 30000), 0) << output.toStdString();
}

// The program itself, started on the virtual display as a user would start it.
class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X display (xvfb-run)";
        ASSERT_TRUE(QFileInfo(ProgramPath()).isExecutable()) << ProgramPath().toStdString();
        // The settings, data and runtime folders are the test run's temporary ones.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("ZUNO_TEST_GL_VERSION"));
        // No leak check of the started program: Qt's GL probe unloads Mesa's driver again before
        // exit, and the blocks the driver kept are then reported from no module a suppression can
        // name (the test processes load the driver for good first, tests/support/TestMain.cpp; the
        // program has no such hook, nor should it). What the program leaves is checked in-process
        // by the shell suites.
        environment.insert(QStringLiteral("LSAN_OPTIONS"),
                           environment.value(QStringLiteral("LSAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        program.setProcessEnvironment(environment);
        // The program's output goes to a file, not to the test's own pipes: a program left running
        // after a failed test must not keep the test runner waiting for the end of its output.
        ASSERT_TRUE(outputFolder.isValid());
        program.setStandardOutputFile(outputFolder.filePath(QStringLiteral("output.txt")));
        program.setStandardErrorFile(outputFolder.filePath(QStringLiteral("output.txt")), QIODevice::Append);
    }

    void TearDown() override
    {
        if (HasFailure()) {
            QFile output(outputFolder.filePath(QStringLiteral("output.txt")));
            if (output.open(QIODevice::ReadOnly))
                std::cerr << "program output:\n" << output.readAll().toStdString() << std::endl;
        }
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }

    void Start(const QStringList& arguments = {})
    {
        program.setProcessEnvironment([this] {
            QProcessEnvironment environment = program.processEnvironment();
            for (auto it = extraEnvironment.constBegin(); it != extraEnvironment.constEnd(); ++it)
                environment.insert(it.key(), it.value());
            return environment;
        }());
        program.start(ProgramPath(), arguments);
        ASSERT_TRUE(program.waitForStarted(10000));
    }

    // Waits for a viewable window of the program whose title matches, noting every title seen.
    XTopWindow WaitForWindow(const std::function<bool(const XTopWindow&)>& wanted, int timeoutMs = kStartTimeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs && program.state() == QProcess::Running) {
            // Other tests may show windows on the same display at the same time.
            for (const XTopWindow& window : ka::testing::XTopWindows()) {
                if (!window.viewable || window.pid != program.processId())
                    continue;
                titlesSeen.insert(window.title);
                if (wanted(window))
                    return window;
            }
            program.waitForFinished(100);
        }
        return XTopWindow();
    }

    // Sends the keys to the window, again every few seconds, until done sees one of the program's
    // windows (or the program has ended): without a window manager keys sent before the window is
    // the active one are lost, and a user would press again. The window done saw, or none.
    XTopWindow PressUntil(const XTopWindow& window, const QString& keys, const std::function<bool(const XTopWindow&)>& done)
    {
        const QString id = QString::number(window.id);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kStartTimeoutMs && program.state() == QProcess::Running) {
            XdoTool({QStringLiteral("windowfocus"), id});
            XdoTool({QStringLiteral("key"), QStringLiteral("--window"), id, keys});
            const XTopWindow shown = WaitForWindow(done, 5000);
            if (shown.id != 0)
                return shown;
        }
        return XTopWindow();
    }

    QString MainWindowTitle() const { return ka::Oem().String(ka::Oem::ApplicationName); }

    QTemporaryDir outputFolder;
    QProcess program;
    QHash<QString, QString> extraEnvironment;
    QSet<QString> titlesSeen;
};

TEST_F(ProgramTest, MachineWithoutOpenGL32IsRefusedBeforeTheMainWindow)
{
    extraEnvironment.insert(QStringLiteral("ZUNO_TEST_GL_VERSION"), QStringLiteral("3.1 Mesa 22.3.6"));
    Start();
    const XTopWindow box =
        WaitForWindow([](const XTopWindow& w) { return w.title.startsWith(QLatin1String("Machine Incompatible")); });
    ASSERT_NE(box.id, 0u) << "no refusal shown; titles seen: "
                          << qPrintable(QStringList(titlesSeen.values()).join(QLatin1String(", ")));
    EXPECT_FALSE(titlesSeen.contains(MainWindowTitle()));
    EXPECT_EQ(program.state(), QProcess::Running) << "waits for the user";

    ka::testing::XCloseWindow(box.id);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program.exitCode(), 0);
    EXPECT_FALSE(titlesSeen.contains(MainWindowTitle()));
}

TEST_F(ProgramTest, StartsToTheMainWindowAndQuitsCleanly)
{
    Start();
    const QString title = MainWindowTitle();
    ASSERT_FALSE(title.isEmpty());
    const XTopWindow main = WaitForWindow([&title](const XTopWindow& w) { return !w.splash && w.title.startsWith(title); });
    ASSERT_NE(main.id, 0u) << "no main window; titles seen: "
                           << qPrintable(QStringList(titlesSeen.values()).join(QLatin1String(", ")));
    EXPECT_FALSE(titlesSeen.contains(QStringLiteral("Machine Incompatible")));
    EXPECT_GT(main.geometry.width(), 200);
    EXPECT_GT(main.geometry.height(), 100);

    // Closed as a user would, once start-up is over: the splash has gone and the main window is the
    // program's only window. The window is looked up again before every close, since the toolkit may
    // replace a top-level's native window while it sets up the view; without a window manager a close
    // sent during that can be lost, and a user would simply click again.
    QElapsedTimer clock;
    clock.start();
    QStringList lastSeen;
    int closesSent = 0;
    while (clock.elapsed() < kStartTimeoutMs && program.state() == QProcess::Running) {
        QVector<XTopWindow> shown;
        lastSeen.clear();
        for (const XTopWindow& window : ka::testing::XTopWindows())
            if (window.viewable && window.pid == program.processId()) {
                shown.append(window);
                lastSeen << QStringLiteral("\"%1\" %2x%3%4").arg(window.title).arg(window.geometry.width())
                                .arg(window.geometry.height()).arg(window.splash ? " (splash)" : "");
            }
        if (shown.size() == 1 && !shown.front().splash && shown.front().title.startsWith(title)) {
            ka::testing::XCloseWindow(shown.front().id);
            ++closesSent;
            program.waitForFinished(3000);
        } else {
            program.waitForFinished(100);
        }
    }
    ASSERT_EQ(program.state(), QProcess::NotRunning)
        << "still running after " << closesSent << " closes of its main window; windows shown: "
        << qPrintable(lastSeen.join(QLatin1String(", ")));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

// The window reaches the screen before the lighting maps are made: the developer's start-up log
// names the first painted frame and, strictly later, the first lit one.
TEST_F(ProgramTest, PaintsItsWindowBeforeItsLightingMaps)
{
    const QString logPath = outputFolder.filePath(QStringLiteral("startup.log"));
    extraEnvironment.insert(QStringLiteral("ZUNO_STARTUP_LOG"), logPath);
    Start();
    QHash<QString, qint64> moments;
    const QRegularExpression line(QStringLiteral("^(first paint|lit) (\\d+) ms$"));
    QElapsedTimer clock;
    clock.start();
    while (!moments.contains(QStringLiteral("lit")) && clock.elapsed() < kStartTimeoutMs
           && program.state() == QProcess::Running) {
        program.waitForFinished(100);
        QFile log(logPath);
        if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        for (const QString& text : QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch match = line.match(text);
            ASSERT_TRUE(match.hasMatch()) << text.toStdString();
            moments.insert(match.captured(1), match.captured(2).toLongLong());
        }
    }
    ASSERT_TRUE(moments.contains(QStringLiteral("first paint")) && moments.contains(QStringLiteral("lit")))
        << "logged: " << moments.size() << " moments";
    EXPECT_GT(moments.value(QStringLiteral("first paint")), 0);
    EXPECT_LT(moments.value(QStringLiteral("first paint")), moments.value(QStringLiteral("lit")));
}

TEST_F(ProgramTest, OpensTheProjectNamedOnTheCommandLine)
{
    // As the desktop entry starts it: Exec=zuno %F.
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("argument"));
    const QString project = folder + QStringLiteral("/handed over.zun");
    {
        ka::Document document(false);
        document.Save(project, true, 4);
    }
    Start({project});
    const XTopWindow main = WaitForWindow([&project](const XTopWindow& w) { return w.title.contains(project); });
    EXPECT_NE(main.id, 0u) << "no window shows the project; titles seen: "
                           << qPrintable(QStringList(titlesSeen.values()).join(QLatin1String(", ")));
}

// What the process does with SIGXFSZ, as the system accounts for it: ignored (SigIgn) or caught by
// a handler (SigCgt).
bool FileSizeSignalIn(qint64 pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no status of process " << pid;
        return false;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGXFSZ - 1)) & 1) != 0;
    }
    ADD_FAILURE() << "process " << pid << " lists no " << field;
    return false;
}

bool IgnoresFileSizeSignal(qint64 pid)
{
    return FileSizeSignalIn(pid, "SigIgn:") && !FileSizeSignalIn(pid, "SigCgt:");
}

// A project of about 7 MB of points that compresses to some 4 MB: past a limit of 2 MB.
QString LargeProject(const QString& folder)
{
    ka::Model model = ka::testing::BoxModel(QVector3D(100, 100, 100), QVector3D(), Qt::red, Qt::white);
    model.metadata.name = QStringLiteral("Cloud");
    ka::Mesh& mesh = model.meshes[0];
    quint32 seed = 99;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24);
    };
    for (int i = 0; i < 145000; ++i) {
        mesh.vertices.append(QVector3D(next(), next(), next()));
        mesh.normals.append(QVector3D(next(), next(), next()));
    }
    ka::Document document(false);
    document.models = {model};
    const QString path = folder + QStringLiteral("/large.zun");
    document.Save(path, true, 4);
    return path;
}

constexpr qint64 kProgramFileSizeLimit = 2 << 20;

// Past a file-size limit (ulimit -f) a save of the program fails and says why, instead of the
// system's signal ending it with the user's work. The program is started with the signal at its
// default action, so what is seen is the program's doing and that of every library it loads (the
// OpenCL driver's compiler catches the signal too).
TEST_F(ProgramTest, ASavePastAFileSizeLimitSaysSoAndTheProgramLivesOn)
{
    ASSERT_TRUE(ka::testing::HaveTool(QStringLiteral("xdotool"))) << "scripts/setup installs xdotool";
    const QString project = LargeProject(ka::testing::MakeTempFolder(QStringLiteral("limited")));
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();
    ASSERT_GT(saved.size(), kProgramFileSizeLimit);
    {
        const ka::testing::DefaultFileSizeSignal standard;
        Start({project});
    }
    const XTopWindow main = WaitForWindow([&project](const XTopWindow& w) { return w.title.contains(project); });
    ASSERT_NE(main.id, 0u) << "no window shows the project; titles seen: "
                           << qPrintable(QStringList(titlesSeen.values()).join(QLatin1String(", ")));
    // The limit comes once the project is open: opening it under the limit is refused as well.
    QString output;
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("prlimit"),
                                      {QStringLiteral("--pid"), QString::number(program.processId()),
                                       QStringLiteral("--fsize=%1:").arg(kProgramFileSizeLimit)},
                                      &output),
              0)
        << output.toStdString();

    // File > Save by its key: refused, with the program's message.
    const XTopWindow box = PressUntil(main, QStringLiteral("ctrl+s"), [this](const XTopWindow& w) {
        return w.title == QStringLiteral("Unable to Save");
    });
    ASSERT_EQ(program.state(), QProcess::Running)
        << "the program ended on the save: " << (program.exitStatus() == QProcess::CrashExit ? "signal " : "code ")
        << program.exitCode();
    ASSERT_NE(box.id, 0u) << "no message; titles seen: "
                          << qPrintable(QStringList(titlesSeen.values()).join(QLatin1String(", ")));
    ka::testing::KeepImage(QGuiApplication::primaryScreen()->grabWindow(box.id).toImage(),
                           QStringLiteral("program-save-past-file-size-limit.png"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == saved) << "the project file stays as it was";
    file.close();

    // Answered, the program goes on: without the limit the same key saves the project, with its
    // preview picture after it.
    ka::testing::XCloseWindow(box.id);
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("prlimit"),
                                      {QStringLiteral("--pid"), QString::number(program.processId()),
                                       QStringLiteral("--fsize=unlimited:")},
                                      &output),
              0)
        << output.toStdString();
    PressUntil(main, QStringLiteral("ctrl+s"), [&project, &saved](const XTopWindow&) {
        return QFileInfo(project).size() > saved.size();
    });
    EXPECT_GT(QFileInfo(project).size(), saved.size()) << "saved once the limit is gone";
    EXPECT_EQ(program.state(), QProcess::Running);
}

// The render node and the manager write past the limit too (renders, logs): they ignore the signal
// themselves, and no library of theirs catches it. A plain process started the same way shows that
// the check sees the default action.
TEST_F(ProgramTest, TheNodeAndTheManagerIgnoreTheFileSizeSignal)
{
    const ka::testing::DefaultFileSizeSignal standard; // for every process this test starts
    QProcess plain;
    plain.start(QStringLiteral("cat"), QStringList());
    ASSERT_TRUE(plain.waitForStarted(10000));
    EXPECT_FALSE(IgnoresFileSizeSignal(plain.processId()));
    plain.kill();
    plain.waitForFinished(5000);

    ka::testing::NodeProcess node(QStringLiteral("limited"));
    ASSERT_NE(node.Port(), 0) << node.Log().toStdString();
    EXPECT_TRUE(IgnoresFileSizeSignal(node.Pid())) << "the render node";

    ka::testing::ManagerProcess manager(ka::testing::MakeTempFolder(QStringLiteral("hot")));
    ASSERT_TRUE(ka::testing::WaitFor([&manager] { return manager.Output().contains(QStringLiteral("Waiting for jobs")); }))
        << manager.Output().toStdString();
    EXPECT_TRUE(IgnoresFileSizeSignal(manager.Pid())) << "the render manager";
}

} // namespace
