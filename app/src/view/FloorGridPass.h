#pragma once

#include <QSharedPointer>
#include <QVector3D>

namespace ka {

class AABoundingBox;
class ShaderProgram;
class VertexArray;
class Viewport;

/// \brief The floor of the real-time view: a soft plane with a grid in millimetres under the
/// scene, so a fresh view shows where packs will stand and an added pack shows what it stands on.
///
/// A view aid like the selection outline: the screen shows it, pictures made off screen do not.
/// It lies at the scene's lowest point (where the reflection and the shadows put the floor); an
/// empty scene has no lowest point, so its floor lies kEmptySceneDrop below the world origin,
/// where a camera that has not been moved sees it. Drawn after the background and before the
/// scene without depth writes, so it never hides a model.
class FloorGridPass
{
public:
    /// How far below the origin an empty scene's floor lies, in millimetres.
    static constexpr float kEmptySceneDrop = 100.0f;

    /// Where the floor lies and how it is ruled, from the scene's bounds.
    struct Layout
    {
        QVector3D centre;
        /// Half the side of the floor square.
        float extent = 0.0f;
        /// Spacing of the fine lines; every tenth one is drawn stronger.
        float spacing = 0.0f;
    };

    FloorGridPass();
    ~FloorGridPass();
    FloorGridPass(const FloorGridPass&) = delete;
    FloorGridPass& operator=(const FloorGridPass&) = delete;

    static Layout LayoutFor(const AABoundingBox& sceneBounds);
    /// Draws with the current view and projection unless the eye is below the floor, fading out
    /// before farPlane (the projection's far distance) would cut it.
    void Draw(const AABoundingBox& sceneBounds, const QVector3D& eye, float farPlane, const Viewport& vp);
    /// Drops the GL resources.
    void Release();
    bool HasResources() const { return m_program || m_square; }

private:
    QSharedPointer<ShaderProgram> m_program;
    QSharedPointer<VertexArray> m_square;
};

} // namespace ka
