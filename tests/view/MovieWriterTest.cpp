/*
 * Writes short movies through MovieWriter and reads them back with the external ffmpeg tools, so
 * the checks rest on the files and not on the writer's own account of them. A movie goes through
 * Open with a size, one Append per picture with the frame rate, and Finish, after which it is
 * probed or decoded. The failure cases break one of these steps at a time and look at the return
 * value, and in places at the message or the frame index. The movies lie in a temporary folder
 * that goes with the test.
 */
#include "view/MovieWriter.h"

#include "MovieProbe.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>

namespace {

using ka::MovieWriter;
using ka::testing::ProbeMovie;

/// A picture whose colour says which frame it is, with a bar that moves so frames differ in shape.
QImage NumberedFrame(int width, int height, int index)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // Red runs from 40 to 235 and repeats after 40 frames. At width 320 frame 40 has the colour of
    // frame 0 again, but its bar stands at x = 280 instead of 0.
    image.fill(QColor(40 + (index * 5) % 200, 120, 200));
    QPainter painter(&image);
    painter.fillRect(QRect((index * 7) % width, 0, 24, height), Qt::white);
    return image;
}

TEST(MovieWriterTest, FramesArePresentedAtIndexOverRateInOneH264Stream)
{
    struct Case
    {
        const char* name;
        int framesPerSecond;
        int frames;
        const char* format;
    };
    // ffprobe gives the same format name for both suffixes, so this table cannot tell the
    // containers apart; the next test reads the file type box for that.
    const Case cases[] = {
        {"ten.mov", 10, 41, "mov,mp4,m4a,3gp,3g2,mj2"},
        {"thirty.mp4", 30, 123, "mov,mp4,m4a,3gp,3g2,mj2"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        MovieWriter writer;
        ASSERT_TRUE(writer.Open(path, 320, 240)) << writer.ErrorMessage().toStdString();
        for (int k = 0; k < c.frames; ++k)
            ASSERT_TRUE(writer.Append(NumberedFrame(320, 240, k), c.framesPerSecond)) << writer.ErrorMessage().toStdString();
        EXPECT_EQ(writer.FrameIndex(), c.frames);
        ASSERT_TRUE(writer.Finish()) << writer.ErrorMessage().toStdString();

        const ka::testing::MovieProbe probe = ProbeMovie(path);
        ASSERT_TRUE(probe.ok) << c.name;
        EXPECT_EQ(probe.formatName, QString::fromLatin1(c.format));
        EXPECT_EQ(probe.streams, 1);
        EXPECT_EQ(probe.codec, QStringLiteral("h264"));
        EXPECT_EQ(probe.width, 320);
        EXPECT_EQ(probe.height, 240);
        EXPECT_EQ(probe.frameRate, QStringLiteral("%1/1").arg(c.framesPerSecond));
        EXPECT_EQ(probe.frames, c.frames);
        ASSERT_EQ(probe.frameTimes.size(), c.frames);
        // One millisecond of tolerance is far below the 33 ms between frames at 30 per second, so
        // a shift by one frame fails.
        for (int k = 0; k < c.frames; ++k)
            EXPECT_NEAR(probe.frameTimes[k], double(k) / c.framesPerSecond, 1e-3) << c.name << " frame " << k;
    }
}

TEST(MovieWriterTest, ContainerFollowsTheSuffixAndTransparentPixelsComeOutOpaque)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clear.mov"));
    MovieWriter writer;
    ASSERT_TRUE(writer.Open(path, 64, 48));
    QImage clear(64, 48, QImage::Format_ARGB32);
    // Fully transparent, but the colour stays in the unpremultiplied pixel. Blending it onto black
    // would give a red near 0 instead of 200.
    clear.fill(qRgba(200, 30, 30, 0));
    ASSERT_TRUE(writer.Append(clear, 10));
    ASSERT_TRUE(writer.Finish());

    // The file type box starts with a four-byte size and the four-byte type, so the brand is at
    // offset 8.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A QuickTime file type box names "qt  "; an MPEG-4 one would name "isom".
    EXPECT_EQ(file.read(12).mid(8, 4), QByteArray("qt  "));

    const QImage decoded = ka::testing::DecodeMovieFrame(path, 0);
    ASSERT_FALSE(decoded.isNull());
    const QRgb centre = decoded.pixel(32, 24);
    // The margin of 8 leaves room for lossy coding and the conversion between RGB and YUV.
    EXPECT_NEAR(qRed(centre), 200, 8);
    EXPECT_NEAR(qGreen(centre), 30, 8);
    EXPECT_NEAR(qBlue(centre), 30, 8);
}

TEST(MovieWriterTest, EachStepReportsItsFailure)
{
    QTemporaryDir dir;
    {
        MovieWriter writer;
        EXPECT_FALSE(writer.Open(dir.filePath(QStringLiteral("missing/folder.mov")), 64, 48));
        EXPECT_FALSE(writer.ErrorMessage().isEmpty());
        EXPECT_FALSE(writer.Append(NumberedFrame(64, 48, 0), 10));
        EXPECT_FALSE(writer.Finish());
    }
    {
        MovieWriter writer;
        EXPECT_FALSE(writer.Open(dir.filePath(QStringLiteral("odd.mov")), 63, 48));
        EXPECT_TRUE(writer.ErrorMessage().contains(QStringLiteral("63 x 48")));
    }
    {
        MovieWriter writer;
        ASSERT_TRUE(writer.Open(dir.filePath(QStringLiteral("empty.mov")), 64, 48));
        EXPECT_FALSE(writer.Finish());
        EXPECT_FALSE(writer.ErrorMessage().isEmpty());
    }
    {
        MovieWriter writer;
        ASSERT_TRUE(writer.Open(dir.filePath(QStringLiteral("rates.mov")), 64, 48));
        ASSERT_TRUE(writer.Append(NumberedFrame(64, 48, 0), 10));
        // The first frame fixed the rate at 10, so 30 is refused, as is a null picture at the
        // right rate. Neither refusal counts as a frame, and the index stays at 1.
        EXPECT_FALSE(writer.Append(NumberedFrame(64, 48, 1), 30));
        EXPECT_FALSE(writer.Append(QImage(), 10));
        EXPECT_EQ(writer.FrameIndex(), 1);
    }
    {
        // A colon in the name must not be read as a protocol.
        MovieWriter writer;
        const QString path = dir.filePath(QStringLiteral("pipe:1.mov"));
        ASSERT_TRUE(writer.Open(path, 64, 48)) << writer.ErrorMessage().toStdString();
        ASSERT_TRUE(writer.Append(NumberedFrame(64, 48, 0), 10));
        ASSERT_TRUE(writer.Finish());
        EXPECT_EQ(ProbeMovie(path).frames, 1);
    }
}

} // namespace
