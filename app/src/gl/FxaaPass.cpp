/*
 * Filters a finished texture onto the bound target with one full-screen quad, picking one of two
 * shader programs by whether alpha is kept. Both programs are made together, so finding one
 * missing is enough to make both.
 */
#include "gl/FxaaPass.h"

#include "gl/RenderContext.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"

#include <QVector2D>

namespace ka {

FxaaPass::~FxaaPass() = default;

void FxaaPass::CreatePrograms()
{
    m_rgb = ShaderProgram::Create(QStringLiteral(":/resource/FXAA_rgb"));
    m_rgba = ShaderProgram::Create(QStringLiteral(":/resource/FXAA_rgba"));
}

void FxaaPass::Apply(const QSharedPointer<Texture>& source, bool keepAlpha)
{
    if (!m_rgb)
        CreatePrograms();
    RenderContext::SetDepthTest(0);
    const QSharedPointer<ShaderProgram>& program = keepAlpha ? m_rgba : m_rgb;
    RenderContext::UseProgram(program);
    // Step of one texel in texture coordinates: an 800 by 400 source gives (0.00125, 0.0025).
    program->SetUniform("u_step", QVector2D(1.0f / float(source->Width()), 1.0f / float(source->Height())));
    RenderContext::BindTexture(source, program->GetTextureUnit(QStringLiteral("u_texture")));
    RenderContext::DrawFullScreenQuad();
    RenderContext::SetDepthTest(3);
}

} // namespace ka
