// Each bound on a JPEG's scans and segments refuses a file no other bound refuses, and the
// pictures the decoders give (LoadImageFile's, and Qt's behind the checks) match an independent
// reading of the same file.

#include "lighting/image/CheckedImageReader.h"
#include "lighting/image/ImageFileChecks.h"
#include "lighting/image/ImageFiles.h"
#include "lighting/image/JpegDecoder.h"

#include "support/HostileInput.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cstdlib>

namespace {

using ka::ImageFileChecks::JpegFrame;
using ka::ImageFileChecks::JpegScansFit;
using Verdict = ka::ImageFileChecks::Verdict;

// A progressive grey picture of that size with a DC scan and scans empty AC scans, made as large
// as bytes with comments after its start, so its picture fits the file's bytes.
QByteArray PaddedProgressiveJpeg(int side, int scans, qint64 bytes)
{
    const QByteArray jpeg = ka::testing::ProgressiveJpeg(side, side, 1, scans);
    QByteArray comments;
    while (jpeg.size() + comments.size() < bytes)
        comments += QByteArray("\xff\xfe\xff\xff", 4) + QByteArray(0xfffd, ' ');
    return jpeg.left(2) + comments + jpeg.mid(2);
}

Verdict Walk(const QByteArray& bytes, JpegFrame* frame = nullptr)
{
    JpegFrame found;
    const Verdict verdict = JpegScansFit(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), found);
    if (frame)
        *frame = found;
    return verdict;
}

// A small JPEG after that many comment, APP1 and APP2 segments, in that order, and then app3 APP3
// segments (which no reader here keeps).
QByteArray Segmented(int comments, int app1, int app2, int app3 = 0)
{
    const QByteArray jpeg = ka::testing::JpegOfSegments(0xfe, comments);
    return jpeg.left(2) + ka::testing::JpegSegment(0xe1, "x").repeated(app1) + ka::testing::JpegSegment(0xe2, "x").repeated(app2)
           + ka::testing::JpegSegment(0xe3, "x").repeated(app3) + jpeg.mid(2);
}

// The file with a comment between its scan and its end, which the decoder keeps as it finishes.
QByteArray AfterTheScan(const QByteArray& jpeg)
{
    return jpeg.left(jpeg.size() - 2) + ka::testing::JpegSegment(0xfe, "x") + jpeg.right(2);
}

// One row at each side of each bound: the passes over a small picture's blocks, the blocks in
// all of a picture of the largest side, whose passes stay far below their own bound, and the
// segments a reader keeps, of every kind together, wherever they are in the file.
TEST(JpegBoundsTest, EachBoundRefusesWhatOnlyItRefuses)
{
    // A 16384 x 16384 grey picture has 2^22 blocks: 32 passes over them are the 2^27 block scans
    // allowed in all, far fewer than the passes allowed.
    const qint64 bytes = qint64(ka::kMaxImageSide) * ka::kMaxImageSide / 512 + 1; // a bit a block
    struct Case
    {
        const char* name;
        QByteArray file;
        Verdict verdict;
    };
    const Case cases[] = {
        {"64 x 64, 128 passes", ka::testing::ProgressiveJpeg(64, 64, 1, 127), Verdict::Whole},
        {"64 x 64, 129 passes", ka::testing::ProgressiveJpeg(64, 64, 1, 128), Verdict::Damaged},
        {"16384 x 16384, 32 passes", PaddedProgressiveJpeg(ka::kMaxImageSide, 31, bytes), Verdict::Whole},
        {"16384 x 16384, 33 passes", PaddedProgressiveJpeg(ka::kMaxImageSide, 32, bytes), Verdict::Damaged},
        {"4096 kept segments", Segmented(1365, 1365, 1366), Verdict::Whole},
        {"4097 kept segments", Segmented(1366, 1365, 1366), Verdict::Damaged},
        {"4097 comments", Segmented(4097, 0, 0), Verdict::Damaged},
        {"4097 APP1 segments", Segmented(0, 4097, 0), Verdict::Damaged},
        {"4097 APP2 segments", Segmented(0, 0, 4097), Verdict::Damaged},
        {"4096 kept segments and 200,000 APP3", Segmented(1365, 1365, 1366, 200000), Verdict::Whole},
        {"4097 kept segments, one after the scan", AfterTheScan(Segmented(1365, 1365, 1366)), Verdict::Damaged},
    };
    for (const Case& c : cases) {
        JpegFrame frame;
        EXPECT_EQ(Walk(c.file, &frame), c.verdict) << c.name;
    }
    JpegFrame frame;
    EXPECT_EQ(Walk(Segmented(1366, 1365, 1366), &frame), Verdict::Damaged);
    EXPECT_EQ(frame.keptSegments, 4097);
}

// A stream after its own tables (a TIFF's JPEGTables) is walked as its decoder reads the two: the
// tables' segments up to where the tables end, which none of theirs runs past, then the stream's
// from its own start. The tables keep only tables: a frame of theirs is no frame of the stream's.
TEST(JpegBoundsTest, AStreamAfterItsTablesIsWalkedAsItsDecoderReadsThem)
{
    using ka::testing::JpegSegment;
    const QByteArray start("\xff\xd8", 2), end("\xff\xd9", 2);
    const QByteArray table = JpegSegment(0xdb, QByteArray(1, '\0') + QByteArray(64, '\1'));
    const QByteArray tables = start + table + end;
    const QByteArray whole = ka::testing::ProgressiveJpeg(64, 64, 1, 4);
    const QByteArray hostile = ka::testing::ProgressiveJpeg(64, 64, 1, 128); // 129 passes
    const int frameEnd = whole.indexOf(QByteArray("\xff\xc4", 2));     // the frame ends where its table begins
    struct Case
    {
        const char* name;
        QByteArray tables, stream;
        Verdict verdict;
    };
    const Case cases[] = {
        {"a whole stream", tables, whole, Verdict::Whole},
        {"a stream of too many scans", tables, hostile, Verdict::Damaged},
        {"tables of a start and an end only", start + end, whole, Verdict::Whole},
        // Their decoder forgets the tables' frame, and the stream gives none of its own.
        {"tables stating the frame", whole.left(frameEnd) + end, start + whole.mid(frameEnd), Verdict::Damaged},
        // The tables' comment claims four bytes more than they hold: read on into the stream, it
        // would take the stream's own comment's head and walk the whole picture in that comment.
        {"tables cut short in a comment", start + table + QByteArray("\xff\xfe\0\x06", 4),
         start + JpegSegment(0xfe, whole.mid(2)) + hostile.mid(2), Verdict::Damaged},
        {"no start of the tables", table + end, whole, Verdict::Damaged},
    };
    for (const Case& c : cases) {
        JpegFrame frame;
        EXPECT_EQ(JpegScansFit(reinterpret_cast<const uchar*>(c.tables.constData()), c.tables.size(),
                               reinterpret_cast<const uchar*>(c.stream.constData()), c.stream.size(), frame),
                  c.verdict)
            << c.name;
    }
    // The stream after the comment's head alone, as a walk that ran on would have read it.
    const QByteArray ranOn = start + whole.mid(2) + hostile.mid(2);
    EXPECT_EQ(Walk(ranOn), Verdict::Whole);
}

class Rows : public ka::JpegRows
{
public:
    bool Start(int width, int height) override
    {
        picture = QImage(width, height, QImage::Format_RGB888);
        return true;
    }
    void Row(int y, const uchar* rgb) override { std::copy(rgb, rgb + 3 * picture.width(), picture.scanLine(y)); }
    QImage picture;
};

QByteArray Progressive(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(true);
    EXPECT_TRUE(writer.write(picture));
    return bytes;
}

// The decoder's own scan count stops a file whose scans the walk counted fewer of than there are.
TEST(JpegBoundsTest, TheDecoderStopsPastTheScansItWasGiven)
{
    const QByteArray bytes = Progressive(ka::testing::PhotoLikePicture(320, 240));
    JpegFrame frame;
    ASSERT_EQ(Walk(bytes, &frame), Verdict::Whole);
    ASSERT_GT(frame.scans, 2) << "not a progressive file";
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    Rows whole;
    EXPECT_TRUE(ka::DecodeJpeg(data, bytes.size(), frame, whole));
    EXPECT_EQ(whole.picture.size(), QSize(320, 240));
    for (const int fewer : {1, frame.scans - 1}) {
        JpegFrame counted = frame;
        counted.scans = frame.scans - fewer;
        Rows cut;
        EXPECT_FALSE(ka::DecodeJpeg(data, bytes.size(), counted, cut)) << counted.scans << " of " << frame.scans;
    }
}

// The largest and the mean difference of a channel of image's pixels from the RGB bytes of
// reference (as PIL writes them out), printed for road.
void ExpectCloseTo(const QByteArray& reference, const QImage& image, int worst, double mean, const char* road)
{
    ASSERT_EQ(reference.size(), qint64(image.width()) * image.height() * 3) << road;
    int largest = 0;
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int mine[3] = {qRed(p), qGreen(p), qBlue(p)};
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(mine[c] - int(uchar(reference[(y * image.width() + x) * 3 + c])));
                largest = std::max(largest, d);
                sum += d;
            }
        }
    const double average = double(sum) / (double(image.width()) * image.height() * 3);
    std::printf("%s: largest difference %d, mean %.3f levels\n", road, largest, average);
    EXPECT_LE(largest, worst) << road;
    EXPECT_LE(average, mean) << road;
}

// PIL's reading of the same file (its own libjpeg build, the accurate transform and smooth
// chroma upsampling) against the program's (the fast transform, plain upsampling), every channel
// of every pixel: with full chroma the transforms alone differ (at most 7 levels, 0.94 on average
// measured), with halved chroma the upsampling too, at the shapes' edges (45 and 2.0).
TEST(JpegBoundsTest, AProgressivePhotoReadsAsPilReadsIt)
{
    // Debian's interpreter carries python3-pil; another python3 on PATH may not.
    const QString kPython = QStringLiteral("/usr/bin/python3");
    const QImage photo = ka::testing::PhotoLikePicture(640, 480);
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("pil"));
    for (const bool subsampled : {true, false}) {
        // Qt's writer halves the chroma (4:2:0); PIL writes the full-chroma file.
        const QString path = folder + (subsampled ? QStringLiteral("/420.jpg") : QStringLiteral("/444.jpg"));
        const QString raw = path + QStringLiteral(".rgb");
        QString output;
        if (subsampled) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(Progressive(photo));
        } else {
            const QString png = folder + QStringLiteral("/photo.png");
            ASSERT_TRUE(photo.save(png));
            ASSERT_EQ(ka::testing::RunProgram(kPython,
                                              {QStringLiteral("-c"),
                                               QStringLiteral("import sys\nfrom PIL import Image\n"
                                                              "Image.open(sys.argv[1]).convert('RGB').save(sys.argv[2], "
                                                              "quality=90, progressive=True, subsampling=0)"),
                                               png, path},
                                              &output),
                      0)
                << output.toStdString();
        }
        ASSERT_EQ(ka::testing::RunProgram(kPython,
                                          {QStringLiteral("-c"),
                                           QStringLiteral("import sys\nfrom PIL import Image\n"
                                                          "i=Image.open(sys.argv[1])\n"
                                                          "assert i.info.get('progressive') or i.info.get('progression')\n"
                                                          "open(sys.argv[2],'wb').write(i.convert('RGB').tobytes())"),
                                           path, raw},
                                          &output),
                  0)
            << output.toStdString();
        QImage ours;
        ASSERT_EQ(ka::LoadImageFile(path, ours), 0);
        ASSERT_EQ(ours.size(), photo.size());
        ExpectCloseTo(ka::testing::ReadFileBytes(raw), ours, subsampled ? 64 : 10, subsampled ? 3.0 : 1.25,
                      subsampled ? "4:2:0" : "4:4:4");
    }
}

// A photo as a camera or an editor keeps it at the most: with Exif and a colour profile of 16.7 MB,
// which PIL splits into 255 chunks (as many as one may have), is read at its size on every form
// of input and by LoadImageFile, as PIL reads it: the same library's accurate transform on Qt's
// road, and the fast one of LoadImageFile's (at most 10 levels, 1.25 on average, in full chroma).
TEST(JpegBoundsTest, APhotoOfExifAndA255ChunkProfileReadsAsPilReadsIt)
{
    // Debian's interpreter carries python3-pil; another python3 on PATH may not.
    const QString kPython = QStringLiteral("/usr/bin/python3");
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("profile"));
    const QString png = folder + QStringLiteral("/photo.png");
    const QString path = folder + QStringLiteral("/photo.jpg");
    const QString raw = folder + QStringLiteral("/photo.rgb");
    ASSERT_TRUE(ka::testing::PhotoLikePicture(320, 240).save(png));
    QString output;
    ASSERT_EQ(ka::testing::RunProgram(
                  kPython,
                  {QStringLiteral("-c"),
                   QStringLiteral("import sys\nfrom PIL import Image, ImageCms\n"
                                  "profile = ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB')).tobytes()\n"
                                  "size = 255 * 65519\n"
                                  "profile = size.to_bytes(4, 'big') + profile[4:] + bytes(size - len(profile))\n"
                                  "exif = Image.Exif()\nexif[0x010f] = 'Maker'\nexif[0x0110] = 'Camera'\nexif[0x0112] = 1\n"
                                  "Image.open(sys.argv[1]).convert('RGB').save(sys.argv[2], quality=90, subsampling=0, "
                                  "exif=exif.tobytes(), icc_profile=profile)\n"
                                  "back = Image.open(sys.argv[2])\n"
                                  "assert back.info['icc_profile'] == profile and back.getexif()[0x0110] == 'Camera'\n"
                                  "open(sys.argv[3], 'wb').write(back.convert('RGB').tobytes())"),
                   png, path, raw},
                  &output),
              0)
        << output.toStdString();
    const QByteArray bytes = ka::testing::ReadFileBytes(path);
    JpegFrame frame;
    ASSERT_EQ(Walk(bytes, &frame), Verdict::Whole);
    EXPECT_EQ(frame.keptSegments, 256) << "Exif and 255 chunks of the profile";
    const QByteArray reference = ka::testing::ReadFileBytes(raw);
    QBuffer buffer;
    buffer.setData(QByteArray(7, 'x') + bytes + QByteArray(5, 'y'));
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(7);
    QImage loaded;
    EXPECT_EQ(ka::LoadImageFile(path, loaded), 0);
    const struct
    {
        const char* road;
        QImage image;
        int worst;
        double mean;
    } reads[] = {
        {"file", ka::CheckedImageReader(path).Read(), 0, 0.0},
        {"bytes", ka::CheckedImageReader(bytes).Read(), 0, 0.0},
        {"device", ka::CheckedImageReader(&buffer, QByteArray(), bytes.size()).Read(), 0, 0.0},
        {"LoadImageFile", loaded, 10, 1.25},
    };
    for (const auto& read : reads) {
        ASSERT_EQ(read.image.size(), QSize(320, 240)) << read.road;
        ExpectCloseTo(reference, read.image, read.worst, read.mean, read.road);
    }
    EXPECT_EQ(buffer.pos(), 7 + bytes.size()) << "the device left past the picture";
}

} // namespace
