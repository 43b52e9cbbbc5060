#pragma once

#include <QString>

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

/// That the disk holding path is full, as users are told.
QString DiskFullText(const QString& path);

/// That the file at path cannot grow as large as the write needs, as users are told.
QString FileTooLargeText(const QString& path);

/// The message of a failed write of device to path: DiskFullText when the disk is full, otherwise
/// "Unable to write to <path>".
QString WriteFailureText(const QIODevice* device, const QString& path);

} // namespace ka
