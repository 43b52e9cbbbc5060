#include "gl/LightingMaps.h"
#include "gl/MappedImage.h"
#include "gl/OffscreenRenderer.h"
#include "gl/Texture.h"
#include "lighting/GPUTask.h"
#include "lighting/LightingMapCache.h"
#include "model/Model.h"
#include "model/Progress.h"
#include "scene/Environment.h"
#include "scene/TimeLineFrame.h"

#include "support/GoldenImage.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <memory>

namespace {

using ka::LightingMapCache;
using ka::LightingMaps;

// A context of the views' share group, as every QOpenGLWidget of the program has.
struct SharedContext
{
    SharedContext()
    {
        context.setShareContext(QOpenGLContext::globalShareContext());
        context.create();
        surface.setFormat(context.format());
        surface.create();
    }
    bool MakeCurrent() { return context.makeCurrent(&surface); }
    QOpenGLContext context;
    QOffscreenSurface surface;
};

// A plain environment whose source image is tinted, so each tint is another environment.
ka::Environment Tinted(float tint)
{
    ka::Environment environment = ka::Environment::PlainEnvironment();
    ka::FloatImage source = environment.SourceImage();
    for (int y = 0; y < source.Height(); ++y) {
        float* row = source.ScanLine(y);
        for (int x = 0; x < source.Width(); ++x)
            row[x * source.ChannelCount()] *= tint;
    }
    environment.SetSourceImage(source);
    return environment;
}

class LightingMapCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ka::InstallGPUTasks();
        ASSERT_TRUE(first.MakeCurrent());
        LightingMapCache::Clear();
    }
    void TearDown() override
    {
        if (first.MakeCurrent())
            LightingMapCache::Clear();
        first.context.doneCurrent();
        LightingMapCache::SetQualityForTesting(-1);
    }
    SharedContext first;
};

TEST_F(LightingMapCacheTest, OneRunServesEveryContextOfTheShareGroup)
{
    const ka::Environment environment = Tinted(1.0f);
    const int runs = LightingMapCache::RunCount();
    const LightingMaps a = LightingMaps::Make(environment, true);
    ASSERT_FALSE(a.IsNull());
    ASSERT_TRUE(a.background);
    EXPECT_EQ(LightingMapCache::RunCount(), runs + 1);

    SharedContext second;
    ASSERT_TRUE(second.MakeCurrent());
    // A copy read afresh is the same environment: a preview made later reuses the maps.
    const ka::Environment copy = environment;
    const LightingMaps b = LightingMaps::Make(copy, true);
    EXPECT_EQ(b.specular, a.specular);
    EXPECT_EQ(b.irradiance, a.irradiance);
    EXPECT_EQ(b.background, a.background);
    EXPECT_EQ(LightingMapCache::RunCount(), runs + 1);
    second.context.doneCurrent();
    ASSERT_TRUE(first.MakeCurrent());

    // Without a context there is nothing to make the maps on.
    first.context.doneCurrent();
    EXPECT_TRUE(LightingMaps::Make(environment, true).IsNull());
    EXPECT_EQ(LightingMapCache::RunCount(), runs + 1);
}

TEST_F(LightingMapCacheTest, AnotherEnvironmentOrQualityIsMadeAndTheOldestIsDropped)
{
    const int runs = LightingMapCache::RunCount();
    const LightingMaps plain = LightingMaps::Make(Tinted(1.0f), true);
    EXPECT_NE(LightingMaps::Make(Tinted(0.5f), true).specular, plain.specular);
    EXPECT_EQ(LightingMapCache::RunCount(), runs + 2);

    // Full quality on a software rasteriser is quality 0 (faces of 256); the quick maps of a drag
    // are quality 0 everywhere.
    ASSERT_TRUE(LightingMapCache::IsSoftwareRenderer()) << "the tests run on Mesa's llvmpipe";
    EXPECT_EQ(LightingMapCache::Quality(true), 0);
    EXPECT_EQ(LightingMapCache::Quality(false), 0);
    EXPECT_EQ(plain.specular->Width(), 256);
    EXPECT_EQ(plain.irradiance->Width(), 16);
    LightingMapCache::SetQualityForTesting(1);
    EXPECT_EQ(LightingMapCache::Quality(false), 1);
    LightingMapCache::SetQualityForTesting(-1);

    // Four environments are kept: a fifth drops the least recently used one (the tint 0.5).
    EXPECT_EQ(LightingMaps::Make(Tinted(1.0f), true).specular, plain.specular);
    LightingMaps::Make(Tinted(0.25f), true);
    LightingMaps::Make(Tinted(0.125f), true);
    LightingMaps::Make(Tinted(0.75f), true);
    EXPECT_EQ(LightingMapCache::RunCount(), runs + 5);
    EXPECT_EQ(LightingMaps::Make(Tinted(1.0f), true).specular, plain.specular);
    EXPECT_EQ(LightingMapCache::RunCount(), runs + 5);
    LightingMaps::Make(Tinted(0.5f), true);
    EXPECT_EQ(LightingMapCache::RunCount(), runs + 6);
}

TEST_F(LightingMapCacheTest, AGroupThatGoesTakesItsMapsWithIt)
{
    LightingMaps::Make(Tinted(1.0f), true);
    EXPECT_EQ(LightingMapCache::GroupCount(), 1);
    first.context.doneCurrent();
    {
        // A context of its own: another share group, whose maps are names of nothing once it goes.
        QOpenGLContext alone;
        alone.create();
        QOffscreenSurface surface;
        surface.setFormat(alone.format());
        surface.create();
        ASSERT_TRUE(alone.makeCurrent(&surface));
        ASSERT_NE(alone.shareGroup(), first.context.shareGroup());
        EXPECT_FALSE(LightingMaps::Make(Tinted(1.0f), true).IsNull());
        EXPECT_EQ(LightingMapCache::GroupCount(), 2);
        alone.doneCurrent();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(LightingMapCache::GroupCount(), 1);
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
}

// The off-screen renderer's own context (library icons) joins the views' share group and lights
// the model with the default environment's maps.
TEST_F(LightingMapCacheTest, OffscreenModelPictureIsLitByTheDefaultEnvironment)
{
    LightingMaps::Make(ka::Environment::DefaultEnvironment(), true);
    first.context.doneCurrent();
    const int runs = LightingMapCache::RunCount();
    ka::TimeLineFrame frame;
    frame.camera.pitch = 25.0f;
    frame.camera.yaw = 35.0f;
    ka::Model box = ka::testing::BoxModel(QVector3D(1, 1, 1), QVector3D(), QColor(200, 120, 40), QColor(60, 60, 60));
    for (int flags : {0, 2}) {
        ka::OffscreenRenderer renderer(64, 48, 72, &box, flags);
        const ka::MappedImageHandle picture = renderer.Render(frame, ka::DefaultProgress());
        ASSERT_TRUE(picture->IsValid());
        const QImage image = *picture->Image();
        EXPECT_TRUE(ka::testing::MatchesGolden(image, QStringLiteral("lighting"),
                                               flags ? QStringLiteral("offscreen-box-alpha")
                                                     : QStringLiteral("offscreen-box"),
                                               3, 8));
    }
    EXPECT_EQ(LightingMapCache::RunCount(), runs) << "the icons reuse the maps the views made";
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
}

} // namespace
