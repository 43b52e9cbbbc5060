#include "ArchiveTestUtil.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/core/Exception.h"
#include "model/core/Hash.h"
#include "model/core/ThreadObserver.h"
#include "formats/io/Compression.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QRectF>
#include <QTemporaryDir>
#include <QVector3D>

namespace {

using namespace ka::testing;

QByteArray WriterRoot(const QByteArray& children)
{
    return Field(QStringLiteral("labelEdge"), children);
}

// A device whose writes fail once a number of bytes has gone through.
class RefusingDevice : public QIODevice
{
public:
    explicit RefusingDevice(qint64 allowed) : m_allowed(allowed) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 len) override
    {
        if (m_written + len > m_allowed)
            return -1;
        m_written += len;
        return len;
    }

private:
    qint64 m_allowed;
    qint64 m_written = 0;
};

TEST(DocumentWriterTest, StreamsUseVersion17AndDoublePrecision)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ka::DocumentWriter writer(&out);
    EXPECT_EQ(writer.Stream().version(), 17);
    EXPECT_EQ(writer.Stream().floatingPointPrecision(), QDataStream::DoublePrecision);
    EXPECT_EQ(writer.Stream().byteOrder(), QDataStream::BigEndian);
    writer.Close();
}

TEST(DocumentWriterTest, ValueBytesAreExact)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    {
        ka::DocumentWriter writer(&out);
        writer.WriteValue(QStringLiteral("b"), true);
        writer.WriteValue(QStringLiteral("i"), qint32(-2));
        writer.WriteValue(QStringLiteral("f"), 0.1f);
        writer.WriteValue(QStringLiteral("s"), QStringLiteral("Ab"));
        writer.WriteValue(QStringLiteral("c"), QColor(1, 2, 3));
        writer.WriteValue(QStringLiteral("v"), QVector3D(1, 2, 3));
        writer.WriteValue(QStringLiteral("r"), QRectF(1, 2, 3, 4));
        writer.WriteValue(QStringLiteral("n"), QString());
        writer.Close();
    }
    const QByteArray expected = WriterRoot(
        Field(QStringLiteral("b"), QByteArray("\x01", 1)) + Field(QStringLiteral("i"), Be32(0xFFFFFFFEu))
        + Field(QStringLiteral("f"), BeDouble(double(0.1f)))
        + Field(QStringLiteral("s"), QByteArray("\x00\x00\x00\x04\x00\x41\x00\x62", 8))
        + Field(QStringLiteral("c"), QByteArray("\x01\xff\xff\x01\x01\x02\x02\x03\x03\x00\x00", 11))
        + Field(QStringLiteral("v"), BeDouble(1) + BeDouble(2) + BeDouble(3))
        + Field(QStringLiteral("r"), BeDouble(1) + BeDouble(2) + BeDouble(3) + BeDouble(4))
        + Field(QStringLiteral("n"), Be32(0xFFFFFFFFu)));
    const QByteArray file = out.data();
    ASSERT_GE(file.size(), 8);
    EXPECT_EQ(file.left(8), QByteArray("!PAK\x00\x00\x00\x04", 8));
    EXPECT_EQ(PayloadOf(file).toHex(), expected.toHex());
}

// Large pictures are written in Qt's own form (kept between saves while unchanged): the field holds
// exactly what Qt's stream writes for the image, before and after an edit of the same image.
TEST(DocumentWriterTest, LargeImagesAreQtsOwnFormAcrossSavesAndEdits)
{
    QImage image(300, 200, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30, 255));
    auto qtForm = [](const QImage& picture) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(17);
        stream.setByteOrder(QDataStream::BigEndian);
        stream << picture;
        return bytes;
    };
    auto saved = [](const QImage& picture) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ka::DocumentWriter writer(&out);
        writer.WriteValue(QStringLiteral("img"), picture);
        writer.Close();
        return PayloadOf(out.data());
    };
    const QByteArray first = saved(image);
    EXPECT_EQ(first.toHex(), WriterRoot(Field(QStringLiteral("img"), qtForm(image))).toHex());
    EXPECT_EQ(saved(image), first);
    image.setPixelColor(7, 9, QColor(200, 100, 50));
    const QByteArray edited = saved(image);
    EXPECT_NE(edited, first);
    EXPECT_EQ(edited.toHex(), WriterRoot(Field(QStringLiteral("img"), qtForm(image))).toHex());
    QImage copy = image; // shares the pixels until written to
    copy.setPixelColor(0, 0, QColor(1, 2, 3));
    EXPECT_EQ(saved(copy).toHex(), WriterRoot(Field(QStringLiteral("img"), qtForm(copy))).toHex());
    EXPECT_EQ(saved(image), edited);
}

TEST(DocumentWriterTest, EmptyArchiveHoldsTheRootHeaderInBothForms)
{
    for (int version : {2, 4}) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        {
            ka::DocumentWriter writer(&out, {}, version);
            writer.Close();
        }
        const QByteArray payload = PayloadOf(out.data());
        EXPECT_EQ(payload.toHex(), (Be32(ka::HashString(QStringLiteral("labelEdge"))) + Be32(0)).toHex()) << version;
        EXPECT_EQ(ReadBe32(out.data(), 4), quint32(version));
    }
}

// A payload of several deflate blocks saved on several threads is one ordinary zlib stream: the
// bytes do not depend on the thread count, the archive reader and zlib give back exactly what was
// written, and python3's zlib reads it to its end with a matching checksum.
TEST(DocumentWriterTest, ABlockParallelSaveReadsBackByteIdenticalThroughTheReaderAndPython)
{
    QVector<unsigned char> raw(6 * 1048576 + 12345);
    for (int i = 0; i < raw.size(); ++i)
        raw[i] = (unsigned char)((i % 251) * (i % 7) + (i / 3000) + ((i * 2654435761u) >> 29));
    auto save = [&raw](int threads) {
        ka::SetDeflateThreads(threads);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        {
            ka::DocumentWriter writer(&out);
            writer.WriteRawBytes(QStringLiteral("bytes"), raw);
            writer.WriteValue(QStringLiteral("after"), qint32(7));
            writer.Close();
        }
        ka::SetDeflateThreads(0);
        return out.data();
    };
    const QByteArray serial = save(1);
    const QByteArray parallel = save(5);
    ASSERT_GT(parallel.size(), 8);
    EXPECT_EQ(serial, parallel);
    // One sync-flush marker at least for every block boundary: the payload really went in blocks.
    EXPECT_GE(parallel.count(QByteArray("\x00\x00\xff\xff", 4)), 6);

    const QByteArray rawBytes(reinterpret_cast<const char*>(raw.constData()), raw.size());
    const QByteArray expected = WriterRoot(Field(QStringLiteral("bytes"), Be32(quint32(raw.size())) + rawBytes)
                                           + Field(QStringLiteral("after"), Be32(7)));
    EXPECT_TRUE(PayloadOf(parallel) == expected);
    EXPECT_TRUE(ZlibUncompress(parallel.mid(8), expected.size() + 1) == expected);

    QBuffer in(const_cast<QByteArray*>(&parallel));
    in.open(QIODevice::ReadOnly);
    ka::DocumentReader reader(&in);
    QVector<unsigned char> back;
    qint32 after = 0;
    EXPECT_TRUE(reader.ReadRawBytes(QStringLiteral("bytes"), back));
    EXPECT_TRUE(reader.ReadValue(QStringLiteral("after"), after));
    EXPECT_TRUE(back == raw);
    EXPECT_EQ(after, 7);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("parallel.mdl"));
    ASSERT_TRUE(WriteFileBytes(path, parallel));
    const QString python = QStringLiteral(
        "import hashlib, sys, zlib\n"
        "data = open(sys.argv[1], 'rb').read()[8:]\n"
        "d = zlib.decompressobj()\n"
        "out = d.decompress(data) + d.flush()\n"
        "assert d.eof and not d.unused_data, 'stream not complete'\n"
        "print(len(out), hashlib.sha256(out).hexdigest())\n");
    const QString printed = ka::testing::ToolOutput(QStringLiteral("python3"), {QStringLiteral("-c"), python, path});
    EXPECT_EQ(printed.trimmed(), QStringLiteral("%1 %2").arg(expected.size()).arg(QString::fromLatin1(
                                     QCryptographicHash::hash(expected, QCryptographicHash::Sha256).toHex())));
}

TEST(DocumentWriterTest, VersionTwoPayloadIsOneQtCompressedArray)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    {
        ka::DocumentWriter writer(&out, {}, 2);
        writer.WriteValue(QStringLiteral("x"), qint32(5));
        writer.Close();
    }
    const QByteArray file = out.data();
    const int length = int(ReadBe32(file, 8));
    EXPECT_EQ(file.size(), 12 + length);
    EXPECT_EQ(qUncompress(file.mid(12)), WriterRoot(Field(QStringLiteral("x"), Be32(5))));
}

TEST(DocumentWriterTest, NullJpegIsAFourByteFieldAndLaterFieldsFollow)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    {
        ka::DocumentWriter writer(&out);
        writer.WriteJpegImage(QStringLiteral("img"), QImage());
        writer.WriteValue(QStringLiteral("after"), qint32(9));
        writer.Close();
    }
    EXPECT_EQ(PayloadOf(out.data()),
              WriterRoot(Field(QStringLiteral("img"), Be32(0)) + Field(QStringLiteral("after"), Be32(9))));

    out.open(QIODevice::ReadOnly);
    ka::DocumentReader reader(&out);
    QImage image(2, 2, QImage::Format_RGB32);
    qint32 after = 0;
    EXPECT_TRUE(reader.ReadEncodedImage(QStringLiteral("img"), image));
    EXPECT_TRUE(image.isNull());
    EXPECT_TRUE(reader.ReadValue(QStringLiteral("after"), after));
    EXPECT_EQ(after, 9);
}

TEST(DocumentWriterTest, CloseTwiceThenWritingFailsWithWriterClosed)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ka::DocumentWriter writer(&out);
    writer.Close();
    const QByteArray once = out.data();
    writer.Close();
    EXPECT_EQ(out.data(), once);
    try {
        writer.WriteValue(QStringLiteral("late"), qint32(1));
        FAIL() << "write after close";
    } catch (const ka::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Writer closed"));
        EXPECT_EQ(e.Code(), 2);
    }
}

TEST(DocumentWriterTest, AbortStopsTheNextWriteAndCloseWritesNothingMore)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    const quint64 operation = ka::ThreadObserverRegistry::NewOperation();
    const ka::ObserverOperationScope scope(operation);
    ka::DocumentWriter writer(&out);
    EXPECT_TRUE(ka::ThreadObserverRegistry::Instance().Contains(&writer));
    writer.WriteValue(QStringLiteral("first"), qint32(1));
    ka::ThreadObserverRegistry::Instance().AbortOperation(operation);
    try {
        writer.WriteValue(QStringLiteral("second"), qint32(2));
        FAIL() << "write after abort";
    } catch (const ka::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Write aborted"));
        EXPECT_EQ(e.Code(), 1);
    }
    // A cancelled archive is never completed: Close says so and leaves magic and version alone.
    try {
        writer.Close();
        FAIL() << "close after abort reported success";
    } catch (const ka::Exception& e) {
        EXPECT_EQ(e.Code(), 1);
    }
    EXPECT_EQ(out.data(), QByteArray("!PAK\x00\x00\x00\x04", 8));
    EXPECT_FALSE(ka::ThreadObserverRegistry::Instance().Contains(&writer));
}

TEST(DocumentWriterTest, OptionsFallBackWhenNotGiven)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ka::DocumentWriter plain(&out);
    EXPECT_FALSE(plain.Option(QStringLiteral("noartwork"), false).toBool());
    plain.Close();
    QBuffer out2;
    out2.open(QIODevice::WriteOnly);
    ka::DocumentWriter withOption(&out2, {{QStringLiteral("noartwork"), true}});
    EXPECT_TRUE(withOption.Option(QStringLiteral("noartwork"), false).toBool());
    withOption.Close();
}

TEST(DocumentWriterTest, RefusingDeviceFailsRightAfterTheMagic)
{
    RefusingDevice device(0);
    try {
        ka::DocumentWriter writer(&device);
        FAIL() << "a refusing device was accepted";
    } catch (const ka::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to write"));
        EXPECT_EQ(e.Code(), 0);
    }
    // A device that fails while the payload is compressed makes Close fail the same way.
    RefusingDevice late(8);
    ka::DocumentWriter writer(&late);
    writer.WriteValue(QStringLiteral("x"), qint32(1));
    EXPECT_THROW(writer.Close(), ka::Exception);
}

} // namespace
