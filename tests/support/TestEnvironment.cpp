#include "support/TestEnvironment.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace ka::testing {

namespace {
QString g_testRoot;
QAtomicInt g_folderCounter;
} // namespace

void SetTestRoot(const QString& root)
{
    g_testRoot = root;
}

QString TestRoot()
{
    return g_testRoot;
}

QString MakeTempFolder(const QString& hint)
{
    const QString path =
        QStringLiteral("%1/%2-%3").arg(g_testRoot, hint).arg(g_folderCounter.fetchAndAddOrdered(1));
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

QString BinaryDir()
{
    const QString fromCTest = qEnvironmentVariable("ZUNO_TEST_BINARY_DIR");
    if (!fromCTest.isEmpty())
        return fromCTest;
    // Test programs sit in <build>/bin.
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath();
}

QString SourceDir()
{
    const QString fromCTest = qEnvironmentVariable("ZUNO_TEST_SOURCE_DIR");
    if (!fromCTest.isEmpty())
        return fromCTest;
    QFile cache(BinaryDir() + QStringLiteral("/CMakeCache.txt"));
    if (cache.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QByteArray key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
        while (!cache.atEnd()) {
            const QByteArray line = cache.readLine().trimmed();
            if (line.startsWith(key))
                return QString::fromLocal8Bit(line.mid(key.size()));
        }
    }
    return QString();
}

int RunProgram(const QString& program, const QStringList& arguments, QString* output, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs))
        return -1;
    process.waitForFinished(timeoutMs);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

bool HaveTool(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

} // namespace ka::testing
