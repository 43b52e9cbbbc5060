/*
 * Checks that a picture drawn off screen in tiles comes out as one seamless image, whether the
 * renderer borrows a live view and its context or draws a model in a context of its own.
 * PatternView computes each colour from full-image coordinates, so PatternMismatches can recompute
 * the assembled picture and expose a tile that is shifted, flipped or missing. The view also
 * records the offsets and flags it is handed, and can leave a GL error pending. The tests without
 * a view drop it first, then watch that no context stays current. The tile size is static in
 * OffscreenRenderer, so it carries over between renderers until reset.
 */
#include "gl/FrameBuffer.h"
#include "gl/GLFormats.h"
#include "gl/OffscreenContext.h"
#include "gl/OffscreenRenderer.h"
#include "gl/OffscreenRendererSource.h"
#include "gl/RenderContext.h"
#include "gl/SceneRenderer.h"
#include "gl/ShaderProgram.h"
#include "gl/Viewport.h"
#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"
#include "model/Progress.h"
#include "scene/TimeLineFrame.h"

#include "support/CaughtException.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_2_Core>
#include <QTest>
#include <QVector2D>

#include <cstdlib>
#include <memory>

namespace {

using ka::OffscreenRenderer;

/// The colour the pattern view paints at a full-image pixel (x from the left, y from the bottom).
QRgb PatternColour(int x, int y)
{
    // Red and green hold the low bytes and blue the higher bits, so a shift by a multiple of 256
    // still shows: (4032, 99) gives red 192, green 99, blue 15. The fragment shader in PatternView
    // repeats this arithmetic, so the two must change together.
    return qRgba(x & 255, y & 255, ((x >> 8) + (y >> 8) * 16) & 255, 255);
}

/// A view whose DrawFrame paints PatternColour of full-image coordinates over the left half of the
/// full image, on a background cleared with alpha 0 under viewport flag 0x2. With failTile set it
/// leaves a GL error behind.
class PatternView : public ka::OffscreenRendererSource
{
public:
    PatternView() : ka::OffscreenRendererSource(ka::SurfaceFormat(false), nullptr) {}
    ~PatternView() override
    {
        // The program is dropped while the view's context is current, because GL deletes a name in
        // whichever context is current.
        makeCurrent();
        m_program.reset();
        doneCurrent();
    }

    void DrawFrame(const ka::Viewport& viewport, const ka::TimeLineFrame&) override
    {
        offsets.append(viewport.TileOffset());
        flags = viewport.GetFlags();
        // Built at the first tile, when a context is current, then kept by the view for later
        // tiles and later renderers.
        if (!m_program) {
            m_program = ka::ShaderProgram::Create(
                {QStringLiteral("#version 150"), QStringLiteral("in vec2 a_vertex;"),
                 QStringLiteral("void main() { gl_Position = vec4(a_vertex, 0.0, 1.0); }")},
                {QStringLiteral("#version 150"), QStringLiteral("uniform vec2 u_offset;"),
                 QStringLiteral("uniform float u_limit;"), QStringLiteral("out vec4 o_colour;"),
                 QStringLiteral("void main() {"),
                 QStringLiteral("  ivec2 p = ivec2(floor(gl_FragCoord.xy + u_offset));"),
                 QStringLiteral("  if (float(p.x) >= u_limit) discard;"),
                 QStringLiteral("  int b = ((p.x >> 8) + (p.y >> 8) * 16) & 255;"),
                 QStringLiteral("  o_colour = vec4(float(p.x & 255), float(p.y & 255), float(b), 255.0) / 255.0;"),
                 QStringLiteral("}")},
                {});
        }
        ka::RenderContext::SetViewport(viewport.TileRect());
        // The clear alpha is what tells a transparent picture from an opaque one; the pattern
        // itself is painted with alpha 255 in both.
        const int alpha = (viewport.GetFlags() & 0x2) ? 0 : 255;
        ka::RenderContext::ClearColour(0, QColor(0, 0, 0, alpha));
        ka::RenderContext::SetDepthTest(0);
        ka::RenderContext::SetBlendMode(0);
        ka::RenderContext::UseProgram(m_program);
        // gl_FragCoord counts from the corner of the frame buffer, so the offset turns it into a
        // full-image position: 10.5 in a tile at offset 32 becomes 42.5, and floor gives column
        // 42.
        m_program->SetUniform("u_offset", QVector2D(viewport.TileOffset()));
        // The integer halving has to agree with the one in PatternMismatches: a width of 4033
        // gives 2016 in both.
        m_program->SetUniform("u_limit", float(viewport.FullRect().width() / 2));
        ka::RenderContext::DrawFullScreenQuad();
        ka::RenderContext::UseProgram({});
        // 0xFFFF names no GL capability, so GL records GL_INVALID_ENUM (0x0500) and keeps it
        // pending until glGetError is called.
        if (failTile)
            ka::RenderContext::GL().glEnable(0xFFFF);
    }

    // Grows by one entry for each DrawFrame call, in drawing order, until a test clears it.
    QVector<QPoint> offsets;
    int flags = 0;
    bool failTile = false;

private:
    QSharedPointer<ka::ShaderProgram> m_program;
};

// Reports cancellation from the first time it is asked, so Render has to stop before its first
// tile.
class CancellingProgress : public ka::Progress
{
public:
    bool cancelled() const override { return true; }
};

/// Pixels of the picture that differ from the pattern (left half) and the background (right half).
int PatternMismatches(const QImage& image, bool transparent)
{
    int wrong = 0;
    const int limit = image.width() / 2;
    for (int row = 0; row < image.height(); ++row) {
        // Reading the line as QRgb relies on an image with 32 bits a pixel.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        // Image rows run down from the top while the pattern counts up from the bottom: in a
        // picture 100 high, row 0 is y 99.
        const int y = image.height() - 1 - row;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb expected = x < limit ? PatternColour(x, y) : qRgba(0, 0, 0, transparent ? 0 : 255);
            wrong += line[x] != expected;
        }
    }
    return wrong;
}

class OffscreenRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here keeps the test body from running, but TearDown still runs, then with a null
        // view.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "OpenGL tests need an X display (run under xvfb-run on the xcb platform)";
        view = std::make_unique<PatternView>();
        view->resize(32, 32);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    void TearDown() override
    {
        // Reset here as well as in the tests, because a failed ASSERT leaves a test before its own
        // reset.
        OffscreenRenderer::SetTileSizeForTesting(0);
        view.reset();
    }

    std::unique_ptr<PatternView> view;
};

TEST_F(OffscreenRendererTest, TilesAssembleThePictureWithoutSeams)
{
    struct Case
    {
        // 0 selects the renderer's default, under which the first case gets a buffer 4096 wide.
        int tileSize;
        int width;
        int height;
        int flags;
        unsigned int columns;
        unsigned int rows;
        // A direction that needs one tile takes the picture's own size, as the height of 100 does
        // in the first case. A split direction adds room for overlap: a tile size of 64 makes a
        // buffer of 128.
        QSize frameBuffer;
        // Columns run fastest, starting with the bottom row. With a tile size of 64 the second
        // tile starts at 32, which is 64 less the overlap of 32.
        QVector<QPoint> offsets;
    };
    const Case cases[] = {
        // Two columns: the second tile starts 32 pixels early and gives only column 4032.
        {0, 4033, 100, 0, 2, 1, {4096, 100}, {{0, 0}, {4000, 0}}},
        {64, 100, 90, 2, 2, 2, {128, 128}, {{0, 0}, {32, 0}, {0, 32}, {32, 32}}},
        {0, 40, 30, 2, 1, 1, {40, 30}, {{0, 0}}},
    };
    for (const Case& c : cases) {
        OffscreenRenderer::SetTileSizeForTesting(c.tileSize);
        view->offsets.clear();
        OffscreenRenderer renderer(c.width, c.height, 96, view.get(), c.flags);
        EXPECT_EQ(renderer.Columns(), c.columns) << c.width;
        EXPECT_EQ(renderer.Rows(), c.rows);
        ka::MappedImageHandle picture = renderer.Render(ka::TimeLineFrame(), ka::DefaultProgress());
        ASSERT_TRUE(picture->IsValid());
        EXPECT_EQ(QSize(renderer.TileFrameBuffer()->Width(), renderer.TileFrameBuffer()->Height()), c.frameBuffer);
        EXPECT_EQ(view->offsets, c.offsets) << c.width;
        // Constructor flag 2 reaches the view as viewport bits 0x2 and 0x4, while 0x20 and 0x100
        // are expected in each case.
        EXPECT_EQ(view->flags, 0x20 | 0x100 | ((c.flags & 2) ? 0x6 : 0));
        const QImage* image = picture->Image();
        ASSERT_EQ(image->size(), QSize(c.width, c.height));
        // 96 dots an inch divided by 0.0254 m is 3779.5, rounded to 3780.
        EXPECT_EQ(image->dotsPerMeterX(), 3780);
        EXPECT_EQ(PatternMismatches(*image, c.flags & 2), 0) << c.width << " x " << c.height;
        // The top row shows the top of the view.
        EXPECT_EQ(qGreen(image->pixel(0, 0)), (c.height - 1) & 255);
        EXPECT_EQ(QOpenGLContext::currentContext(), view->context());
    }
}

TEST_F(OffscreenRendererTest, CancelDrawsNothingAndFailuresThrow)
{
    CancellingProgress cancelling;
    {
        OffscreenRenderer renderer(50, 40, 72, view.get(), 0);
        // A cancelled Render still returns a handle that can be dereferenced, so a caller learns
        // of the cancellation from IsValid.
        EXPECT_FALSE(renderer.Render(ka::TimeLineFrame(), cancelling)->IsValid());
        EXPECT_TRUE(view->offsets.isEmpty());
        EXPECT_TRUE(cancelling.Sections().size() <= 1) << "the section is closed";

        view->failTile = true;
        // The error that DrawFrame leaves pending surfaces here as an exception out of Render.
        const ka::Exception e =
            ka::testing::CaughtException([&] { renderer.Render(ka::TimeLineFrame(), ka::DefaultProgress()); });
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("OpenGL error 0x0500"))) << e.Message().toStdString();
        view->failTile = false;
        EXPECT_EQ(ka::RenderContext::GetFrameBuffer(), nullptr) << "the tile buffer was popped";
        // The renderer that threw is used again, which shows that neither the error nor the tile's
        // bindings survive the failure.
        EXPECT_TRUE(renderer.Render(ka::TimeLineFrame(), ka::DefaultProgress())->IsValid());
    }
    EXPECT_EQ(QOpenGLContext::currentContext(), view->context()) << "the view's context stays current";

    // Past what one picture can address nothing is drawn.
    view->offsets.clear();
    // The constructor accepts the size and Render refuses it. At 4 bytes a pixel the picture needs
    // 2,400,000,000 bytes, more than a signed 32-bit count holds.
    OffscreenRenderer huge(30000, 20000, 72, view.get(), 0);
    const ka::Exception e = ka::testing::CaughtException([&] { huge.Render(ka::TimeLineFrame(), ka::DefaultProgress()); });
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Unable to allocate picture 30000 x 20000")))
        << e.Message().toStdString();
    EXPECT_TRUE(view->offsets.isEmpty());
}

/// A unit box centred on the origin.
ka::Model BoxModel()
{
    return ka::testing::BoxModel(QVector3D(1, 1, 1), QVector3D(), QColor(200, 120, 40), QColor(60, 60, 60));
}

TEST_F(OffscreenRendererTest, OwnContextDrawsTheModelOnGreyAndLeavesNoContextCurrent)
{
    // The view goes first, so that the checks for no current context are not met by its context.
    view.reset();
    ka::TimeLineFrame frame;
    frame.camera.pitch = 25.0f;
    frame.camera.yaw = 35.0f;
    ka::Model box = BoxModel();
    for (int flags : {0, 2}) {
        OffscreenRenderer renderer(64, 48, 72, &box, flags);
        EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
        ka::MappedImageHandle picture = renderer.Render(frame, ka::DefaultProgress());
        EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
        ASSERT_TRUE(picture->IsValid());
        const QImage image = *picture->Image();
        // A pixel by the corner lies outside the box. Its grey is the same under both flags; only
        // the alpha changes.
        EXPECT_EQ(image.pixel(1, 1), qRgba(128, 128, 128, flags ? 0 : 255)) << flags;
        const QRgb centre = image.pixel(32, 24);
        EXPECT_NE(centre & 0xffffff, 0x808080u) << "the box covers the centre";
        EXPECT_EQ(qAlpha(centre), 255);
        // Its lighting maps come from the GPU image tasks, above this layer: the lit picture is
        // compared with its golden where they are installed.
    }
    // In four tiles each part of the frustum shows what one tile shows there.
    QImage tiles[2];
    // The first pass draws 100 x 90 in one tile; the second, with a tile size of 64, needs two
    // columns and two rows.
    for (int i = 0; i < 2; ++i) {
        OffscreenRenderer::SetTileSizeForTesting(i == 0 ? 0 : 64);
        OffscreenRenderer renderer(100, 90, 72, &box, 0);
        EXPECT_EQ(renderer.Rows() * renderer.Columns(), i == 0 ? 1u : 4u);
        tiles[i] = *renderer.Render(frame, ka::DefaultProgress())->Image();
    }
    OffscreenRenderer::SetTileSizeForTesting(0);
    int differing = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 100; ++x) {
            const QRgb a = tiles[0].pixel(x, y);
            const QRgb b = tiles[1].pixel(x, y);
            // A pixel counts once if any channel is off by more than 3, and at most 8 of the 9000
            // may count, which leaves room for rounding along edges.
            differing += std::abs(qRed(a) - qRed(b)) > 3 || std::abs(qGreen(a) - qGreen(b)) > 3 ||
                         std::abs(qBlue(a) - qBlue(b)) > 3;
        }
    EXPECT_LE(differing, 8);
    // Without this, two plain grey pictures would pass the comparison above.
    EXPECT_NE(tiles[0].pixel(50, 45), qRgb(128, 128, 128));

    // One scene renderer serves every tile and picture of a renderer: three tiles compile the
    // programs and make the textures of one, and a second picture makes none again.
    int oneTile = 0;
    {
        OffscreenRenderer renderer(60, 40, 72, &box, 0);
        renderer.Render(frame, ka::DefaultProgress());
        ASSERT_NE(renderer.ModelRenderer(), nullptr);
        // The count for one tile is the yardstick for the three-tile picture below; it must be
        // above 0 or that comparison would prove nothing.
        oneTile = renderer.ModelRenderer()->Counters().programsGenerated;
        EXPECT_GT(oneTile, 0);
    }
    {
        OffscreenRenderer::SetTileSizeForTesting(64);
        OffscreenRenderer renderer(150, 40, 72, &box, 0);
        // The tile size is read at construction, so the renderer keeps its three columns (150 over
        // 64, rounded up) although the setting is back at 0 before Render.
        OffscreenRenderer::SetTileSizeForTesting(0);
        ASSERT_EQ(renderer.Rows() * renderer.Columns(), 3u);
        renderer.Render(frame, ka::DefaultProgress());
        const ka::SceneRenderer* scene = renderer.ModelRenderer();
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->Counters().programsGenerated, oneTile) << "three tiles";
        renderer.Render(frame, ka::DefaultProgress());
        // The counters cover one picture and not the renderer's lifetime, so 0 means that the
        // programs of the first picture were reused.
        EXPECT_EQ(renderer.ModelRenderer()->Counters().programsGenerated, 0) << "the second picture";
        EXPECT_EQ(renderer.ModelRenderer()->Counters().texturesMade, 0) << "the second picture";
    }

    // An empty model keeps scale 1: an even grey picture, no NaN.
    ka::Model empty;
    {
        OffscreenRenderer renderer(16, 16, 72, &empty, 0);
        const QImage image = *renderer.Render(frame, ka::DefaultProgress())->Image();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(image.pixel(x, y), qRgb(128, 128, 128)) << x << " " << y;
    }
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
}

// Pictures drawn one after another in one shared context are the pictures each own context
// draws, and the shared context outlives them, current nowhere between pictures.
TEST_F(OffscreenRendererTest, ASharedContextDrawsTheSamePicturesAsOwnContexts)
{
    view.reset();
    ka::TimeLineFrame frame;
    frame.camera.pitch = 25.0f;
    frame.camera.yaw = 35.0f;
    ka::Model box = BoxModel();
    const QImage own = OffscreenRenderer::ModelPicture(box, frame, 64, 48);
    ASSERT_FALSE(own.isNull());
    // Declared outside the loop, so one context serves all three pictures, and state left behind
    // by one would show up in the next.
    ka::OffscreenContext shared;
    for (int i = 0; i < 3; ++i) {
        const QImage again = OffscreenRenderer::ModelPicture(box, frame, 64, 48, &shared);
        EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
        ASSERT_EQ(again.size(), own.size());
        int differing = 0;
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x)
                differing += again.pixel(x, y) != own.pixel(x, y);
        EXPECT_EQ(differing, 0) << "picture " << i;
        EXPECT_EQ(qAlpha(again.pixel(1, 1)), 0) << "transparent around the model";
    }
}

} // namespace
