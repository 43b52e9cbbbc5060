/*
 * Renders the scene's mirror image into an off-screen square texture and lays it over the picture
 * on a floor quad. Prepare saves the view and model matrices, pushes the target and reverses the
 * front face, and Draw undoes all three, so Draw belongs only after a Prepare that returned true.
 * The caller draws the mirrored scene between the two calls. Programs, target and squares are made
 * when first needed and live until Release.
 */
#include "view/FloorReflectionPass.h"

#include "gl/FrameBuffer.h"
#include "gl/RenderScopes.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"
#include "gl/Viewport.h"
#include "model/core/Plane.h"
#include "scene/FloorReflections.h"

#include <QVector4D>

#include <algorithm>

namespace ka {

FloorReflectionPass::FloorReflectionPass() = default;
FloorReflectionPass::~FloorReflectionPass() = default;

bool FloorReflectionPass::HasResources() const
{
    return m_frameBuffer || m_reflectionTexture || m_reflectionProgram || m_floorSquare || m_cartonFogProgram
           || m_modelFogProgram || m_debugSquare || m_debugProgram;
}

// The rightmost matrix acts first: a point is shifted along the normal, then flipped in y, then
// viewed. With normal (0, 1, 0) and dist 10, a point at height 30 moves to 10 and flips to -10, as
// far below the plane as it was above. The flip is in y only, so this is a true mirror only for a
// plane whose normal runs along y.
QMatrix4x4 FloorReflectionPass::MirrorViewMatrix(const QMatrix4x4& view, const Plane& plane)
{
    QMatrix4x4 s;
    s.scale(1.0f, -1.0f, 1.0f);
    QMatrix4x4 t;
    t.translate(-2.0f * plane.dist * plane.normal);
    return view * s * t;
}

bool FloorReflectionPass::Prepare(const Plane& floor, const Viewport& vp, const FloorReflections& settings,
                                  float sceneHeight)
{
    // The offset moves the mirror plane back along the normal, away from the floor itself.
    const Plane mirror(floor.normal, floor.dist - settings.offset);
    const QMatrix4x4 view = RenderContext::GetMatrix(RenderContext::View);
    const QMatrix4x4 mirrored = MirrorViewMatrix(view, mirror);
    // The view's origin taken back to world space. As the view is mirrored, this is the camera's
    // mirror image, which is under the floor when the real camera is above it; hence the test
    // below rejects a positive distance.
    const QVector4D eye = mirrored.inverted() * QVector4D(0.0f, 0.0f, 0.0f, 1.0f);
    const QVector3D camera = eye.w() != 0.0f ? eye.toVector3DAffine() : eye.toVector3D();
    if (floor.Distance(camera) > 0.0f)
        return false;

    // Saved only after the early return, so a false result leaves nothing for Draw to restore.
    m_savedMatrices = RenderContext::SaveMatrices(RenderContext::View | RenderContext::Model);
    const int high = (vp.GetFlags() & Viewport::HighResolutionReflection) ? 1 : 0;
    if (!m_reflectionProgram)
        CreatePrograms();
    // A change between screen and high resolution replaces the target, as its size is fixed when
    // it is made.
    if (!m_frameBuffer || m_highResolution != high)
        CreateFrameBuffer(high);

    RenderContext::PushFrameBuffer(m_frameBuffer);
    RenderContext::SetMatrix(RenderContext::View, mirrored);
    // Draw places its square here, on the floor and not on the offset mirror plane.
    m_floorPoint = floor.dist * floor.normal;
    // Mirroring reverses the winding of every triangle.
    RenderContext::SetFrontFace(1);
    RenderContext::SetDepthTest(3);
    RenderContext::SetDepthWrite(true);
    // Alpha 0 marks the pixels that no mirrored model covers.
    RenderContext::ClearColour(0, QColor(0, 0, 0, 0));
    RenderContext::ClearDepth(1.0f);

    // The fog gets the offset mirror plane, not the floor.
    const QVector4D plane(mirror.normal, mirror.dist);
    const float depth = std::max(settings.depth, kMinimumDepth);
    const float extent = settings.offset + sceneHeight;
    // An offset of 20 and a scene height of 180 give 1/200 = 0.005. With both at zero the scale is
    // 0, which avoids a division by zero.
    const float scale = extent != 0.0f ? 1.0f / extent : 0.0f;
    for (const QSharedPointer<ShaderProgram>& fog : {m_modelFogProgram, m_cartonFogProgram}) {
        fog->SetUniform("u_floorplane", plane);
        fog->SetUniform("u_depth", depth);
        fog->SetUniform("u_scale", scale);
    }
    return true;
}

void FloorReflectionPass::Draw(const Viewport& vp, const FloorReflections& settings)
{
    // Ends what Prepare began: later drawing goes to the previous target again, with the normal
    // winding.
    RenderContext::PopFrameBuffer();
    RenderContext::SetFrontFace(0);
    QMatrix4x4 model;
    model.translate(m_floorPoint);
    RenderContext::SetMatrix(RenderContext::Model, model);
    RenderContext::UseProgram(m_reflectionProgram);
    // Maps a vertex to its own normalised screen position in the mirrored view.
    const QMatrix4x4 bias(0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                          1.0f);
    // The bias matrix turns x and y from the range -1 to 1 into 0 to 1 once divided by w: -1
    // becomes 0 and 1 becomes 1. Its third row is zero because a texture lookup needs no depth.
    m_reflectionProgram->SetUniform("u_reflectionMatrix",
                                    bias * RenderContext::GetMatrix(RenderContext::Projection)
                                        * RenderContext::GetMatrix(RenderContext::View) * model);
    m_reflectionProgram->SetUniform("u_opacity", settings.opacity);
    RenderContext::BindTexture(m_reflectionTexture, m_reflectionProgram->GetTextureUnit(QStringLiteral("u_decal")));
    RenderContext::SetBlendMode((vp.GetFlags() & Viewport::KeepAlpha) ? 0 : 1);
    RenderContext::SetDepthTest(0);
    RenderContext::SetDepthWrite(false);
    if (!m_floorSquare)
        CreateFloorQuad();
    RenderContext::SetCullMode(0);
    RenderContext::Draw(1, m_floorSquare);
    // Has to come before the matrices are restored, since it replaces the view and model matrices,
    // and before the depth and blend modes are set back.
    if (vp.GetFlags() & Viewport::DebugPictures)
        DrawDebugTexture(vp);
    RenderContext::SetDepthTest(3);
    RenderContext::SetDepthWrite(true);
    RenderContext::SetBlendMode(0);
    RenderContext::RestoreMatrices(m_savedMatrices);
}

void FloorReflectionPass::Release()
{
    m_frameBuffer.reset();
    m_reflectionTexture.reset();
    m_floorSquare.reset();
    m_reflectionProgram.reset();
    m_cartonFogProgram.reset();
    m_modelFogProgram.reset();
    m_debugSquare.reset();
    m_debugProgram.reset();
}

// The three programs are made together and released together, so Prepare can test just one of
// them.
void FloorReflectionPass::CreatePrograms()
{
    m_reflectionProgram = ShaderProgram::Create(QStringLiteral(":/resource/reflection"));
    m_modelFogProgram = ShaderProgram::Create(QStringLiteral(":/resource/reflectfogmodel.vs"),
                                              QStringLiteral(":/resource/reflectfog.fs"), QString());
    m_cartonFogProgram = ShaderProgram::Create(QStringLiteral(":/resource/reflectfogcarton.vs"),
                                               QStringLiteral(":/resource/reflectfog.fs"), QString());
}

// Assigning the members drops the old target. The flag is remembered so that Prepare can tell when
// the wanted size has changed.
void FloorReflectionPass::CreateFrameBuffer(const int& highResolution)
{
    const int size = highResolution ? kHighResolutionSize : kScreenSize;
    m_frameBuffer = FrameBuffer::Create();
    m_reflectionTexture = Texture::Make(size, size, 2, 0, 0);
    m_reflectionTexture->SetFilter(1);
    m_frameBuffer->AttachTexture(m_reflectionTexture, 0, 0);
    m_frameBuffer->AttachTexture(Texture::Make(size, size, 7, 0, 0), 5, 0);
    m_highResolution = highResolution;
}

void FloorReflectionPass::CreateFloorQuad()
{
    // The square reaches 10000 units each way from the floor point, whatever the size of the
    // scene.
    const float corners[] = {-10000.0f, 0.0f, -10000.0f, -10000.0f, 0.0f, 10000.0f,
                             10000.0f,  0.0f, -10000.0f, 10000.0f,  0.0f, 10000.0f};
    m_floorSquare = VertexArray::Create(VertexBuffer::Make("3f", 4, corners, 0),
                                        ShaderProgram::DefaultAttributes(QStringLiteral("a_vertex")));
}

void FloorReflectionPass::DrawDebugTexture(const Viewport& vp)
{
    DrawDebugPicture(vp, m_reflectionTexture, 0, m_debugSquare, m_debugProgram);
}

// The program alone decides whether both objects are made, so a caller has to keep and reset
// square and program as a pair. The matrices, viewport, depth, cull and blend settings stay
// changed on return.
void DrawDebugPicture(const Viewport& vp, const QSharedPointer<Texture>& texture, int y,
                      QSharedPointer<VertexArray>& square, QSharedPointer<ShaderProgram>& program)
{
    if (!program) {
        program = ShaderProgram::Create(QStringLiteral(":/resource/debugtexture"));
        square = VertexArray::Create(VertexBuffer::Make("2f2f", 4, 1),
                                     ShaderProgram::DefaultAttributes(QStringLiteral("a_vertex,a_multitexcoord0")));
    }
    RenderContext::SetMatrix(RenderContext::Projection, TileOrthoMatrix(vp));
    RenderContext::SetMatrix(RenderContext::View, QMatrix4x4());
    RenderContext::SetMatrix(RenderContext::Model, QMatrix4x4());
    RenderContext::SetViewport(vp.TileRect());
    RenderContext::SetCullMode(0);
    RenderContext::SetDepthTest(0);
    // The corners are written on every call, so the picture follows the viewport's right edge: at
    // 1000 it spans 744 to 1000. The second texture coordinate is 1 at the top edge because GL
    // counts texture rows from the bottom.
    const float right = float(vp.FullRect().right());
    {
        VertexBufferLock lock(*square->Bindings().first().buffer);
        VertexBuffer& buffer = *square->Bindings().first().buffer;
        buffer.Add(right - 256.0f, float(y), 0.0f, 1.0f);
        buffer.Add(right - 256.0f, float(y + 256), 0.0f, 0.0f);
        buffer.Add(right, float(y), 1.0f, 1.0f);
        buffer.Add(right, float(y + 256), 1.0f, 0.0f);
        lock.Unlock();
    }
    RenderContext::UseProgram(program);
    RenderContext::BindTexture(texture, program->GetTextureUnit(QStringLiteral("u_decal")));
    RenderContext::SetBlendMode(0);
    RenderContext::Draw(1, square);
}

} // namespace ka
