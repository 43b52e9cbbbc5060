#include "model/core/DocumentReader.h"

#include "formats/io/Compression.h"
#include "formats/io/WriteFailure.h"
#include "lighting/image/CheckedImageReader.h"
#include "model/core/ArchiveFormat.h"
#include "model/core/Exception.h"
#include "model/core/Hash.h"

#include <QDir>
#include <QIcon>
#include <QMutexLocker>
#include <QPixmap>
#include <QSize>

#include <algorithm>
#include <exception>
#include <functional>
#include <limits>

namespace ka {

namespace {

archive::DeviceRegistry<DocumentReader>& Readers()
{
    static archive::DeviceRegistry<DocumentReader> registry;
    return registry;
}

// The memory a list of records, texts or lists may take: its stored bytes times this, and this
// much more for any list.
constexpr qint64 kListMemoryPerByte = 8;
constexpr qint64 kListFreeBytes = qint64(16) << 20;

// The deepest the fields of any archive nest, records and lists of records in records (the
// program's own files nest eight deep at most). A damaged file that nests past it holds no record
// a reader would find: it is refused instead of read as an empty one.
constexpr int kMaxFieldDepth = 64;

// The element count a list's field holds before its elements.
constexpr qint64 kListCountBytes = sizeof(qint32);

// Smallest stored icon entry: image flag, file name length, size (two ints), mode and state.
constexpr qint64 kMinIconEntryBytes = 4 + 4 + 8 + 4 + 4;

// The device the stream form's payload inflates into. It hands the bytes on to the payload file
// and reads the root's header and the headers of the root's children as they go by: no valid
// payload is longer than its root field, so inflation stops at once past that, or at a run of
// empty children, instead of filling the disk first.
class PayloadSink : public QIODevice
{
public:
    /// check sees the root field's header (key hash and length) before any byte reaches target;
    /// it throws to refuse the payload.
    PayloadSink(QIODevice* target, std::function<void(quint32, quint32)> check)
        : m_target(target), m_check(std::move(check))
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    /// The refusal check threw, if it did (rethrown once inflation has stopped).
    std::exception_ptr Refusal() const { return m_refusal; }

    bool isSequential() const override { return true; }
    /// Whether the payload was refused as corrupt data (too long, or a run of empty children).
    bool Corrupt() const { return m_corrupt; }
    /// Whether the payload file refused bytes.
    bool WriteFailed() const { return m_writeFailed; }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 length) override
    {
        const qint64 chunkEnd = m_written + length;
        while (m_next < m_limit) {
            const qint64 wanted = m_next + m_headerFill;
            if (wanted >= chunkEnd)
                break;
            const qint64 take = std::min<qint64>(8 - m_headerFill, chunkEnd - wanted);
            std::memcpy(m_header + m_headerFill, data + (wanted - m_written), size_t(take));
            m_headerFill += int(take);
            if (m_headerFill < 8)
                break;
            m_headerFill = 0;
            const quint32 hash = qFromBigEndian<quint32>(m_header);
            const quint32 fieldLength = qFromBigEndian<quint32>(m_header + 4);
            if (m_next == 0) {
                try {
                    m_check(hash, fieldLength);
                } catch (...) {
                    m_refusal = std::current_exception();
                    return Refuse();
                }
                m_limit = 8 + qint64(fieldLength); // the root field: all a valid payload holds
                m_next = 8;
            } else {
                if (!m_run.Accept(hash, fieldLength))
                    return Refuse();
                m_next += 8 + qint64(fieldLength);
            }
        }
        if (chunkEnd > m_limit)
            return Refuse();
        // Written on after a short write, so that the payload file keeps the system's reason.
        if (!WriteAll(m_target, data, length)) {
            m_writeFailed = true;
            return -1;
        }
        m_written = chunkEnd;
        return length;
    }

private:
    qint64 Refuse()
    {
        m_corrupt = true;
        return -1;
    }

    QIODevice* m_target;
    std::function<void(quint32, quint32)> m_check;
    std::exception_ptr m_refusal;
    qint64 m_written = 0;
    qint64 m_limit = std::numeric_limits<qint64>::max();
    qint64 m_next = 0;
    uchar m_header[8] = {};
    int m_headerFill = 0;
    archive::ChildRunCheck m_run{1};
    bool m_corrupt = false;
    bool m_writeFailed = false;
};

// The root length the first 8 bytes of a block-form payload state, or -1 when they cannot be read.
qint64 BlockRootEnd(const QByteArray& block)
{
    QByteArray data = QByteArray::fromRawData(block.constData(), block.size());
    if (data.size() <= 4)
        return -1;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly) || !buffer.seek(4))
        return -1;
    QDataStream stream(&buffer);
    const QByteArray head = UncompressStream(stream, 8);
    if (head.size() < 8)
        return -1;
    return 8 + qint64(qFromBigEndian<quint32>(head.constData() + 4));
}

} // namespace

DocumentReader::DocumentReader(QIODevice* device, bool metaOnly, const archive::PayloadLimit& limit)
    : m_in(device),
      m_currentKey(archive::RootKey()),
      m_metaOnly(metaOnly),
      m_limit(limit)
{
    archive::ConfigureStream(m_in);
    ThreadObserverRegistry::Instance().AddObserver(this);
    try {
        quint32 magic = 0;
        m_in >> magic;
        CheckStream(m_in);
        if (magic != archive::kMagic)
            throw Exception(archive::Tr("Unable to identify file"), 0);
        m_in >> m_version;
        CheckStream(m_in);

        QIODevice* payloadDevice = nullptr;
        if (m_version > 3 && !metaOnly) {
            m_payloadFile.setFileTemplate(QDir::tempPath() + QStringLiteral("/zuno-payload-XXXXXX"));
            if (!m_payloadFile.open())
                ThrowTemporaryFileFailure(m_payloadFile, QString());
            bool complete = false;
            const qint64 compressed = device->isSequential() ? -1 : device->size() - device->pos();
            const quint32 rootHash = HashString(archive::RootKey());
            PayloadSink sink(&m_payloadFile, [this, rootHash, compressed](quint32 hash, quint32 length) {
                if (hash != rootHash)
                    throw Exception(archive::Tr("File read error, mismatch hashes"), 0);
                RequirePayloadFits(8 + qint64(length), compressed);
            });
            if (!UncompressDevice(device, &sink, &complete)) {
                if (sink.Refusal())
                    std::rethrow_exception(sink.Refusal());
                // Only a write the temporary file refused is a write failure; anything else is
                // the compressed data itself (a flipped byte, a stream that is no zlib stream).
                if (sink.Corrupt() || !sink.WriteFailed())
                    ThrowCorrupt();
                ThrowTemporaryFileFailure(m_payloadFile, m_payloadFile.fileName());
            }
            if (!FlushAll(&m_payloadFile) || !m_payloadFile.seek(0))
                ThrowTemporaryFileFailure(m_payloadFile, m_payloadFile.fileName());
            // A file cut short inside its compressed payload is damaged even where the cut falls
            // between fields: later keys must not silently read as absent.
            if (!complete)
                ThrowPastEnd();
            m_payloadSize = m_payloadFile.size();
            payloadDevice = &m_payloadFile;
            if (m_payloadSize > 0) {
                // Headers and values are read from the mapped file: indexing a level or reading a
                // field costs no seek and no read call on the file.
                m_bytes = m_payloadFile.map(0, m_payloadSize);
                if (!m_bytes)
                    throw Exception(archive::Tr("Unable to read"), 0);
                if (m_payloadSize <= std::numeric_limits<int>::max()) {
                    m_mapped = QByteArray::fromRawData(reinterpret_cast<const char*>(m_bytes), int(m_payloadSize));
                    m_payloadBuffer.setBuffer(&m_mapped);
                    if (!m_payloadBuffer.open(QIODevice::ReadOnly))
                        throw Exception(archive::Tr("Unable to read"), 0);
                    payloadDevice = &m_payloadBuffer;
                }
            }
        } else {
            QByteArray payload;
            if (m_version > 3) {
                m_compressedStart = device->pos();
                payload = UncompressStream(m_in, archive::kMetaPrefixBytes);
            } else if (metaOnly) {
                // Over the block's length and the stated size of the compressed form.
                device->seek(device->pos() + 8);
                m_compressedStart = device->pos();
                payload = UncompressStream(m_in, archive::kMetaPrefixBytes);
            } else {
                QByteArray block;
                m_in >> block;
                // No valid payload is longer than its root field says.
                const qint64 rootEnd = BlockRootEnd(block);
                if (rootEnd >= 0)
                    RequirePayloadFits(rootEnd, block.size());
                bool tooLarge = false;
                payload = UncompressQtBlock(block.constData(), block.size(), std::max<qint64>(rootEnd, 0), &tooLarge);
                if (tooLarge && rootEnd >= 0)
                    ThrowCorrupt();
            }
            m_payloadBuffer.setData(payload);
            if (!m_payloadBuffer.open(QIODevice::ReadOnly))
                throw Exception(archive::Tr("Unable to read"), 0);
            payloadDevice = &m_payloadBuffer;
            MapBuffer();
        }
        if (!metaOnly)
            RequireShallowNesting();
        m_payload.setDevice(payloadDevice);
        archive::ConfigureStream(m_payload);
        Readers().Enter(payloadDevice, this);

        m_occurrences.append(0);
        m_counts.append(1);
        m_fieldEnds.append(PayloadSize());
        m_fieldPos = 0;
        m_contentStart = 8;
        BuildIndex(metaOnly ? "single" : nullptr);
    } catch (...) {
        ThreadObserverRegistry::Instance().RemoveObserver(this);
        Readers().Leave(this);
        throw;
    }
}

DocumentReader::~DocumentReader()
{
    Close();
    // The buffer may read the mapped payload file, which goes first.
    m_payloadBuffer.close();
    m_payloadBuffer.setBuffer(nullptr);
}

void DocumentReader::abort()
{
    QMutexLocker lock(&m_mutex);
    m_aborted = true;
}

bool DocumentReader::Aborted() const
{
    QMutexLocker lock(&m_mutex);
    return m_aborted;
}

bool DocumentReader::IsCancel(const Exception& e)
{
    return e.Code() == 2 && e.Message() == archive::Tr("Write aborted");
}

namespace {

// Where the temporary file could not be made (%1 its folder), or written (%1 its name).
QString TemporaryFolderText() { return archive::Tr("A temporary file for its content could not be written in %1"); }
QString TemporaryFileText() { return archive::Tr("The temporary file %1 for its content could not be written"); }

} // namespace

bool DocumentReader::IsTemporaryFileFailure(const Exception& e)
{
    if (e.Code() != kTemporaryFileFailure)
        return false;
    for (const QString& text : {TemporaryFolderText(), TemporaryFileText()}) {
        if (e.Message().startsWith(text.left(text.indexOf(QLatin1String("%1")))))
            return true;
    }
    return false;
}

void DocumentReader::ThrowTemporaryFileFailure(const QFileDevice& file, const QString& name)
{
    const QString reason = SystemReason(&file);
    const QString text = name.isEmpty() ? TemporaryFolderText().arg(QDir::toNativeSeparators(QDir::tempPath()))
                                        : TemporaryFileText().arg(QDir::toNativeSeparators(name));
    throw Exception(reason.isEmpty() ? text + QLatin1Char('.') : text + QStringLiteral(": ") + reason + QLatin1Char('.'),
                    kTemporaryFileFailure);
}

int DocumentReader::IdentifyFile(QIODevice* device)
{
    if (!device)
        return -1;
    const qint64 start = device->pos();
    QDataStream stream(device);
    archive::ConfigureStream(stream);
    quint32 magic = 0;
    stream >> magic;
    if (stream.status() != QDataStream::Ok || magic != archive::kMagic)
        return -1;
    qint32 version = 0;
    stream >> version;
    device->seek(start);
    return version;
}

void DocumentReader::CheckStream(QDataStream& stream)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_aborted)
            throw Exception(archive::Tr("Write aborted"), 2);
        if (m_state == Closed)
            throw Exception(archive::Tr("Writer closed"), 3);
    }
    switch (stream.status()) {
    case QDataStream::ReadPastEnd:
        ThrowPastEnd();
    case QDataStream::ReadCorruptData:
        ThrowCorrupt();
    default:
        break;
    }
}

void DocumentReader::ThrowCorrupt() const
{
    throw archive::CorruptData();
}

void DocumentReader::ThrowPastEnd() const
{
    throw Exception(archive::Tr("Read past end"), 0);
}

void DocumentReader::RequirePayloadFits(qint64 rootEnd, qint64 compressedBytes) const
{
    const qint64 allowed = m_limit.Allowed(compressedBytes);
    if (rootEnd <= allowed)
        return;
    const auto megabytes = [](qint64 bytes) { return QString::number(double(bytes) / (1 << 20), 'f', 1); };
    throw archive::CorruptData(archive::Tr("the file says it holds %1 MB, more than a file of its kind and size can (%2 MB)")
                                   .arg(megabytes(rootEnd), megabytes(allowed)));
}

// The archive does not say which fields hold fields and which hold values. The reader enters a
// field in two shapes only: a record, whose bytes are a whole run of field headers and their
// lengths, and a list of records, whose bytes are a count and then such a run (the elements' fields
// side by side). Any other field it enters is damaged and refused then (a child that does not fit,
// bytes before or after the run), so what lies below it is never reached and counts for nothing
// here. Values almost never take either shape, and never many levels deep. Walked depth first with
// one stack entry a level; a field is taken as a record where its bytes are a run, else as a list
// where they are one after the count, so each header is read at most a few times, and a field of
// neither shape costs only the headers read until that shows.
void DocumentReader::RequireShallowNesting() const
{
    const auto isRun = [this](qint64 begin, qint64 end) {
        if (begin >= end)
            return false;
        for (qint64 at = begin; at < end;) {
            quint32 hash = 0, length = 0;
            if (end - at < 8 || !HeaderAt(at, hash, length))
                return false;
            at += 8 + qint64(length);
            if (at > end)
                return false;
        }
        return true;
    };
    // Where the children of the field [begin, end) begin, or -1 when it holds none.
    const auto children = [&isRun](qint64 begin, qint64 end) -> qint64 {
        if (isRun(begin, end))
            return begin;
        if (isRun(begin + kListCountBytes, end))
            return begin + kListCountBytes;
        return -1;
    };
    quint32 rootHash = 0, rootLength = 0;
    if (!HeaderAt(0, rootHash, rootLength))
        return;
    struct Level
    {
        qint64 next; // the header of the next child to visit
        qint64 end;
    };
    std::vector<Level> levels;
    const qint64 rootEnd = std::min(PayloadSize(), 8 + qint64(rootLength));
    if (!isRun(8, rootEnd))
        return;
    levels.push_back({8, rootEnd});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next >= level.end) {
            levels.pop_back();
            continue;
        }
        quint32 hash = 0, length = 0;
        HeaderAt(level.next, hash, length);
        const qint64 begin = level.next + 8;
        const qint64 end = begin + qint64(length);
        level.next = end;
        const qint64 first = children(begin, end);
        if (first < 0)
            continue;
        // The root's children are the first level below it.
        if (int(levels.size()) >= kMaxFieldDepth)
            throw archive::CorruptData(archive::Tr("its fields nest more than %1 deep").arg(kMaxFieldDepth));
        levels.push_back({first, end});
    }
}

qint64 DocumentReader::PayloadSize() const
{
    return m_payloadSize;
}

void DocumentReader::MapBuffer()
{
    m_bytes = reinterpret_cast<const uchar*>(m_payloadBuffer.data().constData());
    m_payloadSize = m_payloadBuffer.size();
}

bool DocumentReader::HeaderAt(qint64 position, quint32& hash, quint32& length) const
{
    if (!m_bytes || position < 0 || position > m_payloadSize - 8)
        return false;
    hash = qFromBigEndian<quint32>(m_bytes + position);
    length = qFromBigEndian<quint32>(m_bytes + position + 4);
    return true;
}

void DocumentReader::SeekPayload(qint64 position)
{
    QIODevice* device = m_payload.device();
    if (!device || position < 0 || position > m_payloadSize || !device->seek(position))
        ThrowPastEnd();
}

void DocumentReader::RequireInsideField()
{
    if (m_payload.device()->pos() > m_fieldEnds.last())
        ThrowCorrupt(); // a value longer than its field: the field is damaged
}

void DocumentReader::RequireCount(qint64 count, qint64 minSize, qint64 memorySize)
{
    if (count < 0)
        ThrowCorrupt();
    const qint64 position = m_payload.device()->pos();
    const qint64 remaining = m_fieldEnds.last() - position;
    const qint64 need = count * std::max<qint64>(minSize, 1);
    if (need > remaining)
        ThrowCorrupt(); // more than the field holds: a damaged count
    if (need > PayloadSize() - position)
        ThrowPastEnd();
    // Stored values of a list take some bytes each; in memory a few times as many at the most,
    // beyond a small list's allowance.
    const qint64 memory = count * memorySize;
    const qint64 allowed = kListFreeBytes + kListMemoryPerByte * remaining;
    if (memory > allowed)
        throw archive::CorruptData(archive::Tr("a list says it holds %1 values, %2 MB in memory, more than its %3 MB can hold")
                                       .arg(count)
                                       .arg(double(memory) / (1 << 20), 0, 'f', 1)
                                       .arg(double(remaining) / (1 << 20), 0, 'f', 1));
}

void DocumentReader::ExtendPayload(qint64 end)
{
    // Inflate again from the start, as far as the record being read reaches; never further than
    // the compressed bytes that remain could possibly inflate.
    QIODevice* device = m_in.device();
    const qint64 possible = (device->size() - m_compressedStart) * kZlibMaxRatio + 1024;
    if (!device->seek(m_compressedStart))
        ThrowPastEnd();
    const qint64 want = std::min({end, possible, qint64(std::numeric_limits<int>::max())});
    const QByteArray more = UncompressStream(m_in, int(want));
    if (more.size() <= m_payloadBuffer.size())
        return;
    const qint64 position = m_payloadBuffer.pos();
    m_payloadBuffer.close();
    m_payloadBuffer.setData(more);
    if (!m_payloadBuffer.open(QIODevice::ReadOnly))
        throw Exception(archive::Tr("Unable to read"), 0);
    MapBuffer();
    m_payloadBuffer.seek(position);
}

void DocumentReader::BuildIndex(const char* stopKey)
{
    CheckStream(m_payload);
    const qint64 fieldStart = m_payload.device()->pos();
    quint32 hash = 0;
    quint32 length = 0;
    if (!HeaderAt(fieldStart, hash, length))
        ThrowPastEnd();
    if (hash != HashString(m_currentKey))
        throw Exception(archive::Tr("File read error, mismatch hashes"), 0);
    const qint64 end = fieldStart + 8 + qint64(length);
    if (end > PayloadSize()) {
        if (!m_metaOnly)
            ThrowPastEnd();
        // Metadata-only: the root and "single" reach far beyond the inflated start, which is
        // expected; the metadata record itself is inflated as far as it needs.
        if (m_indexDepth >= 2)
            ExtendPayload(end);
    }

    // One pass over the child headers in memory.
    const quint32 stopHash = stopKey ? HashString(QString::fromLatin1(stopKey)) : 0;
    archive::ChildRunCheck run(m_counts.last());
    if (m_indexDepth == int(m_indexes.size()))
        m_indexes.emplace_back();
    std::vector<IndexEntry>& index = m_indexes[size_t(m_indexDepth)];
    index.clear();
    qint64 position = m_contentStart;
    while (position < end) {
        if (end - position < 8)
            ThrowCorrupt(); // a child header that does not fit in its parent
        quint32 childHash = 0;
        quint32 childLength = 0;
        if (!HeaderAt(position, childHash, childLength))
            ThrowPastEnd();
        if (!run.Accept(childHash, childLength))
            ThrowCorrupt();
        index.push_back({childHash, position});
        if (stopKey && childHash == stopHash)
            break;
        const qint64 next = position + 8 + qint64(childLength);
        if (next > end)
            ThrowCorrupt(); // a child reaching past its parent: the lengths are damaged
        position = next;
    }
    SeekPayload(std::min(position, PayloadSize()));
    if (!std::is_sorted(index.begin(), index.end()))
        std::sort(index.begin(), index.end());
    ++m_indexDepth;
}

void DocumentReader::PopIndex()
{
    if (m_indexDepth > 0)
        --m_indexDepth;
}

bool DocumentReader::Find(const QString& key, qint64& start) const
{
    if (m_indexDepth == 0 || m_occurrences.isEmpty())
        return false;
    const std::vector<IndexEntry>& index = m_indexes[size_t(m_indexDepth - 1)];
    const quint32 hash = HashString(key);
    const auto first = std::lower_bound(index.begin(), index.end(), IndexEntry{hash, -1});
    const int occurrence = m_occurrences.last();
    if (occurrence < 0 || index.end() - first <= occurrence || first[occurrence].hash != hash)
        return false;
    start = first[occurrence].start;
    return true;
}

bool DocumentReader::Holds(const QString& key) const
{
    qint64 start = 0;
    return Find(key, start);
}

void DocumentReader::EnterField(qint64 start, const QString& key)
{
    m_fieldPos = start;
    m_currentKey = key;
    SeekPayload(start + 4);
    quint32 length = 0;
    m_payload >> length;
    CheckStream(m_payload);
    m_occurrences.append(0);
    m_counts.append(1);
    m_fieldEnds.append(start + 8 + qint64(length));
    m_contentStart = start + 8;
}

bool DocumentReader::EnterByKey(const QString& key)
{
    CheckStream(m_payload);
    qint64 start = 0;
    if (!Find(key, start))
        return false;
    EnterField(start, key);
    return true;
}

void DocumentReader::LeaveField()
{
    if (!m_occurrences.isEmpty())
        m_occurrences.removeLast();
    if (!m_counts.isEmpty())
        m_counts.removeLast();
    if (!m_fieldEnds.isEmpty())
        m_fieldEnds.removeLast();
}

bool DocumentReader::BeginField(const QString& key)
{
    if (!EnterByKey(key))
        return false;
    qint32 count = 0;
    m_payload >> count;
    CheckStream(m_payload);
    m_counts.last() = count;
    m_contentStart = m_payload.device()->pos();
    return true;
}

void DocumentReader::EndField()
{
    LeaveField();
}

bool DocumentReader::ReadValue(const QString& key, bool& value) { return ReadScalar(key, value); }
bool DocumentReader::ReadValue(const QString& key, qint8& value) { return ReadScalar(key, value); }
bool DocumentReader::ReadValue(const QString& key, quint8& value) { return ReadScalar(key, value); }
bool DocumentReader::ReadValue(const QString& key, qint16& value) { return ReadScalar(key, value); }
bool DocumentReader::ReadValue(const QString& key, quint16& value) { return ReadScalar(key, value); }
bool DocumentReader::ReadValue(const QString& key, qint32& value) { return ReadScalar(key, value); }
bool DocumentReader::ReadValue(const QString& key, quint32& value) { return ReadScalar(key, value); }
bool DocumentReader::ReadValue(const QString& key, qint64& value) { return ReadScalar(key, value); }
bool DocumentReader::ReadValue(const QString& key, quint64& value) { return ReadScalar(key, value); }
bool DocumentReader::ReadValue(const QString& key, double& value) { return ReadScalar(key, value); }

void DocumentReader::ReadBool(bool& value)
{
    quint8 byte = 0;
    m_payload >> byte;
    if (m_payload.status() == QDataStream::Ok)
        value = byte == 1;
}

QImage DocumentReader::DecodeImage(const char* formatHint)
{
    QIODevice* device = m_payload.device();
    const qint64 remaining = std::max<qint64>(0, std::min(m_fieldEnds.last(), PayloadSize()) - device->pos());
    // The header (and a JPEG's markers) are read and checked before the decoder takes memory for
    // the pixels.
    const bool jpeg = device->peek(2) == QByteArray("\xFF\xD8", 2);
    CheckedImageReader reader(device, formatHint ? QByteArray(formatHint) : QByteArray(), remaining);
    const ImageFileChecks::Verdict verdict = reader.Check();
    // A header that claims more than the program opens, or more pixels than its bytes code, is a
    // damaged archive; a JPEG whose scans cost far more than its picture, or that holds more
    // segments than a picture is read with, reads as data the decoder cannot read.
    if (verdict == ImageFileChecks::Verdict::TooLarge
        || (verdict == ImageFileChecks::Verdict::Damaged && !jpeg && reader.Size().isValid()))
        ThrowCorrupt();
    return reader.Read(); // null for data the decoder cannot read
}

void DocumentReader::ReadImage(QImage& image)
{
    qint32 flag = 0;
    m_payload >> flag;
    if (m_payload.status() != QDataStream::Ok)
        return;
    if (flag == 0) {
        image = QImage();
        return;
    }
    const QImage decoded = DecodeImage("png");
    if (decoded.isNull()) {
        m_payload.setStatus(QDataStream::ReadPastEnd); // as Qt reads images: undecodable data
        return;
    }
    image = decoded;
}

void DocumentReader::ReadIcon(QIcon& icon)
{
    const qint64 keyPos = m_payload.device()->pos();
    QString engine;
    m_payload >> engine;
    if (m_payload.status() != QDataStream::Ok)
        return;
    if (engine != QLatin1String("QPixmapIconEngine")) {
        // Theme names and plugin engines: Qt's own reading.
        SeekPayload(keyPos);
        m_payload >> icon;
        return;
    }
    qint32 count = 0;
    m_payload >> count;
    if (m_payload.status() != QDataStream::Ok)
        return;
    RequireCount(count, kMinIconEntryBytes);
    QIcon result;
    for (qint32 i = 0; i < count; ++i) {
        QImage image;
        QString fileName;
        QSize size;
        quint32 mode = 0;
        quint32 state = 0;
        ReadImage(image);
        m_payload >> fileName >> size >> mode >> state;
        if (m_payload.status() != QDataStream::Ok)
            return;
        // Entries naming a file instead of holding pixels are left out: a file read from the
        // archive never decides which local files get opened.
        if (image.isNull() || mode > QIcon::Selected || state > QIcon::Off)
            continue;
        result.addPixmap(QPixmap::fromImage(image), QIcon::Mode(mode), QIcon::State(state));
    }
    icon = result;
}

QImage DocumentReader::DecodeKeepingBytes(QByteArray* encoded)
{
    QIODevice* device = m_payload.device();
    const qint64 start = device->pos();
    const QImage image = DecodeImage(nullptr);
    if (!encoded)
        return image;
    encoded->clear();
    // The image readers leave the device just past the data they used.
    const qint64 end = device->pos();
    if (!image.isNull() && end > start && device->seek(start)) {
        *encoded = device->read(end - start);
        if (encoded->size() != end - start)
            ThrowPastEnd();
    }
    return image;
}

bool DocumentReader::ReadEncodedImage(const QString& key, QImage& image, QByteArray* encoded)
{
    if (!EnterByKey(key))
        return false;
    qint32 flag = 0;
    m_payload >> flag;
    CheckStream(m_payload);
    QImage result;
    QByteArray bytes;
    if (flag == 1)
        result = DecodeKeepingBytes(&bytes);
    CheckStream(m_payload);
    LeaveField();
    image = result;
    if (encoded)
        *encoded = bytes;
    return true;
}

bool DocumentReader::ReadEncodedImages(const QString& key, QVector<QImage>& images, QVector<QByteArray>* encoded)
{
    if (!EnterByKey(key))
        return false;
    qint32 count = 0;
    m_payload >> count;
    CheckStream(m_payload);
    RequireCount(count, 4);
    images.resize(count);
    QVector<QByteArray> bytes(encoded ? count : 0);
    for (qint32 i = 0; i < count; ++i) {
        qint32 flag = 0;
        m_payload >> flag;
        CheckStream(m_payload);
        images[i] = flag == 1 ? DecodeKeepingBytes(encoded ? &bytes[i] : nullptr) : QImage();
        CheckStream(m_payload);
    }
    LeaveField();
    if (encoded)
        *encoded = bytes;
    return true;
}

bool DocumentReader::ReadRawBytes(const QString& key, QVector<unsigned char>& bytes)
{
    if (!BeginField(key))
        return false;
    const qint32 count = m_counts.last();
    RequireCount(count, 1);
    bytes.resize(count);
    if (count > 0 && m_payload.readRawData(reinterpret_cast<char*>(bytes.data()), count) != count)
        ThrowPastEnd();
    CheckStream(m_payload);
    EndField();
    return true;
}

void DocumentReader::Close()
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_state == Open && !m_aborted) {
            PopIndex();
            LeaveField();
            m_state = Closed;
        }
    }
    // Never under m_mutex: the progress window holds the registry's lock while it calls abort.
    ThreadObserverRegistry::Instance().RemoveObserver(this);
    Readers().Leave(this);
}

DocumentReader* DocumentReader::ForDevice(QIODevice* device)
{
    return Readers().Find(device);
}

} // namespace ka
