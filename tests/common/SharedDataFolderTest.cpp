#include "common/AppGlobals.h"
#include "common/Oem.h"
#include "common/SharedDataFolder.h"
#include "common/PlatformHelpers.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>


namespace {

// Sets the override for one test and restores the run's folder afterwards.
class SharedFolderOverride
{
public:
    explicit SharedFolderOverride(const QByteArray& value) : m_saved(qgetenv(ka::kSharedDataFolderEnv))
    {
        if (value.isNull())
            qunsetenv(ka::kSharedDataFolderEnv);
        else
            qputenv(ka::kSharedDataFolderEnv, value);
    }
    ~SharedFolderOverride() { qputenv(ka::kSharedDataFolderEnv, m_saved); }

private:
    QByteArray m_saved;
};

TEST(SharedDataFolderTest, CreatesMissingFolderWithParentsOnce)
{
    const QString base = ka::testing::MakeTempFolder(QStringLiteral("shared"));
    const QString target = base + QStringLiteral("/a/b/c/");
    SharedFolderOverride env(target.toLocal8Bit());
    EXPECT_FALSE(QFileInfo::exists(target));
    const QString first = ka::SharedDataFolder();
    EXPECT_EQ(first, base + QStringLiteral("/a/b/c"));
    EXPECT_TRUE(QFileInfo(first).isDir());
    QFile marker(first + QStringLiteral("/marker"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_EQ(ka::SharedDataFolder(), first);
    EXPECT_TRUE(QFileInfo::exists(first + QStringLiteral("/marker")));
}

TEST(SharedDataFolderTest, DefaultsToUserDataLocationWithBrandingNames)
{
    SharedFolderOverride env(QByteArray{});
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                             + QStringLiteral("/Trelmark/Zuno");
    EXPECT_EQ(ka::SharedDataFolder(), QDir(expected).absolutePath());
    EXPECT_TRUE(expected.startsWith(ka::testing::TestRoot())) << "the test run keeps its data to itself";
    EXPECT_TRUE(QFileInfo(expected).isDir());
}

TEST(PlatformHelpersTest, UserName)
{
    QString out;
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("id"), {QStringLiteral("-un")}, &out), 0);
    EXPECT_EQ(ka::CurrentUserName(), out.trimmed());
}

TEST(PlatformHelpersTest, LogLineIsCutAt1023Characters)
{
    const QByteArray longText(2000, 'x');
    const QByteArray line = ka::FormatLogLine("%s", longText.constData());
    EXPECT_EQ(line.size(), 1023);
    EXPECT_EQ(ka::FormatLogLine("Error: %d", -5), QByteArray("Error: -5"));
    ka::MacLog("zuno test log line %d", 1); // reaches syslog; must not crash without a daemon
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

// A release's files that the program copied give way to a later release's by the record it keeps;
// the user's change of one stays, and what is already in place is not written again.
TEST(SharedDataFolderTest, CopiedFilesGiveWayToALaterReleaseAndTheUsersStay)
{
    const QString root = ka::testing::MakeTempFolder(QStringLiteral("install"));
    const SharedFolderOverride profile((root + QStringLiteral("/profile")).toUtf8());
    const QString release1 = root + QStringLiteral("/release1");
    const QString release2 = root + QStringLiteral("/release2");
    WriteFile(release1 + QStringLiteral("/Materials/Paper/Board.mat"), "board 1");
    WriteFile(release1 + QStringLiteral("/Maps/Sky.env"), "sky 1");
    WriteFile(release2 + QStringLiteral("/Materials/Paper/Board.mat"), "board 2");
    WriteFile(release2 + QStringLiteral("/Maps/Sky.env"), "sky 2");
    const QString board = root + QStringLiteral("/profile/Materials/Paper/Board.mat");
    const QString sky = root + QStringLiteral("/profile/Maps/Sky.env");

    EXPECT_EQ(ka::InstallSharedData(release1), 2);
    EXPECT_EQ(ReadFile(board), QByteArray("board 1"));
    const QString record = root + QStringLiteral("/profile/") + QLatin1String(ka::kShippedFilesRecord);
    EXPECT_TRUE(ReadFile(record).contains("  Maps/Sky.env\n")) << ReadFile(record).toStdString();
    WriteFile(sky, "my sky");

    EXPECT_EQ(ka::InstallSharedData(release2), 1);
    EXPECT_EQ(ReadFile(board), QByteArray("board 2"));
    EXPECT_EQ(ReadFile(sky), QByteArray("my sky"));
    const QByteArray recorded = ReadFile(record);
    EXPECT_EQ(ka::InstallSharedData(release2), 0);
    EXPECT_EQ(ReadFile(record), recorded);

    QFile::remove(board);
    EXPECT_EQ(ka::InstallSharedData(release2), 1);
    EXPECT_EQ(ReadFile(board), QByteArray("board 2"));
    EXPECT_TRUE(QDir(root + QStringLiteral("/profile/Materials/Paper")).entryList(QDir::Files | QDir::Hidden)
                == QStringList{QStringLiteral("Board.mat")})
        << "no temporary file is left";
}

TEST(PlatformHelpersTest, OutsideEditorsReportTheirErrors)
{
    QString error;
    EXPECT_FALSE(ka::LaunchIllustrator(error));
    EXPECT_EQ(error, QStringLiteral("Failed to find an installation of the correct version of Illustrator"));
    error.clear();
    EXPECT_FALSE(ka::LaunchPackZ(ka::testing::MakeTempFolder(QStringLiteral("packz")), error));
    EXPECT_EQ(error, QStringLiteral("Invalid path set to PackZ"));
    error.clear();
    EXPECT_FALSE(ka::LaunchPackZ(QString(), error)) << "an empty folder looks at the root";
    EXPECT_EQ(error, QStringLiteral("Invalid path set to PackZ"));
}

TEST(PlatformHelpersTest, PackZStartsWhenInstalled)
{
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("packz"));
    const QString marker = folder + QStringLiteral("/started");
    QFile app(folder + QStringLiteral("/PackZ.app"));
    ASSERT_TRUE(app.open(QIODevice::WriteOnly));
    app.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    app.close();
    app.setPermissions(app.permissions() | QFileDevice::ExeOwner);
    QString error;
    EXPECT_TRUE(ka::LaunchPackZ(folder, error)) << error.toStdString();
    for (int i = 0; i < 100 && !QFileInfo::exists(marker); ++i)
        usleep(20000);
    EXPECT_TRUE(QFileInfo::exists(marker));
}

} // namespace
