#include "formats/io/WriteFailure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDevice>

#include <cerrno>
#include <initializer_list>

namespace ka {

namespace {

// A file keeps the system's own words for its failure, made from errno where it failed.
bool FailedWith(const QIODevice* device, std::initializer_list<int> errors)
{
    const auto* file = qobject_cast<const QFileDevice*>(device);
    if (file == nullptr || file->error() == QFileDevice::NoError)
        return false;
    const QString said = file->errorString();
    for (const int error : errors) {
        if (said == qt_error_string(error))
            return true;
    }
    return false;
}

} // namespace

bool IsDiskFull(const QIODevice* device)
{
    return FailedWith(device, {ENOSPC, EDQUOT});
}

bool IsFileTooLarge(const QIODevice* device)
{
    return FailedWith(device, {EFBIG});
}

bool WriteAll(QIODevice* device, const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 put = device->write(data, size);
        if (put <= 0)
            return false;
        data += put;
        size -= put;
    }
    return true;
}

QString DiskFullText(const QString& path)
{
    return QCoreApplication::translate("ka::WriteFailure",
                                       "The disk is full: there is no room left for %1. Free some space on it and "
                                       "try again.")
        .arg(QDir::toNativeSeparators(path));
}

QString FileTooLargeText(const QString& path)
{
    return QCoreApplication::translate("ka::WriteFailure",
                                       "%1 cannot be written: it would grow past the largest file this system allows.")
        .arg(QDir::toNativeSeparators(path));
}

QString WriteFailureText(const QIODevice* device, const QString& path)
{
    if (IsDiskFull(device))
        return DiskFullText(path);
    return QCoreApplication::translate("ka::WriteFailure", "Unable to write to %1").arg(path);
}

} // namespace ka
