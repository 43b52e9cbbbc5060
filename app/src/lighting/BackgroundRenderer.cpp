#include "lighting/BackgroundRenderer.h"

#include "gl/RenderContext.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "gl/Viewport.h"
#include "scene/Background.h"

#include <QVector2D>

namespace ka {

BackgroundRenderer::BackgroundRenderer() = default;
BackgroundRenderer::~BackgroundRenderer() = default;

void BackgroundRenderer::DrawBackground(float fov, float yaw, float pitch, const Background& background,
                                        const Environment& environment, bool useEnvironmentAsBackground,
                                        const Viewport& vp)
{
    Q_UNUSED(fov);
    Q_UNUSED(yaw);
    Q_UNUSED(pitch);
    Q_UNUSED(environment);
    Q_UNUSED(useEnvironmentAsBackground);
    if (!m_gradientProgram)
        m_gradientProgram = ShaderProgram::Create(QStringLiteral(":/resource/backgroundgradient"));
    const float height = float(vp.FullRect().height());
    if (height <= 0.0f)
        return;
    // The tile offset counts from the bottom of the whole picture.
    const float bottom = float(vp.TileOffset().y()) / height;
    const float top = float(vp.TileOffset().y() + vp.TileRect().height()) / height;
    RenderContext::SetDepthTest(0);
    RenderContext::SetDepthWrite(false);
    RenderContext::SetBlendMode(0);
    RenderContext::SetCullMode(0);
    RenderContext::UseProgram(m_gradientProgram);
    m_gradientProgram->SetUniform("u_tileRange", QVector2D(bottom, top));
    m_gradientProgram->SetUniform("u_topColour", background.topcolour);
    m_gradientProgram->SetUniform("u_bottomColour", background.bottomcolour);
    RenderContext::DrawFullScreenQuad();
    RenderContext::SetDepthWrite(true);
    RenderContext::SetDepthTest(3);
}

void BackgroundRenderer::DrawForeground(float fov, float yaw, float pitch, const Background& background,
                                        const Viewport& vp)
{
    Q_UNUSED(fov);
    Q_UNUSED(yaw);
    Q_UNUSED(pitch);
    Q_UNUSED(background);
    Q_UNUSED(vp);
}

} // namespace ka
