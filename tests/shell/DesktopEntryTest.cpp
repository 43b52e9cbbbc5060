#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Runs a tool and returns its exit code, its output in output.
int RunTool(const QString& program, const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return -1;
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

TEST(DesktopEntryTest, InstallPutsTheEntryFileTypeAndIconInPlace)
{
    for (const char* tool : {"desktop-file-validate", "update-mime-database", "cmake"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
    }
    const QString prefix = ka::testing::MakeTempFolder(QStringLiteral("install"));
    QString output;
    // The desktop files only: the program itself (component "program") is a large copy.
    ASSERT_EQ(RunTool(QStringLiteral("cmake"), {QStringLiteral("--install"), ka::testing::BinaryDir(),
                                            QStringLiteral("--prefix"), prefix, QStringLiteral("--component"),
                                            QStringLiteral("desktop")},
                  &output),
              0)
        << output.toStdString();
    const QString entry = prefix + QStringLiteral("/share/applications/zuno.desktop");
    EXPECT_TRUE(QFile::exists(prefix + QStringLiteral("/share/icons/hicolor/256x256/apps/zuno.png")));
    EXPECT_EQ(RunTool(QStringLiteral("desktop-file-validate"), {entry}, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.trimmed().isEmpty()) << "no hints either: " << output.toStdString();
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=zuno %F\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nMimeType=application/x-zuno-project;\n")));

    const QString mime = prefix + QStringLiteral("/share/mime");
    ASSERT_EQ(RunTool(QStringLiteral("update-mime-database"), {mime}, &output), 0) << output.toStdString();
    QFile globs(mime + QStringLiteral("/globs2"));
    ASSERT_TRUE(globs.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(globs.readAll()).contains(QStringLiteral(":application/x-zuno-project:*.zun")));
}

} // namespace
