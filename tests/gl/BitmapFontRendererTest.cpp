/*
 * Checks text drawing from the font atlas up to the finished picture. The atlas and glyph table
 * are compared with a separate stb_truetype bake, widths and quads with values worked out from
 * that table, and whole lines with a golden image or with each other. Draw is the common path for
 * pictures: it binds and clears a target, queues the lines between Begin and End, and reads the
 * pixels back. The tests need the GL context of the fixture, and each makes its own renderer.
 */
#include "gl/BitmapFont.h"
#include "gl/BitmapFontRenderer.h"
#include "gl/RenderContext.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"

#include "support/CaughtException.h"
#include "support/GLTestFixture.h"
#include "support/GoldenImage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSize>

#include <cmath>
#include <vector>

namespace {

using ka::BitmapFontRenderer;

const QString kTextFontPath = QStringLiteral(":/resource/DroidSans.ttf");

class BitmapFontRendererTest : public ka::testing::GLTestFixture
{
protected:
    /// White text on black in a width x height target; the picture read back.
    QImage Draw(BitmapFontRenderer& text, int width, int height, const QVector<QPair<QVector2D, QString>>& lines,
                int alignment = 0)
    {
        BindTarget(width, height);
        ka::RenderContext::SetViewport(QRect(0, 0, width, height));
        gl()->glClearColor(0, 0, 0, 1);
        gl()->glClear(GL_COLOR_BUFFER_BIT);
        // Begin takes the target's size, and the pixels are read only after End, when the queued
        // glyphs have been drawn.
        text.Begin(QSize(width, height));
        for (const auto& line : lines)
            text.DrawText(line.first, line.second, Qt::white, alignment);
        text.End();
        return ReadPixels(width, height);
    }
};

TEST_F(BitmapFontRendererTest, AtlasIsTheBakedBitmapAndTheTableTheBakedCharacters)
{
    QFile file(kTextFontPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    std::vector<unsigned char> bitmap(128 * 128);
    std::vector<stbtt_bakedchar> chars(96);
    // Bakes 96 characters from code 32 on at a height of 15 pixels, so table entry i belongs to
    // code 32 + i; 'A' (65) is entry 33. The renderer must use these same settings for the
    // comparisons below to hold.
    stbtt_BakeFontBitmap(reinterpret_cast<const unsigned char*>(bytes.constData()), 0, 15.0f, bitmap.data(), 128,
                         128, 32, 96, chars.data());

    BitmapFontRenderer text(ka::BitmapFont::Make(kTextFontPath));
    ASSERT_EQ(text.Glyphs().size(), 96);
    for (int i = 0; i < 96; ++i) {
        const stbtt_bakedchar& a = text.Glyphs()[i];
        const stbtt_bakedchar& b = chars[size_t(i)];
        EXPECT_EQ(QVector<int>({a.x0, a.y0, a.x1, a.y1}), QVector<int>({b.x0, b.y0, b.x1, b.y1})) << i;
        EXPECT_EQ(a.xadvance, b.xadvance);
    }
    // GL hands rows bottom first: texture row r is bitmap row r, so texel coordinates are atlas pixels.
    std::vector<unsigned char> texels(128 * 128);
    ka::RenderContext::BindTexture(text.Atlas(), GL_TEXTURE0);
    gl()->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // One byte is read per texel, so the 128 x 128 texels fill the vector exactly and can be
    // compared with the bitmap byte for byte.
    gl()->glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, texels.data());
    ka::RenderContext::UnbindTexture(GL_TEXTURE0);
    EXPECT_TRUE(texels == bitmap);
    // Two blank atlases would also be equal, so the bake itself has to contain a fair number of
    // lit pixels.
    EXPECT_GT(std::count_if(bitmap.begin(), bitmap.end(), [](unsigned char v) { return v > 0; }), 500);

    // A second Initialise replaces the atlas only.
    const auto program = text.Program();
    const auto vertices = text.Vertices();
    const auto atlas = text.Atlas();
    text.Initialise(ka::BitmapFont::Make(kTextFontPath));
    EXPECT_EQ(text.Program(), program);
    EXPECT_EQ(text.Vertices(), vertices);
    EXPECT_NE(text.Atlas(), atlas);

    // Keeps the first line of the exception's message, so that further lines do not enter the
    // comparison.
    const auto message = [](auto f) { return ka::testing::CaughtException(f).Message().section(QLatin1Char('\n'), 0, 0); };
    EXPECT_EQ(message([] { ka::BitmapFont::Make(QStringLiteral("/no/such.ttf")); }),
              QStringLiteral("Unable to load font file /no/such.ttf"));
    EXPECT_EQ(message([] { BitmapFontRenderer none{QSharedPointer<ka::BitmapFont>()}; }),
              QStringLiteral("Invalid font file"));
    // A font that was loaded and then cleared is refused with the same message as a null pointer.
    auto emptied = ka::BitmapFont::Make(kTextFontPath);
    emptied->Clear();
    EXPECT_EQ(message([&] { BitmapFontRenderer none(emptied); }), QStringLiteral("Invalid font file"));
}

TEST_F(BitmapFontRendererTest, WidthsSkipForeignCharactersAndQuadsLieOnWholePixels)
{
    BitmapFontRenderer text(ka::BitmapFont::Make(kTextFontPath));
    const stbtt_bakedchar& a = text.Glyphs()['A' - 32];
    const stbtt_bakedchar& space = text.Glyphs()[0];
    const auto boxWidth = [](const stbtt_bakedchar& g) { return double(g.x1 - g.x0); };
    struct Case
    {
        QString text;
        double width;
    };
    // Codes outside 32 to 127 neither add width nor move the pen, so the last row expects the same
    // width as "A ". The width ends at the right side of the last glyph's box plus 0.5, not at its
    // advance.
    const Case cases[] = {
        {QString(), 0.0},
        {QStringLiteral("\t\n\x1f"), 0.0},
        {QStringLiteral("\u00e9\u20ac"), 0.0},
        {QStringLiteral("A"), std::floor(a.xoff + 0.5) + boxWidth(a) + 0.5},
        // Measured at the last accepted character: a trailing space counts its own box and rounding.
        {QStringLiteral("A "), std::floor(a.xadvance + space.xoff + 0.5) + boxWidth(space) + 0.5},
        {QStringLiteral("\u00e9A\u20ac "), std::floor(a.xadvance + space.xoff + 0.5) + boxWidth(space) + 0.5},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(text.TextWidth(c.text), float(c.width)) << c.text.toStdString();

    for (const QVector2D start : {QVector2D(10.3f, 20.7f), QVector2D(0.5f, 0.5f), QVector2D(3.99f, 7.01f)}) {
        QVector2D pen = start;
        for (int glyph : {'A' - 32, 'g' - 32, '.' - 32}) {
            const stbtt_bakedchar& g = text.Glyphs()[glyph];
            // Taken before the call, because GlyphQuad moves the pen on by the glyph's advance.
            const float x = pen.x();
            stbtt_aligned_quad q;
            text.GlyphQuad(glyph, pen, q);
            for (float corner : {q.x0, q.y0, q.x1, q.y1})
                EXPECT_EQ(corner, std::floor(corner));
            // Only the quad is rounded down to whole pixels; the pen keeps its fraction, as the
            // check of pen.x() below shows. Rounding the pen as well would let the error grow
            // along a line.
            EXPECT_EQ(q.x0, std::floor(x + g.xoff));
            // Here y grows upward while the atlas offset grows downward, so yoff is subtracted: at
            // y = 20.7 a yoff of -11 puts the top edge at floor(31.7) = 31.
            EXPECT_EQ(q.y0, std::floor(start.y() - g.yoff));
            EXPECT_EQ(q.y0 - q.y1, float(g.y1 - g.y0)) << "the top edge carries the top atlas row";
            EXPECT_FLOAT_EQ(q.s0 * 128, float(g.x0));
            EXPECT_FLOAT_EQ(q.t1 * 128, float(g.y1));
            EXPECT_FLOAT_EQ(pen.x(), x + g.xadvance);
            EXPECT_EQ(pen.y(), start.y());
        }
    }
}

TEST_F(BitmapFontRendererTest, FrameRateLineMatchesItsGoldenAndCentringIsOneRule)
{
    BitmapFontRenderer text(ka::BitmapFont::Make(kTextFontPath));
    constexpr int w = 160;
    constexpr int h = 24;
    QMatrix4x4 before;
    // A perspective matrix stands out from the identity or a pixel projection, so the check after
    // drawing shows that the caller's own matrix came back.
    before.perspective(40, 1, 1, 10);
    ka::RenderContext::SetMatrix(ka::RenderContext::Projection, before);
    const QImage line = Draw(text, w, h, {{QVector2D(0, h - 15), QStringLiteral("FPS : 60 AVG : 59")}});
    EXPECT_TRUE(ka::testing::MatchesGolden(line, QStringLiteral("gl"), QStringLiteral("fps-line"), 2, 4));
    EXPECT_EQ(ka::RenderContext::GetMatrix(ka::RenderContext::Projection), before);
    EXPECT_EQ(GetInteger(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_TRUE(gl()->glIsEnabled(GL_BLEND));

    const QString label = QStringLiteral("Centre me");
    const QImage one = Draw(text, w, h, {{QVector2D(80, 6), label}}, 1);
    // Alignments 1 and 2 both centre the text on x = 80, which equals a left-aligned start at 80
    // minus half of TextWidth. The comparison with alignment 0 shows that the shift is visible at
    // all, and the value 5 acts like 0.
    const QImage two = Draw(text, w, h, {{QVector2D(80, 6), label}}, 2);
    const QImage left = Draw(text, w, h, {{QVector2D(80 - 0.5f * text.TextWidth(label), 6), label}}, 0);
    EXPECT_EQ(one, two);
    EXPECT_EQ(one, left);
    EXPECT_NE(one, Draw(text, w, h, {{QVector2D(80, 6), label}}, 0));
    EXPECT_EQ(Draw(text, w, h, {{QVector2D(80, 6), label}}, 5), Draw(text, w, h, {{QVector2D(80, 6), label}}, 0));
}

TEST_F(BitmapFontRendererTest, LongTextDrawsInFillsAndLeavesTheBufferUsable)
{
    BitmapFontRenderer text(ka::BitmapFont::Make(kTextFontPath));
    const QString many(400, QLatin1Char('i'));
    constexpr int w = 2048;
    const QImage image = Draw(text, w, 20, {{QVector2D(0, 5), many}});
    EXPECT_FALSE(text.Vertices()->Bindings().first().buffer->IsLocked());
    // Lit columns beyond the first fill of 170 glyphs and up to the end of the text.
    const int firstFillEnd = int(text.TextWidth(many.left(171)));
    const int end = int(text.TextWidth(many));
    // The text has to end inside the picture, otherwise there would be no columns left in which to
    // look for stray pixels.
    ASSERT_LT(end, w);
    int litPast = 0;
    int litBeyondEnd = 0;
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < 20; ++y) {
            const bool lit = qRed(image.pixel(x, y)) > 64;
            // Counts pixels rather than columns, since the sum runs over each y. The extra column
            // allowed in the next sum covers the end having been cut to an integer.
            litPast += lit && x > firstFillEnd && x < end;
            litBeyondEnd += lit && x > end + 1;
        }
    }
    EXPECT_GT(litPast, 100);
    EXPECT_EQ(litBeyondEnd, 0);
    const QImage after = Draw(text, 64, 20, {{QVector2D(0, 5), QStringLiteral("ok")}});
    EXPECT_NE(after, QImage(after.size(), after.format())) << "the next text still draws";
}

} // namespace
