/*
 * Unrolls a cube map, given as a cross image, into a flat panorama by drawing one rectangle over
 * the whole target with the cube bound as its texture. Generate needs a current context and passes
 * the work to that context's task; GenerateImage supplies the offscreen context itself and reads
 * the finished texture back.
 */
#include "lighting/GenerateEquirectangularProjectionFromCubemapTask.h"

#include "gl/FrameBuffer.h"
#include "gl/RenderContext.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"

#include <QMatrix4x4>

namespace ka {

QSharedPointer<Texture> GenerateEquirectangularProjectionFromCubemapTask::Generate(const QImage& cross, int width,
                                                                                   int height)
{
    auto* task = FindOrCreate<GenerateEquirectangularProjectionFromCubemapTask>(Kind);
    return task ? task->Run(cross, width, height) : QSharedPointer<Texture>();
}

QImage GenerateEquirectangularProjectionFromCubemapTask::GenerateImage(const QImage& cross, int width, int height)
{
    // Outlives the texture below, which belongs to the task context and is released while that
    // context is current.
    GPUTaskContextScope scope;
    const QSharedPointer<Texture> result = Generate(cross, width, height);
    return result->GetImage(0, 0);
}

QSharedPointer<Texture> GenerateEquirectangularProjectionFromCubemapTask::Run(const QImage& cross, int width,
                                                                              int height)
{
    const auto cube = Texture::MakeCubeFromCross(cross, 1, 0x20);
    cube->SetFilter(0);
    const auto result = Texture::Make(width, height, 1, 0, 0x28);
    result->SetFilter(1);

    const float w = float(width);
    const float h = float(height);
    // Four vertices of position (in target pixels) and texture coordinate (0 to 1), in the zigzag
    // order of a triangle strip: the first three make one triangle, the last three the other.
    const float vertices[] = {0, 0, 0, 0, 0, 0, h, 0, 0, 1, w, 0, 0, 1, 0, w, h, 0, 1, 1};
    const auto buffer = VertexBuffer::Make("3f2f", 4, vertices, 0);
    const auto strip =
        VertexArray::Create(buffer, ShaderProgram::DefaultAttributes(QStringLiteral("a_vertex,a_multitexcoord0")));

    const auto frameBuffer = FrameBuffer::Create();
    frameBuffer->AttachTexture(result, 0, 0);
    RenderContext::PushFrameBuffer(frameBuffer);
    const auto saved = RenderContext::SaveMatrices(7);
    struct Restore
    {
        // A reference to saved, which therefore has to be declared before restore so that it is
        // destroyed after it.
        const RenderContext::SavedMatrices& matrices;
        ~Restore()
        {
            RenderContext::RestoreMatrices(matrices);
            RenderContext::PopFrameBuffer();
        }
    } restore{saved};

    const auto program = ShaderProgram::Create(QStringLiteral(":/resource/cubemaptoequirect"));
    RenderContext::UseProgram(program);
    RenderContext::BindTexture(cube, program->GetTextureUnit(QStringLiteral("u_cubemap")));
    QMatrix4x4 projection;
    // Maps pixel positions to clip space. For a rectangle, ortho puts y = 0 at the top, so the
    // vertices with a second texture coordinate of 0 land on the upper edge.
    projection.ortho(RenderContext::GetViewport());
    RenderContext::SetMatrix(RenderContext::Projection, projection);
    RenderContext::SetMatrix(RenderContext::View, QMatrix4x4());
    RenderContext::SetMatrix(RenderContext::Model, QMatrix4x4());
    RenderContext::Draw(1, strip, 4);
    return result;
}

} // namespace ka
