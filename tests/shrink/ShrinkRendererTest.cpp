#include "shrink/ShrinkRenderer.h"
#include "shrink/SealedShrinkwrapNoPhysics.h"
#include "shrink/Shrinkwrap.h"

#include "gl/RenderContext.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"
#include "gl/IndexBuffer.h"
#include "gl/Viewport.h"

#include "support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstring>
#include <functional>

namespace {

using ka::RenderContext;
using ka::Shrinkwrap;

constexpr int kShrinkSize = 64;

// A film whose arrays a test sets directly, counting what the renderer reads.
class TestFilm : public Shrinkwrap
{
public:
    QVector2D LabelURange() const override { return labelRange; }
    QMatrix4x4 TextureMatrix() const override { return textureMatrix; }
    int VertexCount() const override { return positions.size(); }
    void GetVertices(float* xyz) const override
    {
        ++vertexReads;
        std::memcpy(xyz, positions.constData(), size_t(positions.size()) * sizeof(QVector3D));
    }
    bool HasNormals() const override { return !normals.isEmpty(); }
    void GetNormals(float* xyz) const override
    {
        ++normalReads;
        std::memcpy(xyz, normals.constData(), size_t(normals.size()) * sizeof(QVector3D));
    }
    void GetUVs(float* uv) const override
    {
        ++uvReads;
        std::memcpy(uv, uvs.constData(), size_t(uvs.size()) * sizeof(QVector2D));
    }
    int TriangleCount() const override { return triangles.size() / 3; }
    void GetTriangles(quint32* idx) const override
    {
        ++triangleReads;
        std::memcpy(idx, triangles.constData(), size_t(triangles.size()) * sizeof(quint32));
    }
    int LineCount() const override { return lines.size() / 2; }
    void GetLines(quint32* idx) const override
    {
        ++lineReads;
        std::memcpy(idx, lines.constData(), size_t(lines.size()) * sizeof(quint32));
    }
    ka::AABoundingBox BoundingBox() const override { return ka::AABoundingBox(positions, 0, positions.size()); }

    // A quad (x0, y0)-(x1, y1) in clip space at depth 0 with one u; counter-clockwise (facing the
    // viewer) unless flipped.
    void AddQuad(float x0, float y0, float x1, float y1, float u, bool flipped = false)
    {
        const quint32 base = quint32(positions.size());
        positions << QVector3D(x0, y0, 0) << QVector3D(x1, y0, 0) << QVector3D(x1, y1, 0) << QVector3D(x0, y1, 0);
        for (int k = 0; k < 4; ++k)
            uvs << QVector2D(u, 0);
        if (flipped)
            triangles << base << base + 2 << base + 1 << base << base + 3 << base + 2;
        else
            triangles << base << base + 1 << base + 2 << base << base + 2 << base + 3;
    }

    QVector<QVector3D> positions;
    QVector<QVector3D> normals;
    QVector<QVector2D> uvs;
    QVector<quint32> triangles;
    QVector<quint32> lines;
    QVector2D labelRange{0.1f, 1.0f};
    QMatrix4x4 textureMatrix;
    mutable int vertexReads = 0;
    mutable int normalReads = 0;
    mutable int uvReads = 0;
    mutable int triangleReads = 0;
    mutable int lineReads = 0;
};

class ShrinkRendererTest : public ka::testing::GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        BindTarget(kShrinkSize, kShrinkSize);
        RenderContext::SetMatrix(RenderContext::Projection, QMatrix4x4());
        RenderContext::SetMatrix(RenderContext::View, QMatrix4x4());
    }

    // Clears to the known background, draws the films in the given passes and reads the picture.
    QImage DrawFilms(ka::ShrinkRenderer& renderer, const QVector<Shrinkwrap*>& films, const QVector<int>& passes,
                     int renderFlags = 0)
    {
        gl()->glDisable(GL_DEPTH_TEST);
        gl()->glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        gl()->glClear(GL_COLOR_BUFFER_BIT);
        ka::Viewport viewport(QRect(0, 0, kShrinkSize, kShrinkSize), QRect(0, 0, kShrinkSize, kShrinkSize), QPoint(),
                              renderFlags);
        for (int pass : passes)
            renderer.Draw(films.constData(), films.size(), {}, viewport, pass);
        EXPECT_EQ(gl()->glGetError(), GLenum(GL_NO_ERROR));
        return ReadPixels(kShrinkSize, kShrinkSize);
    }

    // The pixel at clip-space (x, y).
    static QColor At(const QImage& image, float x, float y)
    {
        const int px = qBound(0, int((x + 1.0f) * 0.5f * kShrinkSize), kShrinkSize - 1);
        const int py = qBound(0, int((1.0f - (y + 1.0f) * 0.5f) * kShrinkSize), kShrinkSize - 1);
        return image.pixelColor(px, py);
    }

    static void ExpectColour(const QColor& c, int r, int g, int b, const char* where)
    {
        EXPECT_NEAR(c.red(), r, 2) << where;
        EXPECT_NEAR(c.green(), g, 2) << where;
        EXPECT_NEAR(c.blue(), b, 2) << where;
    }

    static int CountPixels(const QImage& image, const std::function<bool(const QColor&)>& test)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += test(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    }
};

// Over red, green 255 at alpha 128/255 gives (127, 128, 0); 0.25 more alpha gives (63, 192, 0).
TEST_F(ShrinkRendererTest, PlainFilmIsTranslucentGreenAndMoreOpaqueOutsideTheLabel)
{
    TestFilm film;
    film.AddQuad(-1, -1, 0, 1, 0.5f);             // label area, facing the viewer
    film.AddQuad(0, -1, 1, 1, 0.05f);             // outside the label range
    film.AddQuad(-1, -1, 1, 1, 0.5f, true);       // the inside layer
    ka::ShrinkRenderer renderer;

    const QImage outside = DrawFilms(renderer, {&film}, {1});
    ExpectColour(At(outside, -0.5f, 0), 127, 128, 0, "label area, pass 1");
    ExpectColour(At(outside, 0.5f, 0), 63, 192, 0, "outside the label, pass 1");

    // Pass 0 culls front faces, so only the inside layer shows.
    const QImage inside = DrawFilms(renderer, {&film}, {0});
    ExpectColour(At(inside, -0.5f, 0), 127, 128, 0, "inside layer, pass 0");
    ExpectColour(At(inside, 0.5f, 0), 127, 128, 0, "inside layer, pass 0");

    // A texture matrix moving u by 0.5 puts the left half outside the range and the right inside.
    QMatrix4x4 shift;
    shift.translate(0.5f, 0, 0);
    film.textureMatrix = shift;
    const QImage shifted = DrawFilms(renderer, {&film}, {1});
    ExpectColour(At(shifted, -0.5f, 0), 63, 192, 0, "u 1.0 wraps to 0, outside");
    ExpectColour(At(shifted, 0.5f, 0), 127, 128, 0, "u 0.55");

    // Null films are skipped; a count below 1 draws nothing.
    Shrinkwrap* films[] = {nullptr, &film};
    gl()->glClear(GL_COLOR_BUFFER_BIT);
    renderer.Draw(films, 0, {}, ka::Viewport(), 1);
    renderer.Draw(films, 1, {}, ka::Viewport(), 1);
    ExpectColour(At(ReadPixels(kShrinkSize, kShrinkSize), 0, 0), 255, 0, 0, "nothing drawn");
}

TEST_F(ShrinkRendererTest, FilmWithNormalsIsShinyAndDrawnInPassOneOnly)
{
    TestFilm film;
    film.AddQuad(-1, -1, 1, 1, 0.5f);
    film.AddQuad(-1, -1, 1, 1, 0.5f, true);
    film.normals.fill(QVector3D(0, 0, 1), film.positions.size());
    ka::ShrinkRenderer renderer;

    ExpectColour(At(DrawFilms(renderer, {&film}, {0}), 0, 0), 255, 0, 0, "pass 0 leaves it out");
    // Green 128 at alpha 128/255 over red; no environment texture reflects black.
    ExpectColour(At(DrawFilms(renderer, {&film}, {1}), 0, 0), 127, 64, 0, "pass 1, shiny program");
    EXPECT_EQ(renderer.VertexArrayFor(&film)->Bindings().size(), 3);

    // The flat membrane of a sealed bag has normals too, and is drawn the same way.
    ka::SealedShrinkwrapNoPhysics membrane;
    const QVector<ka::SealedShrinkwrap::Line> square = {{QLineF(-0.5, 0.5, 0.5, 0.5), -1},
                                                         {QLineF(0.5, 0.5, 0.5, -0.5), -1},
                                                         {QLineF(0.5, -0.5, -0.5, -0.5), -1},
                                                         {QLineF(-0.5, -0.5, -0.5, 0.5), -1}};
    membrane.Build(square, {}, 0, QVector3D(0, 0, 0), {}, {});
    const QImage bag = DrawFilms(renderer, {&membrane}, {0, 1});
    ExpectColour(At(bag, 0, 0), 127, 64, 0, "membrane");
    ExpectColour(At(bag, 0.9f, 0.9f), 255, 0, 0, "outside the membrane");
    EXPECT_EQ(membrane.ChangeFlags(), 0);
}

TEST_F(ShrinkRendererTest, UploadsWhatTheFlagsSayAndKeepsHigherBits)
{
    struct
    {
        const char* name;
        bool normals;
        bool lines;
        int flags;
        int expectedFlags;
        int normalReads, lineReads;
    } cases[] = {
        {"fresh film with normals and lines", true, true, 29 | 0x20 | 0x40, 0x60, 0, 1},
        {"fresh film without normals, normals bit set", false, true, 0x1F | 0x80, 0x80, 0, 1},
        {"no lines: no line buffer, bit cleared", true, false, 0x1F, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFilm film;
        film.AddQuad(-1, -1, 1, 1, 0.5f);
        if (c.normals)
            film.normals.fill(QVector3D(0, 0, 1), film.positions.size());
        if (c.lines)
            film.lines << 0 << 1 << 1 << 2;
        film.SetChangeFlags(c.flags);
        ka::ShrinkRenderer renderer;
        const QSharedPointer<ka::VertexArray> array = renderer.VertexArrayFor(&film);
        EXPECT_EQ(film.ChangeFlags(), c.flags); // a first array takes the film's flags as they are
        EXPECT_EQ(array->Bindings().size(), c.normals ? 3 : 2);
        ASSERT_EQ(array->IndexBuffers().size(), c.lines ? 2 : 1);
        EXPECT_EQ(array->IndexBuffers()[0]->Count(), 6);
        if (c.lines) {
            EXPECT_EQ(array->IndexBuffers()[1]->Count(), 4);
        }
        renderer.UpdateBuffers(&film, array);
        EXPECT_EQ(film.ChangeFlags(), c.expectedFlags);
        EXPECT_EQ(film.vertexReads, 1);
        EXPECT_EQ(film.uvReads, 1);
        EXPECT_EQ(film.triangleReads, 1);
        EXPECT_EQ(film.normalReads, c.normalReads);
        EXPECT_EQ(film.lineReads, c.lineReads);

        // Nothing raised: nothing read. Positions alone: positions alone.
        film.SetChangeFlags(0);
        renderer.UpdateBuffers(&film, array);
        film.SetChangeFlags(Shrinkwrap::PositionsChanged);
        renderer.UpdateBuffers(&film, array);
        EXPECT_EQ(film.vertexReads, 2);
        EXPECT_EQ(film.uvReads, 1);
        EXPECT_EQ(film.triangleReads, 1);
        EXPECT_EQ(renderer.VertexArrayFor(&film), array); // same counts: the array is kept
    }
}

TEST_F(ShrinkRendererTest, ChangedTriangleCountGetsANewArrayDrawnWhole)
{
    TestFilm film;
    film.AddQuad(-1, -1, 1, 1, 0.5f);
    film.triangles.resize(3); // only the lower right half
    ka::ShrinkRenderer renderer;
    const QImage half = DrawFilms(renderer, {&film}, {1});
    ExpectColour(At(half, 0.5f, -0.5f), 127, 128, 0, "first triangle");
    ExpectColour(At(half, -0.5f, 0.5f), 255, 0, 0, "no second triangle yet");
    const QSharedPointer<ka::VertexArray> before = renderer.VertexArrayFor(&film);

    // Same vertex count, one triangle more; the film raises only its triangles.
    film.triangles << 0 << 2 << 3;
    film.SetChangeFlags(Shrinkwrap::TrianglesChanged);
    const QImage whole = DrawFilms(renderer, {&film}, {1});
    ExpectColour(At(whole, 0.5f, -0.5f), 127, 128, 0, "first triangle");
    ExpectColour(At(whole, -0.5f, 0.5f), 127, 128, 0, "second triangle");
    EXPECT_NE(renderer.VertexArrayFor(&film), before);
    EXPECT_EQ(renderer.VertexArrayFor(&film)->IndexBuffers()[0]->Count(), 6);
    EXPECT_EQ(film.ChangeFlags(), 0);

    // Links appearing give the film a line buffer, and links drawn in black with render flag 8.
    film.lines << 0 << 2;
    film.SetChangeFlags(Shrinkwrap::LinesChanged);
    auto black = [](const QColor& c) { return c.red() < 10 && c.green() < 10 && c.blue() < 10; };
    EXPECT_EQ(CountPixels(DrawFilms(renderer, {&film}, {1}, 0), black), 0);
    EXPECT_GT(CountPixels(DrawFilms(renderer, {&film}, {1}, ka::Viewport::Wireframe), black), 40);
    EXPECT_EQ(CountPixels(DrawFilms(renderer, {&film}, {0}, ka::Viewport::Wireframe), black), 0);
    EXPECT_EQ(renderer.VertexArrayFor(&film)->IndexBuffers().size(), 2);
}

TEST_F(ShrinkRendererTest, NormalLinesAreBlueLengthTenInPassOneOnly)
{
    // 40 x 40 world units on the 64-pixel picture. A small film whose normals point along +x: each
    // corner's line runs from x -15 (or -14.5) to -5 (or -4.5).
    QMatrix4x4 projection;
    projection.ortho(-20, 20, -20, 20, -1, 1);
    RenderContext::SetMatrix(RenderContext::Projection, projection);
    TestFilm film;
    film.AddQuad(-15.0f, 5.0f, -14.5f, 6.0f, 0.5f);
    film.normals.fill(QVector3D(1, 0, 0), film.positions.size());
    film.SetChangeFlags(0x1F); // a fresh film does not raise its normals; this one has them ready
    TestFilm flat;             // without normals no lines are drawn
    flat.AddQuad(-15.0f, -6.0f, -14.5f, -5.0f, 0.5f);
    ka::ShrinkRenderer renderer;
    auto blue = [](const QColor& c) { return c.blue() > 200 && c.red() < 50 && c.green() < 50; };
    auto column = [](const QImage& image, float x, int firstRow, int rows) {
        return image.copy(int((x + 20.0f) / 40.0f * kShrinkSize), firstRow, 1, rows);
    };
    const QImage lines = DrawFilms(renderer, {&film, &flat}, {1}, ka::Viewport::DrawNormals);
    EXPECT_GT(CountPixels(column(lines, -7.0f, 0, kShrinkSize / 2), blue), 0) << "9 units along the normal";
    EXPECT_EQ(CountPixels(column(lines, -3.0f, 0, kShrinkSize / 2), blue), 0) << "past 10 units";
    EXPECT_EQ(CountPixels(lines.copy(0, kShrinkSize / 2, kShrinkSize, kShrinkSize / 2), blue), 0)
        << "no lines from the film without normals";
    EXPECT_EQ(CountPixels(DrawFilms(renderer, {&film, &flat}, {0}, ka::Viewport::DrawNormals), blue), 0);
    EXPECT_EQ(CountPixels(DrawFilms(renderer, {&film, &flat}, {1}, 0), blue), 0);
}

} // namespace
