#pragma once

#include "model/core/ArchiveTraits.h"
#include "model/core/PayloadSpool.h"
#include "model/core/ThreadObserver.h"

#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QTemporaryFile>
#include <QVariant>
#include <QVector>
#include <QVector2D>
#include <QVector3D>
#include <QVector4D>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>

class QIODevice;

namespace ka {

/// \brief Writes one keyed archive onto a device the caller has opened for writing.
///
/// Records write themselves field by field through Write, nesting sub-records and lists freely;
/// Close compresses the payload onto the device. Every stream operation is checked, so a failing
/// device or a cancel from another thread (abort, reached through the progress window) ends the
/// write with a ka::Exception. A cancelled or failed writer never completes the archive: whoever
/// owns the device discards its content (SaveSingleObject writes to a temporary file for this).
class DocumentWriter : public ThreadObserver
{
public:
    /// Version 4 for every ordinary save (streamed compression); 2 for files older releases read
    /// (the payload held in memory and compressed in one block).
    DocumentWriter(QIODevice* device, const QMap<QString, QVariant>& options = {}, int version = 4);
    ~DocumentWriter() override;

    DocumentWriter(const DocumentWriter&) = delete;
    DocumentWriter& operator=(const DocumentWriter&) = delete;

    /// Stops the writer from any thread: the next check on the writing thread throws "Write aborted".
    void abort() override;

    /// Throws when the writer was aborted or closed, or a stream failed; otherwise does nothing.
    void CheckStream(QDataStream& stream);

    /// Writes a field header with a length placeholder; start receives the position after it.
    void BeginField(const QString& key, qint64& start);
    /// Completes the field begun at start (patches its length).
    void EndField(qint64 start);

    void WriteValue(const QString& key, bool value);
    void WriteValue(const QString& key, qint8 value);
    void WriteValue(const QString& key, quint8 value);
    void WriteValue(const QString& key, qint16 value);
    void WriteValue(const QString& key, quint16 value);
    void WriteValue(const QString& key, qint32 value);
    void WriteValue(const QString& key, quint32 value);
    void WriteValue(const QString& key, qint64 value);
    void WriteValue(const QString& key, quint64 value);
    void WriteValue(const QString& key, double value);
    /// Every other value kind: float, Qt value types, enumerations, records, lists of values, lists
    /// of lists and sets, maps, lists of records and of record pointers, float images.
    template <typename T>
    void WriteValue(const QString& key, const T& value);

    /// One field in the JPEG image form (flag 1 and JPEG data, or flag 0 for a null image).
    void WriteJpegImage(const QString& key, const QImage& image);
    void WriteJpegImages(const QString& key, const QVector<QImage>& images);
    /// The same forms from images already encoded (empty: a null image), written as they are.
    void WriteEncodedImage(const QString& key, const QByteArray& encoded);
    void WriteEncodedImages(const QString& key, const QVector<QByteArray>& encoded);
    void WriteRawBytes(const QString& key, const QVector<unsigned char>& bytes);

    /// A save option ("noartwork"), or fallback when none was given.
    QVariant Option(const QString& name, const QVariant& fallback) const;

    /// Finishes the archive: closes the root field and compresses the payload onto the device.
    /// Throws "Write aborted" when the writer was aborted (nothing more is written then) and
    /// "Unable to write" when the device fails. A second call does nothing.
    void Close();

    /// The payload stream, for values written between BeginField and EndField.
    QDataStream& Stream() { return m_payload; }
    int Version() const { return m_version; }

    /// The open writer whose payload stream runs on device, or null.
    static DocumentWriter* ForDevice(QIODevice* device);

private:
    enum State { Open = 0, Closed = 1 };

    template <typename T>
    void WriteContent(const T& value);
    template <typename T>
    void WriteElement(const T& element);
    // Fixed-size numbers and vectors, converted and written in blocks rather than one by one.
    template <typename T>
    void WritePlainElements(const T* values, int count);
    void WriteJpegData(const QImage& image);
    void WriteStreamedImage(const QImage& image);
    void WriteEncodedData(const QByteArray& encoded);
    void Finish(bool reportFailures);
    void Unregister();
    /// Throws the failure of a write: that a disk is full where one is, else "Unable to write".
    [[noreturn]] void ThrowWriteFailure() const;

    qint32 m_state = Open;
    QDataStream m_out;
    QDataStream m_payload;
    qint64 m_rootStart = 0;
    QTemporaryFile m_payloadFile;         // where the payload's blocks go; unused for version 2
    std::unique_ptr<PayloadSpool> m_spool; // the payload device
    mutable QMutex m_mutex;
    bool m_aborted = false;
    qint32 m_version = 4;
    QMap<QString, QVariant> m_options;
};

template <typename T>
void DocumentWriter::WriteValue(const QString& key, const T& value)
{
    CheckStream(m_payload);
    qint64 start = 0;
    BeginField(key, start);
    WriteContent(value);
    CheckStream(m_payload);
    EndField(start);
}

template <typename T>
void DocumentWriter::WriteContent(const T& value)
{
    if constexpr (archive::IsList<T>) {
        m_payload << qint32(value.size());
        CheckStream(m_payload);
        using Element = typename archive::ListTraits<T>::Element;
        if constexpr (archive::PlainComponents<Element> > 0 && std::is_same_v<T, QVector<Element>>) {
            WritePlainElements(value.constData(), value.size());
            return;
        }
        for (const auto& element : value) {
            WriteElement(element);
            CheckStream(m_payload);
        }
    } else {
        WriteElement(value);
    }
}

template <typename T>
void DocumentWriter::WritePlainElements(const T* values, int count)
{
    constexpr int components = archive::PlainComponents<T>;
    using Number = std::conditional_t<(components > 1), float, T>;
    constexpr int numberBytes = std::is_floating_point_v<Number> ? 8 : int(sizeof(Number));
    constexpr int block = 16384;
    QByteArray raw;
    for (int done = 0; done < count;) {
        const int n = std::min(block, count - done);
        raw.resize(n * components * numberBytes);
        uchar* p = reinterpret_cast<uchar*>(raw.data());
        for (int i = 0; i < n; ++i) {
            const T& v = values[done + i];
            for (int c = 0; c < components; ++c, p += numberBytes) {
                Number x;
                if constexpr (components == 1)
                    x = v;
                else
                    x = v[c];
                if constexpr (std::is_floating_point_v<Number>) {
                    const double d = double(x); // every float is stored as a double
                    quint64 bits;
                    std::memcpy(&bits, &d, 8);
                    qToBigEndian(bits, p);
                } else {
                    qToBigEndian(x, p);
                }
            }
        }
        if (m_payload.writeRawData(raw.constData(), raw.size()) != raw.size())
            m_payload.setStatus(QDataStream::WriteFailed);
        CheckStream(m_payload);
        done += n;
    }
}

template <typename T>
void DocumentWriter::WriteElement(const T& element)
{
    if constexpr (std::is_pointer_v<T>) {
        using Record = std::remove_cv_t<std::remove_pointer_t<T>>;
        static_assert(archive::IsRecord<Record>, "lists of pointers hold records");
        // A missing element still writes every key, so the elements after it keep their places.
        if (element)
            m_payload << static_cast<const Serialise&>(*element);
        else
            m_payload << static_cast<const Serialise&>(Record());
    } else if constexpr (archive::IsRecord<T>) {
        m_payload << static_cast<const Serialise&>(element);
    } else if constexpr (std::is_same_v<T, QImage>) {
        WriteStreamedImage(element);
    } else if constexpr (std::is_enum_v<T>) {
        m_payload << qint32(element);
    } else if constexpr (archive::IsMapType<T>::value) {
        // Qt's own order depends on build settings; the archive stores the last key first.
        m_payload << quint32(element.size());
        for (auto it = element.constEnd(); it != element.constBegin();) {
            --it;
            WriteElement(it.key());
            WriteElement(it.value());
        }
    } else {
        m_payload << element; // Qt's own form (inner lists, sets and maps included)
    }
}

} // namespace ka
