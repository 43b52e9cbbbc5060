/*
 * Checks the turn matrix, the conversions between cube strips, cube crosses and longitude-latitude
 * maps, and the perspective views painted into and rendered out of such maps. Expected values come
 * from three places: formulas worked out in the test, a Python script run as a separate process,
 * and other conversions of the same library used as a reference. The strip helper and its slot
 * colours are shared, so a slot keeps its colour across cases. Raw buffers are addressed through
 * PixelBufferStride, and maps put longitude 0 in column 0 and the poles in the first and last
 * rows.
 */
#include "lighting/image/EquirectangularProjection.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <cmath>
#include <vector>

namespace {

constexpr double kEqPi = 3.14159265358979323846;

// The script's first argument picks its job: "rotation" prints matrices for a list of angles,
// "view" writes a rendered view to a file.
QString EqScript()
{
    return ka::testing::SourceDir() + QStringLiteral("/tests/lighting/image/equirect_reference.py");
}

// Colours of the six strip slots.
const QRgb kEqSlotColours[6] = {qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(0, 0, 255),
                                qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(255, 0, 255)};

// Builds a 6f x f image in which slot s fills columns s * f to s * f + f - 1 with its flat colour.
// With f = 256, slot 2 is blue from column 512 to 767.
QImage EqSixColourStrip(int f)
{
    QImage strip(6 * f, f, QImage::Format_RGB32);
    for (int slot = 0; slot < 6; ++slot)
        for (int y = 0; y < f; ++y)
            for (int x = 0; x < f; ++x)
                strip.setPixel(slot * f + x, y, kEqSlotColours[slot]);
    return strip;
}

// The largest difference of a single channel, alpha left out: (10, 20, 30) against (12, 15, 30)
// gives 5. A bound on it therefore holds for red, green and blue separately.
int EqDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

TEST(EquirectangularProjectionTest, YawPitchRollMatchesTheProductOfAxisTurns)
{
    double m[9];
    ka::YawPitchRollMatrix(0.0, 0.0, 0.0, m);
    // Indices 0, 4 and 8 are the diagonal of the 3 x 3 matrix, so no turn at all must give exactly
    // the identity.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m[i], i % 4 == 0 ? 1.0 : 0.0) << i;
    ka::YawPitchRollMatrix(kEqPi / 2.0, 0.0, 0.0, m);
    // The image of (1, 0, 0) is the first column.
    EXPECT_NEAR(m[0], 0.0, 1e-15);
    EXPECT_NEAR(m[3], -1.0, 1e-15);
    EXPECT_NEAR(m[6], 0.0, 1e-15);

    // Each axis alone comes first, so a wrong sign or axis shows by itself; then mixed turns, and
    // last a pitch of 90 degrees, where yaw and roll turn about the same line.
    const double angles[][3] = {{0.3, 0.0, 0.0}, {0.0, -0.7, 0.0}, {0.0, 0.0, 1.1}, {0.4, 0.5, 0.6},
                                {-2.5, 1.2, -0.3}, {3.0, -1.4, 2.2}, {kEqPi, kEqPi / 2.0, 0.0}};
    QStringList arguments{EqScript(), QStringLiteral("rotation")};
    // Seventeen significant digits carry a double through text unchanged, so both sides start from
    // the same angles.
    for (const auto& a : angles)
        for (double v : a)
            arguments << QString::number(v, 'g', 17);
    QString output;
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("/usr/bin/python3"), arguments, &output), 0) << qPrintable(output);
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line per angle triple is required before the loop, because the line number k also
    // indexes angles.
    ASSERT_EQ(lines.size(), int(std::size(angles)));
    for (int k = 0; k < lines.size(); ++k) {
        const QStringList values = lines[k].split(QLatin1Char(' '));
        ASSERT_EQ(values.size(), 9);
        ka::YawPitchRollMatrix(angles[k][0], angles[k][1], angles[k][2], m);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(m[i], values[i].toDouble(), 1e-12) << k << " " << i;
    }
}

TEST(EquirectangularProjectionTest, SixColourStripGivesTheMap)
{
    const QImage map = ka::CubeStripToEquirectangular(EqSixColourStrip(256), 2048, 1024);
    ASSERT_EQ(map.size(), QSize(2048, 1024));
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 2048; ++x)
            ASSERT_EQ(qAlpha(map.pixel(x, y)), 255) << x << "," << y;
    // Along a pole's row every column looks in the same direction, so one face must colour it from
    // end to end. The mask drops alpha, which the loop above has already checked.
    for (int x = 0; x < 2048; x += 97) {
        EXPECT_EQ(map.pixel(x, 0) & 0xFFFFFF, kEqSlotColours[0] & 0xFFFFFF) << x;
        EXPECT_EQ(map.pixel(x, 1023) & 0xFFFFFF, kEqSlotColours[4] & 0xFFFFFF) << x;
    }
    // Row 512 lies next to the equator. With 2047 steps for 360 degrees, column 0 is longitude 0
    // and column 1024 about 180.
    EXPECT_EQ(map.pixel(0, 512) & 0xFFFFFF, kEqSlotColours[5] & 0xFFFFFF);
    EXPECT_EQ(map.pixel(1024, 512) & 0xFFFFFF, kEqSlotColours[2] & 0xFFFFFF);
    // The sides: yaw 90 degrees looks at longitude 90 and yaw 270 at longitude 270.
    EXPECT_EQ(map.pixel(512, 512) & 0xFFFFFF, kEqSlotColours[1] & 0xFFFFFF);
    // Column 1535 is 2047 - 512, the mirror of the column checked just before.
    EXPECT_EQ(map.pixel(1535, 512) & 0xFFFFFF, kEqSlotColours[3] & 0xFFFFFF);

    // And back: each face keeps its colour at its centre.
    const QImage strip = ka::EquirectangularToCubeStrip(map, 64);
    ASSERT_EQ(strip.size(), QSize(384, 64));
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ(strip.pixel(slot * 64 + 32, 32) & 0xFFFFFF, kEqSlotColours[slot] & 0xFFFFFF) << slot;

    // Sizes that would take gigabytes, and strips too short for six faces, are refused.
    EXPECT_TRUE(ka::EquirectangularToCubeStrip(map, 100000).isNull());
    EXPECT_TRUE(ka::CubeStripToEquirectangular(strip, 1 << 20, 1 << 19).isNull());
    // Six faces of height 64 need 384 columns; this piece has 300.
    EXPECT_TRUE(ka::CubeStripToEquirectangular(strip.copy(0, 0, 300, 64), 128, 64).isNull());
}

// The strip's conversion works each map pixel out once; it must leave exactly what the six faces
// painted in turn through PerspectiveToEquirectangular leave (the later faces over the earlier
// ones on the seams), on noise strips of several face and map sizes.
TEST(EquirectangularProjectionTest, StripConversionEqualsTheFacesPaintedInTurn)
{
    // Yaw and pitch in degrees for slots 0 to 5. With a field of view of 90 degrees each, the six
    // views together close the sphere.
    const float views[6][2] = {{180, 90}, {90, 0}, {180, 0}, {270, 0}, {180, -90}, {0, 0}};
    // Angles are multiplied in single precision. The comparison below tolerates no differing
    // pixel, so a change of precision here could shift a sample enough to fail it.
    const float degree = 0.017453292f;
    unsigned seed = 12345u;
    // A fixed seed makes the noise the same on each run. The unsigned product wraps modulo 2^32,
    // and bits 16 to 23 are taken: the first call yields 220.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0xFF;
    };
    // Face size, map width, map height: from faces of a single pixel, through odd sizes, to a map
    // taller than it is wide.
    const int sizes[][3] = {{1, 2, 2}, {7, 37, 19}, {32, 256, 128}, {33, 513, 257}, {64, 300, 400}};
    for (const auto& size : sizes) {
        const int f = size[0], w = size[1], h = size[2];
        QImage strip(6 * f, f, QImage::Format_ARGB32);
        for (int y = 0; y < f; ++y)
            for (int x = 0; x < 6 * f; ++x)
                strip.setPixel(x, y, qRgb(int(next()), int(next()), int(next())));
        const int stride = ka::PixelBufferStride(w, 3);
        std::vector<unsigned char> expected(size_t(stride) * size_t(h), 0);
        for (int slot = 0; slot < 6; ++slot) {
            // Slot 5 lies in the strip turned by 180 degrees. Mirroring it on both axes brings
            // strip pixel (f - 1, f - 1) of that face to (0, 0) before it is painted.
            QImage face = strip.copy(slot * f, 0, f, f);
            if (slot == 5)
                face = face.mirrored(true, true);
            const int faceStride = ka::PixelBufferStride(f, 3);
            std::vector<unsigned char> view(size_t(faceStride) * size_t(f), 0);
            for (int y = 0; y < f; ++y)
                for (int x = 0; x < f; ++x) {
                    const QRgb pixel = face.pixel(x, y);
                    unsigned char* out = view.data() + size_t(y) * faceStride + size_t(x) * 3;
                    out[0] = uchar(qRed(pixel));
                    out[1] = uchar(qGreen(pixel));
                    out[2] = uchar(qBlue(pixel));
                }
            // All six calls paint into the same buffer, so the slot order decides which face owns
            // a seam pixel.
            ka::PerspectiveToEquirectangular(views[slot][0] * degree, views[slot][1] * degree, 0.0,
                                             float(kEqPi / 2.0), expected.data(), w, h, 3, view.data(), f, f, 3,
                                             ka::SampleBilinear);
        }
        const QImage map = ka::CubeStripToEquirectangular(strip, w, h);
        ASSERT_EQ(map.size(), QSize(w, h));
        // Differences are counted rather than asserted one by one, so a failure reports one number
        // per size. The alpha of 255 in the comparison also demands an opaque map.
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char* in = expected.data() + size_t(y) * stride + size_t(x) * 3;
                if (map.pixel(x, y) != qRgba(in[0], in[1], in[2], 255))
                    ++differing;
            }
        EXPECT_EQ(differing, 0) << "face " << f << ", map " << w << " x " << h;
        // Asked again, also with a strip of its own with the same pixels: the map made before. Another
        // size, or one pixel changed, makes a new one.
        EXPECT_EQ(ka::CubeStripToEquirectangular(strip.copy(), w, h).cacheKey(), map.cacheKey());
        // Equal cache keys mean that the same image data was handed back. The copy above has a key
        // of its own, so finding the earlier map has to rest on the pixels and not on the strip's
        // key.
        EXPECT_NE(ka::CubeStripToEquirectangular(strip, w + 1, h).cacheKey(), map.cacheKey());
        QImage changed = strip;
        // Inverting the three colour channels guarantees a different pixel whatever the noise put
        // there. Writing to it detaches this image, so strip itself stays as it was.
        changed.setPixel(0, 0, strip.pixel(0, 0) ^ 0x00FFFFFFu);
        EXPECT_NE(ka::CubeStripToEquirectangular(changed, w, h).cacheKey(), map.cacheKey());
    }
}

// A map whose colour codes the direction of each pixel goes through a strip and back.
TEST(EquirectangularProjectionTest, DirectionCodedMapSurvivesTheStrip)
{
    const int w = 512, h = 256;
    QImage map(w, h, QImage::Format_RGB32);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            // Dividing by h - 1 puts the poles exactly on rows 0 and 255; likewise columns 0 and
            // 511 are the same meridian.
            const double lat = (double(r) / (h - 1) - 0.5) * kEqPi;
            const double lon = double(c) / (w - 1) * 2.0 * kEqPi;
            // Maps a component from -1..1 to 0..255: -1 gives 0, 0 gives 128 and 1 gives 255.
            // Directions close together get close colours, so a misplaced or turned face shows as
            // a large difference.
            auto code = [](double v) { return int(std::lround(127.5 * (v + 1.0))); };
            map.setPixel(c, r, qRgb(code(std::cos(lat) * std::cos(lon)), code(std::cos(lat) * std::sin(lon)),
                                    code(std::sin(lat))));
        }
    const QImage back = ka::CubeStripToEquirectangular(ka::EquirectangularToCubeStrip(map, 256), w, h);
    ASSERT_EQ(back.size(), map.size());
    int worst = 0;
    for (int r = 4; r < h - 4; ++r)
        for (int c = 4; c < w - 4; ++c)
            worst = std::max(worst, EqDistance(back.pixel(c, r), map.pixel(c, r)));
    // At the equator one column changes a channel by at most about 1.6 (2 pi / 511 * 127.5), so 6
    // leaves room for two resamplings and their rounding, but only for a shift of a few pixels.
    EXPECT_LE(worst, 6);
}

// Both crosses must give the very map that the equivalent strip gives. The tiles are flat colours,
// so the comparison depends on where each tile is taken from.
TEST(EquirectangularProjectionTest, CrossesOfBothLayouts)
{
    const int f = 256;
    // Tile positions of strip slots 0 to 5 in each cross, in face units.
    const int vertical[6][2] = {{1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}, {1, 3}};
    // The layouts differ in slot 5 alone: below the column in the vertical cross, at the right end
    // of the row in the horizontal one.
    const int horizontal[6][2] = {{1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}, {3, 1}};
    QImage v(3 * f, 4 * f, QImage::Format_RGB32), hz(4 * f, 3 * f, QImage::Format_RGB32);
    // White is no slot's colour, so a sample taken from an unused tile would show in the result.
    v.fill(Qt::white);
    hz.fill(Qt::white);
    QPainter pv(&v), ph(&hz);
    for (int slot = 0; slot < 6; ++slot) {
        pv.fillRect(vertical[slot][0] * f, vertical[slot][1] * f, f, f, QColor(kEqSlotColours[slot]));
        ph.fillRect(horizontal[slot][0] * f, horizontal[slot][1] * f, f, f, QColor(kEqSlotColours[slot]));
    }
    // The painters are ended before the images are read, so that all painting is complete.
    pv.end();
    ph.end();
    const QImage strip = ka::CubeStripToEquirectangular(EqSixColourStrip(f), 4 * f, 2 * f);
    for (const QImage& map : {ka::CubeCrossToEquirectangular(v), ka::HorizontalCubeCrossToEquirectangular(hz)}) {
        ASSERT_EQ(map.size(), QSize(1024, 512));
        EXPECT_EQ(map, strip);
    }
}

// Follows what a view may change in a map: colour and alpha under opaque pixels, alpha alone under
// transparent ones, and nothing elsewhere.
TEST(EquirectangularProjectionTest, ViewsLeaveWhatTheyDoNotCover)
{
    const int mw = 64, mh = 32, vw = 16, vh = 16;
    const int mapStride = ka::PixelBufferStride(mw, 4);
    // The view holds only 0 and 255, so a pixel of four sevens is one that was not written.
    std::vector<unsigned char> map(size_t(mapStride) * mh, 7);
    // A four-channel view: left half transparent red, right half opaque green.
    const int viewStride = ka::PixelBufferStride(vw, 4);
    std::vector<unsigned char> view(size_t(viewStride) * vh);
    for (int y = 0; y < vh; ++y)
        for (int x = 0; x < vw; ++x) {
            unsigned char* p = view.data() + y * viewStride + 4 * x;
            const bool opaque = x >= vw / 2;
            p[0] = opaque ? 0 : 255;
            p[1] = opaque ? 255 : 0;
            p[2] = 0;
            p[3] = opaque ? 255 : 0;
        }
    ka::PerspectiveToEquirectangular(0.0, 0.0, 0.0, kEqPi / 3.0, map.data(), mw, mh, 4, view.data(), vw, vh, 4,
                                     ka::SampleBilinear);
    int opaque = 0, transparent = 0;
    for (int r = 0; r < mh; ++r)
        for (int c = 0; c < mw; ++c) {
            const unsigned char* p = map.data() + r * mapStride + 4 * c;
            const double lat = (double(r) / (mh - 1) - 0.5) * kEqPi;
            // The product of the two cosines is the cosine of the angle to the view's axis, so 0.5
            // or less means 60 degrees or more away. The view reaches 30 degrees to its sides and
            // about 39 to its corners. Pixels between its edge and 60 degrees may be untouched and
            // are then not counted.
            const double lon = double(c) / (mw - 1) * 2.0 * kEqPi;
            const bool untouched = p[0] == 7 && p[1] == 7 && p[2] == 7 && p[3] == 7;
            // Behind the view (and far outside its 60 degrees) nothing changes.
            if (std::cos(lat) * std::cos(lon) <= 0.5) {
                EXPECT_TRUE(untouched) << c << "," << r;
            } else if (p[3] == 0) {
                // A transparent view pixel keeps the colour; the map takes its alpha byte.
                ++transparent;
                EXPECT_TRUE(p[0] == 7 && p[1] == 7 && p[2] == 7) << c << "," << r;
            } else if (!untouched) {
                ++opaque;
                // Where the two halves meet, a blend does not pass either: an alpha of 128, say,
                // would land in this branch and fail.
                EXPECT_TRUE(p[0] == 0 && p[1] == 255 && p[2] == 0 && p[3] == 255) << c << "," << r;
            }
        }
    // Without these counts the loop would also pass if the view had painted nothing.
    EXPECT_GT(opaque, 0);
    EXPECT_GT(transparent, 0);

    // A three-channel map from a transparent view: unchanged; the view rendered from a map whose
    // every direction lies inside it is written everywhere.
    std::vector<unsigned char> rgbMap(size_t(ka::PixelBufferStride(mw, 3)) * mh, 9);
    std::vector<unsigned char> clear(view.size(), 0);
    ka::PerspectiveToEquirectangular(0.0, 0.0, 0.0, kEqPi / 3.0, rgbMap.data(), mw, mh, 3, clear.data(), vw, vh, 4,
                                     ka::SampleBilinear);
    // Runs over the whole buffer, so bytes at the ends of rows must be unchanged too.
    for (unsigned char b : rgbMap)
        ASSERT_EQ(b, 9);
    // Every mix of nines is nine, so a 1 left in the picture is a byte that was not written. The
    // loops stop at 3 * vw because row padding is not part of the picture.
    std::vector<unsigned char> out(size_t(ka::PixelBufferStride(vw, 3)) * vh, 1);
    ka::EquirectangularToPerspective(0.5, 0.2, 0.0, kEqPi / 2.0, rgbMap.data(), mw, mh, 3, out.data(), vw, vh, 3,
                                     ka::SampleBilinear);
    for (int y = 0; y < vh; ++y)
        for (int x = 0; x < 3 * vw; ++x)
            ASSERT_EQ(out[y * ka::PixelBufferStride(vw, 3) + x], 9);
}

// OpenCV's remap with maps that numpy computes from the projection's conventions.
TEST(EquirectangularProjectionTest, PerspectiveMatchesOpenCvRemap)
{
    const int w = 512, h = 256;
    const int stride = ka::PixelBufferStride(w, 3);
    QByteArray map(stride * h, '\0');
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            auto* p = reinterpret_cast<unsigned char*>(map.data()) + r * stride + 3 * c;
            // The channels are smooth and stay within a byte: 28 to 228 here, the row number 0 to
            // 255 next, 38 to 218 last. The waves close after whole turns, so a view across
            // longitude 0 meets no jump in colour.
            p[0] = uchar(128 + 100 * std::sin(2.0 * kEqPi * c / w));
            p[1] = uchar(r);
            p[2] = uchar(128 + 90 * std::cos(4.0 * kEqPi * c / w) * std::sin(kEqPi * r / h));
        }
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("remap"));
    const QString mapPath = folder + QStringLiteral("/map.rgb");
    QFile file(mapPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(map);
    // Closing flushes the file before the script, another process, opens it.
    file.close();
    struct Setting
    {
        // All three are in radians; roll is 0 on both sides.
        double yaw, pitch, fov;
    };
    const Setting settings[] = {{0.3, 0.1, 1.2}, {2.4, -0.6, 1.6}, {-1.1, 1.2, 0.7}};
    const int vw = 160, vh = 120;
    const int viewStride = ka::PixelBufferStride(vw, 3);
    for (const Setting& s : settings) {
        std::vector<unsigned char> view(size_t(viewStride) * vh, 0);
        ka::EquirectangularToPerspective(s.yaw, s.pitch, 0.0, s.fov, reinterpret_cast<const unsigned char*>(map.constData()),
                                         w, h, 3, view.data(), vw, vh, 3, ka::SampleBilinear);
        const QString out = folder + QStringLiteral("/view.rgb");
        QString output;
        // The output path is the same for each setting, so a failed run must stop the test here,
        // or the previous setting's view would be read as the reference.
        ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("/usr/bin/python3"),
                                          {EqScript(), QStringLiteral("view"), mapPath, QString::number(w),
                                           QString::number(h), QString::number(s.yaw, 'g', 17),
                                           QString::number(s.pitch, 'g', 17), QStringLiteral("0"),
                                           QString::number(s.fov, 'g', 17), QString::number(vw), QString::number(vh), out},
                                          &output),
                  0)
            << qPrintable(output);
        QFile ref(out);
        ASSERT_TRUE(ref.open(QIODevice::ReadOnly));
        const QByteArray reference = ref.readAll();
        // Both buffers are indexed with viewStride below, so the script's file must have the same
        // row layout.
        ASSERT_EQ(reference.size(), int(view.size()));
        int worst = 0;
        // Leaves out a border of two pixels; x counts bytes, from 6 up to 473. The reference goes
        // through uchar because a plain char may be signed and would turn 200 into -56.
        for (int y = 2; y < vh - 2; ++y)
            for (int x = 3 * 2; x < 3 * (vw - 2); ++x)
                worst = std::max(worst, std::abs(int(view[y * viewStride + x]) - int(uchar(reference[y * viewStride + x]))));
        EXPECT_LE(worst, 2) << s.yaw << " " << s.pitch << " " << s.fov;
    }
}

} // namespace
