// The scene renderer's invisible floor and screen-space ambient occlusion: the floor joins the
// frame's normals and depth so that packs standing on it get contact darkening; the term comes
// from normals and depth and is blurred into the frame.

#include "gl/SceneRenderer.h"

#include "gl/FrameBuffer.h"
#include "gl/RenderContext.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"
#include "gl/Viewport.h"

#include <QColor>

namespace ka {

namespace {

// Tested against the viewport's flags in ApplyAmbientOcclusion. When the bit is set the term is
// composited through a temporary texture; otherwise it is blended straight into the frame.
constexpr int kOcclusionKeepAlpha = 0x2;
constexpr int kOcclusionTermType = 0;
constexpr int kOcclusionTemporaryType = 2;

} // namespace

// DrawPeelQuad takes a single texture, so programs that read a second one get it bound here first.
// A unit of 0 or a null texture makes the call do nothing, and whatever that unit held stays
// bound.
void SceneRenderer::BindProgramTexture(const QSharedPointer<ShaderProgram>& program, const char* sampler,
                                       const QSharedPointer<Texture>& texture)
{
    const GLenum unit = program->GetTextureUnit(QString::fromLatin1(sampler));
    if (unit != 0 && texture)
        RenderContext::BindTexture(texture, unit);
}

int SceneRenderer::FullScreenQuadCullMode()
{
    // The quad's winding seen through the current front face.
    return RenderContext::GetFrontFace() == 0 ? 2 : 1;
}

// Created on first use and kept. The reference is to the member itself, so it stays usable as long
// as the renderer does.
const QSharedPointer<ShaderProgram>& SceneRenderer::CopyProgram()
{
    if (!m_peelBlendCopy)
        m_peelBlendCopy = ShaderProgram::Create(QStringLiteral(":/resource/peel_blend_copy"));
    return m_peelBlendCopy;
}

// Runs a full-screen program that needs the frame's present colour as input. A texture must not be
// sampled while it is being drawn into, so the result goes to a temporary of the given size and is
// then copied back. The caller sets the program's uniforms and its other textures beforehand; the
// frame arrives as us_background.
void SceneRenderer::CompositeThroughTemporary(const QSharedPointer<ShaderProgram>& program, QSize size)
{
    RenderContext::SetBlendMode(0);
    // Fetched before the push below, after which the temporary is the current frame buffer.
    const QSharedPointer<FrameBuffer> target = RenderContext::GetFrameBuffer();
    const QSharedPointer<Texture> frame = target ? target->GetTexture(0, 0) : QSharedPointer<Texture>();
    const QSharedPointer<FrameBuffer> temporary = FrameBuffer::Create();
    temporary->AttachTexture(Texture::Make(size, kOcclusionTemporaryType, 0, 0), 0, 0);
    const int cull = FullScreenQuadCullMode();
    RenderContext::PushFrameBuffer(temporary);
    RenderContext::SetDepthTest(0);
    RenderContext::SetDepthWrite(false);
    DrawPeelQuad(program, "us_background", frame, cull);
    RenderContext::PopFrameBuffer();
    // The pop gives the target all its draw buffers again; the copy is the picture's alone.
    RenderContext::SetDrawBuffer(0);
    DrawPeelQuad(CopyProgram(), "us_decal", temporary->GetTexture(0, 0), cull);
}

// DrawFloor chooses neither program nor depth state, so this call goes before it in the occlusion
// pass. The shadow pass sets up a floor program of its own instead.
void SceneRenderer::UseFloorProgram()
{
    if (!m_floorProgram)
        m_floorProgram = ShaderProgram::Create(QStringLiteral(":/resource/floor"));
    RenderContext::UseProgram(m_floorProgram);
    RenderContext::SetDepthTest(3);
    RenderContext::SetDepthWrite(true);
}

// Draws the floor with whatever program is in use. The size is a half extent around the world
// origin: 55 covers -55 to 55 in x and z. The model matrix and cull mode are overwritten and not
// put back.
void SceneRenderer::DrawFloor(float size, float height)
{
    if (!m_floor) {
        // Position, normal, texture coordinate; a strip of two triangles facing +y.
        const float vertices[] = {-1, 0, -1, 0, 1, 0, 0, 0, -1, 0, 1, 0, 1, 0, 0, 1,
                                  1,  0, -1, 0, 1, 0, 1, 0, 1,  0, 1, 0, 1, 0, 1, 1};
        m_floor = VertexArray::Create(VertexBuffer::Make("3f3f2f", 4, vertices, 0),
                                      ShaderProgram::DefaultAttributes(QStringLiteral("a_vertex,a_normal,a_multitexcoord0")));
    }
    // Qt multiplies on the right, so a vertex is moved first and scaled second. The y scale of 1
    // leaves the height as given: with size 55 and height -3, (1, 0, -1) becomes (1, -3, -1) and
    // then (55, -3, -55).
    QMatrix4x4 model;
    model.scale(size, 1.0f, size);
    model.translate(0.0f, height, 0.0f);
    RenderContext::SetMatrix(RenderContext::Model, model);
    RenderContext::SetCullMode(2);
    RenderContext::Draw(1, m_floor);
}

void SceneRenderer::CreateAmbientOcclusionResources(QSize size)
{
    QSharedPointer<Texture> term = Texture::Make(size, kOcclusionTermType, 0, 0);
    term->SetFilter(1);
    term->SetWrap(1);
    m_occlusion = FrameBuffer::Create();
    m_occlusion->AttachTexture(term, 0, 0);
    // The generate program stands for the whole group: while it exists, a change of size replaces
    // the term texture and keeps the programs.
    if (!m_ssaoGenerate) {
        m_ssaoGenerate = ShaderProgram::Create(QStringLiteral(":/resource/ssaoGenerate"));
        m_ssaoBlur = ShaderProgram::Create(QStringLiteral(":/resource/ssaoBlur"));
        m_ssaoBlurAlphaComposite = ShaderProgram::Create(QStringLiteral(":/resource/ssaoBlur_alphacomposite"));
        CopyProgram();
    }
}

// Dropping the generate program is enough to have all three made again, since the next
// GenerateAmbientOcclusion finds it null and goes through CreateAmbientOcclusionResources.
void SceneRenderer::ReleaseAmbientOcclusionResources()
{
    m_occlusion.reset();
    m_ssaoGenerate.reset();
}

QSharedPointer<Texture> SceneRenderer::AmbientOcclusionTexture() const
{
    return m_occlusion ? m_occlusion->GetTexture(0, 0) : QSharedPointer<Texture>();
}

void SceneRenderer::GenerateAmbientOcclusion(QSize size, const QSharedPointer<Texture>& normals,
                                             const QSharedPointer<Texture>& depth)
{
    if (!m_occlusion || !m_ssaoGenerate || m_occlusion->Width() != size.width() ||
        m_occlusion->Height() != size.height())
        CreateAmbientOcclusionResources(size);
    // Taken from the current projection, so the caller must still have the one in place that the
    // depth texture was drawn with.
    const QMatrix4x4 inverseProjection = RenderContext::GetMatrix(RenderContext::Projection).inverted();
    RenderContext::PushFrameBuffer(m_occlusion);
    RenderContext::ClearColour(0, QColor(255, 255, 255, 255));
    RenderContext::UseProgram(m_ssaoGenerate);
    m_ssaoGenerate->SetUniform("u_InvProjectionMatrix", inverseProjection);
    BindProgramTexture(m_ssaoGenerate, "us_normals", normals);
    m_ssaoGenerate->SetUniform("u_DistanceThreshold", 5.0f);
    // Ten pixels expressed in texture coordinates: at 1000 by 500 this is (0.01, 0.02), so the
    // radius stays the same on screen in both directions.
    m_ssaoGenerate->SetUniform("u_FilterRadius", QVector2D(10.0f / float(size.width()), 10.0f / float(size.height())));
    m_ssaoGenerate->SetUniform("u_UnnormUV", QVector2D(float(size.width()), float(size.height())));
    RenderContext::SetDepthTest(0);
    RenderContext::SetDepthWrite(false);
    RenderContext::SetBlendMode(0);
    DrawPeelQuad(m_ssaoGenerate, "us_depth", depth, FullScreenQuadCullMode());
    RenderContext::PopFrameBuffer();
}

// GenerateAmbientOcclusion has to run first, because the term's frame buffer is used here without
// a check.
void SceneRenderer::ApplyAmbientOcclusion(float opacity, const Viewport& viewport, QSize size)
{
    const bool alpha = viewport.GetFlags() & kOcclusionKeepAlpha;
    const QSharedPointer<ShaderProgram>& program = alpha ? m_ssaoBlurAlphaComposite : m_ssaoBlur;
    program->SetUniform("u_TexelStep", QVector2D(1.0f / float(size.width()), 1.0f / float(size.height())));
    program->SetUniform("u_opacity", opacity);
    RenderContext::SetDepthTest(0);
    RenderContext::SetDepthWrite(false);
    if (!alpha) {
        RenderContext::SetBlendMode(3);
        DrawPeelQuad(program, "us_ssao", m_occlusion->GetTexture(0, 0), FullScreenQuadCullMode());
        return;
    }
    // CompositeThroughTemporary passes on just the frame itself, so the term must be bound before
    // the call.
    BindProgramTexture(program, "us_ssao", m_occlusion->GetTexture(0, 0));
    CompositeThroughTemporary(program, size);
}

// Expects a current frame buffer with normals in colour attachment 1 and depth in attachment 5.
// The floor has to be drawn before the term is generated, or it would be absent from both inputs.
void SceneRenderer::DrawOcclusionSequence(const SceneFrame& frame)
{
    const QSharedPointer<FrameBuffer> target = RenderContext::GetFrameBuffer();
    // The floor goes into the normals (and depth) only: its output is the second one.
    const uchar normalsOnly[] = {RenderContext::kNoDrawBuffer, 1};
    RenderContext::SetDrawBuffers(2, normalsOnly);
    if (frame.sceneBounds && frame.floorVisible) {
        const AABoundingBox& bounds = *frame.sceneBounds;
        UseFloorProgram();
        // The half extent is 1.1 times the diagonal of the bounds: extents of 30, 0 and 40 give a
        // diagonal of 50 and a floor from -55 to 55. Invalid bounds give size 0, which covers no
        // pixels.
        DrawFloor(bounds.valid ? 1.1f * (bounds.maxima - bounds.minima).length() : 0.0f,
                  bounds.valid ? bounds.minima.y() : 0.0f);
    }
    RenderContext::SetDrawBuffer(0);
    const QRect& viewport = RenderContext::GetViewport();
    const QSize size(viewport.width(), viewport.height());
    GenerateAmbientOcclusion(size, target->GetTexture(1, 0), target->GetTexture(5, 0));
    // Needed a second time, because the pop inside GenerateAmbientOcclusion turned all the
    // target's draw buffers on again and the blur would then reach the normals as well.
    RenderContext::SetDrawBuffer(0);
    ApplyAmbientOcclusion(frame.occlusionOpacity, frame.viewport, size);
    RenderContext::SetBlendMode(0);
    RenderContext::SetDepthWrite(true);
    RenderContext::SetDepthTest(3);
}

} // namespace ka
