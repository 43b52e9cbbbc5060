#include "formats/ZipArchive.h"

#include "model/core/Exception.h"
#include "support/HostileInput.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <zip.h>

#include <sys/stat.h>

#include <cmath>

#include <utility>
#include <vector>

namespace {

using namespace ka::testing;

void ZipWriteText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

QByteArray ZipReadText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ZipEntry
{
    QByteArray name;
    QByteArray data;
    bool symlink = false;
};

// An archive made directly with libzip, names exactly as given (hostile ones included).
void MakeTestZip(const QString& path, const std::vector<ZipEntry>& entries)
{
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const ZipEntry& e : entries) {
        zip_source_t* src = zip_source_buffer(z, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        const zip_int64_t index = zip_file_add(z, e.name.constData(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << e.name.constData();
        if (e.symlink)
            zip_file_set_external_attributes(z, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
    }
    ASSERT_EQ(zip_close(z), 0);
}

QStringList ZaeTempFolders()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("zae-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

TEST(ZipArchiveTest, ZipFolderOutputListsAndExtractsWithUnzip)
{
    const QString root = MakeTempFolder(QStringLiteral("zip"));
    const QString src = root + QStringLiteral("/export");
    ZipWriteText(src + QStringLiteral("/model.dae"), "<COLLADA/>");
    ZipWriteText(src + QStringLiteral("/tex.v1/a.png"), "first");
    ZipWriteText(src + QStringLiteral("/tex.v2/a.png"), "second");
    ZipWriteText(src + QStringLiteral("/.hidden"), "h");
    ZipWriteText(src + QString::fromUtf8("/d\xc3\xa9j\xc3\xa0/n.txt"), "utf8");
    const QString archive = root + QStringLiteral("/export.zip");
    ASSERT_TRUE(ka::ZipFolder(src, archive));

    if (HaveTool(QStringLiteral("unzip"))) {
        QString listing;
        ASSERT_EQ(RunProgram(QStringLiteral("unzip"), {QStringLiteral("-l"), archive}, &listing), 0) << listing.toStdString();
        for (const char* name : {"model.dae", "tex.v1/", "tex.v1/a.png", "tex.v2/a.png", ".hidden"})
            EXPECT_TRUE(listing.contains(QLatin1String(name))) << name << "\n" << listing.toStdString();
        const QString out = root + QStringLiteral("/by-unzip");
        QString log;
        ASSERT_EQ(RunProgram(QStringLiteral("unzip"), {QStringLiteral("-q"), archive, QStringLiteral("-d"), out}, &log), 0)
            << log.toStdString();
        EXPECT_EQ(ZipReadText(out + QStringLiteral("/tex.v1/a.png")), QByteArray("first"));
        EXPECT_EQ(ZipReadText(out + QStringLiteral("/tex.v2/a.png")), QByteArray("second"));
        EXPECT_EQ(ZipReadText(out + QString::fromUtf8("/d\xc3\xa9j\xc3\xa0/n.txt")), QByteArray("utf8"));
    }

    // Our own extraction reads our own archives, directory entries included.
    const QString back = root + QStringLiteral("/by-us");
    ASSERT_TRUE(ka::Unzip(archive, back));
    EXPECT_EQ(ZipReadText(back + QStringLiteral("/model.dae")), QByteArray("<COLLADA/>"));
    EXPECT_EQ(ZipReadText(back + QStringLiteral("/tex.v2/a.png")), QByteArray("second"));
    EXPECT_EQ(ZipReadText(back + QStringLiteral("/.hidden")), QByteArray("h"));

    EXPECT_FALSE(ka::ZipFolder(root + QStringLiteral("/missing"), root + QStringLiteral("/none.zip")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/none.zip")));

    // A folder that cannot be packed (a file in it that cannot be read) fails and leaves an older
    // archive at the target byte for byte.
    QFile older(archive);
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    const QByteArray olderBytes = older.readAll();
    older.close();
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/nowhere.png"), src + QStringLiteral("/lost.png")));
    EXPECT_FALSE(ka::ZipFolder(src, archive));
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), olderBytes);
    EXPECT_EQ(QDir(root).entryList(QDir::Files).filter(QStringLiteral("export.zip")).size(), 1)
        << "no temporary file left beside it";
}

TEST(ZipArchiveTest, ZipFolderDoesNotFollowLinkedFoldersIntoALoop)
{
    const QString root = MakeTempFolder(QStringLiteral("zip-loop"));
    const QString src = root + QStringLiteral("/export");
    ZipWriteText(src + QStringLiteral("/sub/a.txt"), "a");
    ASSERT_TRUE(QFile::link(src, src + QStringLiteral("/sub/back")));
    const QString archive = root + QStringLiteral("/export.zip");
    ASSERT_TRUE(ka::ZipFolder(src, archive));
    const QString out = root + QStringLiteral("/out");
    ASSERT_TRUE(ka::Unzip(archive, out));
    EXPECT_EQ(ZipReadText(out + QStringLiteral("/sub/a.txt")), QByteArray("a"));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/sub/back")));
}

TEST(ZipArchiveTest, HostileEntriesExtractNothingOutsideAndCleanUp)
{
    const QString root = MakeTempFolder(QStringLiteral("hostile"));
    const QString outsideName = QStringLiteral("escaped-%1").arg(QFileInfo(root).fileName());
    struct Case
    {
        const char* name;
        std::vector<ZipEntry> entries;
    };
    const Case cases[] = {
        {"dot-dot", {{"ok.txt", "ok"}, {"../" + outsideName.toUtf8(), "evil"}}},
        {"nested dot-dot", {{"a/../../" + outsideName.toUtf8(), "evil"}}},
        {"absolute", {{"ok.txt", "ok"}, {QFile::encodeName(root + QStringLiteral("/../") + outsideName), "evil"}}},
        {"symlink", {{"link", "/etc", true}, {"link/" + outsideName.toUtf8(), "evil"}}},
    };
    for (const Case& c : cases) {
        const QString archive = root + QStringLiteral("/%1.zip").arg(QLatin1String(c.name));
        MakeTestZip(archive, c.entries);
        const QString dest = root + QStringLiteral("/out-%1/deep").arg(QLatin1String(c.name));
        EXPECT_FALSE(ka::Unzip(archive, dest)) << c.name;
        EXPECT_FALSE(QFileInfo::exists(root + QLatin1Char('/') + outsideName)) << c.name;
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(root).absolutePath() + QLatin1Char('/') + outsideName)) << c.name;
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/etc/") + outsideName)) << c.name;
        // Everything the failed call created is gone, the missing parent folder included.
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/out-%1").arg(QLatin1String(c.name)))) << c.name;
    }

    // Into a folder that existed before, the folder stays and the files the call wrote go.
    const QString existing = root + QStringLiteral("/existing");
    QDir().mkpath(existing);
    ZipWriteText(existing + QStringLiteral("/mine.txt"), "keep");
    const QString archive = root + QStringLiteral("/half.zip");
    MakeTestZip(archive, {{"new.txt", "n"}, {"sub/also.txt", "a"}, {"../x", "evil"}});
    EXPECT_FALSE(ka::Unzip(archive, existing));
    EXPECT_EQ(QDir(existing).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("mine.txt")});
}

TEST(ZipArchiveTest, ExtractZaeFindsTheRootDocumentInsideItsFolder)
{
    const QString root = MakeTempFolder(QStringLiteral("zae"));
    const QStringList before = ZaeTempFolders();

    const QString good = root + QStringLiteral("/good.zae");
    MakeTestZip(good, {{"manifest.xml", "<?xml version=\"1.0\"?><dae_root>./scene/model.dae</dae_root>"},
                   {"scene/model.dae", "<COLLADA/>"}});
    const QString dae = ka::ExtractZae(good);
    EXPECT_TRUE(dae.endsWith(QStringLiteral("/scene/model.dae"))) << dae.toStdString();
    EXPECT_EQ(ZipReadText(dae), QByteArray("<COLLADA/>"));
    const QString folder = QFileInfo(dae).absolutePath().section(QLatin1Char('/'), 0, -2);
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther), 0);
    QDir(folder).removeRecursively();

    // A manifest that is not well-formed XML is read line by line.
    const QString sloppy = root + QStringLiteral("/sloppy.zae");
    MakeTestZip(sloppy, {{"manifest.xml", "<dae_root>m.dae</dae_root>\n<unclosed"}, {"m.dae", "x"}});
    const QString sloppyDae = ka::ExtractZae(sloppy);
    EXPECT_TRUE(sloppyDae.endsWith(QStringLiteral("/m.dae")));
    QDir(QFileInfo(sloppyDae).absolutePath()).removeRecursively();

    struct Case
    {
        const char* name;
        std::vector<ZipEntry> entries;
        QString message;
    };
    const QString notZip = root + QStringLiteral("/notzip.zae");
    ZipWriteText(notZip, "not a zip file");
    const Case cases[] = {
        {"no-root", {{"manifest.xml", "<manifest/>"}}, QStringLiteral("Unable to find dae_root in ZAE manifest %1")},
        {"escaping-root", {{"manifest.xml", "<dae_root>../../../etc/passwd</dae_root>"}},
         QStringLiteral("Unable to find dae_root in ZAE manifest %1")},
        {"no-manifest", {{"model.dae", "x"}}, QStringLiteral("Unable to access ZAE manifest %1")},
        {"hostile", {{"manifest.xml", "<dae_root>m.dae</dae_root>"}, {"../m.dae", "x"}},
         QStringLiteral("Unable to decompress %1")},
    };
    for (const Case& c : cases) {
        const QString package = root + QStringLiteral("/%1.zae").arg(QLatin1String(c.name));
        MakeTestZip(package, c.entries);
        try {
            ka::ExtractZae(package);
            ADD_FAILURE() << c.name;
        } catch (const ka::Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(c.message.arg(package))) << c.name << ": " << e.Message().toStdString();
        }
    }
    EXPECT_THROW(ka::ExtractZae(notZip), ka::Exception);
    EXPECT_EQ(ZaeTempFolders(), before); // every failure removed its temporary folder
}

TEST(ZipArchiveTest, PackagesThatUnpackPastTheirSizeAreRefusedBeforeAnyIsWritten)
{
    QString failure;
    const QString fixtures = MakeScriptFixtures(SourceDir() + QStringLiteral("/tests/formats/hostile_zae.py"),
                                                QStringLiteral("zae"), &failure);
    ASSERT_FALSE(fixtures.isEmpty()) << failure.toStdString();
    const struct
    {
        const char* file;
        const char* message; // empty: the package unpacks
    } cases[] = {
        {"bomb.zae", "%1 unpacks to at least 2048.0 MB, more than the %2 MB an archive of its size can hold"},
        {"entries.zae", "%1 holds more than 10000 files"},
        {"ok.zae", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const PrivateTemporaryFolder temporary;
        const QString path = fixtures + QLatin1Char('/') + QLatin1String(c.file);
        QString message, root;
        const Cost cost = Measure([&] {
            try {
                root = ka::ExtractZae(path);
            } catch (const ka::Exception& e) {
                message = e.Message();
            }
        });
        if (*c.message) {
            // 64 MB and 64 times the package's size.
            const double cap = (64.0 * 1024 * 1024 + 64.0 * double(QFileInfo(path).size())) / (1024 * 1024);
            EXPECT_EQ(ka::UnzipCap(QFileInfo(path).size()), qint64(std::llround(cap * 1024 * 1024)));
            QString expected = QString::fromUtf8(c.message).arg(path);
            if (expected.contains(QLatin1String("%2")))
                expected = expected.arg(cap, 0, 'f', 1);
            EXPECT_EQ(message.toStdString(), expected.toStdString());
            EXPECT_EQ(temporary.Entries(), QString());
        } else {
            EXPECT_EQ(message, QString());
            EXPECT_TRUE(root.startsWith(temporary.Path())) << root.toStdString();
            EXPECT_TRUE(ZipReadText(root).contains("<COLLADA"));
        }
        ExpectHostileInputBounds(cost, QString::fromUtf8(c.file));
    }
}

} // namespace
