#pragma once

#include <QString>

class QFileInfo;
struct zip;

namespace ka {

/// \brief Zip archives through libzip: zipping an export folder, extracting an archive, and
/// opening a zipped Collada package (".zae").

/// Writes every file and folder below folder into a new archive at archivePath (an existing file
/// is replaced), names relative to folder, flagged UTF-8, folders as directory entries. False when
/// the folder does not exist or anything fails; a failed archive is deleted.
bool ZipFolder(const QString& folder, const QString& archivePath);

/// Adds the content of folder to an open archive, entry names starting with prefix; recursive.
bool AddFolderToZip(const QFileInfo& folder, const QString& prefix, zip* archive);

/// Extracts every entry of archivePath below destination (created when missing). Entries whose
/// names would land outside destination (absolute names, "..", symbolic links) make the whole
/// extraction fail. On failure everything this call created is removed again.
bool Unzip(const QString& archivePath, const QString& destination);

/// Extracts a zipped Collada package into a new private temporary folder and returns the full
/// path of its root document, named by "dae_root" in the package's "manifest.xml". The folder
/// stays for the caller to remove after the import. Throws ka::Exception on failure, leaving no
/// temporary folder behind.
QString ExtractZae(const QString& packagePath);

} // namespace ka
