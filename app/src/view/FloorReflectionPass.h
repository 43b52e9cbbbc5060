#pragma once

#include "gl/RenderContext.h"

#include <QMatrix4x4>
#include <QSharedPointer>
#include <QVector3D>

namespace ka {

class FloorReflections;
class FrameBuffer;
class Plane;
class ShaderProgram;
class Texture;
class VertexArray;
class Viewport;

/// \brief The mirror image of the scene on the floor of the real-time view.
///
/// Three stages in one frame: Prepare binds the pass's square target and the mirrored view, the
/// view draws the scene mirrored into it and fades its alpha with height through the two fog
/// programs, and Draw lays the result over the view's picture as a large floor square. While
/// reflections are off the view calls Release every frame.
class FloorReflectionPass
{
public:
    /// The reflection target's side: off-screen tiles ask for the larger one.
    static constexpr int kScreenSize = 2048;
    static constexpr int kHighResolutionSize = 4096;
    /// A fade depth below this is taken as this (the fog divides by it).
    static constexpr float kMinimumDepth = 1.0e-4f;

    FloorReflectionPass();
    ~FloorReflectionPass();
    FloorReflectionPass(const FloorReflectionPass&) = delete;
    FloorReflectionPass& operator=(const FloorReflectionPass&) = delete;

    /// False when no reflection can be seen (the camera is below the mirror); nothing is bound
    /// then. True with the target bound and cleared, the mirrored view set and the fog loaded.
    bool Prepare(const Plane& floor, const Viewport& vp, const FloorReflections& settings, float sceneHeight);
    /// Pops the target and composites; the caller has set the projection.
    void Draw(const Viewport& vp, const FloorReflections& settings);
    /// Drops every GL resource.
    void Release();

    static QMatrix4x4 MirrorViewMatrix(const QMatrix4x4& view, const Plane& plane);

    const QSharedPointer<ShaderProgram>& ModelFogProgram() const { return m_modelFogProgram; }
    const QSharedPointer<ShaderProgram>& CartonFogProgram() const { return m_cartonFogProgram; }
    const QSharedPointer<FrameBuffer>& Target() const { return m_frameBuffer; }
    const QSharedPointer<Texture>& ReflectionTexture() const { return m_reflectionTexture; }
    bool HasResources() const;

private:
    void CreatePrograms();
    void CreateFrameBuffer(const int& highResolution);
    void CreateFloorQuad();
    void DrawDebugTexture(const Viewport& vp);

    QSharedPointer<FrameBuffer> m_frameBuffer;
    QSharedPointer<Texture> m_reflectionTexture;
    int m_highResolution = 0;
    QSharedPointer<ShaderProgram> m_reflectionProgram;
    QSharedPointer<VertexArray> m_floorSquare;
    QSharedPointer<ShaderProgram> m_cartonFogProgram;
    QSharedPointer<ShaderProgram> m_modelFogProgram;
    QSharedPointer<VertexArray> m_debugSquare;
    QSharedPointer<ShaderProgram> m_debugProgram;
    QVector3D m_floorPoint;
    RenderContext::SavedMatrices m_savedMatrices;
};

/// A 256-pixel picture of a texture with its top edge at y pixels below the top right corner of
/// the viewport's full area; made and filled on first use into square and program.
void DrawDebugPicture(const Viewport& vp, const QSharedPointer<Texture>& texture, int y,
                      QSharedPointer<VertexArray>& square, QSharedPointer<ShaderProgram>& program);

} // namespace ka
