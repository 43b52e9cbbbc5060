#pragma once

#include <QSharedPointer>
#include <QSize>

namespace ka {

class FrameBuffer;
class ShaderProgram;
class Texture;
class VertexArray;
class Viewport;

/// \brief A red outline about the selected objects of the real-time view.
///
/// The selection's depth is drawn alone into a depth target (Prepare, then the view's depth draw
/// of the selected items with the four depth programs), a Sobel filter finds its edges and the
/// edge pixels become red in the view's frame buffer wherever the selected surface is not behind
/// the rest of the scene (DrawOutline). The depth target stays pushed between the two calls.
class SelectionOutlinePass
{
public:
    explicit SelectionOutlinePass(float outlineWidth);
    ~SelectionOutlinePass();
    SelectionOutlinePass(const SelectionOutlinePass&) = delete;
    SelectionOutlinePass& operator=(const SelectionOutlinePass&) = delete;

    /// Creates what is missing, pushes the depth target and clears its depth. Always true.
    bool Prepare(const Viewport& vp);
    /// sceneDepth is the view's depth attachment, a rectangle texture.
    void DrawOutline(const Viewport& vp, const QSharedPointer<Texture>& sceneDepth);

    const QSharedPointer<ShaderProgram>& ModelDepthProgram() const { return m_modelDepthProgram; }
    const QSharedPointer<ShaderProgram>& ModelLabelDepthProgram() const { return m_modelLabelDepthProgram; }
    const QSharedPointer<ShaderProgram>& CartonDepthProgram() const { return m_cartonDepthProgram; }
    const QSharedPointer<ShaderProgram>& CartonLabelDepthProgram() const { return m_cartonLabelDepthProgram; }
    const QSharedPointer<FrameBuffer>& DepthTarget() const { return m_depthFrameBuffer; }
    const QSharedPointer<FrameBuffer>& EdgeTarget() const { return m_edgeFrameBuffer; }
    float OutlineWidth() const { return m_outlineWidth; }

private:
    void CreatePrograms();
    void CreateFrameBuffers(const QSize& size);
    void DrawDebugTexture(const Viewport& vp);

    QSharedPointer<FrameBuffer> m_depthFrameBuffer;
    QSharedPointer<ShaderProgram> m_modelDepthProgram;
    QSharedPointer<ShaderProgram> m_modelLabelDepthProgram;
    QSharedPointer<ShaderProgram> m_cartonDepthProgram;
    QSharedPointer<ShaderProgram> m_cartonLabelDepthProgram;
    QSharedPointer<FrameBuffer> m_edgeFrameBuffer;
    QSharedPointer<ShaderProgram> m_sobelProgram;
    QSharedPointer<ShaderProgram> m_mergeProgram;
    QSharedPointer<VertexArray> m_debugSquare;
    QSharedPointer<ShaderProgram> m_debugProgram;
    float m_outlineWidth = 3.0f;
};

} // namespace ka
