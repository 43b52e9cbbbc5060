#include "view/SelectionOutlinePass.h"

#include "gl/FrameBuffer.h"
#include "gl/RenderContext.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "gl/VertexArray.h"
#include "gl/Viewport.h"
#include "view/FloorReflectionPass.h"

#include <QVector2D>

namespace ka {

SelectionOutlinePass::SelectionOutlinePass(float outlineWidth) : m_outlineWidth(outlineWidth) {}
SelectionOutlinePass::~SelectionOutlinePass() = default;

bool SelectionOutlinePass::Prepare(const Viewport& vp)
{
    if (!m_modelDepthProgram)
        CreatePrograms();
    const QSize size = vp.TileRect().size();
    if (!m_depthFrameBuffer || m_depthFrameBuffer->Width() != size.width()
        || m_depthFrameBuffer->Height() != size.height())
        CreateFrameBuffers(size);
    RenderContext::PushFrameBuffer(m_depthFrameBuffer);
    RenderContext::SetDepthWrite(true);
    RenderContext::SetCullMode(2);
    RenderContext::SetDepthTest(3);
    RenderContext::ClearDepth(1.0f);
    return true;
}

void SelectionOutlinePass::DrawOutline(const Viewport& vp, const QSharedPointer<Texture>& sceneDepth)
{
    RenderContext::PopFrameBuffer();
    RenderContext::PushFrameBuffer(m_edgeFrameBuffer);
    RenderContext::SetDepthTest(0);
    RenderContext::SetDepthWrite(false);

    const QSharedPointer<Texture> depth = m_depthFrameBuffer->GetTexture(5, 0);
    RenderContext::UseProgram(m_sobelProgram);
    m_sobelProgram->SetUniform("u_step", QVector2D(m_outlineWidth / (2.0f * float(depth->Width())),
                                                   m_outlineWidth / (2.0f * float(depth->Height()))));
    RenderContext::BindTexture(depth, m_sobelProgram->GetTextureUnit(QStringLiteral("u_decal")));
    // Every pixel of the edge picture is written, so it needs no clearing.
    RenderContext::DrawFullScreenQuad();
    RenderContext::PopFrameBuffer();

    RenderContext::UseProgram(m_mergeProgram);
    RenderContext::BindTexture(m_edgeFrameBuffer->GetTexture(0, 0),
                               m_mergeProgram->GetTextureUnit(QStringLiteral("u_decal")));
    RenderContext::BindTexture(depth, m_mergeProgram->GetTextureUnit(QStringLiteral("u_selectDepth")));
    RenderContext::BindTexture(sceneDepth, m_mergeProgram->GetTextureUnit(QStringLiteral("u_sceneDepth")));
    RenderContext::SetBlendMode(0);
    RenderContext::DrawFullScreenQuad();
    RenderContext::SetDepthTest(3);
    RenderContext::SetDepthWrite(true);
    if (vp.GetFlags() & Viewport::DebugPictures)
        DrawDebugTexture(vp);
}

void SelectionOutlinePass::CreatePrograms()
{
    const QString r = QStringLiteral(":/resource/");
    m_modelDepthProgram = ShaderProgram::Create(r + "selectdepthmodel.vs", r + "selectdepth.fs", QString());
    m_modelLabelDepthProgram =
        ShaderProgram::Create(r + "selectdepthmodellabel.vs", r + "selectdepthlabel.fs", r + "selectdepthlabel.gs");
    m_cartonDepthProgram = ShaderProgram::Create(r + "selectdepthcarton.vs", r + "selectdepth.fs", QString());
    m_cartonLabelDepthProgram =
        ShaderProgram::Create(r + "selectdepthcartonlabel.vs", r + "selectdepthlabel.fs", r + "selectdepthlabel.gs");
    m_sobelProgram = ShaderProgram::Create(r + "selectsobel");
    m_mergeProgram = ShaderProgram::Create(r + "selectmerge");
}

void SelectionOutlinePass::CreateFrameBuffers(const QSize& size)
{
    m_depthFrameBuffer = FrameBuffer::Create();
    m_depthFrameBuffer->AttachTexture(Texture::Make(size, 8, 0, 0), 5, 0);
    m_edgeFrameBuffer = FrameBuffer::Create();
    const QSharedPointer<Texture> edges = Texture::Make(size, 0, 0, 0);
    edges->SetFilter(1);
    m_edgeFrameBuffer->AttachTexture(edges, 0, 0);
}

void SelectionOutlinePass::DrawDebugTexture(const Viewport& vp)
{
    DrawDebugPicture(vp, m_depthFrameBuffer->GetTexture(5, 0), 256, m_debugSquare, m_debugProgram);
}

} // namespace ka
