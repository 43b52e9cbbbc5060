#pragma once

#include <QColor>
#include <QMatrix4x4>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <QVector2D>

#include <stb_truetype.h>

class QSize;

namespace ka {

class BitmapFont;
class ShaderProgram;
class Texture;
class VertexArray;

/// \brief Draws short single-line texts (the view's frame-rate and diagnostic lines) from a glyph
/// atlas baked once from a TrueType font: printable ASCII only, no kerning, no line breaks.
///
/// Built without GL; usable after Initialise with a context current. Between Begin and End one
/// unit is one pixel from the viewport's bottom-left corner.
class BitmapFontRenderer
{
public:
    static constexpr float kPixelHeight = 15.0f;
    static constexpr int kAtlasSize = 128;
    static constexpr int kFirstCharacter = 32;
    static constexpr int kCharacterCount = 96;
    static constexpr int kVertexCount = 1024;
    /// Glyphs one buffer fill holds; longer texts are drawn in several fills.
    static constexpr int kGlyphsPerFill = kVertexCount / 6;

    BitmapFontRenderer();
    /// Throws "Invalid font file" for a null or empty font.
    explicit BitmapFontRenderer(const QSharedPointer<BitmapFont>& font);
    ~BitmapFontRenderer();
    BitmapFontRenderer(const BitmapFontRenderer&) = delete;
    BitmapFontRenderer& operator=(const BitmapFontRenderer&) = delete;

    /// Bakes the glyph table and the atlas; the program and vertex array are made once.
    void Initialise(const QSharedPointer<BitmapFont>& font);
    void Release();

    bool Begin(const QSize& viewport);
    /// Alignment 1 or 2 centres the text on the baseline's x; anything else starts it there.
    void DrawText(const QVector2D& baseline, const QString& text, const QColor& colour, int alignment);
    void DrawText(const QVector2D& baseline, const QString& text, Qt::GlobalColor colour, int alignment);
    void End();

    float TextWidth(const QString& text) const;
    /// The screen quad (y up, whole pixels) and atlas rectangle of a glyph at the pen; advances the pen.
    void GlyphQuad(int glyph, QVector2D& pen, stbtt_aligned_quad& quad) const;

    const QVector<stbtt_bakedchar>& Glyphs() const { return m_glyphs; }
    QSharedPointer<Texture> Atlas() const { return m_atlas; }
    QSharedPointer<ShaderProgram> Program() const { return m_program; }
    QSharedPointer<VertexArray> Vertices() const { return m_vertexArray; }

    /// The glyph table entry of a character, or -1 for one the renderer skips.
    static int GlyphIndex(QChar c);

private:
    QVector<stbtt_bakedchar> m_glyphs;
    QSharedPointer<ShaderProgram> m_program;
    QSharedPointer<Texture> m_atlas;
    QSharedPointer<VertexArray> m_vertexArray;
    QMatrix4x4 m_savedProjection;
};

} // namespace ka
