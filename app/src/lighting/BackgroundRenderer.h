#pragma once

#include <QSharedPointer>

namespace ka {

class Background;
class Environment;
class ShaderProgram;
class Texture;
class Viewport;

/// \brief Draws what lies behind and in front of the scene of a view.
///
/// Interim: only the background record's top-to-bottom colour gradient is drawn. The background
/// picture, the environment as backdrop and the foreground picture are not drawn yet; the
/// background texture handed to the scene renderer is the environment's background cube map
/// given by the owner.
class BackgroundRenderer
{
public:
    BackgroundRenderer();
    ~BackgroundRenderer();
    BackgroundRenderer(const BackgroundRenderer&) = delete;
    BackgroundRenderer& operator=(const BackgroundRenderer&) = delete;

    /// Into the bound target, before the scene; the gradient spans the viewport's full area, so
    /// tiles of one picture join up. Depth is neither tested nor written.
    void DrawBackground(float fov, float yaw, float pitch, const Background& background,
                        const Environment& environment, bool useEnvironmentAsBackground, const Viewport& vp);
    /// Over the scene. Interim: draws nothing.
    void DrawForeground(float fov, float yaw, float pitch, const Background& background, const Viewport& vp);

    const QSharedPointer<Texture>& BackgroundTexture() const { return m_backgroundTexture; }
    void SetBackgroundTexture(const QSharedPointer<Texture>& texture) { m_backgroundTexture = texture; }

private:
    QSharedPointer<ShaderProgram> m_gradientProgram;
    QSharedPointer<Texture> m_backgroundTexture;
};

} // namespace ka
