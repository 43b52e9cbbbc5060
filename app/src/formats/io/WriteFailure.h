#pragma once

#include <QString>

class QIODevice;

namespace ka {

/// Whether the last failed write of device (a file) failed because the disk it writes to, or the
/// user's quota on it, is full. False for any other device or failure.
bool IsDiskFull(const QIODevice* device);

/// That the disk holding path is full, as users are told.
QString DiskFullText(const QString& path);

/// The message of a failed write of device to path: DiskFullText when the disk is full, otherwise
/// "Unable to write to <path>".
QString WriteFailureText(const QIODevice* device, const QString& path);

} // namespace ka
