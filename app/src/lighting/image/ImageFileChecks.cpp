#include "lighting/image/ImageFileChecks.h"

#include "lighting/image/ImageFiles.h"

#include <QByteArray>
#include <QIODevice>
#include <QtEndian>

#include <QVector>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ka::ImageFileChecks {

namespace {

// Pixels one byte of the file can stand for, at most, in each coding (a 32-bit pixel out).
qint64 PixelsPerByte(Coding coding)
{
    switch (coding) {
    case Coding::Raw:
        return 1;
    case Coding::RunCoded:
        return 1024; // a 2-byte packet of 128 bytes of 1-bit pixels (PSD bitmaps); BMP RLE 255 a packet
    case Coding::Deflated:
        return 8 * 1032; // deflate's best ratio, eight pixels a byte
    case Coding::Lzw:
        return 8 * 4096 / 12 * 8; // a 12-bit code stands for up to 4096 bytes
    case Coding::Jpeg:
        return 64 * 8; // one bit for a block of 8 x 8 pixels
    case Coding::ArithmeticJpeg:
        // 65536 picture bytes a byte: a smooth gradient takes a byte for under 200 pixels; only a flat
        // picture codes in less, and its decoder needs no bytes at all
        return 65536 / 4;
    }
    return 1;
}

// Reads from the start of a device and puts it back at the start on every way out.
class Rewind
{
public:
    explicit Rewind(QIODevice& device) : m_device(device) {}
    ~Rewind() { m_device.seek(0); }
    Rewind(const Rewind&) = delete;
    Rewind& operator=(const Rewind&) = delete;

private:
    QIODevice& m_device;
};

bool ReadName(QIODevice& device, QByteArray& name)
{
    name.clear();
    char c = 0;
    while (device.getChar(&c)) {
        if (c == '\0')
            return true;
        name += c;
        if (name.size() > 255)
            return false;
    }
    return false;
}

// Lines in a chunk of each OpenEXR compression method, 0 for an unknown method.
int LinesPerChunk(int compression)
{
    switch (compression) {
    case 0: // none
    case 1: // RLE
    case 2: // ZIPS
        return 1;
    case 3: // ZIP
    case 5: // PXR24
        return 16;
    case 4: // PIZ
    case 6: // B44
    case 7: // B44A
    case 8: // DWAA
        return 32;
    case 9: // DWAB
        return 256;
    default:
        return 0;
    }
}

// One part's header, as far as the chunk count goes.
struct ExrPart
{
    bool hasWindow = false;
    int channels = 0;
    qint64 width = 0;
    qint64 height = 0;
    int compression = -1;
    bool tiled = false;
    quint32 tileWidth = 0;
    quint32 tileHeight = 0;
    int levelMode = 0;
    int roundingMode = 0;
};

qint64 LevelSize(qint64 full, int level, int roundingMode)
{
    const qint64 scale = qint64(1) << level;
    const qint64 size = roundingMode == 0 ? full / scale : (full + scale - 1) / scale;
    return std::max<qint64>(size, 1);
}

// Levels of a side of that size: floor(log2) + 1 rounding down, ceil(log2) + 1 rounding up.
int LevelCount(qint64 size, int roundingMode)
{
    int log = 0;
    if (roundingMode == 0)
        while ((qint64(2) << log) <= size)
            ++log;
    else
        while ((qint64(1) << log) < size)
            ++log;
    return log + 1;
}

// The blocks a part's offset table lists, or -1 for a header OpenEXR could not read a picture
// of; stops counting beyond limit.
qint64 ExrChunks(const ExrPart& part, qint64 limit)
{
    const int lines = LinesPerChunk(part.compression);
    if (!part.hasWindow || lines == 0)
        return -1;
    if (!part.tiled)
        return (part.height + lines - 1) / lines;
    if (part.tileWidth < 1 || part.tileHeight < 1 || part.levelMode > 2 || part.roundingMode > 1)
        return -1;
    qint64 chunks = 0;
    const auto add = [&](int lx, int ly) {
        const qint64 w = LevelSize(part.width, lx, part.roundingMode);
        const qint64 h = LevelSize(part.height, ly, part.roundingMode);
        chunks += ((w + part.tileWidth - 1) / part.tileWidth) * ((h + part.tileHeight - 1) / part.tileHeight);
        return chunks <= limit;
    };
    if (part.levelMode == 0) {
        add(0, 0);
    } else if (part.levelMode == 1) {
        const int levels = LevelCount(std::max(part.width, part.height), part.roundingMode);
        for (int l = 0; l < levels && add(l, l); ++l) {
        }
    } else {
        const int xLevels = LevelCount(part.width, part.roundingMode);
        const int yLevels = LevelCount(part.height, part.roundingMode);
        for (int ly = 0; ly < yLevels && chunks <= limit; ++ly)
            for (int lx = 0; lx < xLevels && add(lx, ly); ++lx) {
            }
    }
    return chunks;
}

// Rows of a picture's coding that a file may state whatever its bytes: as many as PixelsFit lets
// through at 32 bits a pixel.
constexpr qint64 kCodedBytesAlwaysLetThrough = qint64(64) << 20;

} // namespace

bool PixelsFit(qint64 fileBytes, qint64 width, qint64 height, Coding coding)
{
    const qint64 pixels = width * height;
    if (pixels <= (qint64(64) << 20) / 4)
        return true;
    return fileBytes >= pixels / PixelsPerByte(coding);
}

// OpenEXR allocates an attribute it does not know at the size the file gives before it reads a
// byte of it, reads a channel list past its attribute to the end of the file, and reads an offset
// table of as many entries as the data window and tiling declare (a 1 x 1 tiling of a large
// mip-mapped window is hundreds of millions of entries) before a pixel: each is held here against
// the bytes the file has.
Verdict ExrAttributesFit(QIODevice& device)
{
    const Rewind rewind(device);
    const qint64 total = device.size();
    char head[8];
    if (!device.seek(0) || device.read(head, 8) != 8)
        return Verdict::Damaged;
    if (qFromLittleEndian<quint32>(head) != 20000630u || head[4] != 2)
        return Verdict::Damaged;
    const quint32 flags = qFromLittleEndian<quint32>(head + 4) >> 8;
    // Tiled single part 0x2, long names 0x4, deep data 0x8 (not a picture), multi-part 0x10.
    if ((flags & ~quint32(0x2 | 0x4 | 0x10)) != 0)
        return Verdict::Damaged;
    const bool multipart = (flags & 0x10) != 0;
    QVector<ExrPart> parts(1);
    parts.back().tiled = (flags & 0x2) != 0;
    for (;;) {
        QByteArray name, type;
        if (!ReadName(device, name))
            return Verdict::Damaged;
        if (name.isEmpty()) {
            // The end of one header; a multi-part file ends its list of headers with a second one.
            if (!multipart)
                break;
            char next = 0;
            if (!device.peek(&next, 1))
                return Verdict::Damaged;
            if (next == '\0') {
                device.getChar(&next);
                break;
            }
            if (parts.size() >= 1024)
                return Verdict::Damaged;
            parts.append(ExrPart());
            continue;
        }
        if (!ReadName(device, type))
            return Verdict::Damaged;
        char sizeBytes[4];
        if (device.read(sizeBytes, 4) != 4)
            return Verdict::Damaged;
        const qint32 size = qFromLittleEndian<qint32>(sizeBytes);
        if (size < 0 || size > total - device.pos())
            return Verdict::Damaged;
        const QByteArray value = device.read(size);
        if (value.size() != size)
            return Verdict::Damaged;
        ExrPart& part = parts.back();
        if (type == "chlist") {
            // Up to its own end, not the attribute's: it must end exactly there, each channel of
            // a known pixel type and sampled at least once a pixel.
            int at = 0;
            for (;;) {
                const int end = value.indexOf('\0', at);
                if (end < 0 || end - at > 255)
                    return Verdict::Damaged;
                if (end == at) {
                    if (end + 1 != value.size())
                        return Verdict::Damaged;
                    break;
                }
                at = end + 1;
                if (value.size() - at < 16)
                    return Verdict::Damaged;
                const qint32 pixelType = qFromLittleEndian<qint32>(value.constData() + at);
                const qint32 xSampling = qFromLittleEndian<qint32>(value.constData() + at + 8);
                const qint32 ySampling = qFromLittleEndian<qint32>(value.constData() + at + 12);
                if (pixelType < 0 || pixelType > 2 || xSampling < 1 || ySampling < 1)
                    return Verdict::Damaged;
                at += 16;
                ++part.channels;
            }
        } else if (type == "box2i" || type == "box2f") {
            if (size != 16)
                return Verdict::Damaged;
            if (name == "dataWindow" && type == "box2i") {
                const qint64 xMin = qFromLittleEndian<qint32>(value.constData());
                const qint64 yMin = qFromLittleEndian<qint32>(value.constData() + 4);
                const qint64 xMax = qFromLittleEndian<qint32>(value.constData() + 8);
                const qint64 yMax = qFromLittleEndian<qint32>(value.constData() + 12);
                part.width = xMax - xMin + 1;
                part.height = yMax - yMin + 1;
                part.hasWindow = true;
            }
        } else if (type == "compression" || type == "lineOrder" || type == "envmap" || type == "deepImageState") {
            if (size != 1)
                return Verdict::Damaged;
            if (type == "compression")
                part.compression = quint8(value[0]);
        } else if (type == "tiledesc") {
            if (size != 9)
                return Verdict::Damaged;
            part.tiled = true;
            part.tileWidth = qFromLittleEndian<quint32>(value.constData());
            part.tileHeight = qFromLittleEndian<quint32>(value.constData() + 4);
            part.levelMode = quint8(value[8]) & 0x0f;
            part.roundingMode = quint8(value[8]) >> 4;
        } else if (type == "preview") {
            if (size < 8)
                return Verdict::Damaged;
            const qint64 w = qFromLittleEndian<quint32>(value.constData());
            const qint64 h = qFromLittleEndian<quint32>(value.constData() + 4);
            const qint64 pixels = (size - 8) / 4; // four bytes a pixel after the two sides
            if ((size - 8) % 4 != 0 || (w == 0 ? pixels != 0 : pixels % w != 0 || pixels / w != h))
                return Verdict::Damaged;
        } else if (type == "int" || type == "float") {
            if (size != 4)
                return Verdict::Damaged;
        } else if (type == "v2i" || type == "v2f" || type == "double" || type == "rational" || type == "timecode") {
            if (size != 8)
                return Verdict::Damaged;
        } else if (type == "v3i" || type == "v3f") {
            if (size != 12)
                return Verdict::Damaged;
        } else if (type == "chromaticities") {
            if (size != 32)
                return Verdict::Damaged;
        } else if (type == "m33f") {
            if (size != 36)
                return Verdict::Damaged;
        } else if (type == "m44f") {
            if (size != 64)
                return Verdict::Damaged;
        } else if (type == "type" || type == "string" || type == "text") {
            if (name == "type" && value != "scanlineimage" && value != "tiledimage")
                return Verdict::Damaged; // deep parts are not pictures
            if (name == "type")
                part.tiled = value == "tiledimage";
        }
    }
    // Each block costs an offset table entry of 8 bytes and a chunk of at least its coordinates
    // and byte count.
    const qint64 rest = total - device.pos();
    // FreeImage decodes a picture of four channels or more as RGBA floats, others as RGB floats.
    for (const ExrPart& part : parts)
        if (part.hasWindow && !ImageSizeAccepted(part.width, part.height, part.channels >= 4 ? 128 : 96))
            return Verdict::TooLarge;
    qint64 blocks = 0;
    for (const ExrPart& part : parts) {
        const qint64 chunks = ExrChunks(part, rest);
        if (chunks < 0)
            return Verdict::Damaged;
        blocks += chunks;
        if (blocks * 16 > rest)
            return Verdict::Damaged;
    }
    return Verdict::Whole;
}

namespace {

struct JpegComponent
{
    int id = 0;
    int h = 1;
    int v = 1;
};

quint16 Be16At(const uchar* p)
{
    return quint16(p[0] << 8 | p[1]);
}

// Past a scan's entropy-coded bytes: the position of the 0xFF before the next marker's code (after
// any fill bytes), or size when the file ends first. Stuffed zero bytes and restart markers are
// part of the scan.
qint64 PastEntropyData(const uchar* data, qint64 size, qint64 at)
{
    while (at < size) {
        if (data[at++] != 0xFF)
            continue;
        while (at < size && data[at] == 0xFF)
            ++at;
        if (at >= size)
            return size;
        const uchar code = data[at];
        if (code == 0x00 || (code >= 0xD0 && code <= 0xD7)) {
            ++at;
            continue;
        }
        return at - 1;
    }
    return size;
}

// The walk of JpegScansFit: of the tables' stream where there is one, up to where it ends, then of
// the stream, each of whose segments is held to check where there is one.
Verdict WalkJpeg(const uchar* tables, qint64 tablesSize, const uchar* stream, qint64 streamSize, JpegFrame& frame,
                 const JpegSegmentCheck* check)
{
    frame = JpegFrame();
    const uchar* data = tables ? tables : stream;
    qint64 size = tables ? tablesSize : streamSize;
    const auto starts = [](const uchar* bytes, qint64 length) { return length >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8; };
    if (!starts(data, size) || (tables && !starts(stream, streamSize)))
        return Verdict::Damaged;
    QVector<JpegComponent> components;
    int hMax = 1, vMax = 1;
    qint64 frameBlocks = 0, scanBlocks = 0;
    bool arithmetic = false;
    qint64 entropyBytes = 0; // of every scan, as the decoder reads them
    int kept = 0;
    // Blocks of one component over the picture, as a scan of that component alone goes through them.
    const auto componentBlocks = [&](const JpegComponent& c) {
        const qint64 w = (qint64(frame.width) * c.h + hMax - 1) / hMax;
        const qint64 h = (qint64(frame.height) * c.v + vMax - 1) / vMax;
        return ((w + 7) / 8) * ((h + 7) / 8);
    };
    qint64 at = 2;
    // Where the tables' stream ends, as its decoder ends it, the stream's own begins.
    const auto nextStream = [&] {
        if (data == stream)
            return false;
        data = stream;
        size = streamSize;
        at = 2;
        return true;
    };
    const auto checked = [&](int marker, const uchar* body, qint64 bytes) {
        return check && data == stream ? (*check)(marker, body, bytes) : Verdict::Whole;
    };
    for (;;) {
        // Bytes where a marker belongs are skipped up to the next one, as the decoder does.
        while (at < size && data[at] != 0xFF)
            ++at;
        while (at < size && data[at] == 0xFF)
            ++at;
        if (at >= size) {
            if (nextStream())
                continue;
            break; // the decoder ends a file cut short as if it ended there
        }
        const uchar code = data[at++];
        if (code == 0xD9) {
            if (nextStream())
                continue;
            break;
        }
        if (code == 0xD8)
            return Verdict::Damaged;
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7))
            continue;
        if (size - at < 2) {
            if (nextStream())
                continue;
            break;
        }
        const qint64 length = Be16At(data + at);
        if (length < 2)
            return Verdict::Damaged;
        if (length > size - at) {
            // A decoder keeps what the file holds of a segment cut short.
            if (const Verdict verdict = checked(code, data + at + 2, size - at - 2); verdict != Verdict::Whole)
                return verdict;
            if (nextStream())
                continue;
            break;
        }
        const uchar* segment = data + at + 2;
        const qint64 segmentSize = length - 2;
        at += length;
        if (const Verdict verdict = checked(code, segment, segmentSize); verdict != Verdict::Whole)
            return verdict;
        switch (code) {
        case 0xC0: // baseline, extended, progressive; Huffman or arithmetic coding
        case 0xC1:
        case 0xC2:
        case 0xC9:
        case 0xCA: {
            if (!components.isEmpty() || segmentSize < 6 || data != stream)
                return Verdict::Damaged;
            arithmetic = code == 0xC9 || code == 0xCA;
            const int precision = segment[0];
            frame.height = Be16At(segment + 1);
            frame.width = Be16At(segment + 3);
            const int count = segment[5];
            if (precision != 8 || frame.width < 1 || frame.height < 1 || count < 1 || count > 4 || segmentSize != 6 + 3 * count)
                return Verdict::Damaged;
            for (int i = 0; i < count; ++i) {
                JpegComponent c;
                c.id = segment[6 + 3 * i];
                c.h = segment[7 + 3 * i] >> 4;
                c.v = segment[7 + 3 * i] & 15;
                if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4)
                    return Verdict::Damaged;
                hMax = std::max(hMax, c.h);
                vMax = std::max(vMax, c.v);
                components.append(c);
            }
            // Held against the program's limit and the file's bytes before any scan is counted.
            if (!ImageSizeAccepted(frame.width, frame.height, 32))
                return Verdict::TooLarge;
            if (!PixelsFit(size, frame.width, frame.height, Coding::Jpeg))
                return Verdict::Damaged;
            for (const JpegComponent& c : qAsConst(components))
                frameBlocks += componentBlocks(c);
            break;
        }
        case 0xC3: // lossless, hierarchical and other codings the library does not read
        case 0xC5:
        case 0xC6:
        case 0xC7:
        case 0xCB:
        case 0xCD:
        case 0xCE:
        case 0xCF:
            return Verdict::Damaged;
        case 0xDA: {
            if (components.isEmpty() || segmentSize < 1)
                return Verdict::Damaged;
            const int count = segment[0];
            if (count < 1 || count > components.size() || segmentSize != 4 + 2 * count)
                return Verdict::Damaged;
            qint64 blocks = 0;
            if (count == 1) {
                const auto found = std::find_if(components.cbegin(), components.cend(),
                                                [&](const JpegComponent& c) { return c.id == segment[1]; });
                if (found == components.cend())
                    return Verdict::Damaged;
                blocks = componentBlocks(*found);
            } else {
                // An interleaved scan goes through whole units of every component's blocks.
                const qint64 units = ((qint64(frame.width) + 8 * hMax - 1) / (8 * hMax))
                                     * ((qint64(frame.height) + 8 * vMax - 1) / (8 * vMax));
                for (int i = 0; i < count; ++i) {
                    const auto found = std::find_if(components.cbegin(), components.cend(),
                                                    [&](const JpegComponent& c) { return c.id == segment[1 + 2 * i]; });
                    if (found == components.cend())
                        return Verdict::Damaged;
                    blocks += units * found->h * found->v;
                }
            }
            ++frame.scans;
            scanBlocks += blocks;
            if (scanBlocks > kMaxJpegBlockScans || scanBlocks > kMaxJpegPasses * frameBlocks)
                return Verdict::Damaged;
            const qint64 scanEnd = PastEntropyData(data, size, at);
            entropyBytes += scanEnd - at;
            at = scanEnd;
            break;
        }
        case 0xE1: // Exif and XMP
        case 0xE2: // colour profiles
        case 0xFE: // comments
            ++kept;
            break;
        default: // tables, restart interval, other application data
            break;
        }
    }
    frame.keptSegments = kept;
    if (kept > kMaxJpegKeptSegments)
        return Verdict::Damaged;
    if (components.isEmpty() || frame.scans == 0)
        return Verdict::Damaged;
    if (arithmetic && !PixelsFit(entropyBytes, frame.width, frame.height, Coding::ArithmeticJpeg))
        return Verdict::Damaged;
    return Verdict::Whole;
}

} // namespace

Verdict JpegScansFit(const uchar* data, qint64 size, JpegFrame& frame)
{
    return WalkJpeg(nullptr, 0, data, size, frame, nullptr);
}

Verdict JpegScansFit(const uchar* tables, qint64 tablesSize, const uchar* data, qint64 size, JpegFrame& frame)
{
    return WalkJpeg(tables, tablesSize, data, size, frame, nullptr);
}

Verdict JpegScansFit(const uchar* data, qint64 size, JpegFrame& frame, const JpegSegmentCheck& check)
{
    return WalkJpeg(nullptr, 0, data, size, frame, &check);
}

Verdict HdrScanlinesFit(QIODevice& device)
{
    const Rewind rewind(device);
    if (!device.seek(0))
        return Verdict::Damaged;
    // The header: lines up to an empty one, then the resolution line.
    QByteArray line = device.readLine(4096);
    if (!line.startsWith("#?"))
        return Verdict::Damaged;
    for (int lines = 0;; ++lines) {
        if (lines > 1024 || line.isEmpty() || !line.endsWith('\n'))
            return Verdict::Damaged;
        if (line == "\n")
            break;
        line = device.readLine(4096);
    }
    line = device.readLine(256);
    int width = 0, height = 0;
    char end = 0;
    if (std::sscanf(line.constData(), "-Y %d +X %d%c", &height, &width, &end) != 3 || end != '\n')
        return Verdict::Damaged;
    if (!ImageSizeAccepted(width, height, 96))
        return Verdict::TooLarge;
    const QByteArray data = device.readAll();
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    const qint64 size = data.size();
    const qint64 flatLine = qint64(width) * 4;
    if (width < 8 || width > 0x7fff)
        return size >= flatLine * height ? Verdict::Whole : Verdict::Damaged;
    qint64 at = 0;
    for (int y = 0; y < height; ++y) {
        if (size - at < 4)
            return Verdict::Damaged;
        if (p[at] != 2 || p[at + 1] != 2 || (p[at + 2] & 0x80) != 0)
            return size - at >= flatLine * (height - y) ? Verdict::Whole : Verdict::Damaged; // the rest flat
        if ((int(p[at + 2]) << 8 | p[at + 3]) != width)
            return Verdict::Damaged;
        at += 4;
        for (int channel = 0; channel < 4; ++channel) {
            for (int x = 0; x < width;) {
                if (size - at < 2)
                    return Verdict::Damaged;
                const int code = p[at];
                const int count = code > 128 ? code - 128 : code;
                if (count == 0 || count > width - x)
                    return Verdict::Damaged;
                at += code > 128 ? 2 : 1 + count;
                if (at > size)
                    return Verdict::Damaged;
                x += count;
            }
        }
    }
    return Verdict::Whole;
}

Verdict PngHeaderFits(const uchar* data, qint64 size)
{
    static const uchar signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size < 33 || std::memcmp(data, signature, sizeof signature) != 0
        || qFromBigEndian<quint32>(data + 8) != 13u || std::memcmp(data + 12, "IHDR", 4) != 0)
        return Verdict::Damaged;
    const qint64 width = qFromBigEndian<quint32>(data + 16);
    const qint64 height = qFromBigEndian<quint32>(data + 20);
    const int depth = data[24], colour = data[25], interlace = data[28];
    int channels = 0;
    switch (colour) {
    case 0: // grey, of 1 to 16 bits
        channels = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16 ? 1 : 0;
        break;
    case 3: // palette indices, of up to 8 bits
        channels = depth == 1 || depth == 2 || depth == 4 || depth == 8 ? 1 : 0;
        break;
    case 2: // RGB, grey and alpha, RGBA: 8 or 16 bits a sample
    case 4:
    case 6:
        channels = depth != 8 && depth != 16 ? 0 : colour == 2 ? 3 : colour == 4 ? 2 : 4;
        break;
    default:
        break;
    }
    if (channels == 0 || data[26] != 0 || data[27] != 0 || interlace > 1)
        return Verdict::Damaged;
    if (!ImageSizeAccepted(width, height, qint64(channels) * depth))
        return Verdict::TooLarge;
    const auto rows = [&](qint64 w, qint64 h) { return w < 1 || h < 1 ? 0 : h * ((w * channels * depth + 7) / 8 + 1); };
    qint64 coded = 0;
    if (interlace == 0) {
        coded = rows(width, height);
    } else {
        // Adam7: each pass's first column and row and its steps across and down.
        const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : passes)
            coded += rows((width - p[0] + p[2] - 1) / p[2], (height - p[1] + p[3] - 1) / p[3]);
    }
    if (PixelsFit(0, width, height, Coding::Raw) && coded <= kCodedBytesAlwaysLetThrough)
        return Verdict::Whole;
    return coded / 1032 <= size ? Verdict::Whole : Verdict::Damaged;
}

QSize GifDecodedSize(const uchar* data, qint64 size)
{
    if (size < 13 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
        return QSize();
    const int screenWidth = qFromLittleEndian<quint16>(data + 6);
    const int screenHeight = qFromLittleEndian<quint16>(data + 8);
    qint64 at = 13 + ((data[10] & 0x80) != 0 ? 3 * (2 << (data[10] & 7)) : 0);
    // Extensions (a label, then sub-blocks up to an empty one) before the first image descriptor.
    while (at < size && data[at] == 0x21) {
        at += 2;
        while (at < size && data[at] != 0)
            at += 1 + data[at];
        ++at;
    }
    if (size - at < 9 || data[at] != 0x2c)
        return QSize();
    const int left = qFromLittleEndian<quint16>(data + at + 1), top = qFromLittleEndian<quint16>(data + at + 3);
    const int width = qFromLittleEndian<quint16>(data + at + 5), height = qFromLittleEndian<quint16>(data + at + 7);
    return QSize(screenWidth > 0 ? screenWidth : left + width, screenHeight > 0 ? screenHeight : top + height);
}

Verdict IconFits(const uchar* data, qint64 size)
{
    // The directory: reserved 0, type 1 (icon) or 2 (cursor), the count, then 16 bytes an entry of
    // width, height, colours, reserved, planes, bits, bytes and offset.
    if (size < 22 || qFromLittleEndian<quint16>(data) != 0)
        return Verdict::Damaged;
    const quint16 type = qFromLittleEndian<quint16>(data + 2);
    if ((type != 1 && type != 2) || qFromLittleEndian<quint16>(data + 4) < 1)
        return Verdict::Damaged;
    const int width = data[6] ? data[6] : 256;
    const int height = data[7] ? data[7] : 256;
    const qint64 bytes = qFromLittleEndian<quint32>(data + 14);
    const qint64 offset = qFromLittleEndian<quint32>(data + 18);
    if (offset > size || bytes > size - offset)
        return Verdict::Damaged;
    static const uchar png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes < qint64(sizeof png) || std::memcmp(data + offset, png, sizeof png) != 0)
        return Verdict::Whole;
    // The PNG's header chunk: its length, "IHDR", then width and height.
    if (bytes < 24 || std::memcmp(data + offset + 12, "IHDR", 4) != 0)
        return Verdict::Damaged;
    const qint64 pngWidth = qFromBigEndian<quint32>(data + offset + 16);
    const qint64 pngHeight = qFromBigEndian<quint32>(data + offset + 20);
    if (pngWidth != width || pngHeight != height)
        return Verdict::Damaged;
    return PngHeaderFits(data + offset, bytes);
}

} // namespace ka::ImageFileChecks
