#include "formats/LibraryFolders.h"

#include "model/core/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace ka {

namespace {

void ScanFolder(const QString& path, const QString& suffix, QStringList& categories, QStringList& skipped,
                const std::function<void(const QString&)>& take, bool collectCategories, QSet<QString>& visited)
{
    // A folder reached a second time (a link back up the tree, or two links to one folder) is
    // not walked again, so a loop of links ends and no file is taken twice.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical))
        return;
    visited.insert(canonical);
    const QFileInfoList entries = QDir(path).entryInfoList({QStringLiteral("*.") + suffix},
                                                           QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot,
                                                           QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            if (collectCategories && !categories.contains(entry.fileName(), Qt::CaseSensitive))
                categories.append(entry.fileName());
            ScanFolder(entry.absoluteFilePath(), suffix, categories, skipped, take, collectCategories, visited);
        } else if (entry.suffix() == suffix) {
            // One damaged file must not empty the library.
            try {
                take(entry.absoluteFilePath());
            } catch (const Exception&) {
                skipped.append(entry.absoluteFilePath());
            }
        }
    }
}

} // namespace

void LibraryFolders::Scan(const QString& path, const QString& suffix, QStringList& categories, QStringList& skipped,
                          const std::function<void(const QString&)>& take, bool collectCategories)
{
    QSet<QString> visited;
    ScanFolder(path, suffix, categories, skipped, take, collectCategories, visited);
}

QString LibraryFolders::NewlySkipped(QStringList& skipped, QStringList& reported)
{
    QStringList fresh;
    for (const QString& file : qAsConst(skipped)) {
        if (!reported.contains(file)) {
            reported.append(file);
            fresh.append(file);
        }
    }
    skipped.clear();
    return fresh.join(QStringLiteral("; "));
}

QStringList LibraryFolders::FirstLevelFolders(const QString& path)
{
    QStringList folders;
    if (path.isEmpty())
        return folders;
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::AllDirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries)
        folders.append(entry.absoluteFilePath());
    return folders;
}

QString LibraryFolders::Category(const QString& file)
{
    return QFileInfo(QFileInfo(file).absolutePath()).fileName();
}

QString LibraryFolders::WriteRoot(const QString& standardFolder, bool alternativeActive,
                                 const QString& alternativeFolder)
{
    if (alternativeActive && !alternativeFolder.isEmpty() && QFileInfo(alternativeFolder).isDir())
        return alternativeFolder;
    return standardFolder;
}

bool LibraryFolders::RemoveItemFile(const QString& path, QString* reason)
{
    QFile file(path);
    // A file someone else took away already is as good as deleted.
    if (file.remove() || !file.exists())
        return true;
    if (reason)
        *reason = file.errorString();
    return false;
}

} // namespace ka
