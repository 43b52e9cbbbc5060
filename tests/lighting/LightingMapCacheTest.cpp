#include "gl/LightingMaps.h"
#include "gl/MappedImage.h"
#include "gl/OffscreenRenderer.h"
#include "gl/Texture.h"
#include "lighting/EnvironmentPrefilter.h"
#include "lighting/LightingMapCache.h"
#include "model/Model.h"
#include "model/Progress.h"
#include "model/SingleObjectFile.h"
#include "scene/Environment.h"
#include "scene/TimeLineFrame.h"

#include "support/GoldenImage.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_2_Core>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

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

// The float texels of a cube level whose column and row are multiples of stride, face by face.
std::vector<float> CubeTexels(const QSharedPointer<ka::Texture>& cube, int level, int stride)
{
    auto* gl = QOpenGLContext::currentContext()->versionFunctions<QOpenGLFunctions_3_2_Core>();
    const int size = std::max(1, cube->Width() >> level);
    std::vector<float> all(size_t(size) * size * 3), picked;
    gl->glActiveTexture(ka::Texture::WorkUnit());
    gl->glBindTexture(GL_TEXTURE_CUBE_MAP, cube->Name());
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int face = 0; face < 6; ++face) {
        gl->glGetTexImage(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), level, GL_RGB, GL_FLOAT, all.data());
        for (int y = 0; y < size; y += stride)
            for (int x = 0; x < size; x += stride)
                picked.insert(picked.end(), &all[size_t(y * size + x) * 3], &all[size_t(y * size + x) * 3 + 3]);
    }
    gl->glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return picked;
}

// The colour at the middle of face 0 of a cube level, read back (a stored strip's JPEG may move a
// flat colour by a step).
QRgb CubeCentre(const QSharedPointer<ka::Texture>& cube, int level)
{
    const int size = std::max(1, cube->Width() >> level);
    const std::vector<float> texels = CubeTexels(cube, level, 1);
    const float* t = &texels[size_t((size / 2) * size + size / 2) * 3];
    return qRgb(int(std::lround(255 * t[0])), int(std::lround(255 * t[1])), int(std::lround(255 * t[2])));
}

bool Near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 3 && std::abs(qGreen(a) - qGreen(b)) <= 3 && std::abs(qBlue(a) - qBlue(b)) <= 3;
}

QImage Strip(int face, QRgb colour)
{
    QImage strip(6 * face, face, QImage::Format_RGB32);
    strip.fill(colour);
    return strip;
}

// The maps a map file or a lighting rig holds reach the views as they are: the diffuse strip and
// every specular level, not maps filtered again from the source (or from specular level 0).
TEST_F(LightingMapCacheTest, StoredMapsLightTheViewsUntilTheSourceChanges)
{
    const QRgb diffuse = qRgb(200, 40, 40);
    const QRgb levels[4] = {qRgb(40, 200, 40), qRgb(40, 40, 200), qRgb(200, 200, 40), qRgb(40, 200, 200)};
    ka::Environment rig(QImage(), Strip(32, qRgb(90, 90, 90)), Strip(8, diffuse),
                        {Strip(32, levels[0]), Strip(16, levels[1]), Strip(8, levels[2]), Strip(4, levels[3])});
    ASSERT_TRUE(rig.HoldsPrefilteredMaps()) << "a rig has no source of its own";
    ka::Environment saved = rig;
    saved.SetSourceImage(Tinted(1.0f).SourceImage(), true);

    const int runs = LightingMapCache::RunCount();
    for (const ka::Environment* environment : {&rig, &saved}) {
        const LightingMaps maps = LightingMaps::Make(*environment, true);
        ASSERT_FALSE(maps.IsNull());
        EXPECT_TRUE(Near(CubeCentre(maps.irradiance, 0), diffuse)) << std::hex << CubeCentre(maps.irradiance, 0);
        EXPECT_EQ(maps.specular->Width(), 32);
        EXPECT_EQ(maps.specular->MipLevels(), 3);
        for (int level = 0; level < 4; ++level)
            EXPECT_TRUE(Near(CubeCentre(maps.specular, level), levels[level])) << "level " << level;
    }
    EXPECT_EQ(LightingMapCache::RunCount(), runs) << "nothing was filtered";

    // The lighting editor gives the environment a new source: its strips are behind it now.
    ka::Environment edited = saved;
    edited.SetSourceImage(Tinted(0.5f).SourceImage());
    EXPECT_FALSE(edited.HoldsPrefilteredMaps());
    const LightingMaps filtered = LightingMaps::Make(edited, true);
    ASSERT_FALSE(filtered.IsNull());
    EXPECT_EQ(LightingMapCache::RunCount(), runs + 1);
    EXPECT_FALSE(Near(CubeCentre(filtered.irradiance, 0), diffuse));

    // Strips that are no chain of levels (each half the one before) are filtered from the source.
    ka::Environment broken(QImage(), Strip(32, qRgb(90, 90, 90)), Strip(8, diffuse), {Strip(32, levels[0]), Strip(32, levels[1])});
    EXPECT_FALSE(LightingMaps::Make(broken, true).IsNull());
    EXPECT_EQ(LightingMapCache::RunCount(), runs + 2);
}

// A strip of six faces of their own colours.
QImage FacesStrip(int face, const QRgb colours[6])
{
    QImage strip(6 * face, face, QImage::Format_RGB32);
    for (int f = 0; f < 6; ++f)
        for (int y = 0; y < face; ++y)
            for (int x = 0; x < face; ++x)
                strip.setPixel(f * face + x, y, colours[f]);
    return strip;
}

// Stored strips and a source rebuilt from them put every face in the same place: a rig lit from
// its strips lights as the same rig did when its level 0 was filtered again.
TEST_F(LightingMapCacheTest, StoredStripsFaceWhereTheirSourceDoes)
{
    const QRgb colours[6] = {qRgb(220, 40, 40), qRgb(40, 220, 40), qRgb(40, 40, 220),
                             qRgb(220, 220, 40), qRgb(40, 220, 220), qRgb(220, 40, 220)};
    const QImage level0 = FacesStrip(64, colours);
    ka::Environment rig(QImage(), level0, FacesStrip(8, colours),
                        {level0, FacesStrip(32, colours), FacesStrip(16, colours), FacesStrip(8, colours)});
    ASSERT_TRUE(rig.HoldsPrefilteredMaps());
    ka::Environment filtered = rig;
    filtered.SetSourceImage(rig.CubeStripToFloatEquirectangular(level0, 512, 256));
    const LightingMaps stored = LightingMaps::Make(rig, true);
    const LightingMaps made = LightingMaps::Make(filtered, true);
    ASSERT_FALSE(stored.IsNull());
    ASSERT_FALSE(made.IsNull());
    const std::vector<float> a = CubeTexels(stored.specular, 0, 16), b = CubeTexels(made.specular, 0, 64);
    ASSERT_EQ(a.size(), size_t(6 * 4 * 4 * 3));
    ASSERT_EQ(b.size(), size_t(6 * 4 * 4 * 3));
    for (int face = 0; face < 6; ++face) {
        // The texel at a quarter of the face from its corner, well inside it.
        const size_t i = size_t(face * 16 + 1 * 4 + 1) * 3;
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(a[i + ch], b[i + ch], 0.06f) << "face " << face << " channel " << ch;
    }
}

std::vector<float> PbrReference(const QStringList& arguments)
{
    return ka::testing::ScriptFloats(QStringLiteral("tests/lighting/pbr_reference.py"), arguments);
}

// numpy's small analytic sky as a float panorama.
ka::FloatImage ReferenceSky(int width, int height)
{
    const std::vector<float> sky = PbrReference({QStringLiteral("panorama"), QString::number(width), QString::number(height)});
    ka::FloatImage source(width, height, 3, ka::FloatImage::Tags::Colour);
    if (sky.size() != size_t(width) * height * 3)
        return ka::FloatImage();
    for (int y = 0; y < height; ++y)
        std::memcpy(source.ScanLine(y), &sky[size_t(y) * width * 3], size_t(width) * 3 * sizeof(float));
    return source;
}

// The maps a view lights with on this renderer (Mesa's llvmpipe in CI) against numpy's integrals
// of the same sky: the irradiance and the GGX levels of roughness 0.1666 and 0.4 (every few texels),
// in 8-bit steps.
TEST_F(LightingMapCacheTest, MapsOfTheSoftwarePathMatchNumpyIntegrals)
{
    const ka::FloatImage source = ReferenceSky(256, 128);
    ASSERT_FALSE(source.IsNull());
    ka::Environment environment = ka::Environment::PlainEnvironment();
    environment.SetSourceImage(source);
    const LightingMaps maps = LightingMaps::Make(environment, true);
    ASSERT_FALSE(maps.IsNull());

    struct Case
    {
        const char* what;
        QSharedPointer<ka::Texture> cube;
        int level;
        int stride;
        QStringList reference;
    };
    const int face = maps.specular->Width();
    const Case cases[] = {
        {"irradiance", maps.irradiance, 0, 2, {QStringLiteral("irradiance"), QString::number(maps.irradiance->Width()), QStringLiteral("2")}},
        {"specular level 1", maps.specular, 1, 16, {QStringLiteral("ggx"), QString::number(face >> 1), QStringLiteral("16"), QStringLiteral("0.1666")}},
        {"specular level 3", maps.specular, 3, 4, {QStringLiteral("ggx"), QString::number(face >> 3), QStringLiteral("4"), QStringLiteral("0.4")}},
    };
    for (const Case& c : cases) {
        const std::vector<float> ours = CubeTexels(c.cube, c.level, c.stride);
        const std::vector<float> theirs = PbrReference(c.reference);
        ASSERT_EQ(ours.size(), theirs.size()) << c.what;
        double sum = 0.0, worst = 0.0;
        for (size_t i = 0; i < ours.size(); ++i) {
            const double d = 255.0 * std::abs(double(ours[i]) - double(theirs[i]));
            sum += d;
            worst = std::max(worst, d);
        }
        const double mean = sum / double(ours.size());
        std::printf("%s: mean %.2f, worst %.2f levels\n", c.what, mean, worst);
        EXPECT_LE(mean, 2.0) << c.what;
        EXPECT_LE(worst, 8.0) << c.what;
    }
}

// An environment as a record is written: its strips, and a source they were or were not made from.
ka::Environment Written(const ka::FloatImage& source, const QImage& diffuse, const QVector<QImage>& specular,
                        bool madeFromSource)
{
    ka::Environment environment(QImage(), specular.first(), diffuse, specular);
    environment.SetSourceImage(source, madeFromSource);
    return environment;
}

// numpy's sky and the maps the lighting editor's Save makes of it.
struct SkyMaps
{
    ka::FloatImage sky;
    QImage diffuse;
    QVector<QImage> specular;
};

SkyMaps PrefilteredSky()
{
    SkyMaps maps;
    maps.sky = ReferenceSky(256, 128);
    if (!maps.sky.IsNull())
        ka::GeneratePBRLightingStrips(maps.sky, 1.0f, maps.diffuse, maps.specular);
    return maps;
}

ka::Environment ReadBack(const ka::Environment& written, const QString& path)
{
    ka::SaveSingleObject(path, written);
    ka::Environment read;
    ka::LoadSingleObject(path, read);
    return read;
}

// The maps of the lighting editor's Save light the views as the file holds them once it is read
// again; maps that are not the views' own (older files) or that the source has left behind (a
// project saved after an edit) are filtered again from the source.
TEST_F(LightingMapCacheTest, MapsReadFromAFileLightTheViewsWhenTheyAreTheSourcesOwn)
{
    const SkyMaps maps = PrefilteredSky();
    ASSERT_EQ(maps.specular.size(), ka::Environment::kLightingLevels);
    const ka::FloatImage& sky = maps.sky;
    const QImage& diffuse = maps.diffuse;
    const QVector<QImage>& specular = maps.specular;
    ka::FloatImage edit = sky;
    for (int y = 0; y < edit.Height(); ++y)
        for (int x = 0; x < edit.Width(); ++x)
            edit.ScanLine(y)[3 * x + 1] *= 0.5f;
    ka::FloatImage bright = sky;
    for (int y = 0; y < bright.Height(); ++y)
        for (int x = 0; x < 3 * bright.Width(); ++x)
            bright.ScanLine(y)[x] *= 4.0f;
    QVector<QImage> smaller;
    for (const QImage& level : specular)
        smaller.append(level.scaled(level.width() / 2, level.height() / 2));

    struct Case
    {
        const char* what;
        ka::Environment written;
        bool holds;
        bool stored;
    };
    const Case cases[] = {
        {"saved by the lighting editor", Written(sky, diffuse, specular, true), true, true},
        {"a project saved after an edit", Written(edit, diffuse, specular, false), false, false},
        {"an older map of smaller strips", Written(sky, diffuse, smaller, true), false, false},
        {"an older map of two levels", Written(sky, diffuse, specular.mid(0, 2), true), false, false},
        // Its 8-bit strips would hold the highlights at white.
        {"a map brighter than white", Written(bright, diffuse, specular, true), true, false},
    };
    QTemporaryDir folder;
    for (const Case& c : cases) {
        const ka::Environment read = ReadBack(c.written, folder.filePath(QStringLiteral("map.env")));
        ASSERT_TRUE(read.IsValid()) << c.what;
        EXPECT_EQ(read.HoldsPrefilteredMaps(), c.holds) << c.what;
        const int runs = LightingMapCache::RunCount();
        EXPECT_FALSE(LightingMaps::Make(read, true).IsNull()) << c.what;
        EXPECT_EQ(LightingMapCache::RunCount() - runs, c.stored ? 0 : 1) << c.what;
        if (!c.stored)
            continue;
        // The lighting editor gives the read environment a new source: filtered again.
        ka::Environment edited = read;
        edited.SetSourceImage(edit);
        EXPECT_FALSE(LightingMaps::Make(edited, true).IsNull());
        EXPECT_EQ(LightingMapCache::RunCount() - runs, 1) << c.what;
        // Written again as it was read, it keeps its word.
        EXPECT_TRUE(ReadBack(read, folder.filePath(QStringLiteral("again.env"))).HoldsPrefilteredMaps());
        EXPECT_FALSE(ReadBack(edited, folder.filePath(QStringLiteral("edited.env"))).HoldsPrefilteredMaps());
    }
}

// A map file from before environments marked their stored maps as their source's filtering: it was
// written by this program's writer of then (the tree before "Environments read from a file light
// the views from their stored maps"), from a 64 x 32 blue-to-red source and flat grey strips of the
// views' sizes, never edited, so its stored revision is 0. Files saved since then without the mark
// hold the same. Its strips are not its source's filtering: it is filtered again when read.
TEST_F(LightingMapCacheTest, AnOlderMapWhoseStripsAreNotItsSourcesIsFilteredAgain)
{
    ka::Environment read;
    ka::LoadSingleObject(ka::testing::SourceDir() + QStringLiteral("/tests/lighting/data/grey-maps-of-another-source.env"),
                         read);
    ASSERT_TRUE(read.IsValid());
    ASSERT_FALSE(read.SourceImage().IsNull());
    ASSERT_EQ(read.SpecularImages().first().size(), QSize(6 * ka::Environment::kLightingFace, ka::Environment::kLightingFace));
    EXPECT_FALSE(read.HoldsPrefilteredMaps());
    const int runs = LightingMapCache::RunCount();
    EXPECT_FALSE(LightingMaps::Make(read, true).IsNull());
    EXPECT_EQ(LightingMapCache::RunCount() - runs, 1) << "filtered from its source";
}

// A box lit from the stored maps of a saved map looks as the same box lit from maps the view
// filters afresh from the file's source.
TEST_F(LightingMapCacheTest, APictureLitFromStoredMapsIsThePictureLitFromFreshMaps)
{
    const SkyMaps maps = PrefilteredSky();
    ASSERT_EQ(maps.specular.size(), ka::Environment::kLightingLevels);
    const ka::FloatImage& sky = maps.sky;
    const QImage& diffuse = maps.diffuse;
    const QVector<QImage>& specular = maps.specular;
    first.context.doneCurrent();
    // The off-screen renderer lights with the default map.
    ASSERT_TRUE(QDir().mkpath(ka::Environment::MapsFolder()));
    const QString path = ka::Environment::MapsFolder() + QStringLiteral("default.env");
    const QString kept = path + QStringLiteral(".kept");
    const bool hadMap = QFile::exists(path) && QFile::rename(path, kept);
    ka::TimeLineFrame frame;
    frame.camera.pitch = 25.0f;
    frame.camera.yaw = 35.0f;
    ka::Model box = ka::testing::BoxModel(QVector3D(1, 1, 1), QVector3D(), QColor(200, 200, 200), QColor(120, 120, 120));
    QImage pictures[2];
    int runs[2] = {0, 0};
    for (int fresh : {0, 1}) {
        ka::SaveSingleObject(path, Written(sky, diffuse, specular, fresh == 0));
        const int before = LightingMapCache::RunCount();
        ka::OffscreenRenderer renderer(64, 48, 72, &box, 0);
        const ka::MappedImageHandle picture = renderer.Render(frame, ka::DefaultProgress());
        ASSERT_TRUE(picture->IsValid());
        pictures[fresh] = picture->Image()->convertToFormat(QImage::Format_RGB32);
        runs[fresh] = LightingMapCache::RunCount() - before;
    }
    QFile::remove(path);
    if (hadMap)
        QFile::rename(kept, path);
    EXPECT_EQ(runs[0], 0) << "lit from the stored maps";
    EXPECT_EQ(runs[1], 1) << "filtered from the source";
    // The golden tolerance of the lit views: channels within 3, at most 8 pixels beyond.
    int differing = 0, lit = 0;
    for (int y = 0; y < pictures[0].height(); ++y)
        for (int x = 0; x < pictures[0].width(); ++x) {
            const QRgb a = pictures[0].pixel(x, y), b = pictures[1].pixel(x, y);
            lit += qGray(a) > qGray(pictures[0].pixel(0, 0)) + 40;
            differing += std::abs(qRed(a) - qRed(b)) > 3 || std::abs(qGreen(a) - qGreen(b)) > 3
                         || std::abs(qBlue(a) - qBlue(b)) > 3;
        }
    EXPECT_GT(lit, 500) << "the box is lit, well above the backdrop";
    EXPECT_LE(differing, 8);
    ka::testing::KeepImage(pictures[0], QStringLiteral("stored-maps-box.png"));
    ka::testing::KeepImage(pictures[1], QStringLiteral("fresh-maps-box.png"));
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
