#include "lighting/BackgroundRenderer.h"
#include "lighting/GPUTask.h"
#include "common/StatusMessages.h"
#include "gl/RenderContext.h"
#include "gl/Texture.h"
#include "gl/Viewport.h"
#include "scene/Background.h"
#include "scene/BackgroundLock.h"
#include "scene/BackgroundPlacement.h"
#include "scene/Environment.h"

#include "support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QStringList>
#include <QVector2D>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using ka::Background;
using ka::BackgroundRenderer;
using ka::Environment;
using ka::Viewport;

// A strip of six faces, each of its own colour.
QImage Strip(int face, int faces = 6)
{
    const QRgb colours[6] = {qRgb(250, 0, 0), qRgb(0, 250, 0), qRgb(0, 0, 250),
                             qRgb(250, 250, 0), qRgb(0, 250, 250), qRgb(250, 0, 250)};
    QImage image(faces * face, face, QImage::Format_RGB32);
    for (int f = 0; f < faces; ++f)
        for (int y = 0; y < face; ++y)
            for (int x = 0; x < face; ++x)
                image.setPixel(f * face + x, y, colours[f % 6]);
    return image;
}

// The rectangle of pixels of one colour (within 8 per channel).
QRect Extent(const QImage& image, QRgb colour)
{
    QRect found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) <= 8 && std::abs(qGreen(p) - qGreen(colour)) <= 8
                && std::abs(qBlue(p) - qBlue(colour)) <= 8)
                found |= QRect(x, y, 1, 1);
        }
    return found;
}

int Distance(QRgb p, const QColor& c)
{
    return std::max({std::abs(qRed(p) - c.red()), std::abs(qGreen(p) - c.green()), std::abs(qBlue(p) - c.blue())});
}

class BackgroundRendererTest : public ka::testing::GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        ka::SetStatusMessageHandler([this](const QString& text, int) { m_messages.append(text); });
        m_background.SetColours(QColor(200, 40, 20), QColor(20, 60, 220));
    }
    void TearDown() override
    {
        ka::SetStatusMessageHandler(nullptr);
        QSettings().remove(QStringLiteral("Preferences/maxBackgroundSize"));
        m_renderer.reset();
        if (context())
            ka::GPUTask::ReleaseTasks(context());
        GLTestFixture::TearDown();
    }

    // One background pass (and a foreground pass when asked) into a target of the tile's size.
    QImage Draw(const Viewport& vp, bool useEnvironment = false, bool foreground = false)
    {
        const QRect tile = vp.TileRect();
        BindTarget(tile.width(), tile.height());
        ka::RenderContext::SetViewport(QRect(0, 0, tile.width(), tile.height()));
        ka::RenderContext::ClearColour(0, Qt::black);
        m_renderer->DrawBackground(m_background, m_environment, useEnvironment, vp, 45.0f, 0.0f, 0.0f);
        if (foreground)
            m_renderer->DrawForeground(m_background, vp);
        return ReadPixels(tile.width(), tile.height());
    }

    static Viewport Screen(int w, int h) { return Viewport(QRect(0, 0, w, h), QRect(0, 0, w, h), QPoint(0, 0), 0); }

    std::unique_ptr<BackgroundRenderer> m_renderer = std::make_unique<BackgroundRenderer>();
    Background m_background;
    Environment m_environment;
    QStringList m_messages;
};

TEST_F(BackgroundRendererTest, GradientSpansTheWholePictureAcrossTiles)
{
    const QColor top = m_background.topcolour;
    const QColor bottom = m_background.bottomcolour;
    EXPECT_EQ(BackgroundRenderer::InterpolateColour(-0.5f, top, bottom), top);
    EXPECT_EQ(BackgroundRenderer::InterpolateColour(1.5f, top, bottom), bottom);
    // Channels as fractions: 200 + (20 - 200) / 4 = 155.
    EXPECT_EQ(BackgroundRenderer::InterpolateColour(0.25f, top, bottom).red(), 155);

    const QImage screen = Draw(Screen(32, 100));
    EXPECT_LE(Distance(screen.pixel(5, 0), top), 2);
    EXPECT_LE(Distance(screen.pixel(5, 99), bottom), 2);

    // Tiles of a 1000-pixel-high picture, 250 high; the offset counts upwards from the bottom.
    const struct
    {
        int offset;
        float topT;
        float bottomT;
    } tiles[] = {{0, 0.75f, 1.0f}, {750, 0.0f, 0.25f}};
    for (const auto& t : tiles) {
        const QImage image = Draw(Viewport(QRect(0, 0, 32, 1000), QRect(0, 0, 32, 250), QPoint(0, t.offset), 0));
        EXPECT_LE(Distance(image.pixel(5, 0), BackgroundRenderer::InterpolateColour(t.topT, top, bottom)), 2)
            << "offset " << t.offset;
        EXPECT_LE(Distance(image.pixel(5, 249), BackgroundRenderer::InterpolateColour(t.bottomT, top, bottom)), 2)
            << "offset " << t.offset;
    }
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(BackgroundRendererTest, PicturesLandWherethePlacementPutsThem)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(qRgb(0, 255, 0));
    m_background.SetImage(picture);

    // Placed at its own size: centred, and in the top-left corner.
    m_background.SetAlignment(Background::Centred);
    QRect rect = Extent(Draw(Screen(100, 80)), qRgb(0, 255, 0));
    EXPECT_NEAR(rect.left(), 30, 1);
    EXPECT_NEAR(rect.top(), 25, 1);
    EXPECT_NEAR(rect.width(), 40, 1);
    EXPECT_NEAR(rect.height(), 30, 1);
    m_background.SetAlignment(Background::TopLeft);
    rect = Extent(Draw(Screen(100, 80)), qRgb(0, 255, 0));
    EXPECT_NEAR(rect.left(), 0, 1);
    EXPECT_NEAR(rect.top(), 0, 1);
    EXPECT_NEAR(rect.right(), 39, 1);
    EXPECT_NEAR(rect.bottom(), 29, 1);

    // Locked, then shown at another size: the corners the placement gives (a lock state of the
    // test's own, fed the same frames) are where the picture is drawn.
    m_background.SetAlignment(Background::Centred);
    m_renderer = std::make_unique<BackgroundRenderer>();
    ka::BackgroundLock lock;
    const struct
    {
        QSize view;
        bool locked;
    } frames[] = {{{100, 80}, false}, {{100, 80}, true}, {{160, 60}, true}};
    for (const auto& f : frames) {
        m_background.SetImageLocked(f.locked);
        const QRect view(QPoint(0, 0), f.view);
        QVector<QVector2D> corners(4);
        ka::ComputeBackgroundQuad(lock, corners, view, view, QPoint(0, 0), QRect(0, 0, 40, 30), 0, false, f.locked);
        rect = Extent(Draw(Screen(f.view.width(), f.view.height())), qRgb(0, 255, 0));
        // Offsets move the view's corners (x right, y up) onto the picture's; the view clips it.
        const QRectF quad(QPointF(corners[0].x(), -corners[0].y()),
                          QPointF(f.view.width() + corners[3].x(), f.view.height() - corners[3].y()));
        const QRectF expected = quad & QRectF(view);
        EXPECT_NEAR(rect.left(), expected.left(), 1) << f.view.width();
        EXPECT_NEAR(rect.top(), expected.top(), 1) << f.view.width();
        EXPECT_NEAR(rect.right() + 1, expected.right(), 1) << f.view.width();
        EXPECT_NEAR(rect.bottom() + 1, expected.bottom(), 1) << f.view.width();
    }
}

TEST_F(BackgroundRendererTest, ForegroundDrawsOnlyInTheForegroundPass)
{
    QImage overlay(20, 20, QImage::Format_ARGB32);
    overlay.fill(qRgba(255, 255, 255, 255));
    m_background.SetForeImage(overlay);
    m_background.SetAlignment(Background::TopLeft);
    EXPECT_TRUE(Extent(Draw(Screen(64, 48)), qRgb(255, 255, 255)).isEmpty());
    const QRect drawn = Extent(Draw(Screen(64, 48), false, true), qRgb(255, 255, 255));
    EXPECT_NEAR(drawn.width(), 20, 1);
    EXPECT_EQ(ka::RenderContext::GL().glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
    GLboolean depthWrite = GL_FALSE;
    ka::RenderContext::GL().glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(depthWrite, GL_TRUE);

    // A new foreground (new hash, same background) shows at the next frame.
    overlay.fill(qRgba(255, 0, 255, 255));
    m_background.SetForeImage(overlay);
    EXPECT_FALSE(Extent(Draw(Screen(64, 48), false, true), qRgb(255, 0, 255)).isEmpty());
}

TEST_F(BackgroundRendererTest, EnvironmentCubeSizesFollowTheLimit)
{
    const struct
    {
        const char* name;
        QImage background;
        bool equirectangular;
        int setting;
        int face;
        int messages;
    } cases[] = {
        {"strip within the limit", Strip(512), false, 1024, 512, 0},
        {"strip above the limit", Strip(128), false, 64, 64, 0},
        {"five-face strip", Strip(128, 5), false, 1024, 128, 1},
        {"panorama, limit not a power of two", Strip(32).scaled(256, 128), true, 3000, 2048, 1},
    };
    for (const auto& c : cases) {
        m_renderer = std::make_unique<BackgroundRenderer>();
        m_messages.clear();
        QSettings().setValue(QStringLiteral("Preferences/maxBackgroundSize"), c.setting);
        m_environment.SetBackground(c.background);
        m_environment.backgroundIsEquirectangular = c.equirectangular;
        QImage frame;
        EXPECT_NO_THROW(frame = Draw(Screen(48, 32), true)) << c.name;
        ASSERT_FALSE(m_renderer->EnvironmentCube().isNull()) << c.name;
        EXPECT_EQ(m_renderer->EnvironmentCube()->Width(), c.face) << c.name;
        EXPECT_EQ(m_messages.size(), c.messages) << c.name;
        // The sky, not the gradient.
        EXPECT_GT(Distance(frame.pixel(24, 16), m_background.topcolour), 30) << c.name;
        // Further frames neither rebuild nor report again.
        const ka::Texture* cube = m_renderer->EnvironmentCube().data();
        Draw(Screen(48, 32), true);
        EXPECT_EQ(m_renderer->EnvironmentCube().data(), cube) << c.name;
        EXPECT_EQ(m_messages.size(), c.messages) << c.name;
    }
    // Not shown as background: at most 1024.
    QSettings().setValue(QStringLiteral("Preferences/maxBackgroundSize"), 4096);
    m_environment.backgroundIsEquirectangular = true;
    Draw(Screen(48, 32), false);
    EXPECT_EQ(m_renderer->EnvironmentCube()->Width(), 1024);
}

TEST_F(BackgroundRendererTest, CachedBackgroundReadsDoNotTearWhileTheViewDraws)
{
    m_environment.SetBackground(Strip(16));
    const QImage expected = m_environment.BackgroundImage();
    ASSERT_FALSE(expected.isNull());
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    // A project save on the pool reads a copy of the environment, sharing its cache file.
    const Environment copy = m_environment;
    std::thread reader([&] {
        while (!done.load()) {
            if (copy.BackgroundImage() != expected)
                ++torn;
            ++reads;
            // Often enough to meet the view's reads, without starving the drawing thread.
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    for (int i = 0; i < 200; ++i) {
        // The flag changes every frame, so every frame reads the cache again.
        Draw(Screen(16, 16), i % 2 == 0);
    }
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(reads.load(), 0);
}

} // namespace
