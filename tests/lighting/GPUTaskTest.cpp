#include "lighting/GPUTask.h"
#include "lighting/GenerateCubemapFromEquirectangularProjectionTask.h"
#include "lighting/GenerateEquirectangularProjectionFromCubemapTask.h"
#include "gl/Texture.h"
#include "model/core/Exception.h"

#include "support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <QOpenGLContext>

#include <cmath>

namespace {

using ka::GPUTask;
using Kind1 = ka::GenerateCubemapFromEquirectangularProjectionTask;
using Kind3 = ka::GenerateEquirectangularProjectionFromCubemapTask;

constexpr double kPi = 3.141592653589793;

// A smooth panorama: longitude in red and green (no seam), latitude in blue.
QImage SmoothPanorama(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double a = 2.0 * kPi * (x + 0.5) / w;
            image.setPixel(x, y, qRgb(int(128 + 100 * std::cos(a)), int(128 + 100 * std::sin(a)),
                                      int(30 + 200.0 * (y + 0.5) / h)));
        }
    return image;
}

// Bilinear sample with repeat in both directions at texture coordinates (s, t), where t = 0 is the
// image's bottom row (the loader stores rows bottom first).
QColor SampleRepeat(const QImage& image, double s, double t)
{
    const int w = image.width();
    const int h = image.height();
    const double fx = s * w - 0.5;
    const double fy = t * h - 0.5;
    const int x0 = int(std::floor(fx));
    const int y0 = int(std::floor(fy));
    const double ax = fx - x0;
    const double ay = fy - y0;
    double c[3] = {0, 0, 0};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const int x = ((x0 + i) % w + w) % w;
            const int row = ((y0 + j) % h + h) % h;
            const QRgb p = image.pixel(x, h - 1 - row);
            const double wgt = (i ? ax : 1 - ax) * (j ? ay : 1 - ay);
            c[0] += wgt * qRed(p);
            c[1] += wgt * qGreen(p);
            c[2] += wgt * qBlue(p);
        }
    return QColor(int(std::lround(c[0])), int(std::lround(c[1])), int(std::lround(c[2])));
}

// The panorama colour a face texel shows by the conversion's formula: the face's square turned by
// its angles, sampled at (atan(z, x) / 2 pi, acos(y) / pi).
QColor ReferenceTexel(const QImage& map, int face, int column, int row, int size)
{
    static const double angles[6][2] = {{0, 180}, {0, 0}, {90, 90}, {-90, 90}, {0, 90}, {0, 270}};
    const double lx = 2.0 * (column + 0.5) / size - 1.0;
    const double ly = 2.0 * (row + 0.5) / size - 1.0;
    const double ax = angles[face][0] * kPi / 180.0;
    const double ay = angles[face][1] * kPi / 180.0;
    // Rx first, then Ry: the matrix Ry * Rx applied to the square's point.
    const double y1 = ly * std::cos(ax) - std::sin(ax);
    const double z1 = ly * std::sin(ax) + std::cos(ax);
    const double x = lx * std::cos(ay) + z1 * std::sin(ay);
    const double z = -lx * std::sin(ay) + z1 * std::cos(ay);
    const double r = std::sqrt(x * x + y1 * y1 + z * z);
    return SampleRepeat(map, std::atan2(z, x) / (2.0 * kPi), std::acos(y1 / r) / kPi);
}

int ChannelDistance(const QColor& a, QRgb b)
{
    return std::max({std::abs(a.red() - qRed(b)), std::abs(a.green() - qGreen(b)), std::abs(a.blue() - qBlue(b))});
}

class GPUTaskTest : public ka::testing::GLTestFixture
{
protected:
    void TearDown() override
    {
        EXPECT_EQ(GPUTask::SharedContextUsers(), 0);
        GLTestFixture::TearDown();
    }

    // Whether the fixture's context is current again on its own surface.
    bool CallerIsCurrent() const
    {
        QOpenGLContext* current = QOpenGLContext::currentContext();
        return current == context() && current->surface() == m_callerSurface;
    }

    void RememberCaller() { m_callerSurface = context()->surface(); }

    QSurface* m_callerSurface = nullptr;
};

TEST_F(GPUTaskTest, SharedContextLivesFromTheFirstAcquireToTheLastRelease)
{
    ASSERT_EQ(GPUTask::SharedContext(), nullptr);
    GPUTask::AcquireSharedContext();
    QOpenGLContext* shared = GPUTask::SharedContext();
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(QOpenGLContext::areSharing(shared, context()));
    GPUTask::AcquireSharedContext();
    EXPECT_EQ(GPUTask::SharedContext(), shared);
    GPUTask::ReleaseSharedContext();
    EXPECT_EQ(GPUTask::SharedContext(), shared);
    GPUTask::ReleaseSharedContext();
    EXPECT_EQ(GPUTask::SharedContext(), nullptr);
    EXPECT_EQ(QOpenGLContext::currentContext(), context());
}

TEST_F(GPUTaskTest, TasksBelongToTheirContextAndGoWithIt)
{
    // No context current: kinds 1 and 3 give nothing and register nothing.
    RememberCaller();
    context()->doneCurrent();
    EXPECT_TRUE(Kind1::Generate(SmoothPanorama(64, 32), 16, 16, 0).isNull());
    EXPECT_TRUE(Kind3::Generate(QImage(48, 64, QImage::Format_RGB32), 32, 16).isNull());
    EXPECT_EQ(GPUTask::TaskCount(nullptr), 0);
    ASSERT_TRUE(context()->makeCurrent(m_callerSurface));

    EXPECT_FALSE(Kind1::Generate(SmoothPanorama(64, 32), 16, 16, 0).isNull());
    EXPECT_EQ(GPUTask::TaskCount(context()), 1);
    // A context that never ran a task: nothing else changes.
    QOpenGLContext other;
    GPUTask::ReleaseTasks(&other);
    EXPECT_EQ(GPUTask::TaskCount(context()), 1);
    GPUTask::ReleaseTasks(context());
    EXPECT_EQ(GPUTask::TaskCount(context()), 0);
}

TEST_F(GPUTaskTest, OffscreenEntryPointsGiveTheCallersContextBackOnEveryExit)
{
    RememberCaller();
    const QImage map = SmoothPanorama(64, 32);
    EXPECT_EQ(Kind1::GenerateImages(map, 16, 16).size(), 6);
    EXPECT_TRUE(CallerIsCurrent());
    // A face size the cube cannot take makes the task throw inside the task context.
    EXPECT_THROW(Kind1::GenerateImages(map, 24, 24), ka::Exception);
    EXPECT_TRUE(CallerIsCurrent());

    context()->doneCurrent();
    EXPECT_EQ(Kind1::GenerateImages(map, 16, 16).size(), 6);
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    EXPECT_THROW(Kind1::GenerateImages(map, 16, 32), ka::Exception);
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    ASSERT_TRUE(context()->makeCurrent(m_callerSurface));

    // While the main window holds the context the tasks stay; they go with the last release.
    GPUTask::AcquireSharedContext();
    EXPECT_EQ(Kind1::GenerateImages(map, 16, 16).size(), 6);
    EXPECT_EQ(GPUTask::TaskCount(GPUTask::SharedContext()), 1);
    EXPECT_TRUE(CallerIsCurrent());
    GPUTask::ReleaseSharedContext();
    EXPECT_TRUE(CallerIsCurrent());
}

TEST_F(GPUTaskTest, CubeFacesFollowTheProjectionFormula)
{
    // Six colours: a cap at each pole and four longitude quarters centred on the axes.
    const QRgb colours[6] = {qRgb(200, 30, 30), qRgb(30, 200, 30), qRgb(30, 30, 200),
                             qRgb(200, 200, 30), qRgb(240, 240, 240), qRgb(20, 20, 20)};
    QImage six(128, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            const int quarter = ((x + 16) / 32) % 4;
            six.setPixel(x, y, y < 16 ? colours[4] : y >= 48 ? colours[5] : colours[quarter]);
        }
    const QVector<QImage> faces = Kind1::GenerateImages(six, 64, 64);
    ASSERT_EQ(faces.size(), 6);
    QSet<QRgb> seen;
    for (int f = 0; f < 6; ++f) {
        ASSERT_EQ(faces[f].size(), QSize(64, 64));
        const QColor expected = ReferenceTexel(six, f, 32, 32, 64);
        EXPECT_LE(ChannelDistance(expected, faces[f].pixel(32, 32)), 2) << "face " << f;
        seen.insert(faces[f].pixel(32, 32) & 0xffffff);
    }
    EXPECT_EQ(seen.size(), 6) << "each face looks at another colour";

    // Away from the centres too, on a smooth map (rows in storage order).
    const QImage smooth = SmoothPanorama(256, 128);
    const QVector<QImage> smoothFaces = Kind1::GenerateImages(smooth, 32, 32);
    int worst = 0;
    for (int f = 0; f < 6; ++f)
        for (int y = 2; y < 32; y += 7)
            for (int x = 3; x < 32; x += 7)
                worst = std::max(worst, ChannelDistance(ReferenceTexel(smooth, f, x, y, 32), smoothFaces[f].pixel(x, y)));
    EXPECT_LE(worst, 3);

    // The face size is the one asked for, whatever the map's.
    for (const QImage& face : Kind1::GenerateImages(SmoothPanorama(100, 37), 256, 256))
        EXPECT_EQ(face.size(), QSize(256, 256));
}

TEST_F(GPUTaskTest, EquirectangularFromTheCrossOfACubeGivesThePanoramaBack)
{
    const int w = 256;
    const int h = 128;
    const QImage map = SmoothPanorama(w, h);
    QImage cross;
    {
        const auto cube = Kind1::Generate(map, 128, 128, 0);
        ASSERT_FALSE(cube.isNull());
        cross = cube->GetImage(0, 1);
    }
    ASSERT_EQ(cross.size(), QSize(3 * 128, 4 * 128));
    const QImage back = Kind3::GenerateImage(cross, w, h);
    ASSERT_EQ(back.size(), QSize(w, h));
    // The two formulas meet with the panorama turned a quarter: the result's column c shows the
    // map's column c + w / 4, rows as they were.
    int worst = 0;
    for (int r = h / 5; r < h - h / 5; r += 3)
        for (int c = 0; c < w; c += 5) {
            const QRgb expected = map.pixel((c + w / 4) % w, r);
            worst = std::max(worst, ChannelDistance(QColor(expected), back.pixel(c, r)));
        }
    EXPECT_LE(worst, 4);
}

} // namespace
