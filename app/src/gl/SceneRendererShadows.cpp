// Shadow lights of the scene renderer: a depth map seen from each light, then per light the
// blocked amount of every visible pixel, blurred by the light's softness and subtracted from a
// merged light buffer that finally darkens the frame.

#include "gl/SceneRenderer.h"

#include "gl/FrameBuffer.h"
#include "gl/RenderContext.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "gl/Viewport.h"
#include "scene/ShadowLight.h"
#include "scene/ShadowMap.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace ka {

namespace {

// Side of the square depth map in texels, the same for each light and independent of the picture's
// size.
constexpr int kShadowMapSize = 4096;
constexpr int kShadowDepthType = 6;
constexpr int kShadowAmountType = 0;
// Tested against the viewport's flags at the end of DrawShadows to choose between blending into
// the frame and compositing through a temporary.
constexpr int kShadowKeepAlpha = 0x2;
/// tan(22.5 degrees): a sphere of radius r at r / this fills a 45 degree view.
constexpr double kShadowHalfViewTangent = 0.4142135623730951;

QSharedPointer<Texture> ShadowScreenTexture(const QSize& size, int type)
{
    QSharedPointer<Texture> texture = Texture::Make(size, type, 0, 0);
    texture->SetFilter(1);
    // The blur reaches past the picture's edge: the edge texel stands in, never the far side.
    texture->SetWrap(1);
    return texture;
}

/// A program of two resource stages that share no base name.
QSharedPointer<ShaderProgram> ShadowStagesProgram(const char* vertex, const char* fragment)
{
    const QString base = QStringLiteral(":/resource/");
    return ShaderProgram::Create(base + QLatin1String(vertex), base + QLatin1String(fragment), QString());
}

} // namespace

// Places the light's camera outside the scene, looking at its centre. RenderShadowMap draws with
// these matrices and FillShadowEntry turns the same ones into the lookup matrix, so both must pass
// the same light and bounds or the shadows would shift.
SceneRenderer::ShadowLightView SceneRenderer::ShadowLightMatrices(const ShadowLight& light,
                                                                  const AABoundingBox& sceneBounds)
{
    ShadowLightView result;
    QMatrix4x4 rotation;
    rotation.rotate(float(light.horizPos), 0.0f, 1.0f, 0.0f);
    rotation.rotate(float(light.vertPos), -1.0f, 0.0f, 0.0f);
    // The tilt acts first and the turn about y second, starting from a view along -z. A vertPos of
    // 90 gives (0, -1, 0), looking straight down; a horizPos of 90 with no tilt gives (-1, 0, 0).
    const QVector3D v = rotation.map(QVector3D(0.0f, 0.0f, -1.0f));
    const QVector3D c = sceneBounds.valid ? sceneBounds.Centre() : QVector3D();
    const double r = sceneBounds.valid ? 0.5 * double((sceneBounds.maxima - sceneBounds.minima).length()) : 0.0;
    // A radius of 100 gives about 241.4 + 10 = 251.4. The added 10 also keeps the eye away from
    // the centre when the radius is 0, where lookAt would have no direction.
    const double distance = r / kShadowHalfViewTangent + 10.0;
    result.eye = QVector3D(float(double(c.x()) - distance * double(v.x())),
                           float(double(c.y()) - distance * double(v.y())),
                           float(double(c.z()) - distance * double(v.z())));
    result.direction = v;
    // Straight above (or below) the scene the usual up lies along the view.
    result.up = std::abs(QVector3D::dotProduct(v, QVector3D(0.0f, 1.0f, 0.0f))) > 0.999f ? QVector3D(0.0f, 0.0f, 1.0f)
                                                                                        : QVector3D(0.0f, 1.0f, 0.0f);
    result.view.lookAt(result.eye, c, result.up);
    const AABoundingBox seen = result.view * sceneBounds;
    // An empty scene: the origin, straight ahead at the light's distance.
    float z = float(distance);
    float h = 0.0f;
    // Measured on the box as the light sees it: z is the distance to its middle and h half its
    // diagonal, so z - h to z + h encloses it from whatever side the light looks.
    if (seen.valid) {
        z = std::abs((seen.minima.z() + seen.maxima.z()) * 0.5f);
        h = 0.5f * (seen.maxima - seen.minima).length();
    }
    // A point-sized (or empty) scene would put near on the eye.
    result.nearPlane = std::max(z - h - 10.0f, 0.1f);
    // An empty scene has z = 10 and h = 0, so near is raised from 0 to 0.1 and far becomes 20. For
    // z = 250 and h = 120 the planes are 120 and 380.
    result.farPlane = std::max(z + h + 10.0f, result.nearPlane + 1.0f);
    // The 45 degrees belong to kShadowHalfViewTangent, which sets the eye's distance, so the two
    // must change together. The aspect of 1 matches the square map.
    result.projection.perspective(45.0f, 1.0f, result.nearPlane, result.farPlane);
    return result;
}

// Derives what DrawShadows needs from the light's settings without touching the depth map. It is
// therefore also run for maps that are kept, where a new opacity, softness or fade takes effect
// without a redraw.
void SceneRenderer::FillShadowEntry(const ShadowLight& light, ShadowMapEntry& entry, const AABoundingBox& sceneBounds)
{
    const ShadowLightView view = ShadowLightMatrices(light, sceneBounds);
    // Takes clip coordinates from -1..1 to texture coordinates 0..1. The scale acts first: -1
    // becomes -0.5 and then 0, and 1 becomes 1.
    QMatrix4x4 toTexture;
    toTexture.translate(0.5f, 0.5f, 0.5f);
    toTexture.scale(0.5f, 0.5f, 0.5f);
    entry.clipToTexture = toTexture * view.projection * view.view;
    // Full opacity of 100 gives about 0.998, just short of 1.
    entry.opacity = float(light.opacity) / 100.2f;
    const QVector3D c = sceneBounds.valid ? sceneBounds.Centre() : QVector3D();
    // The middle of the scene's underside, where the packs meet the floor, as a position in the
    // depth map.
    const QVector4D p = entry.clipToTexture * QVector4D(c.x(), sceneBounds.minima.y(), c.z(), 1.0f);
    entry.centreTexture = p.w() != 0.0f ? QVector2D(p.x() / p.w(), p.y() / p.w()) : QVector2D();
    // The distance from that position to the middle of the map's edge at t = 1, shortened by the
    // fade. A centre of (0.5, 0.4) is 0.6 away, so a fade of 50 leaves 0.3 and a fade of 100
    // leaves 0.
    entry.fadeRadius = (1.0f - float(light.fade) / 100.0f) *
                       QVector2D(entry.centreTexture.x() - 0.5f, entry.centreTexture.y() - 1.0f).length();
    // Maps 0..100 to 1..4, so 50 gives 2.5. DrawShadows divides it by the picture's size, which
    // makes it the blur's step in pixels.
    entry.softness = float(light.softness) / 100.0f * 3.0f + 1.0f;
    entry.lightPosition = view.eye;
}

// Draws a list with one program for meshes and one for folds. Items of kind 2 and above are passed
// over, and skipFarHalves also drops items with cull mode 1, so glass split into two halves is
// drawn once.
void SceneRenderer::DrawListWithPrograms(const DrawList& list, const QSharedPointer<ShaderProgram>& meshProgram,
                                         const QSharedPointer<ShaderProgram>& foldProgram, bool skipFarHalves)
{
    for (const auto& item : list) {
        if (item->kind >= 2 || (skipFarHalves && item->cullMode == 1))
            continue;
        DrawItemWithPrograms(*item, meshProgram, foldProgram);
    }
}

// Draws the scene's depth as the light sees it. The view and projection matrices are left set to
// the light's, so the caller has to set its own again before drawing the picture.
void SceneRenderer::RenderShadowMap(const ShadowLight& light, ShadowMapEntry& entry, const AABoundingBox& sceneBounds,
                                    qint64 stamp)
{
    // Allocated once per entry and drawn over on later calls.
    if (!entry.depth) {
        QSharedPointer<Texture> depth = Texture::Make(kShadowMapSize, kShadowMapSize, kShadowDepthType, 0, 0);
        depth->SetFilter(1);
        depth->SetWrap(1);
        depth->SetCompareMode(1, 0);
        entry.depth = FrameBuffer::Create();
        entry.depth->AttachTexture(depth, 5, 0);
    }
    if (!m_depthModel) {
        m_depthModel = ShadowStagesProgram("depthModel.vs", "depth.fs");
        m_depthCarton = ShadowStagesProgram("depthCarton.vs", "depth.fs");
    }
    const ShadowLightView view = ShadowLightMatrices(light, sceneBounds);
    RenderContext::SetMatrix(RenderContext::View, view.view);
    RenderContext::SetMatrix(RenderContext::Projection, view.projection);

    // The lists are drawn under the stamp passed in, and the renderer's own comes back after the
    // pop.
    const qint64 saved = m_stamp;
    m_stamp = stamp;
    RenderContext::PushFrameBuffer(entry.depth);
    RenderContext::SetBlendMode(0);
    // Must come before the clear: OpenGL does not clear depth while depth writes are off, and the
    // old map would remain.
    RenderContext::SetDepthWrite(true);
    RenderContext::ClearDepth(1.0f);
    RenderContext::SetCullMode(1);
    RenderContext::SetDepthTest(3);
    DrawListWithPrograms(m_opaque, m_depthModel, m_depthCarton, false);
    RenderContext::SetCullMode(2);
    // Pushes the transparent surfaces slightly away from the light, so that rounding in the map
    // does not make them shadow themselves. It is switched off right after the list because the
    // offset would otherwise affect later draws too.
    RenderContext::SetPolygonOffset(true, 1.0f, 1.0f);
    DrawListWithPrograms(m_transparent, m_depthModel, m_depthCarton, false);
    RenderContext::SetPolygonOffset(false, 0.0f, 0.0f);
    RenderContext::PopFrameBuffer();
    m_stamp = saved;

    FillShadowEntry(light, entry, sceneBounds);
    ++m_counters.shadowMapsRendered;
}

// Gathers the state the depth maps depend on into a byte key and raises the revision when the key
// differs from the last one. The bytes themselves are compared and not a hash, so two different
// scenes cannot pass for the same.
quint64 SceneRenderer::ShadowListRevision()
{
    // What the depth maps see: every non-label item's geometry, place and list, and the buffers'
    // builds (an edit that rebuilds a buffer keeps the items as they were). The order within a
    // list changes no depth: the reflection pass sorts its transparent list, the main pass not,
    // and splits glass into two halves where the main pass draws it once.
    struct Record
    {
        // Four-byte fields throughout, 16 + 64 + 64 = 144 bytes, so there is no padding whose
        // stray content could upset the memcmp below. A new field has to keep it that way.
        qint32 ids[4];
        float world[16];
        float fold[16];
    };
    QByteArray key;
    key.append(reinterpret_cast<const char*>(&m_buffersBuilt), int(sizeof(m_buffersBuilt)));
    std::vector<Record> records;
    for (const DrawList* list : {&m_opaque, &m_transparent}) {
        records.clear();
        for (const auto& item : *list) {
            if (item->kind >= 2)
                continue;
            // Zeroed so that the fold matrix of an item that is not a fold compares equal from one
            // call to the next.
            Record r = {};
            r.ids[0] = qint32(item->modelId);
            r.ids[1] = item->meshIndex;
            r.ids[2] = item->kind;
            r.ids[3] = list == &m_opaque ? 0 : 1;
            std::copy(item->world.constData(), item->world.constData() + 16, r.world);
            if (item->kind == 1)
                std::copy(item->foldMatrix.constData(), item->foldMatrix.constData() + 16, r.fold);
            records.push_back(r);
        }
        // Byte order has no meaning as numbers, but it is the same for the same set of records,
        // which is all the key needs. It also brings equal records together for std::unique.
        std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
            return std::memcmp(&a, &b, sizeof(Record)) < 0;
        });
        // The two halves of a glass item draw one mesh twice: the same depth as once.
        records.erase(std::unique(records.begin(), records.end(),
                                  [](const Record& a, const Record& b) {
                                      return std::memcmp(&a, &b, sizeof(Record)) == 0;
                                  }),
                      records.end());
        // The count goes in front of the records, so the key shows where one list ends and the
        // next begins, even when a list is empty.
        const qint32 count = qint32(records.size());
        key.append(reinterpret_cast<const char*>(&count), int(sizeof(count)));
        if (!records.empty())
            key.append(reinterpret_cast<const char*>(records.data()), int(records.size() * sizeof(Record)));
    }
    if (key != m_shadowListKey) {
        m_shadowListKey = key;
        ++m_listRevision;
    }
    return m_listRevision;
}

// Brings the entries in line with the lights and redraws just the maps that are out of date.
// Entries go by position: if the first of two lights is removed, the second is compared with the
// first one's old map and redrawn unless the angles agree.
void SceneRenderer::UpdateShadowMaps(const ShadowMap& lights, const AABoundingBox& sceneBounds)
{
    m_shadowEntries.resize(lights.lights.size());
    // Taken once before the loop, since the lights all see the same two lists.
    const quint64 revision = ShadowListRevision();
    for (int i = 0; i < lights.lights.size(); ++i) {
        const ShadowLight& light = lights.lights[i];
        ShadowMapEntry& entry = m_shadowEntries[i];
        // The bounds belong to the test because they place the light's eye and its near and far
        // planes. A moved scene needs a new map even when the light stays where it was.
        const bool current = entry.depth && entry.listRevision == revision && entry.vertPos == light.vertPos &&
                             entry.horizPos == light.horizPos && entry.bounds == sceneBounds &&
                             entry.bounds.valid == sceneBounds.valid;
        if (current) {
            // Opacity, softness and fade change no depth.
            FillShadowEntry(light, entry, sceneBounds);
            continue;
        }
        RenderShadowMap(light, entry, sceneBounds, m_stamp);
        // Records what the map was drawn from, for the comparison on the next call.
        // RenderShadowMap has already filled in the other values.
        entry.listRevision = revision;
        entry.vertPos = light.vertPos;
        entry.horizPos = light.horizPos;
        entry.bounds = sceneBounds;
    }
}

// Makes the three stages of the screen pass: the blocked amount with its own depth, the
// half-blurred copy and the merged light. The half-blurred copy is needed because a blur pass
// cannot read the texture it draws into.
void SceneRenderer::CreateShadowResources(QSize size)
{
    m_shadowFrameBuffer = FrameBuffer::Create();
    m_shadowFrameBuffer->AttachTexture(ShadowScreenTexture(size, kShadowAmountType), 0, 0);
    m_shadowFrameBuffer->AttachTexture(ShadowScreenTexture(size, kShadowDepthType), 5, 0);
    m_blurFrameBuffer = FrameBuffer::Create();
    m_blurFrameBuffer->AttachTexture(ShadowScreenTexture(size, kShadowAmountType), 0, 0);
    m_mergedFrameBuffer = FrameBuffer::Create();
    m_mergedFrameBuffer->AttachTexture(ShadowScreenTexture(size, kShadowAmountType), 0, 0);
    m_shadowSize = size;
    // The programs do not depend on the size, so a resize replaces the textures and keeps these.
    if (!m_shadowModel) {
        m_shadowModel = ShadowStagesProgram("shadowModel.vs", "shadow.fs");
        m_shadowCarton = ShadowStagesProgram("shadowCarton.vs", "shadow.fs");
        m_shadowFloor = ShaderProgram::Create(QStringLiteral(":/resource/shadowFloor"));
        m_gaussianH = ShadowStagesProgram("GaussianH.vs", "Gaussian.fs");
        m_gaussianV = ShadowStagesProgram("GaussianV.vs", "Gaussian.fs");
        m_shadowMerge = ShadowStagesProgram("ssaoBlur.vs", "shadowMerge.fs");
        m_shadowAlphaComposite = ShaderProgram::Create(QStringLiteral(":/resource/shadow_alphacomposite"));
    }
}

// Null until DrawShadows has run once; afterwards the merged light of its latest call.
QSharedPointer<Texture> SceneRenderer::ShadowTexture() const
{
    return m_mergedFrameBuffer ? m_mergedFrameBuffer->GetTexture(0, 0) : QSharedPointer<Texture>();
}

// Adds the lights up in the merged buffer and then applies that once to the current frame buffer.
// UpdateShadowMaps must have filled the entries, and the camera's matrices must be in place again
// by now.
void SceneRenderer::DrawShadows(float fovDegrees, const Viewport& viewport, QSize size,
                                const AABoundingBox& sceneBounds, bool floorVisible, qint64 stamp)
{
    if (!m_shadowFrameBuffer || m_shadowSize != size)
        CreateShadowResources(size);
    const qint64 saved = m_stamp;
    m_stamp = stamp;
    RenderContext::SetCullMode(2);
    // Kept because the floor is drawn with a projection of its own and the packs need the camera's
    // back.
    const QMatrix4x4 projection = RenderContext::GetMatrix(RenderContext::Projection);
    const int quadCull = FullScreenQuadCullMode();
    // Works out at 200 times the diagonal: a scene 50 across gets a floor from -10000 to 10000, so
    // that its edge stays far from the packs.
    const float floorSize =
        sceneBounds.valid ? 0.5f * (sceneBounds.maxima - sceneBounds.minima).length() * 400.0f : 0.0f;
    const float floorHeight = sceneBounds.valid ? sceneBounds.minima.y() : 0.0f;

    // White before the first light, so that a set without lights (a shadow map file may hold
    // none) multiplies by 1 rather than by whatever the buffer held.
    RenderContext::PushFrameBuffer(m_mergedFrameBuffer);
    RenderContext::ClearColour(0, QColor(255, 255, 255, 255));
    RenderContext::PopFrameBuffer();
    for (int i = 0; i < m_shadowEntries.size(); ++i) {
        const ShadowMapEntry& entry = m_shadowEntries[i];
        if (!entry.depth)
            continue;
        const QSharedPointer<Texture> depthMap = entry.depth->GetTexture(5, 0);
        // Packs two values into one uniform: the centre in the depth map as x and y, and the fade
        // radius as z.
        const QVector3D centre(entry.centreTexture.x(), entry.centreTexture.y(), entry.fadeRadius);
        auto setLight = [&](const QSharedPointer<ShaderProgram>& program) {
            program->SetUniform("u_lightViewProjectionClip2Tex", entry.clipToTexture);
            program->SetUniform("u_opacity", entry.opacity);
            program->SetUniform("u_worldspaceLightPos", entry.lightPosition);
        };

        // The blocked amount of every visible pixel.
        RenderContext::PushFrameBuffer(m_shadowFrameBuffer);
        RenderContext::SetBlendMode(0);
        RenderContext::SetDepthTest(3);
        RenderContext::SetDepthWrite(true);
        // Black means nothing blocked, so pixels that neither the floor nor a pack covers take no
        // light away.
        RenderContext::ClearColour(0, QColor(0, 0, 0, 255));
        RenderContext::ClearDepth(1.0f);
        if (floorVisible) {
            RenderContext::UseProgram(m_shadowFloor);
            // The far plane of 200000 makes room for a floor that reaches far beyond the scene.
            RenderContext::SetMatrix(RenderContext::Projection, PerspectiveMatrix(fovDegrees, 2.0f, 200000.0f, viewport));
            setLight(m_shadowFloor);
            m_shadowFloor->SetUniform("u_centreTexture", centre);
            BindProgramTexture(m_shadowFloor, "us_shadowMapPcf", depthMap);
            // The floor's depth comes from different near and far planes and cannot be compared
            // with that of the packs. Written into the buffer, it could hide them wrongly.
            RenderContext::SetDepthWrite(false);
            DrawFloor(floorSize, floorHeight);
            RenderContext::SetMatrix(RenderContext::Projection, projection);
            RenderContext::SetDepthWrite(true);
            RenderContext::SetCullMode(2);
        }
        // Both programs are made ready before the lists are drawn, because the choice between them
        // falls item by item.
        for (const QSharedPointer<ShaderProgram>& program : {m_shadowModel, m_shadowCarton}) {
            setLight(program);
            RenderContext::UseProgram(program);
            BindProgramTexture(program, "us_shadowMapPcf", depthMap);
        }
        DrawListWithPrograms(m_opaque, m_shadowModel, m_shadowCarton, false);
        // The far halves of split glass are skipped, so a pane is drawn once here.
        DrawListWithPrograms(m_transparent, m_shadowModel, m_shadowCarton, true);
        RenderContext::PopFrameBuffer();

        // Blurred across, then down and subtracted from the merged light.
        const QVector2D step(entry.softness / float(size.width()), entry.softness / float(size.height()));
        RenderContext::PushFrameBuffer(m_blurFrameBuffer);
        RenderContext::SetDepthTest(0);
        RenderContext::SetDepthWrite(false);
        RenderContext::SetBlendMode(0);
        // A pixel the blur leaves (an exact 1) must not keep an earlier light's value.
        RenderContext::ClearColour(0, QColor(0, 0, 0, 255));
        // With a softness of 2.5 and a picture 1000 pixels wide, the step is 0.0025 in texture
        // coordinates, that is 2.5 texels.
        m_gaussianH->SetUniform("u_TexelStep", step);
        DrawPeelQuad(m_gaussianH, "us_texture", m_shadowFrameBuffer->GetTexture(0, 0), quadCull);
        RenderContext::PopFrameBuffer();

        // Not cleared here, because the buffer carries the result of the earlier lights. Two
        // lights that block 0.3 and 0.2 of a pixel leave 1 - 0.3 - 0.2 = 0.5.
        RenderContext::PushFrameBuffer(m_mergedFrameBuffer);
        RenderContext::SetBlendFunc(1, 1);
        RenderContext::SetBlendEquation(2);
        m_gaussianV->SetUniform("u_TexelStep", step);
        DrawPeelQuad(m_gaussianV, "us_texture", m_blurFrameBuffer->GetTexture(0, 0), quadCull);
        // The subtraction must be undone before the next light's passes and the final composite,
        // which would otherwise subtract as well.
        RenderContext::SetBlendEquation(0);
        RenderContext::SetBlendMode(0);
        RenderContext::PopFrameBuffer();
    }

    const QSharedPointer<Texture> merged = m_mergedFrameBuffer->GetTexture(0, 0);
    RenderContext::SetDepthTest(0);
    RenderContext::SetDepthWrite(false);
    if (!(viewport.GetFlags() & kShadowKeepAlpha)) {
        RenderContext::SetBlendMode(3);
        DrawPeelQuad(m_shadowMerge, "us_shadow", merged, quadCull);
    } else {
        // The merged light is bound here because CompositeThroughTemporary supplies just the
        // frame, as us_background.
        BindProgramTexture(m_shadowAlphaComposite, "us_decal", merged);
        CompositeThroughTemporary(m_shadowAlphaComposite, size);
    }
    RenderContext::SetDepthWrite(true);
    // Puts back the stamp that was replaced at the top for the draws in this pass.
    m_stamp = saved;
}

} // namespace ka
