// Qt's reader behind the program's picture checks, from a file, from a part of a device and from
// bytes: the pictures every road must refuse or take.

#include "lighting/image/CheckedImageReader.h"
#include "lighting/image/ImageFiles.h"

#include "support/HostileInput.h"
#include "support/ResourceCost.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <zlib.h>

namespace {

using ka::CheckedImageReader;
using Verdict = ka::ImageFileChecks::Verdict;

TEST(CheckedImageReaderTest, EveryFormOfInputTakesTheChecks)
{
    ka::testing::ExpectPictureRoad(QStringLiteral("file"), [](const QString& path, bool) { return CheckedImageReader(path).Read(); });
    ka::testing::ExpectPictureRoad(QStringLiteral("bytes"), [](const QString& path, bool) {
        return CheckedImageReader(ka::testing::ReadFileBytes(path)).Read();
    });
    // A picture inside a larger record: the bytes before it are passed, those after it not its own.
    ka::testing::ExpectPictureRoad(QStringLiteral("device"), [](const QString& path, bool) {
        const QByteArray picture = ka::testing::ReadFileBytes(path);
        QBuffer buffer;
        buffer.setData(QByteArray(7, 'x') + picture + QByteArray(5, 'y'));
        buffer.open(QIODevice::ReadOnly);
        buffer.seek(7);
        const QImage image = CheckedImageReader(&buffer, QByteArray(), picture.size()).Read();
        return image;
    });
}

// LoadImageFile's walks of a PSD's channels and a TIFF's first page stand in front of Qt's plug-ins
// too: every damaged file of the structure script is refused within bounds, and the whole PSDs
// (Qt's PSD plug-in reads them; Qt here has no TIFF plug-in) read as LoadImageFile reads them.
TEST(CheckedImageReaderTest, DamagedPsdAndTiffStructuresAreRefusedWholeOnesRead)
{
    QString failure;
    const QString folder = ka::testing::MakeScriptFixtures(
        ka::testing::SourceDir() + QStringLiteral("/tests/lighting/image/structural_images.py"),
        QStringLiteral("structures"), &failure);
    ASSERT_FALSE(folder.isEmpty()) << "python3 with PIL and ImageMagick: " << failure.toStdString();
    int hostile = 0, whole = 0;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.psd"), QStringLiteral("*.tif")}, QDir::Files)) {
        const QString path = folder + QLatin1Char('/') + name;
        if (name.startsWith(QLatin1String("hostile-"))) {
            ++hostile;
            QImage image;
            const ka::testing::Cost cost = ka::testing::Measure([&] { image = CheckedImageReader(path).Read(); });
            EXPECT_TRUE(image.isNull()) << name.toStdString();
            ka::testing::ExpectHostileInputBounds(cost, name);
        } else if (name.endsWith(QLatin1String(".psd"))) {
            ++whole;
            QImage reference;
            ASSERT_EQ(ka::LoadImageFile(path, reference), 0) << name.toStdString();
            EXPECT_EQ(CheckedImageReader(path).Read().size(), reference.size()) << name.toStdString();
        }
    }
    EXPECT_GE(hostile, 10);
    EXPECT_GE(whole, 4);
}

QByteArray PngOfSize(int width, int height, int extraBytes)
{
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        QImage(4, 4, QImage::Format_ARGB32).save(&b, "PNG");
    }
    qToBigEndian(quint32(width), png.data() + 16);
    qToBigEndian(quint32(height), png.data() + 20);
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17));
    qToBigEndian(crc, png.data() + 29);
    // Bytes a reader skips (an unknown ancillary chunk) make the file as large as asked.
    QByteArray pad = QByteArray("teXx") + QByteArray(extraBytes, '\0');
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(extraBytes), chunk.data());
    chunk += pad;
    QByteArray crcBytes(4, '\0');
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(pad.constData()), uInt(pad.size()))), crcBytes.data());
    return png.left(33) + chunk + crcBytes + png.mid(33);
}

// The header's claims against the program's limit and against the bytes that must code them.
TEST(CheckedImageReaderTest, HeadersAreHeldToTheLimitAndTheFilesBytes)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        Verdict verdict;
    };
    const Case cases[] = {
        {"past the longest side", PngOfSize(16385, 16, 0), Verdict::TooLarge},
        {"16000 x 16000 in 100 bytes", PngOfSize(16000, 16000, 0), Verdict::Damaged},
        // Rows of a filter byte and 16000 RGBA pixels, at deflate's best of 1032 bytes a byte.
        {"16000 x 16000 in the bytes it needs", PngOfSize(16000, 16000, 16000 * (16000 * 4 + 1) / 1032), Verdict::Whole},
        {"16000 x 16000 in a kilobyte less", PngOfSize(16000, 16000, 16000 * (16000 * 4 + 1) / 1032 - 1024),
         Verdict::Damaged},
        {"not a picture", QByteArray("plain words, no picture"), Verdict::Damaged},
    };
    for (const Case& c : cases) {
        CheckedImageReader reader(c.bytes);
        EXPECT_EQ(reader.Check(), c.verdict) << c.name;
        EXPECT_EQ(reader.ErrorString().isEmpty(), c.verdict == Verdict::Whole) << c.name;
        if (c.verdict != Verdict::Whole)
            EXPECT_TRUE(reader.Read().isNull()) << c.name;
    }
}

// JPEGs of more comment, Exif or colour profile segments than a picture holds (Qt's reader keeps
// each one, and 200,000 of them cost it minutes) are refused by their count, read from a file,
// from bytes and from a part of a device, before a decoder reads a byte of the device.
TEST(CheckedImageReaderTest, JpegsOfTooManyKeptSegmentsAreRefusedByTheirCount)
{
    const struct
    {
        int marker;
        int count;
    } rows[] = {{0xfe, 60000}, {0xfe, 200000}, {0xe1, 60000}, {0xe1, 200000}, {0xe2, 60000}, {0xe2, 200000}};
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("segments"));
    for (const auto& row : rows) {
        const QByteArray bytes = ka::testing::JpegOfSegments(row.marker, row.count);
        const QString what = QStringLiteral("%1 segments of marker %2 (%3 bytes)").arg(row.count).arg(row.marker, 0, 16).arg(bytes.size());
        const QString path = folder + QStringLiteral("/%1.jpg").arg(what);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        QBuffer buffer;
        buffer.setData(QByteArray(7, 'x') + bytes + QByteArray(5, 'y'));
        buffer.open(QIODevice::ReadOnly);
        buffer.seek(7);
        QImage images[3];
        QStringList errors;
        const ka::testing::Cost cost = ka::testing::Measure([&] {
            CheckedImageReader fromFile(path);
            images[0] = fromFile.Read();
            errors << fromFile.ErrorString();
            CheckedImageReader fromBytes(bytes);
            images[1] = fromBytes.Read();
            errors << fromBytes.ErrorString();
            CheckedImageReader fromDevice(&buffer, QByteArray(), bytes.size());
            EXPECT_EQ(fromDevice.Check(), Verdict::Damaged) << what.toStdString();
            images[2] = fromDevice.Read();
            errors << fromDevice.ErrorString();
        });
        ka::testing::ExpectHostileInputBounds(cost, what);
        for (const QImage& image : images)
            EXPECT_TRUE(image.isNull()) << what.toStdString();
        const QString reason =
            QStringLiteral("The picture holds %1 comment and metadata segments; a picture is read with at most 4096.").arg(row.count);
        ASSERT_EQ(errors.size(), 3);
        for (const QString& error : qAsConst(errors))
            EXPECT_EQ(error.toStdString(), reason.toStdString()) << what.toStdString();
        EXPECT_EQ(buffer.pos(), 7) << "a decoder read " << what.toStdString();
    }
}

} // namespace
