// Transparency of the scene renderer: front-to-back depth peeling into an accumulation buffer,
// and the sorted alpha blend of the reflection pass and wireframe.

#include "gl/SceneRenderer.h"

#include "gl/FrameBuffer.h"
#include "gl/RenderContext.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "gl/GLQuery.h"

#include <QColor>

namespace ka {

namespace {

// The pass before the loop counts too: with i = 1 to 19 that makes at most 20 layers, and surfaces
// behind the twentieth are left out.
constexpr int kPeelLayerLimit = 20;
constexpr int kPeelColourType = 2;
constexpr int kPeelDepthType = 8;

} // namespace

// Draws in the order m_transparent holds and sorts nothing itself, so the blended result depends
// on the list being in the right order before the call.
void SceneRenderer::DrawTransparentSorted(const FrameInputs& inputs)
{
    RenderContext::SetBlendMode(1);
    RenderContext::SetDepthWrite(true);
    RenderContext::SetDepthTest(3);
    for (const auto& item : m_transparent)
        DrawItemWithMaterial(*item, inputs, 0, {}, {});
}

// Runs on first use and again after a size change. The textures are rebuilt each time; the
// programs and the query do not depend on the size and are kept.
void SceneRenderer::CreatePeelResources(const QSize& size)
{
    for (int k = 0; k < 2; ++k) {
        m_peelFrameBuffers[k] = FrameBuffer::Create();
        m_peelFrameBuffers[k]->AttachTexture(Texture::Make(size, kPeelColourType, 0, Texture::Rectangle), 0, 0);
        m_peelFrameBuffers[k]->AttachTexture(Texture::Make(size, kPeelDepthType, 0, Texture::Rectangle), 5, 0);
    }
    m_accumulation = FrameBuffer::Create();
    m_accumulation->AttachTexture(Texture::Make(size, kPeelColourType, 0, Texture::Rectangle), 0, 0);
    // The first layer's depth lands in peel buffer 0, which the second layer peels against.
    m_accumulation->AttachTexture(m_peelFrameBuffers[0]->GetTexture(5, 0), 5, 0);
    m_peelSize = size;
    if (!m_peelBlend) {
        m_peelBlend = ShaderProgram::Create(QStringLiteral(":/resource/peel_blend"));
        m_peelBlendAlphaComposite = ShaderProgram::Create(QStringLiteral(":/resource/peel_blend_alphacomposite"));
        CopyProgram();
        m_samplesQuery = GLQuery::Create(RenderContext::QueryTarget(0));
    }
}

// Null handles and an invalid size make the next PeelTransparent call build everything again.
void SceneRenderer::ReleasePeelResources()
{
    m_peelFrameBuffers[0].reset();
    m_peelFrameBuffers[1].reset();
    m_accumulation.reset();
    m_peelSize = QSize();
    m_peelBlend.reset();
    m_peelBlendAlphaComposite.reset();
    m_peelBlendCopy.reset();
    m_samplesQuery.reset();
}

// The program is made current first, so a sampler unit handed out here for the first time is set
// at once instead of queued. Unit 0 means the program has no such sampler, and the quad is drawn
// without binding the texture.
void SceneRenderer::DrawPeelQuad(const QSharedPointer<ShaderProgram>& program, const char* sampler,
                                 const QSharedPointer<Texture>& texture, int cullMode)
{
    RenderContext::SetCullMode(cullMode);
    RenderContext::UseProgram(program);
    const GLenum unit = program->GetTextureUnit(QString::fromLatin1(sampler));
    if (unit != 0)
        RenderContext::BindTexture(texture, unit);
    RenderContext::DrawFullScreenQuad();
}

void SceneRenderer::PeelTransparent(const FrameInputs& inputs)
{
    const QRect& viewport = RenderContext::GetViewport();
    const QSize size(viewport.width(), viewport.height());
    if (!m_accumulation || !m_peelBlend || m_peelSize != size)
        CreatePeelResources(size);
    const int cull = FullScreenQuadCullMode();
    // Read before the first push, while the caller's target is still current. Its depth goes to
    // every item draw of the peel; without a target they get a null texture.
    const QSharedPointer<FrameBuffer> target = RenderContext::GetFrameBuffer();
    const QSharedPointer<Texture> opaqueDepth = target ? target->GetTexture(5, 0) : QSharedPointer<Texture>();
    m_counters.peelListDraws = 0;

    // The nearest layer: premultiplied colour, and in alpha the light it lets through.
    RenderContext::PushFrameBuffer(m_accumulation);
    RenderContext::SetDepthWrite(true);
    // Alpha 255 means all light passes. Where nothing transparent is drawn the pixel stays (0, 0,
    // 0, 1), and the composite gives 0 + frame x 1, the frame unchanged.
    RenderContext::ClearColour(0, QColor(0, 0, 0, 255));
    RenderContext::ClearDepth(1.0f);
    RenderContext::SetDepthTest(3);
    RenderContext::SetBlendMode(0);
    for (const auto& item : m_transparent)
        DrawItemWithMaterial(*item, inputs, 1, {}, opaqueDepth);
    ++m_counters.peelListDraws;
    RenderContext::PopFrameBuffer();

    for (int i = 1; i < kPeelLayerLimit; ++i) {
        // The two buffers swap roles by parity: i = 1 writes buffer 1 and reads the depth of
        // buffer 0, i = 2 writes buffer 0 and reads buffer 1. The previous layer's depth is thus
        // never sampled while being written.
        const int k = i % 2;
        RenderContext::PushFrameBuffer(m_peelFrameBuffers[k]);
        RenderContext::SetDepthWrite(true);
        RenderContext::ClearColour(0, QColor(0, 0, 0, 0));
        RenderContext::ClearDepth(1.0f);
        RenderContext::SetBlendMode(0);
        RenderContext::SetDepthTest(3);
        RenderContext::BeginQuery(m_samplesQuery);
        const QSharedPointer<Texture> previous = m_peelFrameBuffers[1 - k]->GetTexture(5, 0);
        for (const auto& item : m_transparent)
            DrawItemWithMaterial(*item, inputs, 2, previous, opaqueDepth);
        RenderContext::EndQuery(m_samplesQuery);
        ++m_counters.peelListDraws;
        RenderContext::PopFrameBuffer();

        // Each layer is folded in before the next is peeled, because the pass after next
        // overwrites this buffer.
        RenderContext::PushFrameBuffer(m_accumulation);
        RenderContext::SetBlendMode(2);
        RenderContext::SetDepthTest(0);
        DrawPeelQuad(m_peelBlend, "u_decal", m_peelFrameBuffers[k]->GetTexture(0, 0), cull);
        RenderContext::PopFrameBuffer();
        RenderContext::SetBlendMode(0);
        // Waits for the layer: an empty one ends the peel.
        if (m_samplesQuery->Result() == 0)
            break;
    }
    // Both ways out of the loop leave depth test mode 0 set, so the mode is put back here.
    RenderContext::SetBlendMode(0);
    RenderContext::SetDepthTest(3);
}

// Needs the accumulation buffer filled by PeelTransparent, and draws into the framebuffer current
// at the call.
void SceneRenderer::CompositePeeledLayers(const QSize& size, bool alphaOutput)
{
    RenderContext::SetDepthTest(0);
    RenderContext::SetDepthWrite(false);
    const int cull = FullScreenQuadCullMode();
    const QSharedPointer<Texture> accumulated = m_accumulation->GetTexture(0, 0);
    if (!alphaOutput) {
        // frame = accumulated colour + frame x the light the layers let through.
        RenderContext::SetBlendMode(1);
        RenderContext::SetBlendFunc(1, 6);
        DrawPeelQuad(m_peelBlend, "u_decal", accumulated, cull);
        RenderContext::SetBlendMode(0);
    } else {
        RenderContext::SetBlendMode(0);
        const QSharedPointer<FrameBuffer> target = RenderContext::GetFrameBuffer();
        const QSharedPointer<Texture> frame = target ? target->GetTexture(0, 0) : QSharedPointer<Texture>();
        // The shader reads the frame's colour as background, and OpenGL leaves sampling a texture
        // that is being rendered to undefined. The result goes to a temporary texture first and is
        // copied to the frame after the pop.
        const QSharedPointer<FrameBuffer> temporary = FrameBuffer::Create();
        temporary->AttachTexture(Texture::Make(size, kPeelColourType, 0, 0), 0, 0);
        RenderContext::PushFrameBuffer(temporary);
        RenderContext::SetCullMode(cull);
        RenderContext::UseProgram(m_peelBlendAlphaComposite);
        const GLenum background = m_peelBlendAlphaComposite->GetTextureUnit(QStringLiteral("us_background"));
        if (background != 0 && frame)
            RenderContext::BindTexture(frame, background);
        DrawPeelQuad(m_peelBlendAlphaComposite, "us_decal", accumulated, cull);
        RenderContext::PopFrameBuffer();
        DrawPeelQuad(CopyProgram(), "us_decal", temporary->GetTexture(0, 0), cull);
    }
    RenderContext::SetDepthWrite(true);
    RenderContext::SetDepthTest(3);
}

} // namespace ka
