/*
 * Tests how environment pictures are kept and converted: a JPEG cache whose copies share one file
 * until one of them stores or detaches, the packing of bytes, the change between a strip of six
 * cube faces and a cross, and the projection of a strip onto an equirectangular picture. The cube
 * tests use a strip with one plain colour per face, so a single pixel tells which face it came
 * from. Pixels that went through the cache are compared with an earlier read or within a
 * tolerance, since JPEG changes values.
 */
#include "formats/io/CubeMapLayout.h"
#include "lighting/image/FloatImage.h"
#include "model/core/Exception.h"
#include "scene/CachedJPGData.h"
#include "scene/Environment.h"
#include "scene/EnvironmentImageStorage.h"
#include "support/HostileInput.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using ka::FloatImage;

// The index is the face's place in the strip. The channels are 30 or 200 and no two faces share
// the same three, so one pixel is enough to tell a face.
const QColor kFaceColours[6] = {QColor(200, 30, 30), QColor(30, 200, 30), QColor(30, 30, 200),
                                QColor(200, 200, 30), QColor(30, 200, 200), QColor(200, 30, 200)};

// Six uniformly coloured faces side by side.
QImage FaceColouredStrip(int face)
{
    QImage strip(6 * face, face, QImage::Format_RGB32);
    QPainter painter(&strip);
    for (int k = 0; k < 6; ++k)
        painter.fillRect(k * face, 0, face, face, kFaceColours[k]);
    return strip;
}

QImage FilledCacheImage(int width, int height, const QColor& colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(CachedJPGDataTest, StoresNullAndRealImages)
{
    CachedJPGData cache;
    EXPECT_TRUE(cache.Get().isNull()) << "never stored into";
    cache.Set(QImage());
    EXPECT_TRUE(cache.Get().isNull());
    cache.Set(FilledCacheImage(600, 100, QColor(10, 120, 240)));
    const QImage image = cache.Get();
    ASSERT_EQ(image.size(), QSize(600, 100));
    const QColor centre = image.pixelColor(300, 50);
    // JPEG is lossy, so a channel may come back up to 4 steps of 255 away from the colour stored.
    EXPECT_NEAR(centre.red(), 10, 4);
    EXPECT_NEAR(centre.green(), 120, 4);
    EXPECT_NEAR(centre.blue(), 240, 4);
    cache.Set(QImage());
    EXPECT_TRUE(cache.Get().isNull()) << "a later store replaces the whole file";
}

// JPEG cannot hold an image wider than 65535 pixels: the store fails loudly and leaves no cache
// that claims an image it does not hold.
// The cached bytes (a project's own, checked as they were read) are read back behind the same checks.
TEST(CachedJPGDataTest, EncodedPicturesTakeTheImageChecks)
{
    ka::testing::ExpectPictureRoad(QStringLiteral("cached"), [](const QString& path, bool) {
        CachedJPGData cache;
        cache.SetEncoded(ka::testing::ReadFileBytes(path));
        return cache.Get();
    });
}

TEST(CachedJPGDataTest, FailedJpegWriteIsReported)
{
    CachedJPGData cache;
    cache.Set(FilledCacheImage(8, 8, Qt::red));
    CachedJPGData copy = cache;
    // The copy still shares its file with cache here, so the failed store must leave that file
    // alone, and the copy goes on reading the 8 × 8 picture.
    EXPECT_THROW(copy.Store(FilledCacheImage(70000, 1, Qt::red)), ka::Exception);
    EXPECT_TRUE(copy.SharesWith(cache)) << "a failed store into a shared cache keeps sharing";
    EXPECT_EQ(copy.Get().size(), QSize(8, 8));
    // Letting go of the copy leaves cache as the only holder of its file. The failed Set then ends
    // with an empty cache, not with the 8 × 8 picture from before.
    copy = CachedJPGData();
    EXPECT_THROW(cache.Set(FilledCacheImage(70000, 1, Qt::red)), ka::Exception);
    EXPECT_TRUE(cache.Get().isNull());
}

// A project save reads an environment's caches on a pool thread while the view paints from its
// own copy: copies sharing one file, read and detached on several threads at once, all get the
// whole image.
TEST(CachedJPGDataTest, SharedCopiesReadOnSeveralThreadsAtOnce)
{
    CachedJPGData cache;
    cache.Set(FaceColouredStrip(64));
    // The reference is read from the cache and is not the strip itself, whose pixels JPEG may have
    // changed.
    const QImage expected = cache.Get();
    // This has to stand before the threads start: leaving the test while a thread is still
    // joinable would end the whole program.
    ASSERT_FALSE(expected.isNull());
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each closure holds its own copy of the cache, while expected is shared and only read.
        // Mismatches go into an atomic counter that is checked once after the joins: 4 × 25 = 100
        // shared reads, plus 5 from detached copies on thread 0, at i = 0, 5, 10, 15 and 20.
        threads.emplace_back([copy = cache, &expected, &wrong, t]() mutable {
            for (int i = 0; i < 25; ++i) {
                if (copy.Get() != expected)
                    ++wrong;
                if (t == 0 && i % 5 == 0) {
                    CachedJPGData own = copy;
                    own.Detach();
                    if (own.Get() != expected)
                        ++wrong;
                }
            }
        });
    }
    // The threads use expected and wrong by reference, so they must have ended before these go out
    // of scope.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(CachedJPGDataTest, CopiesShareUntilOneStores)
{
    CachedJPGData first;
    first.Set(FilledCacheImage(64, 32, Qt::red));
    CachedJPGData second = first;
    EXPECT_TRUE(second.SharesWith(first));
    EXPECT_TRUE(first.IsShared());

    // Detach after a Get: the copy must hold the whole file, wherever decoding left the position.
    const QImage before = first.Get();
    CachedJPGData third = first;
    third.Detach();
    EXPECT_FALSE(third.SharesWith(first));
    EXPECT_EQ(third.Get(), before);

    // Storing into a shared cache has to give this copy a file of its own; writing into the shared
    // one would change what first reads.
    second.Store(FilledCacheImage(16, 8, Qt::blue));
    EXPECT_FALSE(second.SharesWith(first));
    EXPECT_EQ(first.Get(), before);
    EXPECT_EQ(second.Get().size(), QSize(16, 8));
    EXPECT_FALSE(first.IsShared() && first.SharesWith(second));
}

TEST(EnvironmentBytesTest, DeflateInflateRoundTripAndDamage)
{
    QVector<unsigned char> bytes(300000);
    // The shifted part goes up by one every 512 bytes, so the pattern changes along the data:
    // bytes[1000] is the low byte of 7000 ^ 1, which is 89.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>((i * 7) ^ (i >> 9));
    const QVector<unsigned char> packed = ka::DeflateBytes(bytes);
    ASSERT_FALSE(packed.isEmpty());
    EXPECT_EQ(packed[0], 0x78) << "a zlib stream header";
    EXPECT_EQ(ka::InflateBytes(packed), bytes);

    QVector<unsigned char> cut = packed.mid(0, packed.size() / 2);
    EXPECT_TRUE(ka::InflateBytes(cut).isEmpty()) << "a stream cut short passes nothing on";
    QVector<unsigned char> corrupt = packed;
    // The damage starts at byte 10, so the two-byte zlib header stays whole and the error has to
    // be found in the packed data.
    for (int i = 10; i < 40; ++i)
        corrupt[i] = 0xFF;
    EXPECT_TRUE(ka::InflateBytes(corrupt).isEmpty());
    // Empty input and damaged input both give an empty result, so a caller cannot tell them apart
    // by it.
    EXPECT_TRUE(ka::InflateBytes({}).isEmpty());
}

TEST(CubeMapLayoutTest, CrossAndStripConvertBothWays)
{
    const QImage strip = FaceColouredStrip(8);
    const QImage cross = ka::StripToCubeMap(strip);
    // The cross is three faces wide and four high, 3 × 8 = 24 by 4 × 8 = 32. The probes sit in the
    // middle of a face: (12, 4) is column 1, row 0, (4, 12) is column 0, row 1, and (12, 28) is
    // column 1, row 3.
    ASSERT_EQ(cross.size(), QSize(24, 32));
    EXPECT_EQ(cross.pixelColor(0, 0), QColor(Qt::black)) << "outside the cross";
    EXPECT_EQ(cross.pixelColor(12, 4), kFaceColours[0]);
    EXPECT_EQ(cross.pixelColor(4, 12), kFaceColours[1]);
    EXPECT_EQ(cross.pixelColor(12, 28), kFaceColours[5]);
    // Turning the cross back has to give the strip pixel for pixel, which also covers the faces
    // not probed above.
    EXPECT_EQ(ka::CubeMapToStrip(cross), strip);
    EXPECT_TRUE(ka::CubeMapToStrip(QImage()).isNull());
}

TEST(CubeStripProjectionTest, SizesAndRejectedStrips)
{
    const ka::Environment environment;
    const FloatImage full = environment.CubeStripToFloatEquirectangular(FaceColouredStrip(100), 2048, 1024);
    EXPECT_EQ(full.Size(), QSize(2048, 1024));
    EXPECT_EQ(full.Channels(), 3);
    // A strip has to be six times as wide as it is high: 600 × 100 is taken above, while 500 × 100
    // gives a null result, as a null strip does.
    EXPECT_TRUE(environment.CubeStripToFloatEquirectangular(FilledCacheImage(500, 100, Qt::red), 2048, 1024).IsNull());
    EXPECT_TRUE(environment.CubeStripToFloatEquirectangular(QImage(), 2048, 1024).IsNull());
}

TEST(CubeStripProjectionTest, EachDirectionSeesItsFace)
{
    const int width = 512, height = 256;
    const FloatImage target =
        ka::Environment().CubeStripToFloatEquirectangular(FaceColouredStrip(32), width, height);
    ASSERT_FALSE(target.IsNull());
    struct Probe
    {
        const char* where;
        int u, v, face;
    };
    // Columns run through the full turn of yaw: u = 512 / 4 = 128 is 90 degrees and u = 3 × 512 /
    // 4 = 384 is 270. In the top and bottom rows the column makes no difference, since they look
    // straight up and down.
    const Probe probes[] = {
        {"straight ahead (yaw 0)", 0, height / 2, 5},     {"a quarter turn (yaw 90)", width / 4, height / 2, 1},
        {"behind (yaw 180)", width / 2, height / 2, 2},   {"three quarters (yaw 270)", 3 * width / 4, height / 2, 3},
        {"top row (pitch 90)", width / 3, 0, 0},          {"bottom row (pitch -90)", width / 3, height - 1, 4},
    };
    for (const Probe& p : probes) {
        const float* pixel = target.ConstPixel(p.u, p.v);
        const QColor& expected = kFaceColours[p.face];
        // Channels are scaled to the range 0 to 1: 200 becomes about 0.784 and 30 about 0.118, so
        // a wrong face misses by far more than the tolerance.
        EXPECT_NEAR(pixel[0], expected.redF(), 1e-4) << p.where;
        EXPECT_NEAR(pixel[1], expected.greenF(), 1e-4) << p.where;
        EXPECT_NEAR(pixel[2], expected.blueF(), 1e-4) << p.where;
    }
}

} // namespace
