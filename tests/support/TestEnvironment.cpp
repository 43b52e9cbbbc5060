#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAtomicInt>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include <cstring>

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

void KeepArtifact(const QString& path)
{
    const QString folder = qEnvironmentVariable("ZUNO_TEST_ARTIFACTS");
    if (folder.isEmpty())
        return;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = test ? QStringLiteral("%1.%2-").arg(QString::fromUtf8(test->test_suite_name()),
                                                             QString::fromUtf8(test->name()))
                              : QString();
    QDir().mkpath(folder);
    const QString target = folder + QLatin1Char('/') + name + QFileInfo(path).fileName();
    QFile::remove(target);
    QFile::copy(path, target);
}

void KeepScreenshot(QWidget& widget, const QString& name)
{
    if (!qEnvironmentVariableIsEmpty("ZUNO_TEST_ARTIFACTS"))
        KeepImage(widget.grab().toImage(), name);
}

void KeepImage(const QImage& image, const QString& name)
{
    if (qEnvironmentVariableIsEmpty("ZUNO_TEST_ARTIFACTS"))
        return;
    const QString path = MakeTempFolder(QStringLiteral("screenshot")) + QLatin1Char('/') + name;
    // Encoded in memory first: a test may hold the process under a file-size limit, and Qt's PNG
    // writer leaks its row table when the file refuses a write.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    const QByteArray format = QFileInfo(path).suffix().isEmpty() ? QByteArray("PNG") : QFileInfo(path).suffix().toLatin1();
    QFile file(path);
    if (!image.save(&buffer, format.constData()) || !file.open(QIODevice::WriteOnly)
        || file.write(encoded) != encoded.size())
        return;
    file.close();
    KeepArtifact(path);
}

QString WriteTempFile(const QString& name, const QByteArray& bytes)
{
    const QString path = MakeTempFolder(QStringLiteral("written")) + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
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

bool RunCasesOnScreen(const QString& size, const QString& filter, int passed, QString* output)
{
    const int code = RunProgram(QStringLiteral("xvfb-run"),
                                {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 %1x24").arg(size),
                                 QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_also_run_disabled_tests"),
                                 QStringLiteral("--gtest_filter=") + filter},
                                output, 600000);
    const QString tally = passed == 1 ? QStringLiteral("[  PASSED  ] 1 test") : QStringLiteral("[  PASSED  ] %1 tests").arg(passed);
    return code == 0 && output->contains(tally);
}

QString ToolOutput(const QString& program, const QStringList& arguments)
{
    QString output;
    EXPECT_EQ(RunProgram(program, arguments, &output), 0) << program.toStdString() << ": " << output.toStdString();
    return output;
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::vector<float> ScriptFloats(const QString& script, const QStringList& arguments)
{
    const QString out = MakeTempFolder(QStringLiteral("reference")) + QStringLiteral("/values.f32");
    QString output;
    EXPECT_EQ(RunProgram(QStringLiteral("/usr/bin/python3"), QStringList{SourceDir() + QLatin1Char('/') + script} + arguments
                                                                   + QStringList{out},
                         &output),
              0)
        << qPrintable(output);
    const QByteArray bytes = ReadFileBytes(out);
    std::vector<float> values(size_t(bytes.size()) / sizeof(float));
    if (!values.empty())
        std::memcpy(values.data(), bytes.constData(), values.size() * sizeof(float));
    return values;
}

QString MakeScriptFixtures(const QString& script, const QString& hint, QString* failure)
{
    const QString folder = MakeTempFolder(hint);
    // Debian's interpreter carries python3-ezdxf; another python3 on PATH may not.
    for (const QString& python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QString output;
        if (RunProgram(python, {script, folder}, &output) == 0)
            return folder;
        if (failure)
            *failure = output;
    }
    return QString();
}

QMap<QString, QString> IniValues(const QString& path)
{
    const char* script = "import configparser,sys\n"
                         "p=configparser.RawConfigParser(strict=False,interpolation=None)\n"
                         "p.optionxform=str\n"
                         "p.read(sys.argv[1],encoding='utf-8')\n"
                         "for s in p.sections():\n"
                         "  for k,v in p.items(s):\n"
                         "    print(((k if s=='General' else s+'/'+k).replace('\\\\','/'))+'='+v)\n";
    QString output;
    const int code = RunProgram(QStringLiteral("python3"), {QStringLiteral("-c"), QLatin1String(script), path}, &output);
    EXPECT_EQ(code, 0) << output.toStdString();
    QMap<QString, QString> values;
    if (code != 0)
        return values;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int equals = line.indexOf(QLatin1Char('='));
        values.insert(line.left(equals), line.mid(equals + 1));
    }
    return values;
}

bool HaveTool(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

} // namespace ka::testing
