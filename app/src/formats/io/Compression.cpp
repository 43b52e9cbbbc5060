#include "formats/io/Compression.h"

#include "formats/io/WriteFailure.h"

#include <QDataStream>
#include <QIODevice>
#include <QThread>

#include <zlib.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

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

namespace {

// The payload is cut into blocks of this size; each is deflated on its own with the 32 KiB before
// it as its dictionary, so the blocks join into one stream no reader can tell from a serial one.
constexpr qint64 kBlock = 262144;
constexpr int kWindow = 32768;

struct DeflatedBlock
{
    QByteArray bytes;
    uLong adler = 1;
    qint64 length = 0;
    bool ok = false;
};

// Raw deflate of one block (no header, no checksum), primed with dictionary and ended with a sync
// flush, or, for the last block, with the final block of the stream.
void DeflateBlock(const char* data, qint64 length, const char* dictionary, int dictionaryLength, bool last,
                  DeflatedBlock& result)
{
    result.ok = false;
    result.length = length;
    result.adler = adler32(1, reinterpret_cast<const Bytef*>(data), uInt(length));
    z_stream strm{};
    if (deflateInit2(&strm, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    struct End
    {
        z_stream& s;
        ~End() { deflateEnd(&s); }
    } end{strm};
    if (dictionaryLength > 0
        && deflateSetDictionary(&strm, reinterpret_cast<const Bytef*>(dictionary), uInt(dictionaryLength)) != Z_OK)
        return;
    result.bytes.resize(int(deflateBound(&strm, uLong(length)) + 16));
    strm.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    strm.avail_in = uInt(length);
    strm.next_out = reinterpret_cast<Bytef*>(result.bytes.data());
    strm.avail_out = uInt(result.bytes.size());
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    int ret = deflate(&strm, flush);
    // deflateBound leaves room for the flush marker too; a second call only if zlib disagrees.
    while (ret == Z_OK && strm.avail_out == 0) {
        const qint64 produced = result.bytes.size();
        result.bytes.resize(int(produced * 2));
        strm.next_out = reinterpret_cast<Bytef*>(result.bytes.data() + produced);
        strm.avail_out = uInt(result.bytes.size() - produced);
        ret = deflate(&strm, flush);
    }
    if (last ? ret != Z_STREAM_END : (ret != Z_OK && ret != Z_BUF_ERROR))
        return;
    result.bytes.resize(int(result.bytes.size() - strm.avail_out));
    result.ok = true;
}

std::atomic<int> g_deflateThreads{0};

int DeflateThreads(int threads)
{
    if (threads > 0)
        return threads;
    if (const int chosen = g_deflateThreads.load(); chosen > 0)
        return chosen;
    // The cores this process may run on, not all the machine has.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1, QThread::idealThreadCount());
}

} // namespace

void SetDeflateThreads(int threads)
{
    g_deflateThreads = std::max(0, threads);
}

bool CompressDevice(QIODevice* in, QIODevice* out, int threads)
{
    if (!in || !out)
        return false;
    threads = DeflateThreads(threads);

    // The zlib header of the default level (what deflateInit writes), then the blocks, then the
    // checksum of all the data.
    static const char header[2] = {char(0x78), char(0x9C)};
    if (!WriteAll(out, header, 2))
        return false;

    // One block of input: the window before it (its dictionary), then the block itself.
    struct Job
    {
        QByteArray input;
        int dictionary = 0;
        bool last = false;
        DeflatedBlock result;
        bool done = false;
    };
    auto deflateJob = [](Job& job) {
        DeflateBlock(job.input.constData() + job.dictionary, job.input.size() - job.dictionary, job.input.constData(),
                     job.dictionary, job.last, job.result);
    };

    // Blocks are read and written in order on this thread while the workers deflate up to two a
    // thread ahead: enough to keep every core busy without holding the whole payload.
    const int inFlight = threads * 2;
    std::deque<std::unique_ptr<Job>> jobs; // in stream order
    std::deque<Job*> queue;                // read, not yet taken by a worker
    std::mutex mutex;
    std::condition_variable wake, finished;
    bool stopping = false;
    auto worker = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || !queue.empty(); });
            if (queue.empty())
                return;
            Job* job = queue.front();
            queue.pop_front();
            lock.unlock();
            deflateJob(*job);
            lock.lock();
            job->done = true;
            finished.notify_all();
        }
    };
    std::vector<std::thread> pool;
    if (threads > 1) {
        pool.reserve(size_t(threads));
        for (int t = 0; t < threads; ++t)
            pool.emplace_back(worker);
    }
    struct Join
    {
        std::vector<std::thread>& pool;
        std::mutex& mutex;
        std::condition_variable& wake;
        bool& stopping;
        ~Join()
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                stopping = true;
            }
            wake.notify_all();
            for (std::thread& thread : pool)
                thread.join();
        }
    } join{pool, mutex, wake, stopping};

    uLong adler = 1;
    bool ok = true;
    // Writes the oldest block once it is deflated.
    auto writeFront = [&] {
        Job* job = jobs.front().get();
        if (pool.empty()) {
            deflateJob(*job);
        } else {
            std::unique_lock<std::mutex> lock(mutex);
            finished.wait(lock, [&] { return job->done; });
        }
        const DeflatedBlock& block = job->result;
        // Written on where a write falls short, so that a full disk leaves its error on the file.
        if (!block.ok || !WriteAll(out, block.bytes.constData(), block.bytes.size()))
            ok = false;
        adler = adler32_combine(adler, block.adler, z_off_t(block.length));
        jobs.pop_front();
    };

    QByteArray window; // the last kWindow bytes read
    bool ended = false;
    while (ok && !ended) {
        auto job = std::make_unique<Job>();
        job->dictionary = window.size();
        job->input.resize(int(window.size() + kBlock));
        std::memcpy(job->input.data(), window.constData(), size_t(window.size()));
        qint64 got = 0;
        while (got < kBlock) {
            const qint64 n = in->read(job->input.data() + job->dictionary + got, kBlock - got);
            if (n < 0)
                return false;
            if (n == 0)
                break;
            got += n;
        }
        job->input.resize(int(job->dictionary + got));
        // A short block or the device's end ends the stream; a device that cannot tell its end gets
        // an empty last block after its final full one.
        ended = got < kBlock || in->atEnd();
        job->last = ended;
        const int keep = int(std::min<qint64>(kWindow, job->input.size()));
        window = job->input.right(keep);
        Job* raw = job.get();
        jobs.push_back(std::move(job));
        if (!pool.empty()) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                queue.push_back(raw);
            }
            wake.notify_one();
        }
        while (ok && int(jobs.size()) > (ended ? 0 : inFlight))
            writeFront();
    }
    if (!ok)
        return false;
    const char trailer[4] = {char(adler >> 24), char(adler >> 16), char(adler >> 8), char(adler)};
    return WriteAll(out, trailer, 4);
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
