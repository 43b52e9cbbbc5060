#include "support/FullDisk.h"

#include "support/FileSizeLimit.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace ka::testing {

namespace {

const char* const kVariable = "ZUNO_FULL_DISK";
constexpr int kCannotMount = 77;

// Starts this test program again for test alone, through program and its arguments (which end
// with the program's own path and arguments), and waits for it.
FullDiskRun RunSelf(const QString& test, const QString& program, QStringList arguments, const QString& folder)
{
    FullDiskRun run;
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!folder.isEmpty())
        environment.insert(QLatin1String(kVariable), folder);
    // The leak check stops the child's threads with ptrace, which a user namespace may refuse.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    child.setProcessEnvironment(environment);
    arguments << QCoreApplication::applicationFilePath() << QStringLiteral("--gtest_also_run_disabled_tests")
              << QStringLiteral("--gtest_filter=") + test;
    bool started = false;
    {
        const DefaultFileSizeSignal standard;
        child.start(program, arguments);
        started = child.waitForStarted(10000);
    }
    if (!started) {
        run.output = program + QStringLiteral(" does not start: ") + child.errorString();
        return run;
    }
    child.waitForFinished(120000);
    run.output = QString::fromLocal8Bit(child.readAll());
    run.started = true;
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    if (child.exitStatus() != QProcess::NormalExit)
        run.output += QStringLiteral("\n(the child ended by signal %1)").arg(child.exitCode());
    if (!run.output.contains(QLatin1String("[ RUN      ]")))
        run.exitCode = run.exitCode == 0 ? -1 : run.exitCode; // the test did not run at all
    return run;
}

} // namespace

FullDiskRun RunWithFullDisk(const QString& test, int sizeKb)
{
    const QString folder = MakeTempFolder(QStringLiteral("full-disk"));
    const QString script = QStringLiteral("mount -t tmpfs -o size=%1k tmpfs \"$1\" || exit %2; shift; exec \"$@\"")
                               .arg(sizeKb)
                               .arg(kCannotMount);
    FullDiskRun run = RunSelf(test, QStringLiteral("unshare"),
                              {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
                               QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), folder},
                              folder);
    // unshare itself fails (1) when the namespaces are refused, before the script runs.
    if (run.exitCode == kCannotMount || run.output.startsWith(QLatin1String("unshare:")))
        run.started = false;
    return run;
}

FullDiskRun RunWithFileSizeLimit(const QString& test, qint64 limitBytes)
{
    // ulimit -f counts blocks of 512 bytes in a POSIX shell.
    const QString script = QStringLiteral("ulimit -f %1 || exit %2; exec \"$@\"").arg((limitBytes + 511) / 512).arg(kCannotMount);
    return RunSelf(test, QStringLiteral("sh"), {QStringLiteral("-c"), script, QStringLiteral("sh")}, QString());
}

QString FullDiskFolder()
{
    return qEnvironmentVariable(kVariable);
}

bool RemountReadOnly(const QString& folder)
{
    return ::mount(nullptr, QFile::encodeName(folder).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

bool FillDisk(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/filler"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    static const char block[4096] = {};
    bool full = false;
    for (int i = 0; i < (1 << 20) && !full; ++i) {
        // Then byte by byte, so that not even a few bytes are left.
        const ssize_t step = ::write(fd, block, sizeof block);
        if (step < 0)
            full = errno == ENOSPC;
    }
    while (full && ::write(fd, block, 1) == 1) {
    }
    ::close(fd);
    return full;
}

} // namespace ka::testing
