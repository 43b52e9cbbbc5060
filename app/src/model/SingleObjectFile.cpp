#include "model/SingleObjectFile.h"

#include "formats/io/SaveFileCommit.h"
#include "formats/io/WriteFailure.h"
#include "model/core/Exception.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <memory>

#include <unistd.h>

namespace ka::archive {

void SaveSingle(const QString& path, const QMap<QString, QVariant>& options, int version,
                const std::function<void(DocumentWriter&)>& write)
{
    const QFileInfo target(path);
    // A file marked read-only is not replaced, even for a user the system would let write it.
    if (target.exists()
        && (target.isDir() || !target.isWritable() || !(target.permissions() & QFileDevice::WriteOwner))) {
        // The system's reason where it refuses (a read-only disk), none for a file only marked so.
        const QString reason =
            ::access(QFile::encodeName(path).constData(), W_OK) != 0 ? qt_error_string(errno) : QString();
        throw Exception(UnableToWriteText(path, reason), 0);
    }

    // The new file is written beside the target and renamed over it when complete (the rename
    // is atomic), so the old file survives a failed, cancelled or interrupted save.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(UnableToWriteText(path, SystemReason(&file)), 0);
    {
        DocumentWriter writer(&file, options, version);
        try {
            writer.CheckStream(writer.Stream());
            write(writer);
            writer.Close();
        } catch (...) {
            writer.abort(); // nothing more goes to the file; it is discarded below
            file.cancelWriting();
            throw;
        }
    }
    QString failure;
    if (!CommitSaveFile(file, &failure))
        throw Exception(failure, 0);
}

void LoadSingle(const QString& path, bool metaOnly, const std::function<void(DocumentReader&)>& read)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isReadable())
        throw Exception(Tr("Unable to read from %1").arg(path), 0);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(Tr("Unable to read %1").arg(path), 0);
    if (DocumentReader::IdentifyFile(&file) == -1)
        throw Exception(Tr("Not a valid file %1").arg(path), 0);

    try {
        DocumentReader reader(&file, metaOnly, PayloadLimitFor(info.suffix()));
        read(reader);
    } catch (const Exception& e) {
        // A cancel, or a temporary file this machine could not write, is not a damaged file: it
        // goes back unchanged, so callers can tell them apart.
        if (DocumentReader::IsCancel(e) || DocumentReader::IsTemporaryFileFailure(e))
            throw;
        throw Exception(Tr("%1 reading file %2").arg(e.Message(), path), 0);
    }
}

void SaveSingleToBytes(QByteArray& out, const QMap<QString, QVariant>& options, int version,
                       const std::function<void(DocumentWriter&)>& write)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        DocumentWriter writer(&buffer, options, version);
        writer.CheckStream(writer.Stream());
        write(writer);
        writer.Close();
    }
    out = bytes;
}

void LoadSingleFromBytes(const QByteArray& bytes, const std::function<void(DocumentReader&)>& read)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    if (DocumentReader::IdentifyFile(&buffer) == -1)
        throw Exception(Tr("Not a valid file %1").arg(QStringLiteral("data")), 0);
    try {
        DocumentReader reader(&buffer, false);
        read(reader);
    } catch (const Exception& e) {
        if (DocumentReader::IsCancel(e))
            throw;
        throw Exception(Tr("%1 reading data").arg(e.Message()), 0);
    }
}

} // namespace ka::archive
