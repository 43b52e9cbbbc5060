/*
 * Renders a panorama onto the six faces of a cube texture by turning one square of view directions
 * with a different rotation for each face. Generate fetches the task of the current context and
 * hands over to Run, which uploads the panorama and draws the same four vertices into one face and
 * level after another through a single frame buffer. GenerateImages does this on the offscreen
 * context, reads the cube back as a cross and cuts that into separate faces.
 */
#include "lighting/GenerateCubemapFromEquirectangularProjectionTask.h"

#include "gl/FrameBuffer.h"
#include "gl/RenderContext.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"
#include "lighting/image/CheckedImageReader.h"

#include <QMatrix4x4>
#include <QVector3D>

namespace ka {

namespace {

struct FaceAngles
{
    float x;
    float y;
};

// Rotations (degrees) that turn the square facing +z into each face, in face order.
constexpr FaceAngles kFaces[6] = {{0, 180}, {0, 0}, {90, 90}, {-90, 90}, {0, 90}, {0, 270}};

// Rectangles of the horizontal cross read back in layout 0, in face size units, and which way
// the cross mirrored each face.
struct CrossCell
{
    int column;
    int row;
    // True undoes a left-right mirror, false a top-bottom one; GenerateImages flips each face
    // about exactly one axis.
    bool horizontal;
};
// In face order. With faces of 256, {2, 1, true} takes +X from pixel (512, 256) and flips it left
// to right, while {1, 0, false} takes +Y from (256, 0) and flips it top to bottom.
constexpr CrossCell kCross[6] = {{2, 1, true}, {0, 1, true}, {1, 0, false}, {1, 2, false}, {3, 1, true}, {1, 1, true}};

} // namespace

QSharedPointer<Texture> GenerateCubemapFromEquirectangularProjectionTask::Generate(const QImage& map, int width,
                                                                                   int height, int mipLevels)
{
    auto* task = FindOrCreate<GenerateCubemapFromEquirectangularProjectionTask>(Kind);
    return task ? task->Run(map, width, height, mipLevels) : QSharedPointer<Texture>();
}

QSharedPointer<Texture> GenerateCubemapFromEquirectangularProjectionTask::Generate(const QString& fileName, int width,
                                                                                   int height, int mipLevels)
{
    return Generate(CheckedImageReader(fileName).Read(), width, height, mipLevels);
}

QVector<QImage> GenerateCubemapFromEquirectangularProjectionTask::GenerateImages(const QImage& map, int width,
                                                                                 int height)
{
    // Declared first so that it is destroyed last: the cube made below belongs to the task context
    // and has to go while that context is still current. The scope throws when it cannot make the
    // context current, so Generate does not take its null path here.
    GPUTaskContextScope scope;
    QImage cross;
    {
        const QSharedPointer<Texture> cube = Generate(map, width, height, 0);
        cross = cube->GetImage(0, 0);
    }
    QVector<QImage> faces;
    faces.reserve(6);
    for (const CrossCell& cell : kCross) {
        const QImage face = cross.copy(cell.column * width, cell.row * height, width, height);
        faces.append(face.mirrored(cell.horizontal, !cell.horizontal));
    }
    return faces;
}

QVector<QImage> GenerateCubemapFromEquirectangularProjectionTask::GenerateImages(const QString& fileName, int width,
                                                                                 int height)
{
    // The file is read before the other overload enters the task context.
    return GenerateImages(CheckedImageReader(fileName).Read(), width, height);
}

QSharedPointer<Texture> GenerateCubemapFromEquirectangularProjectionTask::Run(const QImage& map, int width,
                                                                              int height, int mipLevels)
{
    const float w = float(width);
    const float h = float(height);
    // The four corners share the factor 1 / sqrt(3), so interpolating between them keeps the
    // directions of a flat face but not unit length: the middle of the square gets (0, 0, 0.577).
    const QVector3D corners[4] = {QVector3D(-1, 1, 1).normalized(), QVector3D(-1, -1, 1).normalized(),
                                  QVector3D(1, 1, 1).normalized(), QVector3D(1, -1, 1).normalized()};
    const float vertices[] = {0, 0, 0, corners[0].x(), corners[0].y(), corners[0].z(),
                              0, h, 0, corners[1].x(), corners[1].y(), corners[1].z(),
                              w, 0, 0, corners[2].x(), corners[2].y(), corners[2].z(),
                              w, h, 0, corners[3].x(), corners[3].y(), corners[3].z()};
    const auto buffer = VertexBuffer::Make("3f3f", 4, vertices, 0);
    const auto quad =
        VertexArray::Create(buffer, ShaderProgram::DefaultAttributes(QStringLiteral("a_vertex,a_multitexcoord0")));

    const auto source = Texture::MakeFromImage(map, 0x28);
    source->SetWrap(0);
    const auto cube = Texture::Make(width, height, 3, mipLevels, 0);

    const auto frameBuffer = FrameBuffer::Create();
    // Face 0 of level 0 is attached before the push, which is why the loop below skips that one
    // attachment.
    frameBuffer->AttachCubeTexture(cube, 0, 0, 0);
    RenderContext::PushFrameBuffer(frameBuffer);
    const auto saved = RenderContext::SaveMatrices(7);
    struct Restore
    {
        // Held by reference, so saved must be declared before restore: destruction runs in reverse
        // order and the matrices still exist when they are put back, also when an exception leaves
        // the function.
        const RenderContext::SavedMatrices& matrices;
        ~Restore()
        {
            RenderContext::RestoreMatrices(matrices);
            RenderContext::PopFrameBuffer();
        }
    } restore{saved};

    const auto program = ShaderProgram::Create(QStringLiteral(":/resource/equirecttocubemap"));
    RenderContext::UseProgram(program);
    RenderContext::BindTexture(source, program->GetTextureUnit(QStringLiteral("u_decal")));
    // Inclusive, since mipLevels counts the levels beyond the first: 0 gives 6 draws, 3 gives 24.
    for (int level = 0; level <= mipLevels; ++level) {
        QMatrix4x4 projection;
        projection.ortho(RenderContext::GetViewport());
        RenderContext::SetMatrix(RenderContext::Projection, projection);
        RenderContext::SetMatrix(RenderContext::View, QMatrix4x4());
        RenderContext::SetMatrix(RenderContext::Model, QMatrix4x4());
        for (int face = 0; face < 6; ++face) {
            if (face != 0 || level != 0)
                frameBuffer->AttachCubeTexture(cube, 0, face, level);
            RenderContext::ClearColour(0, Qt::black);
            RenderContext::ClearDepth(1.0f);
            QMatrix4x4 turn;
            // Each rotate multiplies on the right, so a direction is tilted about x first and then
            // turned about y. For face 2 (90, 90) the centre (0, 0, 1) tilts to (0, -1, 0), and
            // the turn about y then spins the picture without moving its centre.
            turn.rotate(kFaces[face].y, 0, 1, 0);
            turn.rotate(kFaces[face].x, 1, 0, 0);
            program->SetUniform("u_texturetransform", turn.toGenericMatrix<3, 3>());
            RenderContext::Draw(1, quad, 4);
        }
    }
    return cube;
}

} // namespace ka
