// The program's own start (ka::RunZuno with the splash, the main window and the Welcome window, as
// scripts/run starts bin/zuno) on a profile of its own: what it puts into the profile's libraries
// shows in their docks in that same start, and the files an earlier release shipped give way to
// this release's while the user's own stay. tests/shell/driver runs the start and reports the docks.
#include "shell/driver/StartReport.h"

#include "common/Oem.h"
#include "common/SharedDataFolder.h"
#include "model/Material.h"
#include "model/MaterialMetaData.h"
#include "model/ModelMetaData.h"
#include "model/SingleObjectFile.h"
#include "scene/Environment.h"
#include "templates/ShapeLibrary.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMultiMap>
#include <QProcess>

#include <sys/stat.h>

namespace {

// Five minutes for one whole start; after that Start() kills the process and the test fails.
constexpr int kStartTimeoutMs = 300000;

// A file that cannot be opened reads as empty, just like an empty file, so two failed reads
// compare equal. A caller that needs real content has to check for it first.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QFile::open creates no folders, so the parents are made first. The fatal assertion needs a void
// function and leaves only Write: the calling test goes on with the failure recorded.
void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Every file of the profile's libraries and its record, with what a write would change.
QMap<QString, QString> Stamps(const QString& profile)
{
    QMap<QString, QString> stamps;
    // The record is named on its own because the walk below covers just the library folders.
    QStringList files{profile + QLatin1Char('/') + QLatin1String(ka::kShippedFilesRecord)};
    for (const char* library : ka::kShippedLibraries)
        for (QDirIterator it(profile + QLatin1Char('/') + QLatin1String(library), QDir::Files | QDir::Hidden,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            files << it.next();
    for (const QString& file : files) {
        struct stat status {};
        // The inode shows a file replaced by another even when size and time agree, and the
        // nanoseconds show a rewrite within the same second. They are not padded: 12 s and 5 ns
        // give "12.5", good for comparing but not for reading as a decimal. A path that stat
        // cannot find gets no entry.
        if (::stat(QFile::encodeName(file).constData(), &status) == 0)
            stamps.insert(file, QStringLiteral("inode %1 size %2 modified %3.%4")
                                    .arg(status.st_ino)
                                    .arg(status.st_size)
                                    .arg(status.st_mtim.tv_sec)
                                    .arg(status.st_mtim.tv_nsec));
    }
    return stamps;
}

// Each test has a home folder of its own, and repeated calls of Start() share it, so a later start
// finds what the earlier ones left.
class ProgramLibrariesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp and the test body does not run, so the paths below are not
        // needed then.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X display (xvfb-run)";
        home = ka::testing::MakeTempFolder(QStringLiteral("profile"));
        const ka::Oem oem;
        // Has to agree with the XDG_DATA_HOME that Start() passes on (home + "/data"). The started
        // process has a different environment from the test's, so the path is put together by hand
        // here.
        profile = home + QStringLiteral("/data/") + oem.String(ka::Oem::CompanyName) + QLatin1Char('/')
                  + oem.String(ka::Oem::ApplicationNameShort);
        shipped = ka::testing::BinaryDir() + QStringLiteral("/generated");
    }

    // One start of the program, as a user starts it, on the profile of home; the report's entries
    // by kind.
    QMultiMap<QString, QString> Start()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Dropped so that a value set around the test run does not reach the program.
        environment.remove(QLatin1String(ka::kSharedDataFolderEnv));
        environment.insert(QStringLiteral("HOME"), home);
        // HOME alone is not enough: an inherited XDG variable takes precedence over the default
        // below HOME.
        const std::pair<const char*, const char*> folders[] = {{"XDG_CONFIG_HOME", "/config"},
                                                               {"XDG_DATA_HOME", "/data"},
                                                               {"XDG_CACHE_HOME", "/cache"},
                                                               {"XDG_RUNTIME_DIR", "/runtime"}};
        for (const auto& [name, sub] : folders) {
            QDir().mkpath(home + QLatin1String(sub));
            environment.insert(QLatin1String(name), home + QLatin1String(sub));
        }
        // The XDG runtime folder must be open to its owner only (mode 0700), and Qt checks that.
        QFile::setPermissions(home + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // As the program test has it: what the program leaves at its end is checked in-process.
        environment.insert(QStringLiteral("LSAN_OPTIONS"),
                           environment.value(QStringLiteral("LSAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        // The count goes up before use, giving report-1.txt, then report-2.txt. A start that
        // writes no report therefore cannot be credited with the one before it.
        const QString report = home + QStringLiteral("/report-%1.txt").arg(++starts);
        environment.insert(QLatin1String(ka::testing::kStartReportEnv), report);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(home);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(ka::testing::BinaryDir() + QStringLiteral("/bin/test_program_start"), QStringList());
        // Start() returns a value, so it can use only the non-fatal EXPECT checks; after a failure
        // it still runs on and returns what it has read.
        EXPECT_TRUE(program.waitForStarted(10000));
        const bool ended = program.waitForFinished(kStartTimeoutMs);
        if (!ended)
            program.kill();
        // A timeout fails through ended alone, before the exit status is looked at. With the
        // channels merged, the message carries the error output as well.
        EXPECT_TRUE(ended && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0)
            << "exit " << program.exitCode() << ":\n" << program.readAll().toStdString();
        QMultiMap<QString, QString> entries;
        for (const QString& line : QString::fromUtf8(Bytes(report)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const int tab = line.indexOf(QLatin1Char('\t'));
            // Only the first tab separates, so "environment\tDaylight\tlibrary" becomes kind
            // "environment" with value "Daylight\tlibrary". A line without a tab has tab == -1 and
            // goes in whole as both kind and value.
            entries.insert(line.left(tab), line.mid(tab + 1));
        }
        EXPECT_FALSE(entries.contains(QStringLiteral("timeout"))) << "the probe stopped at step "
                                                                 << entries.value(QStringLiteral("timeout")).toStdString();
        EXPECT_FALSE(entries.contains(QStringLiteral("missing")))
            << entries.values(QStringLiteral("missing")).join(QLatin1String(", ")).toStdString();
        return entries;
    }

    // Full paths from the profile, subfolders included, in no particular order; a folder that does
    // not exist gives an empty list.
    QStringList Files(const QString& library, const QString& pattern) const
    {
        QStringList files;
        for (QDirIterator it(profile + QLatin1Char('/') + library, {pattern}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();)
            files << it.next();
        return files;
    }

    QString home;
    QString profile;
    QString shipped;
    int starts = 0;
};

// The first start on an empty profile: every shipped library is in the profile and in its dock (the
// shapes in the Shape Modeller the Template Library dock opens), the default environment among the
// library's environments.
TEST_F(ProgramLibrariesTest, TheFirstStartShowsEveryShippedLibraryInItsDock)
{
    const QMultiMap<QString, QString> report = Start();
    for (const char* library : ka::kShippedLibraries) {
        // The walk follows the shipped side, so additional files in the profile do not fail here.
        // The relative path carries over: "Materials/Glass/Green Glass.mat" below shipped is
        // looked up under the same path below profile.
        for (QDirIterator it(shipped + QLatin1Char('/') + QLatin1String(library), QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString file = it.next();
            EXPECT_EQ(Bytes(profile + QLatin1Char('/') + QDir(shipped).relativeFilePath(file)), Bytes(file))
                << QDir(shipped).relativeFilePath(file).toStdString();
        }
    }

    struct Library
    {
        // The report's key for this library; names holds the values expected under it.
        const char* kind;
        QStringList names;
    };
    // The order matters: the code below fills the entries by index, 0 for environments up to 4 for
    // shapes.
    Library libraries[] = {{"environment", {}}, {"template", {}}, {"material", {}}, {"model", {}}, {"shape", {}}};
    // An environment is expected by file name plus its origin, so Daylight.env becomes
    // "Daylight\tlibrary".
    for (const QString& file : Files(QStringLiteral("Maps"), QStringLiteral("*.env")))
        libraries[0].names << QFileInfo(file).completeBaseName() + QStringLiteral("\tlibrary");
    // Templates, materials and models are expected by the name in their metadata, which need not
    // be the file's name.
    for (const QString& file : Files(QStringLiteral("Templates"), QStringLiteral("*.tpm"))) {
        ka::ModelMetaData meta;
        ka::LoadMetaData(file, meta);
        libraries[1].names << meta.name;
    }
    for (const QString& file : Files(QStringLiteral("Materials"), QStringLiteral("*.mat"))) {
        ka::MaterialMetaData meta;
        ka::LoadMetaData(file, meta);
        libraries[2].names << meta.name;
    }
    for (const QString& file : Files(QStringLiteral("Models"), QStringLiteral("*.mdl"))) {
        ka::ModelMetaData meta;
        ka::LoadMetaData(file, meta);
        libraries[3].names << meta.name;
    }
    QMap<QString, ka::Shape> shapes;
    ka::LoadShapeFolder(profile + QStringLiteral("/Shapes"), shapes);
    libraries[4].names = shapes.keys();
    for (const Library& library : libraries) {
        const QStringList listed = report.values(QLatin1String(library.kind));
        // Without this minimum an empty list of names would pass the loop below unchecked. The
        // comparison runs one way: entries the dock lists beyond these names are accepted.
        EXPECT_GE(library.names.size(), 3) << library.kind;
        for (const QString& name : library.names)
            EXPECT_TRUE(listed.contains(name)) << library.kind << " " << name.toStdString() << " not in "
                                               << listed.join(QLatin1String(", ")).toStdString();
    }
    const QStringList environments = report.values(QStringLiteral("environment"));
    // Named outright, so this check does not depend on which files the profile turned out to hold.
    for (const char* environment : {"default", "Daylight", "Soft Box", "Studio"}) {
        const bool listed = environments.contains(QLatin1String(environment) + QStringLiteral("\tlibrary"));
        EXPECT_TRUE(listed) << environment << " is no library entry: " << environments.join(QLatin1String(", ")).toStdString();
    }
    const bool temporary = environments.join(QLatin1Char(' ')).contains(QLatin1String("temporary"));
    EXPECT_FALSE(temporary) << "an entry of the dock stands for no file of the library";
}

// A profile of an earlier release: the files it shipped give way to this release's in that start,
// and the docks show this release's glass and glass-door chiller; the user's files stay, and a
// second start writes nothing.
TEST_F(ProgramLibrariesTest, FilesAnEarlierReleaseShippedGiveWayAndTheUsersStay)
{
    const QString earlier = ka::testing::SourceDir() + QStringLiteral("/tests/shell/data/5ecb74ed/");
    const QString glass = QStringLiteral("Materials/Glass/Clear Glass.mat");
    const QString chiller = QStringLiteral("Templates/Groups/Shelf03.var");
    // No record is put beside these files, so the start meets them in a profile without one.
    for (const QString& file : {glass, chiller})
        Write(profile + QLatin1Char('/') + file, Bytes(earlier + file));
    // The user's own: the earlier glass changed and saved over another glass of the library, and an
    // environment saved under a shipped name.
    ka::Material changed;
    ka::LoadSingleObject(earlier + glass, changed);
    // The changed opacity sets this material apart from the earlier release's file it was loaded
    // from.
    changed.SetSource(ka::Material::Opacity, ka::Material::ColourSource(0.6f));
    const QString usersGlass = profile + QStringLiteral("/Materials/Glass/Green Glass.mat");
    ka::SaveSingleObject(usersGlass, changed);
    const QString usersEnvironment = profile + QStringLiteral("/Maps/Daylight.env");
    // Nothing has been written to Maps yet, whereas Write above already made Materials/Glass for
    // the user's glass.
    ASSERT_TRUE(QDir().mkpath(profile + QStringLiteral("/Maps")));
    ka::SaveSingleObject(usersEnvironment, ka::Environment::PlainEnvironment());
    const QByteArray usersGlassBytes = Bytes(usersGlass);
    const QByteArray usersEnvironmentBytes = Bytes(usersEnvironment);
    // Bytes gives an empty array on failure, so without this an unsaved glass could count as
    // unchanged at the end.
    ASSERT_FALSE(usersGlassBytes.isEmpty());
    // Were the two equal, the later check could not tell a kept file from a replaced one.
    ASSERT_NE(usersGlassBytes, Bytes(shipped + QStringLiteral("/Materials/Glass/Green Glass.mat")));

    const QMultiMap<QString, QString> report = Start();
    for (const QString& file : {glass, chiller}) {
        // Compared into a bool so that a failure prints the file's name and not its contents.
        const bool released = Bytes(profile + QLatin1Char('/') + file) == Bytes(shipped + QLatin1Char('/') + file);
        EXPECT_TRUE(released) << file.toStdString() << " is not this release's";
    }
    ka::Material released;
    ka::LoadSingleObject(shipped + QLatin1Char('/') + glass, released);
    // The user's changed copy keeps the glass's name: the dock lists both.
    const QStringList glasses = report.values(QStringLiteral("glass"));
    // Matched by file name and fingerprint, because the material's name alone would also fit the
    // user's copy.
    const QString releasedGlass =
        QStringLiteral("Clear Glass.mat\t") + QString::fromLatin1(ka::testing::MaterialFingerprint(released));
    EXPECT_TRUE(glasses.contains(releasedGlass))
        << "the Materials dock's Clear Glass is not this release's: " << glasses.join(QLatin1String(", ")).toStdString();
    // With no such entry this is an empty string, which then fails the comparison with the shipped
    // file's fingerprint.
    const QString shown = report.value(QStringLiteral("chiller"));
    const QString releasedChiller =
        QString::fromUtf8(ka::testing::ShelfStyleFingerprint(shipped + QLatin1Char('/') + chiller));
    EXPECT_EQ(shown.toStdString(), releasedChiller.toStdString())
        << "the Shelf Visualiser's chiller is not this release's";
    EXPECT_TRUE(Bytes(usersGlass) == usersGlassBytes) << "the user's changed glass was replaced";
    EXPECT_TRUE(Bytes(usersEnvironment) == usersEnvironmentBytes) << "the user's environment was replaced";

    // Taken after the first start, so the stamps include what that start replaced and recorded.
    const QMap<QString, QString> before = Stamps(profile);
    EXPECT_TRUE(before.contains(profile + QLatin1Char('/') + QLatin1String(ka::kShippedFilesRecord)));
    Start();
    const QMap<QString, QString> after = Stamps(profile);
    // A file new in the second start has no earlier stamp, compares with an empty string and fails
    // here.
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        EXPECT_EQ(it.value(), before.value(it.key())) << it.key().toStdString() << " written by the second start";
    // Catches what the loop cannot see, a file that is gone: with 40 stamps before and 39 after,
    // all 39 may match and only the sizes differ.
    EXPECT_EQ(after.size(), before.size());
}

} // namespace
