#pragma once

#include "model/core/ArchiveFormat.h"
#include "model/core/ArchiveTraits.h"
#include "model/core/ThreadObserver.h"

#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QTemporaryFile>
#include <QVector>
#include <QVector2D>
#include <QVector3D>
#include <QVector4D>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

class QFileDevice;
class QIcon;
class QIODevice;

namespace ka {

class Exception;

/// \brief Reads one keyed archive from a device opened for reading.
///
/// Checks the header, decompresses the payload and gives records random access to their fields by
/// key: each record that is entered gets an index of its child fields, built once from their
/// headers, so reads come in any order, absent keys are reported instead of failing and unknown
/// keys are skipped. A metadata-only mode inflates just the start of the payload, enough for the
/// "meta" record library files store first. Every count and length read from the file is checked
/// against the bytes that remain, so a damaged or hostile file ends in a ka::Exception, never in a
/// huge allocation. The root field's key and stated size are checked on the first inflated bytes:
/// a payload past limit (its kind's size, its ratio to the compressed bytes) is refused before any
/// of it is kept. Can be stopped from another thread like the writer (abort).
class DocumentReader : public ThreadObserver
{
public:
    DocumentReader(QIODevice* device, bool metaOnly = false, const archive::PayloadLimit& limit = archive::kLargePayload);
    ~DocumentReader() override;

    DocumentReader(const DocumentReader&) = delete;
    DocumentReader& operator=(const DocumentReader&) = delete;

    /// Stops the reader from any thread: the next check on the reading thread throws.
    void abort() override;

    /// The archive version when the device, at its position, starts with the archive magic (the
    /// device is then rewound); -1 otherwise.
    static int IdentifyFile(QIODevice* device);

    /// Throws when the reader was aborted or closed, or the stream ran out of data or met corrupt data.
    void CheckStream(QDataStream& stream);

    // Each read returns false, leaving the value untouched, when the key is absent at the current level.
    bool ReadValue(const QString& key, bool& value);
    bool ReadValue(const QString& key, qint8& value);
    bool ReadValue(const QString& key, quint8& value);
    bool ReadValue(const QString& key, qint16& value);
    bool ReadValue(const QString& key, quint16& value);
    bool ReadValue(const QString& key, qint32& value);
    bool ReadValue(const QString& key, quint32& value);
    bool ReadValue(const QString& key, qint64& value);
    bool ReadValue(const QString& key, quint64& value);
    bool ReadValue(const QString& key, double& value);
    /// Every other value kind the writer stores (see DocumentWriter::WriteValue).
    template <typename T>
    bool ReadValue(const QString& key, T& value);

    /// A field in the JPEG image form (PNG data reads as well); undecodable data gives a null image.
    /// With encoded, also the bytes each image was decoded from (empty for a null image), so a
    /// record can write back what it read without encoding it again.
    bool ReadEncodedImage(const QString& key, QImage& image, QByteArray* encoded = nullptr);
    bool ReadEncodedImages(const QString& key, QVector<QImage>& images, QVector<QByteArray>* encoded = nullptr);
    bool ReadRawBytes(const QString& key, QVector<unsigned char>& bytes);

    /// Whether the record being read holds key (for a list's element: its own occurrence of it).
    bool Holds(const QString& key) const;

    /// Enters a counted field (a list); its count is CurrentCount() until EndField.
    bool BeginField(const QString& key);
    void EndField();

    /// Indexes the children of the field entered last (one level); used by the nested-record read.
    void BuildIndex(const char* stopKey);
    void PopIndex();

    void Close();

    QDataStream& Stream() { return m_payload; }
    int Version() const { return m_version; }
    bool MetaOnly() const { return m_metaOnly; }
    /// Whether abort was called (a cancelled read, not a damaged file).
    bool Aborted() const;

    /// Whether e is the reader's own cancel ("Write aborted", code 2).
    static bool IsCancel(const Exception& e);
    /// Whether e says that the temporary file the payload is inflated into could not be made or
    /// written (code 4, with where and the system's reason): this machine's failure, not a damaged file.
    static bool IsTemporaryFileFailure(const Exception& e);

    /// The open reader whose payload stream runs on device, or null.
    static DocumentReader* ForDevice(QIODevice* device);

private:
    static constexpr int kTemporaryFileFailure = 4;
    // name: the temporary file's, empty when it could not even be made (the folder is said then).
    [[noreturn]] static void ThrowTemporaryFileFailure(const QFileDevice& file, const QString& name);
    friend QDataStream& operator>>(QDataStream& stream, Serialise& record);

    enum State { Open = 0, Closed = 1 };

    bool Find(const QString& key, qint64& start) const;
    // Enters the field at start for one value: records where it is, pushes one occurrence level.
    void EnterField(qint64 start, const QString& key);
    // Check, find the key at the current level and enter its field; false when it is absent.
    bool EnterByKey(const QString& key);
    void LeaveField();
    void SeekPayload(qint64 position);
    qint64 PayloadSize() const;
    // Points the header reads at the payload buffer (held in memory) after it was filled.
    void MapBuffer();
    // The field header at position, read from memory; false when it lies past the payload.
    bool HeaderAt(qint64 position, quint32& hash, quint32& length) const;
    // Throws unless the value just read ended inside the field it was read from.
    void RequireInsideField();
    // Throws unless count elements of at least minSize bytes each fit in what remains of the field,
    // and (memorySize > 0) count elements of memorySize bytes in memory fit what those bytes can
    // describe: a list of records or texts that default almost every value is refused before its
    // elements are made.
    void RequireCount(qint64 count, qint64 minSize, qint64 memorySize = 0);
    void ExtendPayload(qint64 end);
    [[noreturn]] void ThrowCorrupt() const;
    // DecodeImage of one image in the JPEG image form; encoded (when given) gets the bytes it used.
    QImage DecodeKeepingBytes(QByteArray* encoded);
    [[noreturn]] void ThrowPastEnd() const;
    // Throws unless a payload of rootEnd bytes (the root field with its header) fits the limit.
    void RequirePayloadFits(qint64 rootEnd, qint64 compressedBytes) const;
    // Throws when the payload's fields nest deeper than kMaxFieldDepth (see the .cpp).
    void RequireShallowNesting() const;

    template <typename T>
    bool ReadScalar(const QString& key, T& value);
    template <typename C>
    bool ReadList(const QString& key, C& list);
    template <typename T>
    void ReadElement(T& value);
    // Fixed-size numbers and vectors, read and converted in blocks rather than one by one.
    template <typename T>
    void ReadPlainElements(T* out, qint32 count);
    template <typename C>
    void ReadInnerSequence(C& container);
    template <typename K, typename V>
    void ReadInnerMap(QMap<K, V>& map);
    void ReadBool(bool& value);
    void ReadImage(QImage& image);
    void ReadIcon(QIcon& icon);
    // Decodes image data at the payload's position; refuses sizes the remaining bytes cannot hold.
    QImage DecodeImage(const char* formatHint);

    qint32 m_state = Open;
    QDataStream m_in;
    QDataStream m_payload;
    QBuffer m_payloadBuffer;
    QTemporaryFile m_payloadFile;
    qint32 m_version = 0;
    mutable QMutex m_mutex;
    bool m_aborted = false;
    qint64 m_fieldPos = 0;
    qint64 m_contentStart = 0;
    QVector<qint32> m_occurrences;
    QVector<qint32> m_counts;
    QString m_currentKey;
    // The child index of each field entered (key hash and start, ordered by hash and then file
    // position), kept as a stack whose storage is reused: reading a record costs no allocation.
    struct IndexEntry
    {
        quint32 hash;
        qint64 start;
        bool operator<(const IndexEntry& o) const { return hash != o.hash ? hash < o.hash : start < o.start; }
    };
    std::vector<std::vector<IndexEntry>> m_indexes;
    int m_indexDepth = 0;
    bool m_metaOnly = false;
    archive::PayloadLimit m_limit;
    // Ends of the fields entered, in step with m_counts: what remains of a field bounds its counts.
    QVector<qint64> m_fieldEnds;
    // Where the compressed payload starts on the device (a metadata-only read may inflate more).
    qint64 m_compressedStart = 0;
    // The payload's bytes (the mapped payload file or the buffer's data) and their count.
    const uchar* m_bytes = nullptr;
    qint64 m_payloadSize = 0;
    // The mapped payload file as the buffer's data (payloads up to 2 GiB).
    QByteArray m_mapped;
};

template <typename T>
bool DocumentReader::ReadValue(const QString& key, T& value)
{
    if constexpr (archive::IsList<T>) {
        return ReadList(key, value);
    } else {
        if (!EnterByKey(key))
            return false;
        ReadElement(value);
        CheckStream(m_payload);
        // Images are decoded by readers that may look ahead; records check their own fields.
        if constexpr (!archive::IsRecord<T> && !std::is_same_v<T, QImage> && !std::is_same_v<T, QIcon>)
            RequireInsideField();
        LeaveField();
        return true;
    }
}

template <typename T>
bool DocumentReader::ReadScalar(const QString& key, T& value)
{
    CheckStream(m_payload);
    qint64 start = 0;
    if (!Find(key, start))
        return false;
    SeekPayload(start + 4);
    quint32 length = 0;
    m_payload >> length;
    CheckStream(m_payload);
    if (qint64(length) < archive::MinEncodedSize<T>())
        ThrowCorrupt(); // a field too short for its value would read the next field's bytes
    T read{};
    if constexpr (std::is_same_v<T, bool>)
        ReadBool(read);
    else
        m_payload >> read;
    CheckStream(m_payload);
    value = read;
    return true;
}

template <typename C>
bool DocumentReader::ReadList(const QString& key, C& list)
{
    using T = typename archive::ListTraits<C>::Element;
    if (!BeginField(key))
        return false;
    const qint32 count = m_counts.last();
    RequireCount(count, archive::MinEncodedSize<T>(), archive::MemorySize<T>());
    if constexpr (std::is_same_v<C, QVector<T>>) {
        list.resize(count);
    } else {
        while (list.size() > count)
            list.removeLast();
        while (list.size() < count)
            list.append(T());
    }
    if constexpr (archive::PlainComponents<T> > 0 && std::is_same_v<C, QVector<T>>) {
        ReadPlainElements(list.data(), count);
        EndField();
        return true;
    }
    for (qint32 i = 0; i < count; ++i) {
        if constexpr (std::is_pointer_v<T>) {
            using Record = std::remove_cv_t<std::remove_pointer_t<T>>;
            static_assert(archive::IsRecord<Record>, "lists of pointers hold records");
            list[i] = new Record();
            m_payload >> static_cast<Serialise&>(*list[i]);
        } else {
            ReadElement(list[i]);
        }
        CheckStream(m_payload);
        if constexpr (archive::IsRecord<std::remove_cv_t<std::remove_pointer_t<T>>>)
            ++m_occurrences.last();
    }
    if constexpr (!archive::IsRecord<std::remove_cv_t<std::remove_pointer_t<T>>> && !std::is_same_v<T, QImage>
                  && !std::is_same_v<T, QIcon>)
        RequireInsideField();
    EndField();
    return true;
}

template <typename T>
void DocumentReader::ReadPlainElements(T* out, qint32 count)
{
    // Static: a lambda without captures may then name them (clang asks for a capture otherwise).
    static constexpr int components = archive::PlainComponents<T>;
    using Number = std::conditional_t<(components > 1), float, T>;
    static constexpr int numberBytes = std::is_floating_point_v<Number> ? 8 : int(sizeof(Number));
    auto decode = [](const uchar* p, T* to, qint32 n) {
        for (qint32 i = 0; i < n; ++i) {
            Number v[components];
            for (int c = 0; c < components; ++c, p += numberBytes) {
                if constexpr (std::is_floating_point_v<Number>) {
                    const quint64 bits = qFromBigEndian<quint64>(p);
                    double d;
                    std::memcpy(&d, &bits, 8);
                    v[c] = Number(d);
                } else {
                    v[c] = qFromBigEndian<Number>(p);
                }
            }
            if constexpr (components == 1)
                to[i] = v[0];
            else if constexpr (components == 2)
                to[i] = T(v[0], v[1]);
            else if constexpr (components == 3)
                to[i] = T(v[0], v[1], v[2]);
            else
                to[i] = T(v[0], v[1], v[2], v[3]);
        }
    };
    // The values are decoded where they lie when the payload's bytes are at hand, with no copy.
    QIODevice* device = m_payload.device();
    const qint64 at = device->pos();
    const qint64 total = qint64(count) * components * numberBytes;
    if (m_bytes && at >= 0 && total <= m_payloadSize - at) {
        decode(m_bytes + at, out, count);
        if (!device->seek(at + total))
            m_payload.setStatus(QDataStream::ReadPastEnd);
        CheckStream(m_payload);
        return;
    }
    constexpr qint32 block = 16384;
    QByteArray raw;
    for (qint32 done = 0; done < count;) {
        const qint32 n = std::min(block, count - done);
        const int bytes = n * components * numberBytes;
        raw.resize(bytes);
        if (m_payload.readRawData(raw.data(), bytes) != bytes)
            m_payload.setStatus(QDataStream::ReadPastEnd);
        CheckStream(m_payload);
        decode(reinterpret_cast<const uchar*>(raw.constData()), out + done, n);
        done += n;
    }
}

template <typename T>
void DocumentReader::ReadElement(T& value)
{
    if constexpr (archive::IsRecord<T>) {
        m_payload >> static_cast<Serialise&>(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        ReadBool(value);
    } else if constexpr (std::is_enum_v<T>) {
        qint32 raw = 0;
        m_payload >> raw;
        if (m_payload.status() == QDataStream::Ok)
            value = static_cast<T>(raw);
    } else if constexpr (std::is_same_v<T, QImage>) {
        ReadImage(value);
    } else if constexpr (std::is_same_v<T, QIcon>) {
        ReadIcon(value);
    } else if constexpr (archive::IsList<T> || archive::IsSetType<T>::value) {
        ReadInnerSequence(value);
    } else if constexpr (archive::IsMapType<T>::value) {
        ReadInnerMap(value);
    } else {
        m_payload >> value; // fixed-size Qt values, texts (read in pieces by Qt), float images
    }
}

template <typename C>
void DocumentReader::ReadInnerSequence(C& container)
{
    using T = typename C::value_type;
    static_assert(!archive::IsRecord<T> && !std::is_pointer_v<T>, "records are not stored in inner lists");
    container.clear();
    quint32 count = 0;
    m_payload >> count;
    if (m_payload.status() != QDataStream::Ok)
        return;
    RequireCount(count, archive::MinEncodedSize<T>(), archive::MemorySize<T>());
    if constexpr (archive::PlainComponents<T> > 0 && std::is_same_v<C, QVector<T>>) {
        // Numbers are read in blocks, as in lists (the same bytes as one value after another).
        container.resize(int(count));
        ReadPlainElements(container.data(), qint32(count));
        return;
    }
    container.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        T element{};
        ReadElement(element);
        if (m_payload.status() != QDataStream::Ok) {
            container.clear();
            return;
        }
        if constexpr (archive::IsSetType<C>::value)
            container.insert(element);
        else
            container.append(element);
    }
}

template <typename K, typename V>
void DocumentReader::ReadInnerMap(QMap<K, V>& map)
{
    map.clear();
    QMultiMap<K, V> entries; // as Qt reads maps: a repeated key adds a further entry
    quint32 count = 0;
    m_payload >> count;
    if (m_payload.status() != QDataStream::Ok)
        return;
    RequireCount(count, archive::MinEncodedSize<K>() + archive::MinEncodedSize<V>(),
                 archive::MemorySize<K>() + archive::MemorySize<V>() + 32); // and a map node
    for (quint32 i = 0; i < count; ++i) {
        K key{};
        V value{};
        ReadElement(key);
        ReadElement(value);
        if (m_payload.status() != QDataStream::Ok)
            return;
        entries.insert(key, value);
    }
    map = entries;
}

} // namespace ka
