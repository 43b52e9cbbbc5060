#include "lighting/LightingMapCache.h"

#include "common/StatusMessages.h"
#include "gl/RenderContext.h"
#include "gl/Texture.h"
#include "lighting/GeneratePBRIrradianceAndSpecularCubemapTask.h"
#include "model/core/Exception.h"
#include "scene/Environment.h"

#include <QCoreApplication>
#include <QHash>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_2_Core>
#include <QPointer>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ka {

namespace {

struct Entry
{
    size_t key = 0;
    LightingMaps maps;
};

// Most recently used last.
QHash<QOpenGLContextGroup*, QVector<Entry>>& Cache()
{
    static QHash<QOpenGLContextGroup*, QVector<Entry>> cache;
    return cache;
}

int g_runs = 0;
int g_qualityForTesting = -1;

// The textures of a group that is gone are names of nothing: they are dropped with no context
// current, so no other group's names are deleted in their place.
void Forget(QOpenGLContextGroup* group)
{
    QPointer<QOpenGLContext> current = QOpenGLContext::currentContext();
    QSurface* surface = current ? current->surface() : nullptr;
    if (current)
        current->doneCurrent();
    Cache().remove(group);
    if (current && surface)
        current->makeCurrent(surface);
}

float Gamma(const Environment& environment)
{
    return environment.UsesDynamicRange() ? 1.0f / 2.2f : 1.0f;
}

// Older maps and environments built from strips alone may come without a float source: the
// sharpest specular level stands in for it, as reading a map file does.
FloatImage SourceOf(const Environment& environment)
{
    if (!environment.SourceImage().IsNull())
        return environment.SourceImage();
    const QVector<QImage> levels = environment.SpecularImages();
    if (levels.isEmpty() || levels.first().isNull())
        return FloatImage();
    const int face = levels.first().height();
    return environment.CubeStripToFloatEquirectangular(levels.first(), 4 * face, 2 * face);
}

bool IsStrip(const QImage& image)
{
    return !image.isNull() && image.height() > 0 && image.width() == 6 * image.height();
}

size_t Key(const FloatImage& source, const Environment& environment, int quality, float gamma)
{
    const int rowFloats = source.Width() * source.ChannelCount();
    size_t key = qHash(source.Width()) ^ (qHash(source.Height()) << 1) ^ (qHash(source.ChannelCount()) << 2);
    for (int row = 0; row < source.Height(); ++row)
        key = qHashBits(source.ConstScanLine(row), size_t(rowFloats) * sizeof(float), key);
    quint32 gammaBits = 0;
    std::memcpy(&gammaBits, &gamma, sizeof gammaBits);
    key = qHash(qMakePair(quint64(gammaBits) << 8 | quint64(quality), environment.backgroundhash), key);
    return key;
}

// The stored strips of an environment that holds its prefiltered maps; the key leaves the source
// out, so a view never hashes the large float image of a map it does not filter.
size_t StoredKey(const Environment& environment)
{
    size_t key = qHash(qMakePair(environment.diffuseHash, environment.specularHash));
    key = qHash(qMakePair(quint32(environment.SpecularLevelCount()), environment.backgroundhash), key);
    return qHash(QByteArrayLiteral("stored"), key);
}

// The stored levels as one cube with a level per strip: each strip six square faces, each level
// half the one before. Null when they are not (the source is filtered instead).
QSharedPointer<Texture> StoredSpecular(const Environment& environment)
{
    const QVector<QImage> levels = environment.SpecularImages();
    for (int level = 0; level < levels.size(); ++level) {
        const QImage& strip = levels[level];
        const int face = levels.first().height() >> level;
        if (!IsStrip(strip) || face < 1 || strip.height() != face)
            return {};
    }
    QSharedPointer<Texture> specular = Texture::MakeCubeFromCrosses(levels, 2, 0);
    specular->SetFilter(2);
    return specular;
}

void AddBackground(const Environment& environment, LightingMaps& maps)
{
    const QImage background = environment.backgroundIsEquirectangular ? QImage() : environment.BackgroundImage();
    maps.background = IsStrip(background) ? Texture::MakeCubeFromCross(background, 2, 0) : maps.specular;
}

// The stored strips are 8-bit: a source brighter than white (raised to the views' gamma) would
// light from them with its highlights held at white, where the views' own maps keep them.
bool BrighterThanWhite(const FloatImage& source, float gamma)
{
    const float white = std::pow(1.0f + 0.5f / 255.0f, 1.0f / gamma);
    const int rowFloats = source.Width() * source.ChannelCount();
    for (int row = 0; row < source.Height(); ++row) {
        const float* value = source.ConstScanLine(row);
        if (std::any_of(value, value + rowFloats, [white](float v) { return v > white; }))
            return true;
    }
    return false;
}

LightingMaps MakeStoredMaps(const Environment& environment)
{
    const QImage diffuse = environment.DiffuseImage();
    if (!IsStrip(diffuse))
        return {};
    LightingMaps maps;
    maps.specular = StoredSpecular(environment);
    if (!maps.specular)
        return {};
    maps.irradiance = Texture::MakeCubeFromCross(diffuse, 2, 0);
    maps.irradiance->SetFilter(1);
    AddBackground(environment, maps);
    return maps;
}

LightingMaps MakeMaps(const Environment& environment, const FloatImage& source, int quality, float gamma)
{
    LightingMaps maps;
    GeneratePBRIrradianceAndSpecularCubemapTask::Generate(source, quality, gamma, maps.irradiance, maps.specular);
    ++g_runs;
    AddBackground(environment, maps);
    return maps;
}

// The kept maps of the key on the current group, made by make when there are none.
template <typename Make>
LightingMaps Kept(QOpenGLContext* context, size_t key, const Make& make)
{
    QOpenGLContextGroup* group = context->shareGroup();
    if (!Cache().contains(group))
        QObject::connect(group, &QObject::destroyed, [group] { Forget(group); });
    QVector<Entry>& entries = Cache()[group];
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].key == key) {
            entries.append(entries.takeAt(i));
            return entries.last().maps;
        }

    LightingMaps maps;
    try {
        maps = make();
    } catch (const Exception& failure) {
        // A frame lit without the environment, and one message, rather than a throw per frame.
        PostStatusMessage(QCoreApplication::translate("LightingMapCache", "The lighting maps could not be made: %1")
                              .arg(failure.Message()));
        return {};
    }
    if (maps.IsNull())
        return {};
    entries.append(Entry{key, maps});
    while (entries.size() > LightingMapCache::kKept)
        entries.removeFirst();
    return maps;
}
} // namespace

LightingMaps LightingMapCache::Get(const Environment& environment, bool fullQuality)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return {};
    if (environment.HoldsPrefilteredMaps() && !BrighterThanWhite(environment.SourceImage(), Gamma(environment))) {
        const LightingMaps stored = Kept(context, StoredKey(environment), [&] { return MakeStoredMaps(environment); });
        if (!stored.IsNull())
            return stored;
    }
    const FloatImage source = SourceOf(environment);
    if (source.IsNull())
        return {};
    const int quality = Quality(fullQuality);
    const float gamma = Gamma(environment);
    return Kept(context, Key(source, environment, quality, gamma),
                [&] { return MakeMaps(environment, source, quality, gamma); });
}

int LightingMapCache::Quality(bool fullQuality)
{
    if (g_qualityForTesting >= 0)
        return g_qualityForTesting;
    return fullQuality && !IsSoftwareRenderer() ? 1 : 0;
}

bool LightingMapCache::IsSoftwareRenderer()
{
    QOpenGLFunctions_3_2_Core* gl = RenderContext::GLIfCurrent();
    if (!gl)
        return false;
    const auto* text = reinterpret_cast<const char*>(gl->glGetString(GL_RENDERER));
    const QByteArray renderer = QByteArray(text ? text : "").toLower();
    return renderer.contains("llvmpipe") || renderer.contains("softpipe") || renderer.contains("swrast");
}

int LightingMapCache::RunCount()
{
    return g_runs;
}

int LightingMapCache::GroupCount()
{
    return Cache().size();
}

void LightingMapCache::SetQualityForTesting(int quality)
{
    g_qualityForTesting = quality;
}

void LightingMapCache::Clear()
{
    Cache().clear();
}

} // namespace ka
