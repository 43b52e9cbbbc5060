/*
 * Bakes a font into glyph metrics and an atlas texture, then draws text as textured quads, two
 * triangles to a glyph. Initialise has to run before Begin, and DrawText belongs between Begin,
 * which binds the program and atlas and sets a pixel projection, and End, which puts the earlier
 * projection back. GlyphIndex decides for both measuring and drawing which characters count, and
 * GlyphQuad moves the pen along as it places them. After Release, DrawText returns at once.
 */
#include "gl/BitmapFontRenderer.h"

#include "gl/BitmapFont.h"
#include "gl/RenderContext.h"
#include "gl/RenderScopes.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"
#include "model/core/Exception.h"

#include <QCoreApplication>
#include <QImage>
#include <QSize>

#include <cmath>
#include <vector>

namespace ka {

namespace {

constexpr float kTexel = 1.0f / float(BitmapFontRenderer::kAtlasSize);

} // namespace

BitmapFontRenderer::BitmapFontRenderer() = default;

BitmapFontRenderer::BitmapFontRenderer(const QSharedPointer<BitmapFont>& font)
{
    if (!font || font->IsEmpty())
        KA_THROW(QCoreApplication::translate("ka::BitmapFontRenderer", "Invalid font file"), 0);
    // The destructor does not run for an object whose constructor throws, so whatever Initialise
    // had already made is released here before the error goes on.
    try {
        Initialise(font);
    } catch (...) {
        Release();
        throw;
    }
}

BitmapFontRenderer::~BitmapFontRenderer()
{
    Release();
}

void BitmapFontRenderer::Initialise(const QSharedPointer<BitmapFont>& font)
{
    if (!font || font->IsEmpty())
        KA_THROW(QCoreApplication::translate("ka::BitmapFontRenderer", "Invalid font file"), 0);
    std::vector<unsigned char> bitmap(size_t(kAtlasSize) * kAtlasSize, 0);
    // The entries have to start at zero because stb stops at the first glyph that does not fit and
    // leaves the rest of the table untouched.
    m_glyphs.fill(stbtt_bakedchar(), kCharacterCount);
    // Glyphs that do not fit keep all-zero entries, which draw nothing and do not advance.
    stbtt_BakeFontBitmap(reinterpret_cast<const unsigned char*>(font->Data().constData()), 0, kPixelHeight,
                         bitmap.data(), kAtlasSize, kAtlasSize, kFirstCharacter, kCharacterCount, m_glyphs.data());

    // The loader uploads image rows bottom first, so flipping here makes atlas row r texture row r
    // and texture coordinates plain atlas pixels over 128.
    QImage image(kAtlasSize, kAtlasSize, QImage::Format_RGB32);
    for (int r = 0; r < kAtlasSize; ++r) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(kAtlasSize - 1 - r));
        for (int x = 0; x < kAtlasSize; ++x) {
            const int v = bitmap[size_t(r) * kAtlasSize + size_t(x)];
            // Format_RGB32 expects an alpha byte of 255.
            line[x] = qRgba(v, v, v, 255);
        }
    }
    QSharedPointer<Texture> atlas = Texture::MakeFromImage(image, Texture::RedChannel | Texture::NoCompression);
    atlas->SetFilter(1);
    m_atlas = atlas;

    if (!m_program)
        m_program = ShaderProgram::Create(QStringLiteral(":/resource/BitmapFont"));
    if (!m_vertexArray) {
        const QSharedPointer<VertexBuffer> vb = VertexBuffer::Make("2f2f", kVertexCount, 1);
        m_vertexArray =
            VertexArray::Create(vb, ShaderProgram::DefaultAttributes(QStringLiteral("a_vertex,a_multitexcoord0")));
    }
}

void BitmapFontRenderer::Release()
{
    if (m_vertexArray)
        m_vertexArray->Release();
    m_vertexArray.reset();
    m_atlas.reset();
    m_program.reset();
    // With an empty table TextWidth skips each character and gives 0.
    m_glyphs.clear();
}

bool BitmapFontRenderer::Begin(const QSize& viewport)
{
    // There is room for one saved projection, so Begin and End must not nest: a second Begin would
    // overwrite it with the pixel projection.
    m_savedProjection = RenderContext::GetMatrix(RenderContext::Projection);
    QMatrix4x4 ortho;
    ortho.ortho(0.0f, float(viewport.width()), 0.0f, float(viewport.height()), 0.0f, 1.0f);
    RenderContext::SetMatrix(RenderContext::Projection, ortho);
    RenderContext::SetCullMode(0);
    RenderContext::SetDepthTest(0);
    RenderContext::SetDepthWrite(false);
    RenderContext::SetBlendMode(1);
    RenderContext::UseProgram(m_program);
    if (m_program && m_atlas)
        RenderContext::BindTexture(m_atlas, m_program->GetTextureUnit(QStringLiteral("us_font")));
    return true;
}

// Cull mode, depth test and blending stay as Begin set them, and depth writing is turned on
// whatever it was before.
void BitmapFontRenderer::End()
{
    RenderContext::SetMatrix(RenderContext::Projection, m_savedProjection);
    RenderContext::SetDepthWrite(true);
}

int BitmapFontRenderer::GlyphIndex(QChar c)
{
    // Codes above 255 become 0 and so fall below the first character. The letter A (65) gives
    // entry 33, and code 127 gives the last one, 95.
    const int code = c.unicode() > 255 ? 0 : int(c.unicode());
    if (code < kFirstCharacter || code >= 128)
        return -1;
    return code - kFirstCharacter;
}

float BitmapFontRenderer::TextWidth(const QString& text) const
{
    double pen = 0.0;
    double width = 0.0;
    for (const QChar c : text) {
        const int index = GlyphIndex(c);
        if (index < 0 || index >= m_glyphs.size())
            continue;
        const stbtt_bakedchar& g = m_glyphs[index];
        const double roundX = std::floor(pen + double(g.xoff) + 0.5);
        // Each glyph overwrites the width, so the result is the right edge of the last counted
        // glyph, not the final pen. Two glyphs with xoff 1, width 7 and advance 8 give 1 + 7 + 0.5
        // = 8.5, then 9 + 7 + 0.5 = 16.5.
        width = roundX + double(g.x1 - g.x0) + 0.5;
        pen += double(g.xadvance);
    }
    return float(width);
}

void BitmapFontRenderer::GlyphQuad(int glyph, QVector2D& pen, stbtt_aligned_quad& quad) const
{
    const stbtt_bakedchar& g = m_glyphs[glyph];
    quad.x0 = std::floor(pen.x() + g.xoff);
    // stb measures yoff downwards from the baseline, hence the subtraction: a pen at y 10 and a
    // yoff of -11 put the top at 21, and a glyph 11 rows high then ends at 10.
    quad.y0 = std::floor(pen.y() - g.yoff);
    quad.x1 = quad.x0 + float(g.x1 - g.x0);
    quad.y1 = quad.y0 - float(g.y1 - g.y0);
    quad.s0 = float(g.x0) * kTexel;
    quad.t0 = float(g.y0) * kTexel;
    quad.s1 = float(g.x1) * kTexel;
    quad.t1 = float(g.y1) * kTexel;
    pen.setX(pen.x() + g.xadvance);
}

void BitmapFontRenderer::DrawText(const QVector2D& baseline, const QString& text, const QColor& colour,
                                  int alignment)
{
    if (!m_program || !m_vertexArray)
        return;
    QVector2D pen = baseline;
    if (alignment == 1 || alignment == 2)
        pen.setX(pen.x() - 0.5f * TextWidth(text));
    m_program->SetUniform("u_colour", colour);

    VertexBuffer& buffer = *m_vertexArray->Bindings().first().buffer;
    int next = 0;
    // One fill holds 170 glyphs; a longer text goes in several fills and draws.
    while (next < text.size()) {
        int count = 0;
        {
            VertexBufferLock lock(buffer);
            int glyphs = 0;
            // The pen and next carry over between fills, so 400 drawable characters go out as 170,
            // 170 and 60 glyphs.
            for (; next < text.size() && glyphs < kGlyphsPerFill; ++next) {
                const int index = GlyphIndex(text[next]);
                if (index < 0 || index >= m_glyphs.size())
                    continue;
                stbtt_aligned_quad q;
                GlyphQuad(index, pen, q);
                // y0 is the top edge here, so both triangles run counter-clockwise.
                buffer.Add(q.x0, q.y0, q.s0, q.t0);
                buffer.Add(q.x1, q.y1, q.s1, q.t1);
                buffer.Add(q.x1, q.y0, q.s1, q.t0);
                buffer.Add(q.x0, q.y0, q.s0, q.t0);
                buffer.Add(q.x0, q.y1, q.s0, q.t1);
                buffer.Add(q.x1, q.y1, q.s1, q.t1);
                ++glyphs;
            }
            count = glyphs * 6;
            // GL does not draw from a mapped buffer, so the lock has to end before Draw. A fill
            // that met only skipped characters has a count of 0 and draws nothing.
            lock.Unlock();
        }
        if (count > 0)
            RenderContext::Draw(0, m_vertexArray, count);
    }
}

void BitmapFontRenderer::DrawText(const QVector2D& baseline, const QString& text, Qt::GlobalColor colour,
                                  int alignment)
{
    DrawText(baseline, text, QColor(colour), alignment);
}

} // namespace ka
