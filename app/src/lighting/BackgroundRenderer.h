#pragma once

#include "scene/BackgroundLock.h"

#include <QColor>
#include <QSharedPointer>

namespace ka {

class Background;
class Environment;
class ShaderProgram;
class Texture;
class VertexArray;
class Viewport;

/// \brief Draws what lies behind and in front of the models of a view: a two-colour gradient or
/// the environment as a sky cube, the background picture, and the foreground picture.
///
/// Needs the view's context current. GL objects are made in the first background pass; textures
/// are uploaded only when a content hash (or the environment-as-background flag) changes. A cube
/// that cannot be built is reported once and the gradient stands in until the environment changes.
class BackgroundRenderer
{
public:
    BackgroundRenderer();
    ~BackgroundRenderer();
    BackgroundRenderer(const BackgroundRenderer&) = delete;
    BackgroundRenderer& operator=(const BackgroundRenderer&) = delete;

    /// After clearing, before the scene. Leaves depth test, depth writing and culling off.
    void DrawBackground(const Background& background, const Environment& environment, bool useEnvironmentAsBackground,
                        const Viewport& viewport, float fieldOfView, float cameraPitch, float cameraYaw);
    /// After the scene: the foreground picture, if any (depth writing is on again afterwards).
    void DrawForeground(const Background& background, const Viewport& viewport);

    /// The environment's background cube, also read by the view's scene passes; null when none.
    const QSharedPointer<Texture>& EnvironmentCube() const { return m_environmentCube; }

    static QColor InterpolateColour(float t, const QColor& a, const QColor& b);
    /// The face size limit of the cube: Preferences/maxBackgroundSize rounded down to a power of
    /// two, at most 1024 while the environment is not shown.
    static int CubeFaceLimit(bool useEnvironmentAsBackground);

private:
    void RefreshEnvironmentCube(const Environment& environment, bool useEnvironmentAsBackground);
    void DrawGradient(const Background& background, const Viewport& viewport);
    void DrawEnvironment(float fieldOfView, float cameraPitch, float cameraYaw, const Environment& environment,
                         const Viewport& viewport);
    void DrawImage(const Background& background, const Viewport& viewport, bool foreground);
    void CreateGradientQuad();
    void CreateImageQuad();
    void CreateEnvironmentCube();

    QSharedPointer<ShaderProgram> m_colourProgram;
    QSharedPointer<ShaderProgram> m_imageProgram;
    QSharedPointer<ShaderProgram> m_environmentProgram;
    QSharedPointer<VertexArray> m_cube;
    QSharedPointer<VertexArray> m_gradientQuad;
    QSharedPointer<VertexArray> m_imageQuad;
    QSharedPointer<Texture> m_environmentCube;
    qint32 m_environmentHash = 0;
    QSharedPointer<Texture> m_backgroundTexture;
    qint32 m_backgroundHash = 0;
    QSharedPointer<Texture> m_foregroundTexture;
    qint32 m_foregroundHash = 0;
    bool m_lastEnvironmentFlag = false;
    BackgroundLock m_lockState;
};

} // namespace ka
