#pragma once

#include <QString>
#include <QtGlobal>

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
/// Before anything is written the stated sizes of all entries are added up: an archive of more
/// than kMaxUnzipEntries entries or more bytes than UnzipCap allows for its size is refused, with
/// the reason in refusal when given ("<archive> holds more than N files", "<archive> unpacks to
/// more than N MB (M MB), more than an archive of its size can hold").
bool Unzip(const QString& archivePath, const QString& destination, QString* refusal = nullptr);

/// Bounds of an extraction: what zip's deflate can give (about 1000 to 1) is far past what
/// models and their pictures compress to.
constexpr qint64 kMaxUnzipBytes = qint64(4) << 30;
constexpr qint64 kUnzipAllowance = qint64(64) << 20;
constexpr qint64 kMaxUnzipRatio = 64;
constexpr int kMaxUnzipEntries = 10000;
/// The bytes an archive of archiveBytes may unpack to: kUnzipAllowance + kMaxUnzipRatio times its
/// size, never more than kMaxUnzipBytes.
qint64 UnzipCap(qint64 archiveBytes);

/// Extracts a zipped Collada package into a new private temporary folder and returns the full
/// path of its root document, named by "dae_root" in the package's "manifest.xml". The folder
/// stays for the caller to remove after the import. Throws ka::Exception on failure, leaving no
/// temporary folder behind.
QString ExtractZae(const QString& packagePath);

} // namespace ka
