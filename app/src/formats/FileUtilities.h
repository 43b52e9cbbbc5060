#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace ka {

class MaterialMetaData;

/// \brief Folder, unique-name and library-list helpers called from all over the program.

/// One filter unchanged; several behind an "All Files (...)" entry listing every distinct wildcard
/// pattern (case-insensitively, in order of first appearance), all joined with ";;".
QString MakeFileDialogFilter(const QStringList& filters);

/// The application folder's sibling "Resources", whether it exists or not.
QString ResourcesDirectory();

/// Removes the folder and all it holds (hidden entries too); true when the folder does not exist.
/// Stops at the first entry that cannot be removed and returns false.
bool RemoveDirectoryRecursively(const QString& folder);

/// folder + "/" + base + n for the smallest n >= 0 for which base + n + extension is free; the
/// extension (a leading "." added when missing) is not part of the result.
QString UniqueFilePath(const QString& folder, const QString& base, const QString& extension);

/// folder + "/" + stem + n + extension, where the trailing digits of name give the stem and the
/// number to start counting from (Render9 gives Render9, Render10, ...).
QString NextNumberedFilePath(const QString& folder, const QString& name, const QString& extension);

/// folder + "/" + base + n for the smallest n >= 0 for which no entry of that name exists.
QString UniqueFolderEntryPath(const QString& folder, const QString& base);

/// The absolute path of a not yet existing folder base + n in the system's temporary folder; the
/// folder is not created.
QString UniqueTempFolderPath(const QString& base);

/// Keeps ASCII letters and digits, other letters and numbers, "." and "_".
QString KeepNameCharacters(const QString& name);
/// The same, and also blanks.
QString KeepNameCharactersAndBlanks(const QString& name);

/// The library records of the "mat" files below folder, and the names of its subfolders (each
/// once). Passes on the metadata reader's ka::Exception. recursive is handed on unchanged.
void CollectMaterialMetaData(const QString& folder, bool recursive, QStringList& subfolders,
                             QList<MaterialMetaData>& records);

/// Appends the decoded names of the carton substrate files ("sub") below folder.
void CollectSubstrateNames(const QString& folder, QStringList& names);

/// Appends the decoded names of the shrink substrate files ("sss") below folder.
void CollectShrinkSubstrateNames(const QString& folder, QStringList& names);

} // namespace ka
