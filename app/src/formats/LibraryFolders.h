#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace ka {

/// \brief The folder walk shared by the material and model libraries: files with the library's
/// suffix at any depth, each subfolder a category named by its own folder name.
class LibraryFolders
{
public:
    /// Hands every library file below path (path included) to take. A file take throws
    /// ka::Exception for is named in skipped and the walk goes on. Links are followed, but no
    /// folder is walked twice, so a loop of links ends. Subfolder names are added to
    /// categories (without repeats) when collectCategories is set.
    static void Scan(const QString& path, const QString& suffix, QStringList& categories, QStringList& skipped,
                     const std::function<void(const QString&)>& take, bool collectCategories = true);
    /// The category a library file is listed under: its folder's name. A scan lists the file under
    /// it and the object read from the file takes it in memory; the file is never rewritten
    /// for it (a shared library the user cannot write lists its files all the same).
    static QString Category(const QString& file);
    /// The files of skipped not yet in reported, joined for one status message (empty when none);
    /// they join reported and skipped is emptied, so a file stays named once however often it
    /// is rescanned.
    static QString NewlySkipped(QStringList& skipped, QStringList& reported);
    /// The absolute paths of the folders directly inside path.
    static QStringList FirstLevelFolders(const QString& path);
    /// The root new library items are written to: the alternative folder while it is active and
    /// present on disk, else the library's standard folder.
    /// Deletes a library item's file (true too when it is gone already). False when the file is
    /// still there, with the system's reason in reason: the caller keeps the item listed.
    static bool RemoveItemFile(const QString& path, QString* reason);
    static QString WriteRoot(const QString& standardFolder, bool alternativeActive, const QString& alternativeFolder);
};

} // namespace ka
