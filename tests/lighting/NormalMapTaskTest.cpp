#include "lighting/GenerateNormalMapFromHeightmapTask.h"
#include "lighting/GPUTask.h"
#include "gl/ConvolutionKernel.h"
#include "gl/Texture.h"

#include "support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <QVector3D>

#include <algorithm>
#include <cmath>

namespace {

using NormalMap = ka::GenerateNormalMapFromHeightmapTask;

QImage Grey(int w, int h, int level)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(level, level, level));
    return image;
}

// The flat normal (0, 0, 1) as the maps store it.
QImage Flat(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(127, 127, 255));
    return image;
}

// Left to right from black to white.
QImage Ramp(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = x * 255 / (w - 1);
            image.setPixel(x, y, qRgb(v, v, v));
        }
    return image;
}

// Smooth bumps in all four channels, so every weight and both directions matter.
QImage Bumps(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double a = 0.5 + 0.5 * std::sin(x * 0.4) * std::cos(y * 0.3);
            const double b = 0.5 + 0.5 * std::cos(x * 0.25 + y * 0.5);
            image.setPixel(x, y, qRgba(int(255 * a), int(255 * b), int(255 * (1 - a)), 128 + int(127 * b)));
        }
    return image;
}

int WorstDistance(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// The map of one derivative kernel of size n applied as a whole: every weight of the normalised
// n x n kernel (and its transpose for the other slope) on the heights around each texel, rows in
// texture order (the picture's bottom row first), the edges clamped or repeated.
QImage WholeKernelMap(const QImage& picture, int n, bool repeat)
{
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    const int w = source.width(), h = source.height();
    ka::ConvolutionKernel kernel(n);
    kernel.SetSobel();
    kernel.Normalise();
    const QVector<float> ku = kernel.Values();
    kernel.Transpose();
    const QVector<float> kv = kernel.Values();
    const auto height = [&](int x, int y) {
        x = repeat ? (x % w + w) % w : std::clamp(x, 0, w - 1);
        y = repeat ? (y % h + h) % h : std::clamp(y, 0, h - 1);
        const QRgb c = source.pixel(x, h - 1 - y);
        return (qRed(c) * 8 + qGreen(c) * 4 + qBlue(c) * 2 + qAlpha(c)) / 15.0f / 255.0f;
    };
    const auto byte = [](float v) { return std::clamp(int(std::lround((v + 1.0f) * 0.5f * 255.0f)), 0, 255); };
    QImage map(w, h, QImage::Format_RGB32);
    const int k = n / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float du = 0.0f, dv = 0.0f;
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < n; ++c) {
                    const float s = height(x + c - k, y + r - k);
                    du += s * ku[r * n + c];
                    dv += s * kv[r * n + c];
                }
            const QVector3D normal = QVector3D(du, dv, 0.0625f).normalized();
            map.setPixel(x, h - 1 - y, qRgb(byte(-normal.x()), byte(-normal.y()), byte(normal.z())));
        }
    return map;
}

class NormalMapTaskTest : public ka::testing::GLTestFixture
{
protected:
    void TearDown() override
    {
        if (context())
            ka::GPUTask::ReleaseTasks(context());
        GLTestFixture::TearDown();
    }

    // The map made on the fixture's context, upright like the height map.
    QImage Make(const QImage& height, int repeat, float strength)
    {
        const auto texture = NormalMap::GenerateTexture(height, repeat, strength);
        EXPECT_EQ(texture->Width(), height.width());
        return texture->GetImage(0, 0).mirrored(false, true);
    }
};

TEST_F(NormalMapTaskTest, FlatAndTiltedMaps)
{
    // Strength 0: the flat map at the height map's size, through the offscreen context.
    const QImage flat = NormalMap::Generate(Ramp(24, 10), 0, 0.0f);
    ASSERT_EQ(flat.size(), QSize(24, 10));
    EXPECT_EQ(WorstDistance(flat, Flat(24, 10)), 0);

    // A constant height has no slope with either edge mode.
    QImage level(16, 16, QImage::Format_RGB32);
    level.fill(qRgb(128, 128, 255));
    for (int repeat : {0, 1})
        for (float strength : {0.3f, 1.0f, -0.6f})
            EXPECT_LE(WorstDistance(Make(Grey(16, 16, 90), repeat, strength), level), 1)
                << "repeat " << repeat << " strength " << strength;

    // Height rising to the right tilts the normal towards -x (red below the middle); sunk relief
    // mirrors x and y and keeps z.
    const QImage ramp = Ramp(32, 8);
    const QImage raised = Make(ramp, 0, 0.5f);
    const QImage sunk = Make(ramp, 0, -0.5f);
    const QRgb r = raised.pixel(16, 4);
    const QRgb s = sunk.pixel(16, 4);
    EXPECT_LT(qRed(r), 110);
    EXPECT_NEAR(qGreen(r), 128, 1);
    EXPECT_NEAR(qRed(s), 255 - qRed(r), 1);
    EXPECT_NEAR(qBlue(s), qBlue(r), 1);

    // At the right edge clamping repeats the last column; repeating reads the dark left edge,
    // which the derivative sees as a fall.
    const QImage clamped = Make(ramp, 0, 0.25f);
    const QImage repeated = Make(ramp, 1, 0.25f);
    EXPECT_LT(qRed(clamped.pixel(31, 4)), 128);
    EXPECT_GT(qRed(repeated.pixel(31, 4)), 128);
    EXPECT_EQ(WorstDistance(clamped.copy(4, 0, 24, 8), repeated.copy(4, 0, 24, 8)), 0);
}

TEST_F(NormalMapTaskTest, ProcessorPathGivesTheShadersBytes)
{
    const QImage bumps = Bumps(40, 28);
    // Single kernels, blends of two, sunk relief and strengths beyond the range.
    const float strengths[] = {0.25f, 0.375f, 0.6f, -0.5f, 0.9f, 1.0f, -1.7f};
    for (int repeat : {0, 1})
        for (float strength : strengths) {
            const QImage gpu = Make(bumps, repeat, strength);
            NormalMap::Current()->SetShadersUsable(false);
            const QImage cpu = Make(bumps, repeat, strength);
            NormalMap::Current()->SetShadersUsable(true);
            EXPECT_LE(WorstDistance(gpu, cpu), 1) << "repeat " << repeat << " strength " << strength;
            EXPECT_GT(WorstDistance(gpu, Flat(40, 28)), 20) << "the map has relief";
        }
    EXPECT_TRUE(NormalMap::Current()->ShadersUsable()) << "a 3.2 core context has shaders";
}

TEST_F(NormalMapTaskTest, EachSizeIsItsWholeKernel)
{
    // Strengths that pick one kernel each: 3 x 3 up to 9 x 9.
    const struct
    {
        float strength;
        int size;
    } kernels[] = {{0.25f, 3}, {0.5f, 5}, {0.75f, 7}, {1.0f, 9}};
    const QImage bumps = Bumps(37, 23);
    for (int repeat : {0, 1})
        for (const auto& k : kernels) {
            const QImage whole = WholeKernelMap(bumps, k.size, repeat != 0);
            EXPECT_LE(WorstDistance(Make(bumps, repeat, k.strength), whole), 1) << "repeat " << repeat << " size " << k.size;
            EXPECT_GT(WorstDistance(whole, Flat(37, 23)), 20) << "the map has relief";
        }
}

} // namespace
