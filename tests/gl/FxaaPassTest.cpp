#include "gl/FxaaPass.h"
#include "gl/RenderContext.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"

#include "support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>

namespace {

constexpr int kFxaaSize = 32;

class FxaaPassTest : public ka::testing::GLTestFixture
{
protected:
    /// The source through the pass into a kFxaaSize square target, read back.
    QImage Filter(ka::FxaaPass& pass, const QImage& source, bool keepAlpha)
    {
        BindTarget(kFxaaSize, kFxaaSize);
        ka::RenderContext::SetViewport(QRect(0, 0, kFxaaSize, kFxaaSize));
        ka::RenderContext::SetBlendMode(0);
        gl()->glClearColor(0, 0, 0, 0);
        gl()->glClear(GL_COLOR_BUFFER_BIT);
        QSharedPointer<ka::Texture> texture = ka::Texture::MakeFromImage(source, ka::Texture::NoCompression);
        texture->SetFilter(1);
        pass.Apply(texture, keepAlpha);
        // Source rows go up bottom first, so the read-back picture has the source's orientation.
        return ReadPixels(kFxaaSize, kFxaaSize).convertToFormat(QImage::Format_ARGB32);
    }
};

/// Pixels on and above the diagonal x >= y are a, the rest b.
QImage FxaaDiagonal(const QColor& a, const QColor& b)
{
    QImage image(kFxaaSize, kFxaaSize, QImage::Format_ARGB32);
    for (int y = 0; y < kFxaaSize; ++y)
        for (int x = 0; x < kFxaaSize; ++x)
            image.setPixelColor(x, y, x >= y ? a : b);
    return image;
}

int FxaaDiffering(const QImage& a, const QImage& b, int tolerance)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            n += std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                 std::abs(qBlue(p) - qBlue(q)) > tolerance || std::abs(qAlpha(p) - qAlpha(q)) > tolerance;
        }
    return n;
}

QImage FxaaWithAlpha(QImage image, int alpha)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor c = image.pixelColor(x, y);
            c.setAlpha(alpha);
            image.setPixelColor(x, y, c);
        }
    return image;
}

TEST_F(FxaaPassTest, FlatPicturesPassUnchangedAndAlphaFollowsTheVariant)
{
    ka::FxaaPass pass;
    QImage flat(kFxaaSize, kFxaaSize, QImage::Format_ARGB32);
    flat.fill(QColor(90, 140, 200, 100));
    EXPECT_EQ(FxaaDiffering(Filter(pass, flat, true), flat, 1), 0);
    EXPECT_EQ(FxaaDiffering(Filter(pass, flat, false), FxaaWithAlpha(flat, 255), 1), 0);
    QImage clear(kFxaaSize, kFxaaSize, QImage::Format_ARGB32);
    clear.fill(QColor(90, 140, 200, 0));
    EXPECT_EQ(FxaaDiffering(Filter(pass, clear, false), FxaaWithAlpha(clear, 255), 1), 0) << "opaque even over alpha 0";
}

TEST_F(FxaaPassTest, LumaEdgesAreSoftenedAndBlueEdgesAreNot)
{
    ka::FxaaPass pass;
    // White with alpha 255 against black with alpha 0: colour and alpha carry the same edge, so
    // blending both with one set of weights keeps them equal.
    const QImage edge = FxaaDiagonal(QColor(255, 255, 255, 255), QColor(0, 0, 0, 0));
    const QImage soft = Filter(pass, edge, true);
    int between = 0;
    int unequal = 0;
    int farChanged = 0;
    for (int y = 0; y < kFxaaSize; ++y)
        for (int x = 0; x < kFxaaSize; ++x) {
            const QRgb p = soft.pixel(x, y);
            between += qRed(p) > 20 && qRed(p) < 235;
            unequal += std::abs(qAlpha(p) - qRed(p)) > 2;
            farChanged += std::abs(x - y) > 2 && p != edge.pixel(x, y);
        }
    EXPECT_GT(between, kFxaaSize / 2) << "the staircase is blended";
    EXPECT_EQ(unequal, 0);
    EXPECT_EQ(farChanged, 0);

    const QImage blue = FxaaDiagonal(QColor(0, 0, 255), QColor(0, 0, 0));
    EXPECT_EQ(FxaaDiffering(Filter(pass, blue, false), blue, 1), 0);
}

TEST_F(FxaaPassTest, StepFollowsTheSourceAndDepthTestEndsOnWithLessEqual)
{
    ka::FxaaPass pass;
    BindTarget(8, 8);
    ka::RenderContext::SetViewport(QRect(0, 0, 8, 8));
    ka::RenderContext::SetDepthTest(0);
    QSharedPointer<ka::Texture> source = ka::Texture::Make(640, 480, 2, 0, 0);
    pass.Apply(source, false);
    ASSERT_TRUE(pass.RgbProgram());
    EXPECT_TRUE(pass.RgbaProgram());
    const GLuint program = pass.RgbProgram()->Name();
    GLfloat step[2] = {};
    gl()->glGetUniformfv(program, gl()->glGetUniformLocation(program, "u_step"), step);
    EXPECT_FLOAT_EQ(step[0], 1.0f / 640.0f);
    EXPECT_FLOAT_EQ(step[1], 1.0f / 480.0f);
    EXPECT_TRUE(gl()->glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(GetInteger(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(GetInteger(GL_CURRENT_PROGRAM), GLint(program));
}

} // namespace
