// A file dialog's road reads a picture only as the format its name says, and only a name its filter
// offers: the suffixes a filter lists, each format's first bytes, and the reader that holds a
// chosen file to them.

#include "lighting/image/CheckedImageReader.h"
#include "lighting/image/OfferedImageFormats.h"

#include "support/HostileInput.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>

namespace {

using ka::CheckedImageReader;
using Verdict = ka::ImageFileChecks::Verdict;
namespace Offered = ka::OfferedImageFormats;

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) << path.toStdString();
}

// Qt writes no GIF: one of 1 x 1 pixel.
const QByteArray kGif("GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;", 35);

QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(QImageWriter(&buffer, format).write(image)) << format;
    return bytes;
}

TEST(OfferedImageFormatsTest, FiltersListTheirSuffixes)
{
    EXPECT_EQ(Offered::Suffixes(QStringLiteral("Images(*.jpg *.png *.psd)")),
              QStringList({"jpg", "png", "psd"}));
    EXPECT_EQ(Offered::Suffixes(QStringLiteral("HDRI files (*.hdr);;EXR files (*.exr);;PNG files (*.png);;JPEG files(*.jpg *.jpeg)")),
              QStringList({"hdr", "exr", "png", "jpg", "jpeg"}));
    EXPECT_EQ(Offered::Suffixes(QStringLiteral("PNG(*.PNG)")), QStringList({"png"}));
    EXPECT_TRUE(Offered::Suffixes(QStringLiteral("All files (*)")).isEmpty());
}

// Each format a road offers against its own bytes and against every other one's: only its own
// begin as it does (a Targa header, which has no signature, included; an icon's directory is no
// Targa header).
TEST(OfferedImageFormatsTest, EachFormatKnowsItsOwnBytes)
{
    const QImage photo = ka::testing::PhotoLikePicture(64, 48);
    QImage alpha = photo.convertToFormat(QImage::Format_ARGB32);
    const struct
    {
        const char* suffix;
        QByteArray bytes;
    } files[] = {
        {"jpg", Encoded(photo, "jpeg")},
        {"png", Encoded(photo, "png")},
        {"psd", QByteArray("8BPS\0\1", 6) + QByteArray(20, '\0')},
        {"tif", ka::testing::TiffOfHugeTile()},
        {"tga", Encoded(alpha, "tga")},
        {"hdr", QByteArray("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n\0\0\0\0", 45)},
        {"exr", QByteArray("\x76\x2F\x31\x01\x02\0\0\0", 8) + QByteArray(16, '\0')},
        {"ico", Encoded(photo.scaled(32, 32), "ico")},
        {"svg", ka::testing::SvgOfCircles().left(200)},
        {"gif", kGif},
    };
    for (const auto& bytes : files) {
        for (const auto& name : files) {
            const QString suffix = QLatin1String(name.suffix);
            const bool known = suffix != QLatin1String("ico") && suffix != QLatin1String("svg") && suffix != QLatin1String("gif");
            const bool own = &bytes == &name;
            EXPECT_EQ(Offered::HeadIsFormat(bytes.bytes.left(Offered::kHeadBytes), suffix), own && known)
                << bytes.suffix << " bytes named ." << name.suffix;
        }
    }
    EXPECT_TRUE(Offered::HeadIsFormat(Encoded(photo, "jpeg"), QStringLiteral("jpeg")));
    EXPECT_TRUE(Offered::HeadIsFormat(QByteArray("MM\0*", 4) + QByteArray(14, '\0'), QStringLiteral("tiff")));
}

// The reader of a chosen file: a name the filter offers, or another name of its format, whatever
// its case, of that format's bytes is read; another name, or bytes of another format, are refused before Qt picks a plug-in, with
// the program's reason.
TEST(OfferedImageFormatsTest, TheCheckedReaderReadsOnlyWhatTheFilterOffers)
{
    const QString filter = QStringLiteral("Images(*.jpg *.png *.psd)");
    const QImage photo = ka::testing::PhotoLikePicture(64, 48);
    const struct
    {
        const char* name;
        QByteArray bytes;
        bool read;
        const char* reason;
    } cases[] = {
        {"photo.jpg", Encoded(photo, "jpeg"), true, ""},
        {"photo.PNG", Encoded(photo, "png"), true, ""},
        {"photo.jpeg", Encoded(photo, "jpeg"), true, ""},
        {"photo.JPEG", Encoded(photo, "jpeg"), true, ""},
        {"photo.bmp", Encoded(photo, "bmp"), false, "the pictures offered are *.jpg *.png *.psd"},
        {"png-bytes.jpeg", Encoded(photo, "png"), false, "not a JPEG picture"},
        {"photo.gif", kGif, false, "the pictures offered are"},
        {"photo.ico", Encoded(photo.scaled(32, 32), "ico"), false, "the pictures offered are"},
        {"circles.svg", ka::testing::SvgOfCircles(), false, "the pictures offered are"},
        {"icon.png", Encoded(photo.scaled(32, 32), "ico"), false, "not a PNG picture"},
        {"circles.png", ka::testing::SvgOfCircles(), false, "not a PNG picture"},
        {"photo.psd", Encoded(photo, "png"), false, "not a Photoshop picture"},
        {"tile.jpg", ka::testing::TiffOfHugeTile(), false, "not a JPEG picture"},
    };
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("offered"));
    for (const auto& c : cases) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.name);
        WriteFile(path, c.bytes);
        CheckedImageReader reader(path);
        reader.Offer(filter);
        const QImage image = reader.Read();
        EXPECT_EQ(image.size(), c.read ? photo.size() : QSize(0, 0)) << c.name;
        EXPECT_TRUE(reader.ErrorString().contains(QLatin1String(c.reason))) << c.name << ": " << reader.ErrorString().toStdString();
        // The bytes of a server's ".png" alike.
        CheckedImageReader bytes(c.bytes, "png");
        bytes.Offer(QStringLiteral("*.png"));
        const bool png = c.bytes.startsWith("\x89PNG");
        EXPECT_EQ(bytes.Read().isNull(), !png) << c.name;
    }
}

// Where Qt's reader gives up without a reason (a Targa's plug-in cannot tell the size of one of its
// own ordinary files; an SVG of nested entities), the reason is the program's own.
TEST(OfferedImageFormatsTest, QtsUnknownErrorBecomesTheProgramsReason)
{
    QByteArray tga = Encoded(ka::testing::PhotoLikePicture(64, 48).convertToFormat(QImage::Format_ARGB32), "tga");
    const QByteArray nested("<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n<!ENTITY a \"aaaaaaaaaa\">\n"
                            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
                            "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n]>\n"
                            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><text>&e;</text></svg>\n");
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"plain.tga", tga}, {"entities.svg", nested}, {"words.png", QByteArray("plain words, no picture")}};
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("unknown"));
    for (const auto& c : cases) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.name);
        WriteFile(path, c.bytes);
        CheckedImageReader reader(path);
        EXPECT_TRUE(reader.Read().isNull()) << c.name;
        EXPECT_FALSE(reader.ErrorString().isEmpty()) << c.name;
        EXPECT_FALSE(reader.ErrorString().contains(QLatin1String("Unknown error"))) << c.name;
    }
}

} // namespace
