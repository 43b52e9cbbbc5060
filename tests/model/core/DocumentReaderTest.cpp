#include "ArchiveTestUtil.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/core/Exception.h"
#include "model/core/ThreadObserver.h"
#include "support/HostileInput.h"
#include "support/ResourceCost.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <functional>

namespace {

using namespace ka::testing;

QByteArray ReaderRoot(const QByteArray& children)
{
    return Field(QStringLiteral("labelEdge"), children);
}

// Runs read on a reader of bytes and returns the message and code it failed with ("" when none).
std::pair<QString, int> ReaderFailure(const QByteArray& bytes, const std::function<void(ka::DocumentReader&)>& read = {},
                                    bool metaOnly = false)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        ka::DocumentReader reader(&buffer, metaOnly);
        if (read)
            read(reader);
    } catch (const ka::Exception& e) {
        return {e.Message(), e.Code()};
    }
    return {QString(), -1};
}

TEST(DocumentReaderTest, ReadsByKeyInAnyOrderAndReportsAbsentKeys)
{
    const QByteArray bytes = ArchiveBytes(ReaderRoot(Field(QStringLiteral("a"), Be32(1)) + Field(QStringLiteral("unknown"), Be32(7))
                                               + Field(QStringLiteral("b"), Be32(2)) + Field(QStringLiteral("a"), Be32(3))));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ka::DocumentReader reader(&buffer);
    qint32 a = 0, b = 0, missing = 55;
    EXPECT_TRUE(reader.ReadValue(QStringLiteral("b"), b));
    EXPECT_TRUE(reader.ReadValue(QStringLiteral("a"), a));
    EXPECT_FALSE(reader.ReadValue(QStringLiteral("missing"), missing));
    EXPECT_EQ(b, 2);
    EXPECT_EQ(a, 1); // a repeated key outside a list: the first occurrence
    EXPECT_EQ(missing, 55);
}

TEST(DocumentReaderTest, BoolIsTrueOnlyForTheByteOne)
{
    const QByteArray bytes = ArchiveBytes(ReaderRoot(Field(QStringLiteral("one"), QByteArray("\x01", 1))
                                               + Field(QStringLiteral("two"), QByteArray("\x02", 1))));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ka::DocumentReader reader(&buffer);
    bool one = false, two = true;
    EXPECT_TRUE(reader.ReadValue(QStringLiteral("one"), one));
    EXPECT_TRUE(reader.ReadValue(QStringLiteral("two"), two));
    EXPECT_TRUE(one);
    EXPECT_FALSE(two);
}

TEST(DocumentReaderTest, ContainerFormFollowsTheVersionAndTrailingBytesAreIgnored)
{
    const QByteArray payload = ReaderRoot(Field(QStringLiteral("x"), Be32(77)));
    struct Case
    {
        int version;
        QByteArray tail;
    };
    const Case cases[] = {{2, {}}, {3, {}}, {4, {}}, {7, {}}, {4, QByteArray("appended by someone else")},
                          {2, QByteArray(100, 'z')}};
    for (const Case& c : cases) {
        qint32 x = 0;
        const auto failure = ReaderFailure(ArchiveBytes(payload, c.version) + c.tail,
                                         [&x](ka::DocumentReader& r) { r.ReadValue(QStringLiteral("x"), x); });
        EXPECT_TRUE(failure.first.isEmpty()) << c.version << " " << failure.first.toStdString();
        EXPECT_EQ(x, 77) << c.version;
    }
}

TEST(DocumentReaderTest, IdentifyFileRewindsForGoodFilesOnly)
{
    QBuffer good;
    good.setData(ArchiveBytes(ReaderRoot({}), 4));
    good.open(QIODevice::ReadOnly);
    EXPECT_EQ(ka::DocumentReader::IdentifyFile(&good), 4);
    EXPECT_EQ(good.pos(), 0);
    QBuffer bad;
    bad.setData(QByteArray("PK\x03\x04 not ours", 14));
    bad.open(QIODevice::ReadOnly);
    EXPECT_EQ(ka::DocumentReader::IdentifyFile(&bad), -1);
}

TEST(DocumentReaderTest, DamagedInputsFailWithTheirMessages)
{
    const QByteArray good = ArchiveBytes(ReaderRoot(Field(QStringLiteral("x"), Be32(1)) + Field(QStringLiteral("y"), Be32(2))));
    QByteArray badZlib = good;
    badZlib[12] = char(badZlib[12] ^ 0x55);
    badZlib[13] = char(badZlib[13] ^ 0x55);
    QByteArray badBlock = ArchiveBytes(ReaderRoot({}), 2);
    badBlock[18] = char(badBlock[18] ^ 0x5a);
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QString message;
        int code;
    };
    const Case cases[] = {
        {"wrong magic", QByteArray("!PAX\x00\x00\x00\x04", 8) + good.mid(8), QStringLiteral("Unable to identify file"), 0},
        {"shorter than a header", QByteArray("!PA", 3), QStringLiteral("Read past end"), 0},
        {"cut in the payload", good.left(good.size() / 2), QStringLiteral("Read past end"), 0},
        {"cut in the trailer", good.left(good.size() - 2), QStringLiteral("Read past end"), 0},
        {"corrupt zlib data", badZlib, QStringLiteral("Read corrupt data"), 1},
        {"rejected block", badBlock, QStringLiteral("Read past end"), 0},
        {"wrong root key", ArchiveBytes(Field(QStringLiteral("other"), {})), QStringLiteral("File read error, mismatch hashes"), 0},
        {"child past its parent", ArchiveBytes(Be32(ka::HashString(QStringLiteral("labelEdge"))) + Be32(12)
                                               + Be32(ka::HashString(QStringLiteral("x"))) + Be32(400) + Be32(1)),
         QStringLiteral("Read corrupt data"), 1},
        {"root longer than the payload", ArchiveBytes(Be32(ka::HashString(QStringLiteral("labelEdge"))) + Be32(1000)),
         QStringLiteral("Read past end"), 0},
    };
    for (const Case& c : cases) {
        const auto failure = ReaderFailure(c.bytes);
        EXPECT_TRUE(failure.first.startsWith(c.message)) << c.name << ": " << failure.first.toStdString();
        EXPECT_EQ(failure.second, c.code) << c.name;
    }
}

TEST(DocumentReaderTest, StoredCountsBeyondTheFieldAreRefusedBeforeAllocation)
{
    const auto count = [](quint32 n) { return Be32(n); };
    struct Case
    {
        const char* name;
        QByteArray value;
        std::function<void(ka::DocumentReader&)> read;
    };
    const Case cases[] = {
        {"list of ints", count(0x7FFFFFFF) + Be32(1),
         [](ka::DocumentReader& r) { QVector<int> v; r.ReadValue(QStringLiteral("k"), v); }},
        {"negative count", count(0xFFFFFFFF),
         [](ka::DocumentReader& r) { QVector<float> v; r.ReadValue(QStringLiteral("k"), v); }},
        {"inner list", count(1) + count(0x40000000) + Be32(5),
         [](ka::DocumentReader& r) { QVector<QVector<int>> v; r.ReadValue(QStringLiteral("k"), v); }},
        {"set", count(1) + count(0x10000000),
         [](ka::DocumentReader& r) { QVector<QSet<int>> v; r.ReadValue(QStringLiteral("k"), v); }},
        {"map", count(0x20000000) + Be32(3) + count(0),
         [](ka::DocumentReader& r) { QMap<int, QVector<int>> v; r.ReadValue(QStringLiteral("k"), v); }},
        {"raw bytes", count(100000),
         [](ka::DocumentReader& r) { QVector<unsigned char> v; r.ReadRawBytes(QStringLiteral("k"), v); }},
        {"jpeg list", count(50000000),
         [](ka::DocumentReader& r) { QVector<QImage> v; r.ReadEncodedImages(QStringLiteral("k"), v); }},
    };
    for (const Case& c : cases) {
        const auto failure = ReaderFailure(ArchiveBytes(ReaderRoot(Field(QStringLiteral("k"), c.value))), c.read);
        EXPECT_EQ(failure.first, QStringLiteral("Read corrupt data")) << c.name;
        EXPECT_EQ(failure.second, 1) << c.name;
    }
}

TEST(DocumentReaderTest, ImageClaimingMorePixelsThanItsBytesIsRefused)
{
    // A real PNG whose header is edited to claim more pixels than the program opens, or than a few
    // hundred bytes can code, in both image forms.
    for (const quint32 side : {60000u, 16000u}) {
        QByteArray png;
        {
            QBuffer b(&png);
            b.open(QIODevice::WriteOnly);
            QImage(4, 4, QImage::Format_ARGB32).save(&b, "PNG");
        }
        qToBigEndian(side, png.data() + 16);
        qToBigEndian(side, png.data() + 20);
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17));
        qToBigEndian(crc, png.data() + 29); // a valid header, so the claim is what gets judged
        const QByteArray bytes = ArchiveBytes(ReaderRoot(Field(QStringLiteral("img"), Be32(1) + png)));
        EXPECT_EQ(ReaderFailure(bytes, [](ka::DocumentReader& r) { QImage i; r.ReadValue(QStringLiteral("img"), i); }).first,
                  QStringLiteral("Read corrupt data"))
            << side;
        EXPECT_EQ(ReaderFailure(bytes, [](ka::DocumentReader& r) { QImage i; r.ReadEncodedImage(QStringLiteral("img"), i); })
                      .first,
                  QStringLiteral("Read corrupt data"))
            << side;
    }
}

// A progressive JPEG of ten thousand empty scans in the JPEG image form (environment strips,
// icons): read as undecodable data within the hostile inputs' bounds, not scan by scan.
TEST(DocumentReaderTest, ProgressiveJpegOfEmptyScansReadsAsNoImageWithinBounds)
{
    const QByteArray bytes = ArchiveBytes(
        ReaderRoot(Field(QStringLiteral("img"), Be32(1) + ka::testing::ProgressiveJpeg(4000, 4000, 1, 10000))));
    QBuffer buffer;
    buffer.setData(bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    QImage image(1, 1, QImage::Format_RGB32);
    bool found = false;
    const ka::testing::Cost cost = ka::testing::Measure([&] {
        ka::DocumentReader reader(&buffer);
        found = reader.ReadEncodedImage(QStringLiteral("img"), image);
    });
    EXPECT_TRUE(found);
    EXPECT_TRUE(image.isNull());
    ka::testing::ExpectHostileInputBounds(cost, QStringLiteral("progressive JPEG image field"));
}

// A project's pictures in the JPEG image form take the same checks as every other picture.
TEST(DocumentReaderTest, ProjectPicturesTakeTheImageChecks)
{
    ka::testing::ExpectPictureRoad(QStringLiteral("project"), [](const QString& path, bool) {
        QBuffer buffer;
        buffer.setData(ArchiveBytes(
            ReaderRoot(Field(QStringLiteral("img"), Be32(1) + ka::testing::ReadFileBytes(path)))));
        buffer.open(QIODevice::ReadOnly);
        ka::DocumentReader reader(&buffer);
        QImage image;
        EXPECT_TRUE(reader.ReadEncodedImage(QStringLiteral("img"), image));
        return image;
    });
}

TEST(DocumentReaderTest, AbortFromTheProgressWindowStopsTheNextRead)
{
    QBuffer buffer;
    buffer.setData(ArchiveBytes(ReaderRoot(Field(QStringLiteral("a"), Be32(1)) + Field(QStringLiteral("b"), Be32(2)))));
    buffer.open(QIODevice::ReadOnly);
    const quint64 operation = ka::ThreadObserverRegistry::NewOperation();
    const ka::ObserverOperationScope scope(operation);
    ka::DocumentReader reader(&buffer);
    qint32 a = 0, b = 0;
    EXPECT_TRUE(reader.ReadValue(QStringLiteral("a"), a));
    ka::ThreadObserverRegistry::Instance().AbortOperation(operation);
    try {
        reader.ReadValue(QStringLiteral("b"), b);
        FAIL() << "read after abort";
    } catch (const ka::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Write aborted"));
        EXPECT_EQ(e.Code(), 2);
        EXPECT_TRUE(ka::DocumentReader::IsCancel(e));
    }
    EXPECT_EQ(b, 0);
}

TEST(DocumentReaderTest, ClosedReaderRefusesReadsAndLeavesTheRegistry)
{
    QBuffer buffer;
    buffer.setData(ArchiveBytes(ReaderRoot(Field(QStringLiteral("a"), Be32(1)))));
    buffer.open(QIODevice::ReadOnly);
    ka::DocumentReader reader(&buffer);
    EXPECT_TRUE(ka::ThreadObserverRegistry::Instance().Contains(&reader));
    reader.Close();
    EXPECT_FALSE(ka::ThreadObserverRegistry::Instance().Contains(&reader));
    qint32 a = 0;
    try {
        reader.ReadValue(QStringLiteral("a"), a);
        FAIL() << "read after close";
    } catch (const ka::Exception& e) {
        EXPECT_EQ(e.Code(), 3);
    }
}

TEST(DocumentReaderTest, MetadataOnlyInflatesOnlyTheStartOfALargeFile)
{
    // "meta" first, then 8 MB of incompressible bytes: the whole file is about as large again.
    QByteArray noise(8 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator rng(12345);
    rng.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    const QByteArray meta = Field(QStringLiteral("meta"), Field(QStringLiteral("name"), Be32(6) + QByteArray("\0m\0e\0t", 6)));
    const QByteArray bytes = ArchiveBytes(
        ReaderRoot(Field(QStringLiteral("single"), meta + Field(QStringLiteral("blob"), Be32(quint32(noise.size())) + noise))));
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/large.mdl");
    ASSERT_TRUE(WriteFileBytes(path, bytes));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ka::DocumentReader reader(&file, true);
    // The prefix is inflated from input pieces of 25000 bytes: a few of them, never the file.
    EXPECT_LE(file.pos(), 8 + 3 * 25000);
    EXPECT_GT(file.size(), 8 * 1024 * 1024);
    EXPECT_LT(file.pos(), file.size() / 50);
}

} // namespace
