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
    const QString said = SystemReason(device);
    if (said.isEmpty())
        return false;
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
    bool flushed = false;
    while (size > 0) {
        const qint64 put = device->write(data, size);
        if (put > 0) {
            data += put;
            size -= put;
            flushed = false;
            continue;
        }
        // A write smaller than a file's buffer fails where the buffer's flush fell short, with no
        // reason recorded; flushing the rest once more gets it, or makes room for the write.
        auto* file = qobject_cast<QFileDevice*>(device);
        if (flushed || file == nullptr || !FlushAll(file))
            return false;
        flushed = true;
    }
    return true;
}

bool FlushAll(QFileDevice* file)
{
    if (file->flush())
        return true;
    if (!file->flush())
        return false;
    file->unsetError(); // the short flush's "Unknown error": every byte went out after all
    return true;
}

QString SystemReason(const QIODevice* device)
{
    const auto* file = qobject_cast<const QFileDevice*>(device);
    if (file == nullptr || file->error() == QFileDevice::NoError)
        return QString();
    const QString said = file->errorString();
    // What Qt says when the system gave no reason (a short write, say).
    if (said.isEmpty() || said == QIODevice::tr("Unknown error"))
        return QString();
    return said;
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

QString UnableToWriteText(const QString& path, const QString& reason)
{
    const QString text = QCoreApplication::translate("ka::WriteFailure", "Unable to write to %1").arg(path);
    return reason.isEmpty() ? text : text + QStringLiteral(": ") + reason;
}

QString WriteFailureText(const QIODevice* device, const QString& path)
{
    if (IsDiskFull(device))
        return DiskFullText(path);
    if (IsFileTooLarge(device))
        return FileTooLargeText(path);
    return UnableToWriteText(path, SystemReason(device));
}

} // namespace ka
