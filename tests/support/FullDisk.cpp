#include "support/FullDisk.h"

#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ka::testing {

namespace {
const char* const kVariable = "ZUNO_FULL_DISK";
constexpr int kCannotMount = 77;
} // namespace

FullDiskRun RunWithFullDisk(const QString& test, int sizeKb)
{
    FullDiskRun run;
    const QString folder = MakeTempFolder(QStringLiteral("full-disk"));
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kVariable), folder);
    // The leak check stops the child's threads with ptrace, which a user namespace may refuse.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    child.setProcessEnvironment(environment);
    const QString script = QStringLiteral("mount -t tmpfs -o size=%1k tmpfs \"$1\" || exit %2; shift; exec \"$@\"")
                               .arg(sizeKb)
                               .arg(kCannotMount);
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
                 QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), folder,
                 QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=") + test});
    if (!child.waitForStarted(10000)) {
        run.output = QStringLiteral("unshare does not start: ") + child.errorString();
        return run;
    }
    child.waitForFinished(120000);
    run.output = QString::fromLocal8Bit(child.readAll());
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    // unshare itself fails (1) when the namespaces are refused, before the script runs.
    run.started = run.exitCode != kCannotMount && !run.output.startsWith(QLatin1String("unshare:"));
    if (run.started && !run.output.contains(QLatin1String("[ RUN      ]")))
        run.exitCode = run.exitCode == 0 ? -1 : run.exitCode; // the test did not run at all
    return run;
}

QString FullDiskFolder()
{
    return qEnvironmentVariable(kVariable);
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
