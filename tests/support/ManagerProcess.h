#pragma once

#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>

namespace ka::testing {

/// One render manager process on a hot folder, started with the test's settings, keyring and
/// folders; killed with the test.
class ManagerProcess
{
public:
    explicit ManagerProcess(const QString& hotFolder)
    {
        process_.setProgram(BinaryDir() + QStringLiteral("/bin/zuno-render-manager"));
        process_.setArguments({QStringLiteral("--hot-folder"), hotFolder});
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start();
        process_.waitForStarted(30000);
    }
    ~ManagerProcess() { Kill(); }

    qint64 Pid() const { return process_.processId(); }
    bool Running() const { return process_.state() == QProcess::Running; }
    void Kill()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    /// Everything the manager printed so far.
    QString Output()
    {
        process_.waitForReadyRead(20);
        output_ += QString::fromUtf8(process_.readAll());
        return output_;
    }
    QProcess& Process() { return process_; }

private:
    QProcess process_;
    QString output_;
};

/// Waits (generously: the sanitizers are slow and machines loaded) until done says so, reading
/// what the managers print meanwhile; false when it never did.
inline bool WaitFor(const std::function<bool()>& done, int limitMs = 240000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < limitMs) {
        if (done())
            return true;
        QThread::msleep(50);
    }
    return done();
}

/// The files of a folder, sorted.
inline QStringList FilesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

} // namespace ka::testing
