#include "lighting/image/TiffPageCheck.h"

#include "lighting/image/ImageFiles.h"

#include <QVector>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace ka::ImageFileChecks {

namespace {

enum Tag : quint16 {
    ImageWidth = 256,
    ImageLength = 257,
    BitsPerSample = 258,
    Compression = 259,
    Photometric = 262,
    StripOffsets = 273,
    SamplesPerPixel = 277,
    RowsPerStrip = 278,
    StripByteCounts = 279,
    PlanarConfiguration = 284,
    TileWidth = 322,
    TileLength = 323,
    TileOffsets = 324,
    TileByteCounts = 325,
    SubDirectories = 330,
    JpegTables = 347,
    JpegStream = 513,
    JpegStreamBytes = 514,
    PhotoshopResources = 34377,
    ExifDirectory = 34665,
};

// Reads the numbers of a TIFF file in its byte order, each within the file or not at all.
class TiffBytes
{
public:
    TiffBytes(const uchar* data, qint64 size) : m_data(data), m_size(size) {}

    // The byte order and offset size from the header; the first directory's offset.
    std::optional<quint64> Header()
    {
        if (m_size < 8 || !((m_data[0] == 'I' && m_data[1] == 'I') || (m_data[0] == 'M' && m_data[1] == 'M')))
            return std::nullopt;
        m_bigEndian = m_data[0] == 'M';
        const quint64 version = Number(2, 2).value_or(0);
        if (version == 42)
            return Number(4, 4);
        if (version != 43 || Number(4, 2) != 8u || Number(6, 2) != 0u)
            return std::nullopt;
        m_big = true;
        return Number(8, 8);
    }

    bool Big() const { return m_big; }
    qint64 Size() const { return m_size; }
    const uchar* Bytes(quint64 at) const { return m_data + at; }

    // Whether bytes bytes from at lie in the file.
    bool Holds(quint64 at, quint64 bytes) const
    {
        return at <= quint64(m_size) && bytes <= quint64(m_size) - at;
    }

    std::optional<quint64> Number(quint64 at, int bytes) const
    {
        if (!Holds(at, quint64(bytes)))
            return std::nullopt;
        const uchar* p = m_data + at;
        switch (bytes) {
        case 1:
            return p[0];
        case 2:
            return m_bigEndian ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
        case 4:
            return m_bigEndian ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
        default:
            return m_bigEndian ? qFromBigEndian<quint64>(p) : qFromLittleEndian<quint64>(p);
        }
    }

private:
    const uchar* m_data;
    qint64 m_size;
    bool m_big = false;
    bool m_bigEndian = false;
};

// Bytes of a value of each field type, 0 for a type the format does not define.
int TypeBytes(quint64 type)
{
    switch (type) {
    case 1: // BYTE
    case 2: // ASCII
    case 6: // SBYTE
    case 7: // UNDEFINED
        return 1;
    case 3: // SHORT
    case 8: // SSHORT
        return 2;
    case 4:  // LONG
    case 9:  // SLONG
    case 11: // FLOAT
    case 13: // IFD
        return 4;
    case 5:  // RATIONAL
    case 10: // SRATIONAL
    case 12: // DOUBLE
    case 16: // LONG8
    case 17: // SLONG8
    case 18: // IFD8
        return 8;
    default:
        return 0;
    }
}

bool IsInteger(quint64 type)
{
    return type == 1 || type == 3 || type == 4 || type == 13 || type == 16 || type == 18;
}

struct Entry
{
    quint64 type = 0;
    quint64 count = 0;
    quint64 values = 0; // where the values are: in the entry when they fit, else where it points
};

using Span = std::pair<quint64, quint64>; // file bytes from first up to second

// One directory: its entries by tag, the bytes it takes and the offset of the next one.
struct Directory
{
    QVector<std::pair<quint16, Entry>> entries;
    quint64 fields = 0;
    quint64 bytes = 0;
    quint64 next = 0;

    const Entry* Find(quint16 tag) const
    {
        for (const auto& e : entries)
            if (e.first == tag)
                return &e.second;
        return nullptr;
    }
};

// The directory at offset, when its entries and link lie in the file; what it and its values take
// is added to structure. Its entries are kept when entries is set (a chain of many directories
// is walked without them).
std::optional<Directory> ReadDirectory(const TiffBytes& tiff, quint64 offset, QVector<Span>& structure, bool entries)
{
    const int countBytes = tiff.Big() ? 8 : 2;
    const int entryBytes = tiff.Big() ? 20 : 12;
    const int offsetBytes = tiff.Big() ? 8 : 4;
    const std::optional<quint64> count = tiff.Number(offset, countBytes);
    if (!count || *count > quint64(tiff.Size()) / quint64(entryBytes))
        return std::nullopt;
    const quint64 first = offset + quint64(countBytes);
    const quint64 link = first + *count * quint64(entryBytes);
    const std::optional<quint64> next = tiff.Number(link, offsetBytes);
    if (!next)
        return std::nullopt;
    Directory directory;
    directory.fields = *count;
    directory.next = *next;
    directory.bytes = link + quint64(offsetBytes) - offset;
    structure.append({offset, link + quint64(offsetBytes)});
    for (quint64 i = 0; i < *count; ++i) {
        const quint64 at = first + i * quint64(entryBytes);
        Entry e;
        e.type = *tiff.Number(at + 2, 2);
        e.count = *tiff.Number(at + 4, tiff.Big() ? 8 : 4);
        const quint64 bytes = quint64(TypeBytes(e.type));
        const quint64 inEntry = at + (tiff.Big() ? 12 : 8);
        const bool fits = bytes > 0 && e.count <= quint64(offsetBytes) / bytes;
        e.values = fits ? inEntry : *tiff.Number(inEntry, offsetBytes);
        if (!fits && bytes > 0 && e.count <= quint64(tiff.Size()) && tiff.Holds(e.values, e.count * bytes))
            structure.append({e.values, e.values + e.count * bytes});
        if (entries)
            directory.entries.append({quint16(*tiff.Number(at, 2)), e});
    }
    return directory;
}

// The integers of a field, read where they lie.
struct Integers
{
    const TiffBytes* tiff = nullptr;
    quint64 at = 0;
    int bytes = 0;
    quint64 count = 0;

    quint64 operator[](quint64 i) const { return *tiff->Number(at + i * quint64(bytes), bytes); }
};

// A field's integers; nullopt when they do not lie in the file or are not integers.
std::optional<Integers> IntegersOf(const TiffBytes& tiff, const Entry& entry)
{
    const int bytes = TypeBytes(entry.type);
    if (!IsInteger(entry.type) || entry.count > quint64(tiff.Size())
        || !tiff.Holds(entry.values, entry.count * quint64(bytes)))
        return std::nullopt;
    return Integers{&tiff, entry.values, bytes, entry.count};
}

// One integer field's first value, or fallback when the page does not give it.
std::optional<quint64> Value(const TiffBytes& tiff, const Directory& directory, quint16 tag, quint64 fallback)
{
    const Entry* entry = directory.Find(tag);
    if (!entry)
        return fallback;
    const std::optional<Integers> values = IntegersOf(tiff, *entry);
    if (!values || values->count == 0)
        return std::nullopt;
    return (*values)[0];
}

// The spans sorted and joined where they touch or overlap.
QVector<Span> Joined(QVector<Span> spans)
{
    std::sort(spans.begin(), spans.end());
    QVector<Span> joined;
    for (const Span& s : qAsConst(spans)) {
        if (s.second <= s.first)
            continue;
        if (!joined.isEmpty() && s.first <= joined.back().second)
            joined.back().second = std::max(joined.back().second, s.second);
        else
            joined.append(s);
    }
    return joined;
}

// The bytes of the joined spans data that no joined span of structure takes.
qint64 BytesOutside(const QVector<Span>& data, const QVector<Span>& structure)
{
    qint64 bytes = 0;
    int s = 0;
    for (const Span& d : data) {
        bytes += qint64(d.second - d.first);
        while (s < structure.size() && structure[s].second <= d.first)
            ++s;
        for (int t = s; t < structure.size() && structure[t].first < d.second; ++t)
            bytes -= qint64(std::min(d.second, structure[t].second) - std::max(d.first, structure[t].first));
    }
    return bytes;
}

// How many parts of part (at least 1) a side is cut into.
qint64 Parts(qint64 side, quint64 part)
{
    return part >= quint64(side) ? 1 : (side + qint64(part) - 1) / qint64(part);
}

// a times b, or the largest qint64 when that does not fit (both not negative).
qint64 Times(qint64 a, qint64 b)
{
    qint64 product = 0;
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<qint64>::max() : product;
}

// The most bytes one stored byte of a page's compression decodes into: no compression four (YCbCr
// samples of 4 x 4 subsampling read into an RGBA raster, 18 bytes for 16 pixels); LZW a
// 12-bit code of up to 4096 bytes; deflate's best, a length of 258 and its distance in two bits;
// PackBits a repeat of 128 bytes in two; JPEG a block of 8 x 8 samples a bit, colour upsampled to
// four bytes a pixel. The other codings a reader here decodes (zstd, LZMA, WebP, PixarLog, SGI log,
// the fax codes and JBIG of 1-bit pages) get the most any of them reaches, a zstd block of runs
// (128 KB in four bytes), twice over.
qint64 DecodedBytesPerByte(quint64 compression)
{
    switch (compression) {
    case 1:
        return 4;
    case 5:
        return 4096 * 8 / 12;
    case 8:
    case 32946:
        return 1032;
    case 32773:
        return 64;
    case 6:
    case 7:
        return 2048;
    default:
        return qint64(1) << 16;
    }
}

// What a page's decoder asks for may be taken whatever the file's bytes; beyond it, no more than
// they decode into.
constexpr qint64 kBytesAlwaysDecoded = qint64(64) << 20;

// Walks the chain after the first directory, adding what each directory takes to structure: it
// must end (a zero link, or a link out of the file, where a reader ends it too) within
// kMaxTiffDirectories, and its directories may not take more bytes than the file holds. A chain
// that comes back to a directory it passed never ends, and the second bound stops it in as many
// entries as the file holds, however large the directory it comes back to.
bool ChainEnds(const TiffBytes& tiff, quint64 next, quint64 firstBytes, QVector<Span>& structure)
{
    quint64 walked = firstBytes;
    for (qint64 directories = 1; next != 0; ++directories) {
        if (directories >= kMaxTiffDirectories)
            return false;
        const std::optional<Directory> directory = ReadDirectory(tiff, next, structure, false);
        if (!directory)
            return true;
        walked += directory->bytes;
        if (walked > quint64(tiff.Size()))
            return false;
        next = directory->next;
    }
    return true;
}

// A JPEG page's strips and tiles (compression 7) are JPEG streams libtiff hands libjpeg one at a
// time, each held to the JPEG walk: the first after the page's JPEGTables stream, which libtiff reads
// once for the page before it and libjpeg keeps for every strip after it, the others alone, each
// stretch of the file once however many strips name it. An old-style JPEG page (6) whose directory
// gives a JPEGInterchangeFormat stream is read from that stream on into its strips: the stream is
// walked alone, and where it does not pass alone (a stream of the header only), with the strips
// after it as the decoder reads them. Other pages have no JPEG stream here.
Verdict JpegStreamsFit(const TiffBytes& tiff, const Directory& page, quint64 compression, const QVector<Span>& strips)
{
    JpegFrame frame;
    const auto walk = [&](const Span& s) {
        return JpegScansFit(tiff.Bytes(s.first), qint64(s.second - s.first), frame);
    };
    if (compression == 7) {
        if (strips.isEmpty())
            return Verdict::Whole;
        Verdict verdict = Verdict::Whole;
        if (const Entry* tables = page.Find(JpegTables); tables && tables->count > 0) {
            if (TypeBytes(tables->type) != 1 || !tiff.Holds(tables->values, tables->count))
                return Verdict::Damaged;
            verdict = JpegScansFit(tiff.Bytes(tables->values), qint64(tables->count), tiff.Bytes(strips[0].first),
                                   qint64(strips[0].second - strips[0].first), frame);
        } else {
            verdict = walk(strips[0]);
        }
        QVector<Span> others = strips.mid(1);
        std::sort(others.begin(), others.end());
        others.erase(std::unique(others.begin(), others.end()), others.end());
        for (int i = 0; i < others.size() && verdict == Verdict::Whole; ++i)
            if (others[i] != strips[0])
                verdict = walk(others[i]);
        return verdict;
    }
    if (compression != 6)
        return Verdict::Whole;
    const std::optional<quint64> at = Value(tiff, page, JpegStream, 0);
    if (!at || *at == 0 || *at >= quint64(tiff.Size()))
        return Verdict::Whole; // libtiff ignores a stream that starts past the file's end
    // libtiff reads to the file's end where the length is missing or runs past it.
    std::optional<quint64> bytes = Value(tiff, page, JpegStreamBytes, 0);
    if (!bytes || *bytes == 0 || !tiff.Holds(*at, *bytes))
        bytes = quint64(tiff.Size()) - *at;
    const Span stream{*at, *at + *bytes};
    if (walk(stream) == Verdict::Whole)
        return Verdict::Whole;
    // The stream and the strips after it as one, no longer than the file.
    const qint64 most = std::min<qint64>(tiff.Size(), std::numeric_limits<int>::max());
    QByteArray joined(reinterpret_cast<const char*>(tiff.Bytes(stream.first)), int(std::min<qint64>(qint64(*bytes), most)));
    for (const Span& s : strips) {
        const qint64 room = most - joined.size();
        if (room <= 0)
            break;
        joined.append(reinterpret_cast<const char*>(tiff.Bytes(s.first)), int(std::min<quint64>(s.second - s.first, quint64(room))));
    }
    return JpegScansFit(reinterpret_cast<const uchar*>(joined.constData()), joined.size(), frame);
}

// The bytes a page's directory makes its decoder ask for, each checked against the page's own
// strips or tiles: the picture (rows of every plane at the page's samples and bits, and four bytes a
// pixel where the colour is read through RGBA), one tile's buffer, and the tiles over the page,
// which may run past its sides: a tile larger than a small page is lawful, and it costs its whole
// buffer for each place it is read. Where is the joined structure of the file, which no strip holds.
Verdict PageFits(const TiffBytes& tiff, const Directory& page, const QVector<Span>& structure)
{
    const std::optional<quint64> width = Value(tiff, page, ImageWidth, 0);
    const std::optional<quint64> height = Value(tiff, page, ImageLength, 0);
    const std::optional<quint64> bits = Value(tiff, page, BitsPerSample, 1);
    const std::optional<quint64> samples = Value(tiff, page, SamplesPerPixel, 1);
    const std::optional<quint64> compression = Value(tiff, page, Compression, 1);
    const std::optional<quint64> planar = Value(tiff, page, PlanarConfiguration, 1);
    const std::optional<quint64> photometric = Value(tiff, page, Photometric, 0);
    if (!width || !height || !bits || !samples || !compression || !planar || !photometric || *bits < 1 || *bits > 64
        || *samples < 1 || *samples > 256 || *width < 1 || *height < 1)
        return Verdict::Damaged;
    if (!ImageSizeAccepted(qint64(std::min<quint64>(*width, kMaxImageSide + 1)),
                           qint64(std::min<quint64>(*height, kMaxImageSide + 1)), qint64(*bits * *samples)))
        return Verdict::TooLarge;
    const qint64 w = qint64(*width), h = qint64(*height);
    const qint64 planes = *planar == 2 ? qint64(*samples) : 1;
    // Bits of one pixel in one plane, and the bytes of a row of w pixels in it.
    const qint64 planeBits = qint64(*bits) * qint64(*samples) / planes;
    const auto rowBytes = [planeBits](qint64 pixels) { return (Times(pixels, planeBits) + 7) / 8; };
    qint64 decoded = Times(Times(rowBytes(w), h), planes);
    // YCbCr and the Lab spaces are read through RGBA, a raster of four bytes a pixel.
    if (*photometric == 6 || (*photometric >= 8 && *photometric <= 10))
        decoded = std::max(decoded, w * h * 4);

    // Strips of rows, or tiles: how many the page has and where the lists of them are.
    const bool tiled = page.Find(TileWidth) || page.Find(TileOffsets);
    qint64 chunks = 0;
    if (tiled) {
        const std::optional<quint64> tileWidth = Value(tiff, page, TileWidth, 0);
        const std::optional<quint64> tileLength = Value(tiff, page, TileLength, 0);
        if (!tileWidth || !tileLength || *tileWidth < 1 || *tileLength < 1)
            return Verdict::Damaged;
        // One tile's buffer, which the decoder takes and clears for every tile it reads: it is one
        // buffer of its bytes, and the tiles over the page are what the decoder goes through.
        const qint64 tileWidthPixels = qint64(std::min<quint64>(*tileWidth, quint64(1) << 32));
        const qint64 tileRows = qint64(std::min<quint64>(*tileLength, quint64(1) << 32));
        const qint64 tileBytes = Times(rowBytes(tileWidthPixels), tileRows);
        if (tileBytes > std::numeric_limits<int>::max())
            return Verdict::Damaged;
        const qint64 across = Parts(w, *tileWidth), down = Parts(h, *tileLength);
        chunks = across * down * planes;
        decoded = std::max(decoded, Times(tileBytes, chunks));
    } else {
        // Strips of more rows than the page has are read as the page's rows (a strip's buffer is
        // never larger than the picture).
        const std::optional<quint64> rows = Value(tiff, page, RowsPerStrip, quint64(h));
        if (!rows)
            return Verdict::Damaged;
        chunks = Parts(h, *rows == 0 ? quint64(h) : *rows) * planes;
    }
    // Readers take either list under either tag.
    const Entry* offsetsEntry = page.Find(tiled ? TileOffsets : StripOffsets);
    const Entry* countsEntry = page.Find(tiled ? TileByteCounts : StripByteCounts);
    if (!offsetsEntry)
        offsetsEntry = page.Find(tiled ? StripOffsets : TileOffsets);
    if (!countsEntry)
        countsEntry = page.Find(tiled ? StripByteCounts : TileByteCounts);
    if (!offsetsEntry && *compression == 6) {
        // Old-style JPEG, whose stream a field of its own may give instead.
        offsetsEntry = page.Find(JpegStream);
        countsEntry = page.Find(JpegStreamBytes);
        if (!offsetsEntry)
            return decoded <= kBytesAlwaysDecoded ? Verdict::Whole : Verdict::Damaged;
    }
    if (!offsetsEntry)
        return Verdict::Damaged;
    const std::optional<Integers> offsets = IntegersOf(tiff, *offsetsEntry);
    if (!offsets || offsets->count == 0)
        return Verdict::Damaged;
    // Entries past the page's strips are not read; missing ones are strips left out.
    const quint64 listed = std::min(offsets->count, quint64(chunks));
    QVector<Span> strips;
    if (countsEntry) {
        const std::optional<Integers> counts = IntegersOf(tiff, *countsEntry);
        if (!counts)
            return Verdict::Damaged;
        for (quint64 i = 0; i < std::min(listed, counts->count); ++i) {
            const quint64 at = (*offsets)[i], bytes = (*counts)[i];
            if (bytes == 0)
                continue; // a strip left out, as sparse files leave them
            if (!tiff.Holds(at, bytes))
                return Verdict::Damaged;
            strips.append({at, at + bytes});
        }
    } else {
        // Readers estimate missing byte counts from where the strips start to the end of the file.
        quint64 start = (*offsets)[0];
        for (quint64 i = 1; i < listed; ++i)
            start = std::min(start, (*offsets)[i]);
        if (!tiff.Holds(start, 0))
            return Verdict::Damaged;
        strips.append({start, quint64(tiff.Size())});
    }
    if (const Verdict jpeg = JpegStreamsFit(tiff, page, *compression, strips); jpeg != Verdict::Whole)
        return jpeg;
    // Each byte counted once, however many strips point at it.
    const qint64 held = BytesOutside(Joined(std::move(strips)), structure);
    if (decoded > kBytesAlwaysDecoded && Times(held, DecodedBytesPerByte(*compression)) < decoded)
        return Verdict::Damaged;
    return Verdict::Whole;
}

// The most thumbnails FreeImage's JPEG reader decodes one inside another below the first stream: it
// decodes a thumbnail's own thumbnails too, and no writer puts a thumbnail in a thumbnail's.
constexpr int kMaxNestedThumbnails = 2;

std::optional<Span> ExifThumbnail(const uchar* exif, qint64 size, bool& damaged);

// A JPEG stream FreeImage's JPEG reader decodes (a Photoshop thumbnail's), held to the JPEG walk, and
// with it each thumbnail that reader decodes from the stream's own segments: a JFXX extension's
// (APP0 "JFXX", extension code 0x10) and an Exif block's (APP1 "Exif").
Verdict FreeImageJpegFits(const uchar* data, qint64 size, int depth)
{
    JpegFrame frame;
    return JpegScansFit(data, size, frame, [depth](int marker, const uchar* body, qint64 bytes) {
        std::optional<Span> thumbnail;
        bool damaged = false;
        if (marker == 0xE0 && bytes >= 6 && std::memcmp(body, "JFXX\0", 5) == 0 && body[5] == 0x10)
            thumbnail = Span{6, quint64(bytes)};
        else if (marker == 0xE1 && bytes >= 6 && std::memcmp(body, "Exif\0\0", 6) == 0)
            if ((thumbnail = ExifThumbnail(body + 6, bytes - 6, damaged)))
                thumbnail = Span{thumbnail->first + 6, thumbnail->second + 6};
        if (damaged || (thumbnail && depth >= kMaxNestedThumbnails))
            return Verdict::Damaged;
        return thumbnail ? FreeImageJpegFits(body + thumbnail->first, qint64(thumbnail->second - thumbnail->first), depth + 1)
                         : Verdict::Whole;
    });
}

// Where the thumbnail FreeImage's JPEG reader decodes from an Exif block (the TIFF structure after
// "Exif\0\0") lies in it: the JPEGInterchangeFormat stream the directory after the first gives,
// each of its two numbers read as four bytes whatever its type, when both are given; as much of it
// as the block holds (of a segment cut short, the reader takes the rest as end markers). None where
// the block gives none; damaged where the numbers pass the reader's test of the block's bounds only
// by running past four gigabytes (it would read outside the block).
std::optional<Span> ExifThumbnail(const uchar* exif, qint64 size, bool& damaged)
{
    TiffBytes tiff(exif, size);
    const std::optional<quint64> first = tiff.Header();
    if (!first || tiff.Big())
        return std::nullopt;
    const std::optional<quint64> entries = tiff.Number(*first, 2);
    const std::optional<quint64> next = entries ? tiff.Number(*first + 2 + 12 * *entries, 4) : std::nullopt;
    if (!next || *next == 0 || *next >= quint64(size))
        return std::nullopt;
    quint64 offset = 0, bytes = 0;
    const quint64 count = tiff.Number(*next, 2).value_or(0);
    for (quint64 e = 0; e < count && *next + 2 + 12 * e + 12 < quint64(size); ++e) {
        const quint64 entry = *next + 2 + 12 * e;
        const quint64 tag = *tiff.Number(entry, 2), value = *tiff.Number(entry + 8, 4);
        if (tag == JpegStream)
            offset = value;
        else if (tag == JpegStreamBytes)
            bytes = value;
    }
    if (offset == 0 || bytes == 0)
        return std::nullopt;
    if (offset + bytes > 0xFFFFFFFFu) {
        damaged = (offset + bytes) % (quint64(1) << 32) <= quint64(size);
        return std::nullopt;
    }
    if (offset >= quint64(size))
        return std::nullopt;
    return Span{offset, std::min(offset + bytes, quint64(size))};
}

// Every resource of a Photoshop block of image resources lies in it (an 8BIM signature, a 16-bit
// id, a name of even length with its length byte and a size, then the data at an even length) and
// every thumbnail resource holds what it states: a thumbnail (1033, 1036) is 28 bytes of format,
// sides, row bytes, sizes, bits and planes, then a JPEG stream (format 1), which is held to the
// JPEG walk with the thumbnails FreeImage decodes inside it (FreeImageJpegFits) on the resource's
// own bytes, or rows of 24-bit pixels (any other format), which must lie in the resource. The
// decoders read such a thumbnail whatever the page.
Verdict PhotoshopThumbnailsFit(const uchar* data, qint64 size)
{
    qint64 at = 0;
    const auto be = [&](qint64 from, int bytes) {
        quint64 v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | data[from + i];
        return v;
    };
    while (size - at >= 4) {
        const bool resource = std::memcmp(data + at, "8BIM", 4) == 0;
        at += 4;
        if (!resource)
            continue; // the readers step over anything else four bytes at a time
        if (size - at < 3)
            return Verdict::Damaged;
        const quint64 id = be(at, 2);
        const qint64 name = qint64(data[at + 2]);
        at += 3 + name + (name % 2 == 0 ? 1 : 0);
        if (size - at < 4)
            return Verdict::Damaged;
        // The readers take memory for a resource at its length, and step over its pad byte (which a
        // block's last resource may leave out).
        const qint64 length = qint64(be(at, 4));
        at += 4;
        if (length > size - at)
            return Verdict::Damaged;
        if ((id == 1033 || id == 1036) && length > 0) {
            if (length < 28)
                return Verdict::Damaged;
            const quint64 format = be(at, 4), sideX = be(at + 4, 4), sideY = be(at + 8, 4), rowBytes = be(at + 12, 4);
            const quint64 pixelBits = be(at + 24, 2);
            if (format == 1) {
                const Verdict jpeg = FreeImageJpegFits(data + at + 28, length - 28, 0);
                if (jpeg != Verdict::Whole)
                    return jpeg;
            } else if (pixelBits != 24 || !ImageSizeAccepted(qint64(std::min<quint64>(sideX, kMaxImageSide + 1)),
                                                             qint64(std::min<quint64>(sideY, kMaxImageSide + 1)), 24)
                       || rowBytes < sideX * 3 || Times(qint64(rowBytes), qint64(sideY)) > length - 28) {
                return Verdict::Damaged;
            }
        }
        at += length + length % 2;
    }
    return Verdict::Whole;
}

} // namespace

Verdict TiffPageFits(const uchar* data, qint64 size)
{
    TiffBytes tiff(data, size);
    const std::optional<quint64> first = tiff.Header();
    if (!first)
        return Verdict::Damaged;
    // What the header and the directories take is no picture, whatever a strip claims.
    QVector<Span> structure{{0, tiff.Big() ? 16 : 8}};
    const std::optional<Directory> page = ReadDirectory(tiff, *first, structure, true);
    if (!page)
        return Verdict::Damaged;
    // The decoders read the page's Exif data with it (where its directory is out of the file, they
    // read none).
    const std::optional<quint64> exif = Value(tiff, *page, ExifDirectory, 0);
    const quint64 exifFields = exif && *exif != 0 ? tiff.Number(*exif, tiff.Big() ? 8 : 2).value_or(0) : 0;
    if (page->fields > quint64(kMaxTiffDirectoryFields) || exifFields > quint64(kMaxTiffDirectoryFields))
        return Verdict::Damaged;
    if (!ChainEnds(tiff, page->next, page->bytes, structure))
        return Verdict::Damaged;
    // The decoders read a thumbnail with the first page: the next page when the first has Exif
    // data, and when that gives none the first of its sub-pages, then one in its Photoshop
    // resources. Each is decoded whole, so each is held to what the first page is held to.
    QVector<Directory> thumbnails;
    if (page->Find(ExifDirectory) && page->next != 0)
        if (std::optional<Directory> next = ReadDirectory(tiff, page->next, structure, true))
            thumbnails.append(std::move(*next));
    if (const Entry* sub = page->Find(SubDirectories)) {
        const std::optional<Integers> subs = IntegersOf(tiff, *sub);
        if (!subs)
            return Verdict::Damaged;
        if (subs->count > 0)
            if (std::optional<Directory> subPage = ReadDirectory(tiff, (*subs)[0], structure, true))
                thumbnails.append(std::move(*subPage));
    }
    const QVector<Span> joined = Joined(std::move(structure));
    if (const Verdict verdict = PageFits(tiff, *page, joined); verdict != Verdict::Whole)
        return verdict;
    for (const Directory& small : qAsConst(thumbnails)) {
        if (small.fields > quint64(kMaxTiffDirectoryFields))
            return Verdict::Damaged;
        const Verdict verdict = PageFits(tiff, small, joined);
        if (verdict != Verdict::Whole)
            return verdict;
    }
    if (const Entry* resources = page->Find(PhotoshopResources)) {
        const quint64 bytes = quint64(TypeBytes(resources->type));
        if (bytes != 1 || !tiff.Holds(resources->values, resources->count))
            return Verdict::Damaged;
        return PhotoshopThumbnailsFit(data + resources->values, qint64(resources->count));
    }
    return Verdict::Whole;
}

} // namespace ka::ImageFileChecks
