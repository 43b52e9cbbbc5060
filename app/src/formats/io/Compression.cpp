#include "formats/io/Compression.h"

#include <QDataStream>
#include <QIODevice>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace ka {

namespace {

constexpr int kDeviceChunk = 131072;
constexpr int kBufferChunk = 1048576;

int ZlibLevelForMode(int levelMode)
{
    switch (levelMode) {
    case 0:
        return 1;
    case 2:
        return 9;
    default:
        return Z_DEFAULT_COMPRESSION;
    }
}

bool IsInflateFailure(int ret)
{
    return ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR;
}

// A zlib stream that is ended when the scope is left, whatever path leaves it.
struct Inflater
{
    z_stream strm{};
    bool ok = inflateInit(&strm) == Z_OK;
    ~Inflater()
    {
        if (ok)
            inflateEnd(&strm);
    }
};

struct Deflater
{
    z_stream strm{};
    bool ok;
    explicit Deflater(int level) : ok(deflateInit(&strm, level) == Z_OK) {}
    ~Deflater()
    {
        if (ok)
            deflateEnd(&strm);
    }
};

} // namespace

int CompressBuffer(const unsigned char* source, int length, QVector<unsigned char>& output, int levelMode)
{
    output.clear();
    if (!source || length <= 0)
        return 0;

    Deflater deflater(ZlibLevelForMode(levelMode));
    if (!deflater.ok)
        return 0;
    z_stream& strm = deflater.strm;

    output.resize(length);
    strm.next_in = const_cast<Bytef*>(source);
    strm.avail_in = uInt(length);
    qint64 produced = 0;
    for (;;) {
        if (produced == output.size()) {
            const qint64 grown = std::min<qint64>(qint64(output.size()) * 2 + 64, std::numeric_limits<int>::max());
            if (grown <= produced) {
                output.clear();
                return 0;
            }
            output.resize(int(grown));
        }
        strm.next_out = output.data() + produced;
        strm.avail_out = uInt(output.size() - produced);
        const int ret = deflate(&strm, Z_SYNC_FLUSH);
        produced = output.size() - strm.avail_out;
        if (ret != Z_OK && ret != Z_BUF_ERROR) {
            output.clear();
            return 0;
        }
        // Done once all input went in and the flush left room to spare (nothing is pending).
        if (strm.avail_in == 0 && strm.avail_out != 0)
            break;
    }
    output.resize(int(produced));
    return int(produced);
}

int UncompressBuffer(const unsigned char* source, int length, QVector<unsigned char>& output, qint64 maxBytes)
{
    if (!source || length <= 0) {
        output.clear();
        return 0;
    }

    Inflater inflater;
    if (!inflater.ok)
        return 0;
    z_stream& strm = inflater.strm;

    strm.next_in = const_cast<Bytef*>(source);
    strm.avail_in = uInt(length);

    QVector<QByteArray> chunks;
    int lastFill = kBufferChunk; // forces the first chunk
    qint64 total = 0;
    while (lastFill == kBufferChunk) {
        chunks.append(QByteArray(kBufferChunk, Qt::Uninitialized));
        strm.next_out = reinterpret_cast<Bytef*>(chunks.last().data());
        strm.avail_out = kBufferChunk;
        const int ret = inflate(&strm, Z_NO_FLUSH);
        lastFill = kBufferChunk - int(strm.avail_out);
        total += lastFill;
        if (ret == Z_BUF_ERROR && lastFill == 0 && strm.avail_in == 0)
            break; // every byte was consumed and nothing more is pending
        // A sync-flushed buffer never reports its end: a complete stream is not this format.
        if (ret != Z_OK)
            return 0;
        if (maxBytes >= 0 && total > maxBytes)
            return 0;
        if (strm.avail_in == 0 && lastFill < kBufferChunk)
            break;
    }
    if (total > std::numeric_limits<int>::max())
        return 0;

    output.resize(int(total));
    qint64 offset = 0;
    for (const QByteArray& chunk : qAsConst(chunks)) {
        const qint64 n = std::min<qint64>(chunk.size(), total - offset);
        if (n <= 0)
            break;
        std::memcpy(output.data() + offset, chunk.constData(), size_t(n));
        offset += n;
    }
    return int(total);
}

bool CompressDevice(QIODevice* in, QIODevice* out)
{
    if (!in || !out)
        return false;
    Deflater deflater(Z_DEFAULT_COMPRESSION);
    if (!deflater.ok)
        return false;
    z_stream& strm = deflater.strm;

    QByteArray inBuf(kDeviceChunk, Qt::Uninitialized);
    QByteArray outBuf(kDeviceChunk, Qt::Uninitialized);
    int flush = Z_NO_FLUSH;
    do {
        const qint64 got = in->read(inBuf.data(), kDeviceChunk);
        if (got < 0)
            return false;
        flush = in->bytesAvailable() <= 0 ? Z_FINISH : Z_NO_FLUSH;
        strm.next_in = reinterpret_cast<Bytef*>(inBuf.data());
        strm.avail_in = uInt(got);
        do {
            strm.next_out = reinterpret_cast<Bytef*>(outBuf.data());
            strm.avail_out = kDeviceChunk;
            const int ret = deflate(&strm, flush);
            if (ret == Z_STREAM_ERROR)
                return false;
            const qint64 have = kDeviceChunk - qint64(strm.avail_out);
            if (have > 0 && out->write(outBuf.constData(), have) != have)
                return false;
        } while (strm.avail_out == 0);
    } while (flush != Z_FINISH);
    return true;
}

bool UncompressDevice(QIODevice* in, QIODevice* out, bool* streamEnded, qint64 maxBytes, bool* exceeded)
{
    if (streamEnded)
        *streamEnded = false;
    if (exceeded)
        *exceeded = false;
    if (!in || !out)
        return false;
    Inflater inflater;
    if (!inflater.ok)
        return false;
    z_stream& strm = inflater.strm;

    QByteArray inBuf(kDeviceChunk, Qt::Uninitialized);
    QByteArray outBuf(kDeviceChunk, Qt::Uninitialized);
    qint64 written = 0;
    for (;;) {
        const qint64 got = in->read(inBuf.data(), kDeviceChunk);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        strm.next_in = reinterpret_cast<Bytef*>(inBuf.data());
        strm.avail_in = uInt(got);
        int ret = Z_OK;
        do {
            strm.next_out = reinterpret_cast<Bytef*>(outBuf.data());
            strm.avail_out = kDeviceChunk;
            ret = inflate(&strm, Z_NO_FLUSH);
            if (IsInflateFailure(ret))
                return false;
            const qint64 have = kDeviceChunk - qint64(strm.avail_out);
            if (maxBytes >= 0 && written + have > maxBytes) {
                if (exceeded)
                    *exceeded = true;
                return false;
            }
            if (have > 0 && out->write(outBuf.constData(), have) != have)
                return false;
            written += have;
        } while (strm.avail_out == 0 && ret != Z_STREAM_END);
        if (ret == Z_STREAM_END) {
            // Leave whatever follows the stream (data other code appended) unread.
            if (strm.avail_in > 0 && !in->isSequential())
                in->seek(in->pos() - qint64(strm.avail_in));
            if (streamEnded)
                *streamEnded = true;
            return true;
        }
    }
}

QByteArray UncompressStream(QDataStream& in, int maxBytes)
{
    if (maxBytes <= 0)
        return QByteArray();
    Inflater inflater;
    if (!inflater.ok)
        return QByteArray();
    z_stream& strm = inflater.strm;

    // Input in pieces of half the limit (so a small prefix reads little of a large file), but never
    // more at once than the device functions read.
    const int piece = std::clamp(maxBytes / 2, 1, kDeviceChunk);
    QByteArray inBuf(piece, Qt::Uninitialized);
    // The output grows with what is produced, so a large limit costs memory only when the data
    // really inflates that far.
    QByteArray output;
    qint64 produced = 0;
    bool ended = false;
    while (!ended && produced < maxBytes) {
        const int got = in.readRawData(inBuf.data(), piece);
        if (got < 0)
            return QByteArray();
        if (got == 0)
            break;
        strm.next_in = reinterpret_cast<Bytef*>(inBuf.data());
        strm.avail_in = uInt(got);
        while (strm.avail_in > 0 && produced < maxBytes) {
            if (produced == output.size()) {
                const qint64 grown = std::min<qint64>(maxBytes, std::max<qint64>(produced * 2, piece));
                output.resize(int(grown));
            }
            strm.next_out = reinterpret_cast<Bytef*>(output.data() + produced);
            strm.avail_out = uInt(output.size() - produced);
            const int ret = inflate(&strm, Z_NO_FLUSH);
            if (IsInflateFailure(ret))
                return QByteArray();
            produced = output.size() - strm.avail_out;
            if (ret == Z_STREAM_END) {
                ended = true;
                break;
            }
            if (ret == Z_BUF_ERROR)
                break;
        }
    }
    output.resize(int(produced));
    if (output.isNull())
        output = QByteArray("");
    return output;
}

QByteArray UncompressQtBlock(const char* data, qint64 length, qint64 maxBytes, bool* tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    if (!data || length < 4)
        return QByteArray();
    const quint32 stated = (quint32(uchar(data[0])) << 24) | (quint32(uchar(data[1])) << 16)
                           | (quint32(uchar(data[2])) << 8) | quint32(uchar(data[3]));
    const qint64 limit = std::min<qint64>(maxBytes, std::numeric_limits<int>::max() - 64);
    if (length - 4 > std::numeric_limits<uInt>::max())
        return QByteArray();
    if (qint64(stated) > limit) {
        if (tooLarge)
            *tooLarge = true;
        return QByteArray();
    }

    Inflater inflater;
    if (!inflater.ok)
        return QByteArray();
    z_stream& strm = inflater.strm;
    strm.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data + 4));
    strm.avail_in = uInt(length - 4);

    // The stated size is only a hint for the first allocation; memory beyond it grows only with
    // what the compressed bytes really produce. One byte above the limit tells an oversized
    // stream from one that fills the limit exactly.
    const qint64 capacity = limit + 1;
    const qint64 firstGuess = std::min<qint64>(std::max<qint64>(qint64(stated) + 1, 1), std::max<qint64>(length * 4, 4096));
    QByteArray output(int(std::min<qint64>(firstGuess, capacity)), Qt::Uninitialized);
    qint64 produced = 0;
    for (;;) {
        if (produced == output.size()) {
            if (produced >= capacity) {
                if (tooLarge)
                    *tooLarge = true;
                return QByteArray();
            }
            output.resize(int(std::min<qint64>(capacity, std::max<qint64>(produced * 2, 4096))));
        }
        strm.next_out = reinterpret_cast<Bytef*>(output.data() + produced);
        strm.avail_out = uInt(output.size() - produced);
        const int ret = inflate(&strm, Z_NO_FLUSH);
        produced = output.size() - strm.avail_out;
        if (ret == Z_STREAM_END)
            break;
        if (ret != Z_OK && !(ret == Z_BUF_ERROR && strm.avail_out == 0))
            return QByteArray(); // corrupt, or the input ended before the stream did
    }
    if (produced > limit) {
        if (tooLarge)
            *tooLarge = true;
        return QByteArray();
    }
    output.resize(int(produced));
    return output;
}

} // namespace ka
