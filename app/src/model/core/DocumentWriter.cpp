#include "model/core/DocumentWriter.h"

#include "formats/io/Compression.h"
#include "formats/io/WriteFailure.h"
#include "lighting/image/ImageFiles.h"
#include "model/core/ArchiveFormat.h"
#include "model/core/Exception.h"
#include "model/core/Hash.h"

#include <QDir>
#include <QImageWriter>
#include <QMutexLocker>

#include <algorithm>

namespace ka {

namespace {

archive::DeviceRegistry<DocumentWriter>& Writers()
{
    static archive::DeviceRegistry<DocumentWriter> registry;
    return registry;
}

// The archive's readers open a picture only of a size the program opens (ImageSizeAccepted, the
// rule DocumentReader holds every stored picture to): one past it is refused at the save, with
// the reason, rather than written into a file that would not open again.
void RequireImageReadsBack(const QImage& image)
{
    if (image.isNull() || ImageSizeAccepted(image.width(), image.height(), std::max(32, image.depth())))
        return;
    throw Exception(archive::Tr("A picture of %1 x %2 pixels is larger than the program opens (%3 pixels a side, "
                                "or more than one picture may hold), so the file would not open again.")
                        .arg(image.width())
                        .arg(image.height())
                        .arg(kMaxImageSide),
                    0);
}

} // namespace

DocumentWriter::DocumentWriter(QIODevice* device, const QMap<QString, QVariant>& options, int version)
    : m_out(device),
      m_version(version),
      m_options(options)
{
    archive::ConfigureStream(m_out);
    ThreadObserverRegistry::Instance().AddObserver(this);
    try {
        m_out << qint32(archive::kMagic);
        CheckStream(m_out);
        m_out << qint32(version);
        CheckStream(m_out);

        if (version == 2) {
            m_spool = std::make_unique<PayloadSpool>();
        } else {
            m_payloadFile.setFileTemplate(QDir::tempPath() + QStringLiteral("/zuno-payload-XXXXXX"));
            if (!m_payloadFile.open())
                ThrowWriteFailure();
            m_spool = std::make_unique<PayloadSpool>(&m_payloadFile);
        }
        if (!m_spool->open(QIODevice::WriteOnly))
            ThrowWriteFailure();
        QIODevice* payloadDevice = m_spool.get();
        m_payload.setDevice(payloadDevice);
        archive::ConfigureStream(m_payload);
        Writers().Enter(payloadDevice, this);

        CheckStream(m_payload);
        m_payload << HashString(archive::RootKey());
        CheckStream(m_payload);
        m_payload << archive::kLengthPlaceholder;
        CheckStream(m_payload);
        m_rootStart = m_spool->Position();
    } catch (...) {
        Unregister();
        throw;
    }
}

DocumentWriter::~DocumentWriter()
{
    try {
        Finish(false);
    } catch (...) {
        // A destructor never throws; the owner already knows the write did not complete.
        Unregister();
    }
}

void DocumentWriter::Unregister()
{
    // Never under m_mutex: the progress window holds the registry's lock while it calls abort.
    ThreadObserverRegistry::Instance().RemoveObserver(this);
    Writers().Leave(this);
}

void DocumentWriter::abort()
{
    QMutexLocker lock(&m_mutex);
    m_aborted = true;
}

void DocumentWriter::CheckStream(QDataStream& stream)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_aborted)
            throw Exception(archive::Tr("Write aborted"), 1);
        if (m_state == Closed)
            throw Exception(archive::Tr("Writer closed"), 2);
    }
    if (stream.status() == QDataStream::WriteFailed || m_out.status() == QDataStream::WriteFailed)
        ThrowWriteFailure();
}

void DocumentWriter::ThrowWriteFailure() const
{
    const auto* file = qobject_cast<const QFileDevice*>(m_out.device());
    // The payload's temporary file and the file itself may sit on different disks.
    if (IsDiskFull(&m_payloadFile))
        throw Exception(DiskFullText(QDir::tempPath()), 0);
    if (IsDiskFull(file))
        throw Exception(DiskFullText(file->fileName()), 0);
    if (IsFileTooLarge(&m_payloadFile))
        throw Exception(FileTooLargeText(m_payloadFile.fileName()), 0);
    if (IsFileTooLarge(file))
        throw Exception(FileTooLargeText(file->fileName()), 0);
    // Any other reason the system gave (a disk gone read-only, a failing device), and where.
    if (const QString reason = SystemReason(&m_payloadFile); !reason.isEmpty())
        throw Exception(UnableToWriteText(QDir::tempPath(), reason), 0);
    if (const QString reason = SystemReason(file); !reason.isEmpty())
        throw Exception(archive::Tr("Unable to write") + QStringLiteral(": ") + reason, 0);
    throw Exception(archive::Tr("Unable to write"), 0);
}

void DocumentWriter::BeginField(const QString& key, qint64& start)
{
    CheckStream(m_payload);
    m_payload << HashString(key);
    CheckStream(m_payload);
    m_payload << archive::kLengthPlaceholder;
    CheckStream(m_payload);
    start = m_spool->Position();
}

void DocumentWriter::EndField(qint64 start)
{
    CheckStream(m_payload);
    const qint64 length = m_spool->Position() - start;
    if (length > qint64(0xFFFFFFFFu) || !m_spool->Patch(start - 4, quint32(length)))
        ThrowWriteFailure();
}

void DocumentWriter::WriteValue(const QString& key, bool value) { WriteValue<bool>(key, value); }
void DocumentWriter::WriteValue(const QString& key, qint8 value) { WriteValue<qint8>(key, value); }
void DocumentWriter::WriteValue(const QString& key, quint8 value) { WriteValue<quint8>(key, value); }
void DocumentWriter::WriteValue(const QString& key, qint16 value) { WriteValue<qint16>(key, value); }
void DocumentWriter::WriteValue(const QString& key, quint16 value) { WriteValue<quint16>(key, value); }
void DocumentWriter::WriteValue(const QString& key, qint32 value) { WriteValue<qint32>(key, value); }
void DocumentWriter::WriteValue(const QString& key, quint32 value) { WriteValue<quint32>(key, value); }
void DocumentWriter::WriteValue(const QString& key, qint64 value) { WriteValue<qint64>(key, value); }
void DocumentWriter::WriteValue(const QString& key, quint64 value) { WriteValue<quint64>(key, value); }
void DocumentWriter::WriteValue(const QString& key, double value) { WriteValue<double>(key, value); }

// Qt's own form of an image (a PNG behind its stream header). Projects carry large pictures that
// rarely change between saves (a lighting project's 2048 × 1024 background, say), and the PNG
// step costs far more than the rest of the field, so the last few forms are kept by the image's
// content key, which Qt changes whenever the pixels change.
void DocumentWriter::WriteStreamedImage(const QImage& image)
{
    struct Streamed
    {
        qint64 key;
        int version;
        QByteArray bytes;
    };
    static QMutex mutex;
    static QVector<Streamed> recent;
    constexpr int kKept = 4;
    constexpr qint64 kSmallBytes = 64 * 1024;
    const int version = m_payload.version();
    RequireImageReadsBack(image);
    if (image.isNull() || image.sizeInBytes() < kSmallBytes) {
        m_payload << image;
        return;
    }
    QByteArray bytes;
    {
        QMutexLocker lock(&mutex);
        for (int i = 0; i < recent.size(); ++i) {
            if (recent[i].key == image.cacheKey() && recent[i].version == version) {
                bytes = recent[i].bytes;
                recent.move(i, 0);
                break;
            }
        }
    }
    if (bytes.isEmpty()) {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(version);
        stream.setByteOrder(m_payload.byteOrder());
        stream << image;
        if (stream.status() != QDataStream::Ok) {
            m_payload.setStatus(QDataStream::WriteFailed);
            return;
        }
        QMutexLocker lock(&mutex);
        recent.prepend({image.cacheKey(), version, bytes});
        if (recent.size() > kKept)
            recent.resize(kKept);
    }
    if (m_payload.writeRawData(bytes.constData(), bytes.size()) != bytes.size())
        m_payload.setStatus(QDataStream::WriteFailed);
}

void DocumentWriter::WriteJpegData(const QImage& image)
{
    // Encoded into memory first: an image the encoder refuses is stored as a null image instead
    // of a flag without data, which would shift everything after it in a list.
    RequireImageReadsBack(image);
    QByteArray jpeg;
    if (!image.isNull()) {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter encoder(&buffer, "jpg");
        if (!encoder.write(image))
            jpeg.clear();
    }
    WriteEncodedData(jpeg);
}

void DocumentWriter::WriteEncodedData(const QByteArray& encoded)
{
    if (encoded.isEmpty()) {
        m_payload << qint32(0);
    } else {
        m_payload << qint32(1);
        CheckStream(m_payload);
        m_payload.writeRawData(encoded.constData(), encoded.size());
    }
    CheckStream(m_payload);
}

void DocumentWriter::WriteEncodedImage(const QString& key, const QByteArray& encoded)
{
    qint64 start = 0;
    BeginField(key, start);
    WriteEncodedData(encoded);
    EndField(start);
}

void DocumentWriter::WriteEncodedImages(const QString& key, const QVector<QByteArray>& encoded)
{
    qint64 start = 0;
    BeginField(key, start);
    m_payload << qint32(encoded.size());
    CheckStream(m_payload);
    for (const QByteArray& image : encoded)
        WriteEncodedData(image);
    EndField(start);
}

void DocumentWriter::WriteJpegImage(const QString& key, const QImage& image)
{
    qint64 start = 0;
    BeginField(key, start);
    WriteJpegData(image);
    EndField(start);
}

void DocumentWriter::WriteJpegImages(const QString& key, const QVector<QImage>& images)
{
    qint64 start = 0;
    BeginField(key, start);
    m_payload << qint32(images.size());
    CheckStream(m_payload);
    for (const QImage& image : images)
        WriteJpegData(image);
    EndField(start);
}

void DocumentWriter::WriteRawBytes(const QString& key, const QVector<unsigned char>& bytes)
{
    qint64 start = 0;
    BeginField(key, start);
    m_payload << qint32(bytes.size());
    CheckStream(m_payload);
    m_payload.writeRawData(reinterpret_cast<const char*>(bytes.constData()), bytes.size());
    CheckStream(m_payload);
    EndField(start);
}

QVariant DocumentWriter::Option(const QString& name, const QVariant& fallback) const
{
    return m_options.value(name, fallback);
}

void DocumentWriter::Close()
{
    Finish(true);
}

void DocumentWriter::Finish(bool reportFailures)
{
    bool aborted = false;
    {
        QMutexLocker lock(&m_mutex);
        if (m_state == Closed) {
            lock.unlock();
            Unregister();
            return;
        }
        aborted = m_aborted;
        if (aborted)
            m_state = Closed; // a cancelled archive is never completed
    }
    if (aborted) {
        Unregister();
        if (reportFailures)
            throw Exception(archive::Tr("Write aborted"), 1);
        return;
    }

    try {
        CheckStream(m_payload);
        EndField(m_rootStart);
        if (m_version == 2) {
            const QByteArray& payload = m_spool->Memory();
            const QByteArray block =
                qCompress(reinterpret_cast<const uchar*>(payload.constData()), payload.size());
            m_spool->close();
            if (block.isEmpty())
                ThrowWriteFailure();
            // Qt's byte array form, its bytes written on after a short write (a disk filling up), so
            // that the write that fails leaves the system's reason on the file.
            m_out << quint32(block.size());
            CheckStream(m_out);
            if (!WriteAll(m_out.device(), block.constData(), block.size()))
                ThrowWriteFailure();
        } else if (m_spool->InMemory()) {
            // A payload that never filled a block is compressed from memory: the file stays empty.
            QByteArray payload = m_spool->Memory();
            QBuffer buffer(&payload);
            if (!buffer.open(QIODevice::ReadOnly) || !CompressDevice(&buffer, m_out.device()))
                ThrowWriteFailure();
            m_spool->close();
            m_payloadFile.close();
        } else {
            if (!m_spool->Flush() || !m_payloadFile.flush() || !m_payloadFile.seek(0)
                || !CompressDevice(&m_payloadFile, m_out.device()))
                ThrowWriteFailure();
            m_spool->close();
            m_payloadFile.close();
        }
    } catch (const Exception&) {
        {
            QMutexLocker lock(&m_mutex);
            m_state = Closed;
        }
        Unregister();
        if (reportFailures)
            throw;
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        m_state = Closed;
    }
    Unregister();
}

DocumentWriter* DocumentWriter::ForDevice(QIODevice* device)
{
    return Writers().Find(device);
}

} // namespace ka
