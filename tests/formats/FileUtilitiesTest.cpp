/*
 * Runs the file helpers on real folders that FolderWith builds afresh, mostly with empty files,
 * since names and suffixes decide the results in most cases. Path builders are compared by the
 * exact path they return, the delete helper by what is left on disk, and the collecting helpers by
 * the lists they fill. Those lists are sorted before comparison because the order of a folder scan
 * is not part of what is tested.
 */
#include "formats/FileUtilities.h"

#include "model/core/Exception.h"
#include "model/Material.h"
#include "model/SingleObjectFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// WriteOnly creates the file but not its folder, so the parent must exist. A failing ASSERT leaves
// only this function; the caller carries on with its next entry.
void TouchFile(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Creates the entries ("dir:" names a folder) below a fresh folder and returns it.
QString FolderWith(const QStringList& entries)
{
    const QString root = ka::testing::MakeTempFolder(QStringLiteral("files"));
    // Entries are made in list order, so a "dir:" entry must come before the files inside it.
    // mkpath also creates the folders in between.
    for (const QString& entry : entries) {
        if (entry.startsWith(QLatin1String("dir:")))
            EXPECT_TRUE(QDir(root).mkpath(entry.mid(4)));
        else
            TouchFile(root + QLatin1Char('/') + entry);
    }
    return root;
}

TEST(FileUtilitiesTest, FileDialogFilterListsEveryPatternOnce)
{
    EXPECT_EQ(ka::MakeFileDialogFilter({}), QString());
    EXPECT_EQ(ka::MakeFileDialogFilter({QStringLiteral("Images (*.png *.jpg)")}), QStringLiteral("Images (*.png *.jpg)"));
    EXPECT_EQ(ka::MakeFileDialogFilter({QStringLiteral("Images (*.png *.jpg)"), QStringLiteral("Targa (*.tga)")}),
              QStringLiteral("All Files (*.png *.jpg *.tga);;Images (*.png *.jpg);;Targa (*.tga)"));
    // Patterns are compared without regard to case, so *.PNG adds nothing after *.png. An entry
    // without brackets still gives its pattern, here the * of "Any *". The individual entries keep
    // their own text.
    EXPECT_EQ(ka::MakeFileDialogFilter({QStringLiteral("PNG (*.png)"), QStringLiteral("Upper (*.PNG)"),
                                        QStringLiteral("Any *")}),
              QStringLiteral("All Files (*.png *);;PNG (*.png);;Upper (*.PNG);;Any *"));
}

TEST(FileUtilitiesTest, UniquePathsTakeTheFirstFreeNumber)
{
    struct Case
    {
        const char* what;
        QStringList existing;
        // The folder is known only once the case runs, so each case brings a function. Lambdas
        // without captures convert to this plain pointer.
        QString (*make)(const QString& folder);
        QString expected;
    };
    // UniqueFilePath looks for the name with its extension but returns it without: Job0.nfo is
    // taken, while a plain file Job1 does not block Job1. NextNumberedFilePath starts from the
    // digits at the end and counts as a number, so Render9 and Render10 lead to Render11. A
    // non-ASCII digit such as U+0663 is read by its value and written as 3. The extension may come
    // with or without its dot.
    const Case cases[] = {
        {"empty folder, no extension in the result", {},
         [](const QString& f) { return ka::UniqueFilePath(f, QStringLiteral("Job"), QStringLiteral("nfo")); },
         QStringLiteral("Job0")},
        {"extension counts", {QStringLiteral("Job0.nfo"), QStringLiteral("Job1")},
         [](const QString& f) { return ka::UniqueFilePath(f, QStringLiteral("Job"), QStringLiteral(".nfo")); },
         QStringLiteral("Job1")},
        {"numbered name free", {},
         [](const QString& f) { return ka::NextNumberedFilePath(f, QStringLiteral("Render9"), QStringLiteral("png")); },
         QStringLiteral("Render9.png")},
        {"numbered name counts on", {QStringLiteral("Render9.png"), QStringLiteral("Render10.png")},
         [](const QString& f) { return ka::NextNumberedFilePath(f, QStringLiteral("Render9"), QStringLiteral("png")); },
         QStringLiteral("Render11.png")},
        {"no digits start at 0", {QStringLiteral("pack0.zun")},
         [](const QString& f) { return ka::NextNumberedFilePath(f, QStringLiteral("pack"), QStringLiteral(".zun")); },
         QStringLiteral("pack1.zun")},
        {"other decimal digits", {},
         [](const QString& f) { return ka::NextNumberedFilePath(f, QStringLiteral("a") + QChar(0x0663), QStringLiteral("x")); },
         QStringLiteral("a3.x")},
        {"a folder takes the name", {QStringLiteral("dir:tmp0")},
         [](const QString& f) { return ka::UniqueFolderEntryPath(f, QStringLiteral("tmp")); }, QStringLiteral("tmp1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString root = FolderWith(c.existing);
        EXPECT_EQ(c.make(root), root + QLatin1Char('/') + c.expected);
    }
    // A digit run of 20 digits does not overflow the count.
    const QString root = FolderWith({});
    // Only the start of the name is checked, since the number chosen for such a long run is left
    // open.
    EXPECT_TRUE(ka::NextNumberedFilePath(root, QStringLiteral("n99999999999999999999"), QStringLiteral("x"))
                    .startsWith(root + QStringLiteral("/n")));

    const QString temp = ka::UniqueTempFolderPath(QStringLiteral("zunotest"));
    EXPECT_TRUE(QFileInfo(temp).isAbsolute());
    // The helper only proposes a path; creating the folder is left to the caller.
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_TRUE(QFileInfo(temp).fileName().startsWith(QLatin1String("zunotest")));
}

TEST(FileUtilitiesTest, RemoveDirectoryRecursivelyTakesHiddenEntriesAndNotLinkTargets)
{
    // The link target lies in a separate folder, so its file can vanish only if the delete follows
    // the link.
    const QString keep = FolderWith({QStringLiteral("kept.txt")});
    // Hidden entries sit at the deepest level: a listing that omits them would leave .c non-empty,
    // and then none of its parents could be removed.
    const QString root = FolderWith({QStringLiteral("dir:a/b/.c"), QStringLiteral("a/b/.c/.hidden"),
                                     QStringLiteral("a/file"), QStringLiteral("top")});
    ASSERT_TRUE(QFile::link(keep, root + QStringLiteral("/a/link")));
    EXPECT_TRUE(ka::RemoveDirectoryRecursively(root));
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_TRUE(QFileInfo::exists(keep + QStringLiteral("/kept.txt")));
    EXPECT_TRUE(ka::RemoveDirectoryRecursively(root)); // already gone
}

TEST(FileUtilitiesTest, KeepNameCharacters)
{
    // Mixes kept characters (letters, digits, underscore and dot, also beyond ASCII) with dropped
    // ones. Nothing replaces a dropped character, so "final)/é" closes up to "finalé". The two
    // helpers differ only in the blanks.
    const QString name = QStringLiteral("My box_1.2 (final)/é") + QChar(0x0663) + QStringLiteral("-!");
    EXPECT_EQ(ka::KeepNameCharacters(name), QStringLiteral("Mybox_1.2finalé") + QChar(0x0663));
    EXPECT_EQ(ka::KeepNameCharactersAndBlanks(name), QStringLiteral("My box_1.2 finalé") + QChar(0x0663));
}

TEST(FileUtilitiesTest, SubstrateListsKeepToTheirOwnSuffix)
{
    // Covers subfolders, a neighbouring suffix and an unrelated one. Upper.SUB is missing from the
    // expected list, so the suffix is matched with regard to case. %2F is decoded in the result
    // because a material name may hold a slash that a file name cannot.
    const QString root = FolderWith({QStringLiteral("dir:deep/er"), QStringLiteral("White%2FGrey.sub"),
                                     QStringLiteral("deep/er/Kraft.sub"), QStringLiteral("deep/Film.sss"),
                                     QStringLiteral("PET.sss"), QStringLiteral("Upper.SUB"), QStringLiteral("x.mat")});
    // The entry already in the list must survive, since the helper adds to what it is given. It
    // sorts last because upper-case letters come before lower-case ones.
    QStringList cartons{QStringLiteral("kept")};
    ka::CollectSubstrateNames(root, cartons);
    cartons.sort();
    EXPECT_EQ(cartons, (QStringList{QStringLiteral("Kraft"), QStringLiteral("White/Grey"), QStringLiteral("kept")}));
    QStringList shrinks;
    ka::CollectShrinkSubstrateNames(root, shrinks);
    shrinks.sort();
    EXPECT_EQ(shrinks, (QStringList{QStringLiteral("Film"), QStringLiteral("PET")}));
}

TEST(FileUtilitiesTest, MaterialMetaDataOfEveryLibraryFile)
{
    const QString root = FolderWith({QStringLiteral("dir:Metals/Soft"), QStringLiteral("dir:Paper"),
                                     QStringLiteral("Paper/readme.txt")});
    const struct
    {
        const char* file;
        const char* name;
    } files[] = {{"Metals/Gold.mat", "Gold"}, {"Metals/Soft/Tin.mat", "Tin"}, {"Top.mat", "Top"}};
    for (const auto& f : files) {
        // These files need real content, as the scan opens each .mat file to read its record.
        // Their folders must exist before saving, hence the "dir:" entries above.
        ka::Material material;
        material.SetName(QString::fromLatin1(f.name));
        ka::SaveSingleObject(root + QLatin1Char('/') + QLatin1String(f.file), material);
    }
    // Paper is in the list before the scan finds it again, and the result must hold it once.
    // Folders are reported by their bare name, so Metals/Soft appears as "Soft", and Paper counts
    // although it holds no material.
    QStringList folders{QStringLiteral("Paper")};
    QList<ka::MaterialMetaData> records;
    ka::CollectMaterialMetaData(root, true, folders, records);
    folders.sort();
    EXPECT_EQ(folders, (QStringList{QStringLiteral("Metals"), QStringLiteral("Paper"), QStringLiteral("Soft")}));
    QStringList names;
    for (const ka::MaterialMetaData& meta : records) {
        names << meta.name;
        EXPECT_TRUE(meta.filename.endsWith(meta.name + QStringLiteral(".mat")));
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Gold"), QStringLiteral("Tin"), QStringLiteral("Top")}));

    // A damaged library file ends the scan with the reader's error.
    TouchFile(root + QStringLiteral("/Paper/Broken.mat"));
    // An empty .mat file has no record to read. The error has to reach the caller instead of the
    // file being skipped silently.
    records.clear();
    EXPECT_THROW(ka::CollectMaterialMetaData(root, true, folders, records), ka::Exception);
}

} // namespace
