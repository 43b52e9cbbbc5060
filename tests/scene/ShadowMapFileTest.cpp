/*
 * Saves shadow maps into the library folder under the shared data folder and loads them back,
 * checking file names, contents and errors. A map's name becomes its file name, so the tests cover
 * both the names that are accepted and those that must be refused before a file is written. They
 * work in the real library folder and not in a temporary one, so files are removed at the end and
 * the first test empties the folder before it starts.
 */
#include "SceneTestUtil.h"

#include "common/SharedDataFolder.h"
#include "model/core/Exception.h"
#include "scene/ShadowMapFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

ka::ShadowMap BenchMap()
{
    ka::ShadowMap map(QStringLiteral("Bench"), {ka::ShadowLight(QStringLiteral("Top"), 85, -180, 0, 100, 0)});
    map.valid = true;
    return map;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ShadowMapFileTest, MapsAreFilesNamedAfterThemInTheLibraryFolder)
{
    const QString folder = ka::SharedDataFolder() + QStringLiteral("/ShadowMaps");
    // With the folder gone, the existence check below shows that asking for its path also creates
    // it.
    QDir(folder).removeRecursively();
    EXPECT_EQ(ka::ShadowMapFolder(), folder);
    EXPECT_TRUE(QDir(folder).exists());

    const QString path = ka::SaveShadowMapFile(BenchMap());
    EXPECT_EQ(path, folder + QStringLiteral("/Bench.ism"));
    const ka::ShadowMap read = ka::LoadShadowMapFile(path);
    EXPECT_EQ(read.name, QStringLiteral("Bench"));
    EXPECT_TRUE(read.valid);
    EXPECT_EQ(read.lights, BenchMap().lights) << "the stored light replaces the default one";

    // A map with no lights stays without lights when read back.
    ka::ShadowMap empty = BenchMap();
    // The list is cleared after construction because constructing a map from an empty list, or
    // copying a map without lights, puts a default light in.
    empty.lights.clear();
    EXPECT_TRUE(ka::LoadShadowMapFile(ka::SaveShadowMapFile(empty)).lights.isEmpty());
    // Both saves used the name Bench, so the second must have replaced the first file and not
    // added another.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Bench.ism"});
    QFile::remove(path);
}

TEST(ShadowMapFileTest, NamesThatLeaveTheFolderAreRefused)
{
    // This is where "../escaped" would land if it were joined to the ShadowMaps folder unchecked.
    const QString outside = QDir(ka::SharedDataFolder()).absoluteFilePath(QStringLiteral("escaped.ism"));
    for (const char* name : {"", "../escaped", "a/b", "a\\b", ".hidden", "..", "tab\tname"}) {
        ka::ShadowMap map = BenchMap();
        map.name = QString::fromLatin1(name);
        EXPECT_THROW(ka::SaveShadowMapFile(map), ka::Exception) << name;
        // Building the path refuses the name as well, so the rule does not depend on going through
        // a save.
        EXPECT_THROW(ka::ShadowMapFilePath(map.name), ka::Exception) << name;
    }
    EXPECT_FALSE(QFile::exists(outside));
    // A dot inside a name, spaces and letters outside ASCII are allowed; only a leading dot is
    // refused above. The names are decoded as UTF-8 here because of the last one.
    for (const char* name : {"Studio 2", "New Shadow Map", "a.b", "Ünïcode"})
        EXPECT_NO_THROW(ka::ShadowMapFilePath(QString::fromUtf8(name))) << name;
}

TEST(ShadowMapFileTest, BrokenFilesAreReportedAndLeaveTheSavedMapAlone)
{
    const QString path = ka::SaveShadowMapFile(BenchMap());
    const QByteArray good = FileBytes(path);
    ASSERT_GT(good.size(), 16);

    const QString broken = ka::ShadowMapFolder() + QStringLiteral("/Broken.ism");
    // The three contents are a map cut off halfway, text in no map format, and an empty file.
    for (const QByteArray& bytes : {good.left(good.size() / 2), QByteArray("not a map"), QByteArray()}) {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        EXPECT_THROW(ka::LoadShadowMapFile(broken), ka::Exception) << bytes.size() << " bytes";
    }
    // A missing file is an error too and does not load as a default map.
    EXPECT_THROW(ka::LoadShadowMapFile(ka::ShadowMapFolder() + QStringLiteral("/Missing.ism")), ka::Exception);
    EXPECT_EQ(FileBytes(path), good);
    QFile::remove(broken);
    QFile::remove(path);
}

} // namespace
