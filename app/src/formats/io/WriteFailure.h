#pragma once

#include <QString>

class QFileDevice;
class QIODevice;

namespace ka {

/// Whether the last failed write of device (a file) failed because the disk it writes to, or the
/// user's quota on it, is full. False for any other device or failure.
bool IsDiskFull(const QIODevice* device);

/// Whether the last failed write of device (a file) failed because the file would grow past the
/// largest size the system lets it have (EFBIG). False for any other device or failure.
bool IsFileTooLarge(const QIODevice* device);

/// Writes all size bytes of data to device; after a short write it writes on, so that the write
/// that fails leaves the system's reason on the device (a file records no error for a write that
/// took some of its bytes, as the last one before a disk fills up does).
bool WriteAll(QIODevice* device, const char* data, qint64 size);

/// Sends what file still buffers to the system. A flush that falls short records no reason
/// ("Unknown error"), as the last one before a disk fills up does: it is tried once more, which
/// either writes the rest (the file then holds no error) or leaves the system's reason on the file.
bool FlushAll(QFileDevice* file);

/// The system's own words for the last failure of device (a file), or empty when it gave none.
QString SystemReason(const QIODevice* device);

/// That the disk holding path is full, as users are told.
QString DiskFullText(const QString& path);

/// That the file at path cannot grow as large as the write needs, as users are told.
QString FileTooLargeText(const QString& path);

/// "Unable to write to <path>", with the system's reason after it when there is one.
QString UnableToWriteText(const QString& path, const QString& reason);

/// The message of a failed write of device to path: DiskFullText when the disk is full,
/// FileTooLargeText past the file-size limit, otherwise UnableToWriteText with the system's reason.
QString WriteFailureText(const QIODevice* device, const QString& path);

} // namespace ka
