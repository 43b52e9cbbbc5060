#include "formats/io/WriteFailure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDevice>

#include <cerrno>

namespace ka {

bool IsDiskFull(const QIODevice* device)
{
    // A file keeps the system's own words for its failure, made from errno where it failed.
    const auto* file = qobject_cast<const QFileDevice*>(device);
    if (file == nullptr || file->error() == QFileDevice::NoError)
        return false;
    const QString said = file->errorString();
    for (const int full : {ENOSPC, EDQUOT}) {
        if (said == qt_error_string(full))
            return true;
    }
    return false;
}

QString DiskFullText(const QString& path)
{
    return QCoreApplication::translate("ka::WriteFailure",
                                       "The disk is full: there is no room left for %1. Free some space on it and "
                                       "try again.")
        .arg(QDir::toNativeSeparators(path));
}

QString WriteFailureText(const QIODevice* device, const QString& path)
{
    if (IsDiskFull(device))
        return DiskFullText(path);
    return QCoreApplication::translate("ka::WriteFailure", "Unable to write to %1").arg(path);
}

} // namespace ka
