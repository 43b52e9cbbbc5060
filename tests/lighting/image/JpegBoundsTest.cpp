// Each bound on a JPEG's scans refuses a file no other bound refuses, and the pictures the
// decoder gives match an independent reading of the same file.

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

// One row at each side of each bound: the passes over a small picture's blocks, and the blocks in
// all of a picture of the largest side, whose passes stay far below their own bound.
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
    };
    for (const Case& c : cases) {
        JpegFrame frame;
        EXPECT_EQ(Walk(c.file, &frame), c.verdict) << c.name;
    }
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
        const QByteArray reference = ka::testing::ReadFileBytes(raw);
        ASSERT_EQ(reference.size(), 640 * 480 * 3);
        QImage ours;
        ASSERT_EQ(ka::LoadImageFile(path, ours), 0);
        ASSERT_EQ(ours.size(), photo.size());
        int worst = 0;
        qint64 sum = 0, total = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const QRgb p = ours.pixel(x, y);
                const int mine[3] = {qRed(p), qGreen(p), qBlue(p)};
                for (int c = 0; c < 3; ++c) {
                    const int d = std::abs(mine[c] - int(uchar(reference[(y * 640 + x) * 3 + c])));
                    worst = std::max(worst, d);
                    sum += d;
                    ++total;
                }
            }
        const double mean = double(sum) / double(total);
        std::printf("%s: largest difference %d, mean %.3f levels\n", subsampled ? "4:2:0" : "4:4:4", worst, mean);
        EXPECT_LE(worst, subsampled ? 64 : 10);
        EXPECT_LE(mean, subsampled ? 3.0 : 1.25);
    }
}

} // namespace
