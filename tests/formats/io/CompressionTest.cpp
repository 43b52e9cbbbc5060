#include "formats/io/Compression.h"
#include "formats/io/WriteFailure.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <zlib.h>

namespace {

QByteArray CompressionRandomBytes(int n, quint32 seed)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    for (int i = 0; i < n; ++i)
        b[i] = char(rng.generate() & 0xFF);
    return b;
}

QByteArray CompressionMeshBytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char((i % 97) * (i % 13) + (i / 4096));
    return b;
}

QVector<unsigned char> CompressionAsVector(const QByteArray& b)
{
    return QVector<unsigned char>(reinterpret_cast<const unsigned char*>(b.constData()),
                                  reinterpret_cast<const unsigned char*>(b.constData()) + b.size());
}

TEST(CompressionTest, BuffersRoundTripAtEveryLevel)
{
    const QByteArray inputs[] = {CompressionRandomBytes(50000, 1), CompressionMeshBytes(3 * 1048576 + 17), QByteArray("x")};
    for (const QByteArray& input : inputs) {
        for (int mode : {0, 1, 2}) {
            QVector<unsigned char> packed;
            const int n = ka::CompressBuffer(reinterpret_cast<const unsigned char*>(input.constData()), input.size(), packed, mode);
            ASSERT_GT(n, 0);
            EXPECT_EQ(n, packed.size());
            QVector<unsigned char> unpacked;
            EXPECT_EQ(ka::UncompressBuffer(packed.constData(), packed.size(), unpacked), input.size()) << mode;
            EXPECT_EQ(unpacked, CompressionAsVector(input));
        }
    }
    // Incompressible data grows, and still comes back whole.
    const QByteArray noise = CompressionRandomBytes(10000, 2);
    QVector<unsigned char> packed;
    EXPECT_GT(ka::CompressBuffer(reinterpret_cast<const unsigned char*>(noise.constData()), noise.size(), packed, 1), noise.size());

    QVector<unsigned char> out = {1, 2, 3};
    EXPECT_EQ(ka::CompressBuffer(nullptr, 0, out, 1), 0);
    EXPECT_TRUE(out.isEmpty());
}

TEST(CompressionTest, BufferFormIsASyncFlushedStreamWithoutItsEnd)
{
    const QByteArray input = CompressionMeshBytes(100000);
    QVector<unsigned char> packed;
    ka::CompressBuffer(reinterpret_cast<const unsigned char*>(input.constData()), input.size(), packed, 1);
    ASSERT_GE(packed.size(), 4);
    // The sync-flush marker 00 00 FF FF ends it.
    EXPECT_EQ(packed[packed.size() - 4], 0x00);
    EXPECT_EQ(packed[packed.size() - 2], 0xFF);
    EXPECT_EQ(packed[packed.size() - 1], 0xFF);

    // A complete zlib stream is not this format.
    QByteArray complete(int(compressBound(uLong(input.size()))), '\0');
    uLongf size = uLongf(complete.size());
    compress2(reinterpret_cast<Bytef*>(complete.data()), &size, reinterpret_cast<const Bytef*>(input.constData()),
              uLong(input.size()), Z_DEFAULT_COMPRESSION);
    QVector<unsigned char> out = {9};
    EXPECT_EQ(ka::UncompressBuffer(reinterpret_cast<const unsigned char*>(complete.constData()), int(size), out), 0);
    EXPECT_EQ(out, QVector<unsigned char>{9}); // left as it was

    // A caller that knows the stored size refuses data that would inflate beyond it.
    EXPECT_EQ(ka::UncompressBuffer(packed.constData(), packed.size(), out, input.size() - 1), 0);
    EXPECT_EQ(ka::UncompressBuffer(packed.constData(), packed.size(), out, input.size()), input.size());
}

TEST(CompressionTest, DevicesRoundTripAndLeaveWhatFollowsUnread)
{
    const QByteArray input = CompressionMeshBytes(2 * 131072 + 5000);
    QBuffer source(const_cast<QByteArray*>(&input));
    source.open(QIODevice::ReadOnly);
    QBuffer packed;
    packed.open(QIODevice::ReadWrite);
    ASSERT_TRUE(ka::CompressDevice(&source, &packed));
    const QByteArray stream = packed.data();
    // zlib's one-shot decoder reads it as one complete stream.
    QByteArray check(input.size(), '\0');
    uLongf size = uLongf(check.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(check.data()), &size, reinterpret_cast<const Bytef*>(stream.constData()),
                         uLong(stream.size())),
              Z_OK);
    EXPECT_EQ(check, input);

    QByteArray withTail = stream + QByteArray("TAIL");
    QBuffer in(&withTail);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    bool ended = false;
    ASSERT_TRUE(ka::UncompressDevice(&in, &out, &ended));
    EXPECT_TRUE(ended);
    EXPECT_EQ(out.data(), input);
    EXPECT_EQ(in.readAll(), QByteArray("TAIL"));

    QByteArray cut = stream.left(stream.size() / 2);
    QBuffer cutIn(&cut);
    cutIn.open(QIODevice::ReadOnly);
    QBuffer cutOut;
    cutOut.open(QIODevice::WriteOnly);
    EXPECT_TRUE(ka::UncompressDevice(&cutIn, &cutOut, &ended)); // ran out of input: not an error
    EXPECT_FALSE(ended);

    QByteArray garbage = stream;
    for (int i = 10; i < 40; ++i)
        garbage[i] = char(0xFF);
    QBuffer badIn(&garbage);
    badIn.open(QIODevice::ReadOnly);
    QBuffer badOut;
    badOut.open(QIODevice::WriteOnly);
    EXPECT_FALSE(ka::UncompressDevice(&badIn, &badOut));
}

// Devices are deflated in 1 MiB blocks on threads: whatever the size (empty, under a block, on a
// block or batch boundary, many batches) and the thread count, the stream is one complete zlib
// stream of the same bytes.
TEST(CompressionTest, BlockParallelDevicesAreOneStreamWhateverTheThreads)
{
    const int mib = 1048576;
    for (const int n : {0, 1, 40000, mib, mib + 1, 4 * mib, 9 * mib + 77}) {
        const QByteArray input = n > 50000 ? CompressionMeshBytes(n) : CompressionRandomBytes(n, quint32(n));
        QByteArray first;
        for (const int threads : {1, 2, 3}) {
            QBuffer source(const_cast<QByteArray*>(&input));
            source.open(QIODevice::ReadOnly);
            QBuffer packed;
            packed.open(QIODevice::WriteOnly);
            ASSERT_TRUE(ka::CompressDevice(&source, &packed, threads)) << n;
            const QByteArray stream = packed.data();
            if (threads == 1)
                first = stream;
            EXPECT_TRUE(stream == first) << n << " at " << threads;
            QByteArray check(n + 1, '\0');
            uLongf size = uLongf(check.size());
            ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(check.data()), &size,
                                 reinterpret_cast<const Bytef*>(stream.constData()), uLong(stream.size())),
                      Z_OK)
                << n << " at " << threads;
            EXPECT_TRUE(check.left(int(size)) == input) << n << " at " << threads;
        }
    }
}

TEST(CompressionTest, StreamPrefixStopsAtTheLimit)
{
    for (int n : {1000, 1048576}) {
        QByteArray input = CompressionMeshBytes(n);
        QBuffer source(&input);
        source.open(QIODevice::ReadOnly);
        QBuffer packed;
        packed.open(QIODevice::ReadWrite);
        ASSERT_TRUE(ka::CompressDevice(&source, &packed));
        packed.seek(0);
        QDataStream stream(&packed);
        const QByteArray prefix = ka::UncompressStream(stream, 50000);
        EXPECT_EQ(prefix.size(), std::min(n, 50000));
        EXPECT_EQ(prefix, input.left(50000));
    }
    QByteArray junk("definitely not zlib data at all");
    QBuffer junkIn(&junk);
    junkIn.open(QIODevice::ReadOnly);
    QDataStream js(&junkIn);
    EXPECT_TRUE(ka::UncompressStream(js, 50000).isNull());
}

TEST(CompressionTest, QtBlockIsReadWithoutTrustingItsSize)
{
    const QByteArray input = CompressionMeshBytes(70000);
    const QByteArray block = qCompress(input);
    EXPECT_EQ(ka::UncompressQtBlock(block.constData(), block.size(), 70000), input);
    EXPECT_TRUE(ka::UncompressQtBlock(block.constData(), block.size(), 69999).isEmpty());
    EXPECT_TRUE(ka::UncompressQtBlock(block.constData(), block.size() - 10, 1 << 30).isEmpty());
    QByteArray lying = block;
    lying[0] = char(0x7F); // claims almost 2 GB: no such allocation, and the real data still fits
    EXPECT_TRUE(ka::UncompressQtBlock(lying.constData(), lying.size(), 1 << 20).isEmpty());
    EXPECT_EQ(ka::UncompressQtBlock(lying.constData(), lying.size(), std::numeric_limits<int>::max()), input);
}

} // namespace

namespace {

// A block-parallel stream written to a file that may not grow past 16 KB: the write that falls
// short is written on, so the file keeps the system's reason (EFBIG here, ENOSPC on a full disk),
// also where the blocks deflate to less than the file's buffer and it is the buffer's flush that
// falls short.
TEST(CompressionTest, AShortBlockWriteLeavesItsReasonOnTheFile)
{
    struct Case
    {
        const char* what;
        int oneIn; // a random byte among so many zeros; 1: every byte random
    };
    for (const Case& c : {Case{"blocks larger than the file's buffer", 1}, Case{"blocks smaller than it", 100}}) {
        SCOPED_TRACE(c.what);
        QByteArray data(4 << 20, Qt::Uninitialized);
        QRandomGenerator random(7);
        for (char& byte : data)
            byte = random.bounded(c.oneIn) == 0 ? char(random.bounded(256)) : char(0);
        QBuffer in(&data);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QTemporaryDir dir;
        QFile out(dir.filePath(QStringLiteral("blocks.z")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        {
            const ka::testing::FileSizeLimit limit(16 * 1024);
            EXPECT_FALSE(ka::CompressDevice(&in, &out, 4));
        }
        EXPECT_TRUE(ka::IsFileTooLarge(&out)) << out.errorString().toStdString();
        EXPECT_FALSE(ka::IsDiskFull(&out));
        EXPECT_EQ(ka::WriteFailureText(&out, out.fileName()),
                  out.fileName() + QStringLiteral(" cannot be written: it would grow past the largest file this system allows."));
    }
}

} // namespace
