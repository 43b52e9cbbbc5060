/*
 * Turns an equirectangular panorama into the two cube maps of image-based lighting in three render
 * passes: panorama to environment cube, environment to irradiance, environment to the specular
 * levels. The public entry points differ in how they bring the source into a texture and in the
 * gamma they set, then they end in Run, which draws with the programs, cube and depth buffers the
 * task made for its context. The order of the passes is fixed: the last two sample the environment
 * cube, and the specular pass reads its mipmaps too. Guard objects put back the frame buffer, the
 * program and the matrices when Run leaves.
 */
#include "lighting/GeneratePBRIrradianceAndSpecularCubemapTask.h"

#include "gl/FrameBuffer.h"
#include "gl/RenderBuffer.h"
#include "gl/RenderContext.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"
#include "lighting/image/FloatImage.h"
#include "lighting/image/ImageFiles.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_3_2_Core>
#include <QVector3D>

#include <cmath>

namespace ka {

namespace {

// Shared by the tasks of all contexts. 0 leaves the choice to the quality; the mirror level
// ignores it either way.
unsigned g_sampleCountForTesting = 0;

// Roughness of the specular levels 0 to 3. The steps are uneven, so whoever samples the cube
// cannot get a level from a roughness by one linear factor.
constexpr float kRoughness[4] = {0.0f, 0.1666f, 0.2f, 0.4f};
// Samples per texel of the rough levels of the quick maps.
constexpr unsigned kQuickSamples = 64;

// Turns in degrees about the three axes; ViewMatrix fixes the order in which they apply.
struct Angles
{
    float x, y, z;
};
// Entry n aims the camera at cube face n in OpenGL's order +x, -x, +y, -y, +z, -z. kTableB looks
// straight along these axes. Each view of kTableA has a further quarter turn about y, so its face
// 0 looks along +z: the panorama is turned as it is written to the environment cube, and the later
// passes read that cube without another turn.
constexpr Angles kTableA[6] = {{0, 180, 180}, {0, 0, 180}, {-90, 0, -90}, {90, 0, 90}, {0, 270, 180}, {0, 90, 180}};
constexpr Angles kTableB[6] = {{0, 90, 180}, {0, 270, 180}, {-90, 0, 0}, {90, 0, 0}, {0, 180, 180}, {0, 0, 180}};

// QMatrix4x4::rotate multiplies from the right, so the result is Rz * Ry * Rx and a point is
// turned about x first. With the angles (-90, 0, -90) the direction (0, 1, 0) goes to (0, 0, -1),
// the camera's forward axis, so that face looks up; the z turn only rolls the picture. Another
// order of calls would break the tables.
QMatrix4x4 ViewMatrix(const Angles& a)
{
    QMatrix4x4 m;
    m.rotate(a.z, 0, 0, 1);
    m.rotate(a.y, 0, 1, 0);
    m.rotate(a.x, 1, 0, 0);
    return m;
}

// The 36 corners of the cube from -1 to 1, counter-clockwise from outside: back, front, left,
// right, bottom, top.
QSharedPointer<VertexArray> MakeCube()
{
    static const float v[] = {
        -1, -1, -1, 1,  1,  -1, 1,  -1, -1, 1,  1,  -1, -1, -1, -1, -1, 1,  -1, // back
        -1, -1, 1,  1,  -1, 1,  1,  1,  1,  1,  1,  1,  -1, 1,  1,  -1, -1, 1,  // front
        -1, 1,  1,  -1, 1,  -1, -1, -1, -1, -1, -1, -1, -1, -1, 1,  -1, 1,  1,  // left
        1,  1,  1,  1,  -1, -1, 1,  1,  -1, 1,  -1, -1, 1,  1,  1,  1,  -1, 1,  // right
        -1, -1, -1, 1,  -1, -1, 1,  -1, 1,  1,  -1, 1,  -1, -1, 1,  -1, -1, -1, // bottom
        -1, 1,  -1, 1,  1,  1,  1,  1,  -1, 1,  1,  1,  -1, 1,  -1, -1, 1,  1,  // top
    };
    const auto buffer = VertexBuffer::Make("3f", 36, v, 0);
    return VertexArray::Create(buffer, ShaderProgram::DefaultAttributes(QStringLiteral("a_vertex")));
}

// Restores what the run changed of the context on every way out.
class RunState
{
public:
    RunState() : m_program(RenderContext::GetProgram()), m_matrices(RenderContext::SaveMatrices(7)) {}
    ~RunState()
    {
        // The cull mode is not saved like the rest: a run leaves it at 2, whatever it was before.
        RenderContext::SetCullMode(2);
        RenderContext::RestoreMatrices(m_matrices);
        // Without a program at the start there is nothing to go back to, and the run's last
        // program stays in use.
        if (m_program)
            RenderContext::UseProgram(m_program);
    }
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

private:
    QSharedPointer<ShaderProgram> m_program;
    RenderContext::SavedMatrices m_matrices;
};

// Pushes a frame buffer and pops it on every way out.
class PushedFrameBuffer
{
public:
    explicit PushedFrameBuffer(const QSharedPointer<FrameBuffer>& frameBuffer) { RenderContext::PushFrameBuffer(frameBuffer); }
    ~PushedFrameBuffer() { RenderContext::PopFrameBuffer(); }
    PushedFrameBuffer(const PushedFrameBuffer&) = delete;
    PushedFrameBuffer& operator=(const PushedFrameBuffer&) = delete;
};

// Leaves both outputs as they are when either texture is missing, which is the case after a
// Generate that found no task.
void ReadBack(QSharedPointer<Texture>& irradianceTexture, QSharedPointer<Texture>& specularTexture, QImage& irradiance,
              QVector<QImage>& specularLevels)
{
    if (!irradianceTexture || !specularTexture)
        return;
    irradiance = irradianceTexture->GetImage(0, 2);
    specularLevels.resize(4);
    for (int level = 0; level < 4; ++level)
        specularLevels[level] = specularTexture->GetImage(level, 2);
}

} // namespace

GeneratePBRIrradianceAndSpecularCubemapTask::GeneratePBRIrradianceAndSpecularCubemapTask()
{
    const QString vs = QStringLiteral(":/resource/pbr_cubemap.vs");
    m_environmentProgram = ShaderProgram::Create(vs, QStringLiteral(":/resource/pbr_equirectangular_to_cubemap.fs"), QString());
    m_irradianceProgram = ShaderProgram::Create(vs, QStringLiteral(":/resource/pbr_irradiance_convolution.fs"), QString());
    m_prefilterProgram = ShaderProgram::Create(vs, QStringLiteral(":/resource/pbr_prefilter.fs"), QString());
    m_cube = MakeCube();
    for (int face = 0; face < 6; ++face) {
        m_viewsA[face] = ViewMatrix(kTableA[face]);
        m_viewsB[face] = ViewMatrix(kTableB[face]);
    }
    // Squares of 512, 256, 128, 64, 32 and 16. Run picks them by index, so the indices there
    // depend on this halving: 4 is the 32 of the full irradiance cube, 5 the 16 of the quick one.
    for (int i = 0; i < 6; ++i)
        m_depth[i] = RenderBuffer::Create(512 >> i, 512 >> i, 3, 0);
}

GeneratePBRIrradianceAndSpecularCubemapTask::~GeneratePBRIrradianceAndSpecularCubemapTask() = default;

void GeneratePBRIrradianceAndSpecularCubemapTask::SetSampleCountForTesting(unsigned count)
{
    g_sampleCountForTesting = count;
}

GeneratePBRIrradianceAndSpecularCubemapTask* GeneratePBRIrradianceAndSpecularCubemapTask::Current()
{
    return FindExisting<GeneratePBRIrradianceAndSpecularCubemapTask>(Kind);
}

void GeneratePBRIrradianceAndSpecularCubemapTask::KeepSource(const FloatImage& source)
{
    // A source of other channels or another meaning needs another texture format: refilling the
    // kept texture would read the wrong number of floats per pixel.
    if (!m_source || m_sourceChannels != source.Channels() || m_sourceTag != source.Tag()) {
        m_source = Texture::MakeFromFloatImage(source, 0x20);
        m_sourceChannels = source.Channels();
        m_sourceTag = source.Tag();
        return;
    }
    // Same layout as before, so the texture object is kept and only its size and pixels are
    // replaced.
    m_source->Resize(source.Width(), source.Height(), source.ConstBits(), 0);
}

void GeneratePBRIrradianceAndSpecularCubemapTask::Generate(const FloatImage& source, int quality, float gamma,
                                                           QSharedPointer<Texture>& irradiance,
                                                           QSharedPointer<Texture>& specular)
{
    auto* task = FindOrCreate<GeneratePBRIrradianceAndSpecularCubemapTask>(Kind);
    if (!task)
        return;
    // Lets filtering blend across the edges of cube faces; without it the blurred levels would
    // show seams. It stays enabled after the call.
    RenderContext::GL().glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    task->KeepSource(source);
    task->m_environmentProgram->SetUniform("gamma", QVector3D(gamma, gamma, gamma));
    task->Run(task->m_source, 14, quality, irradiance, specular);
}

void GeneratePBRIrradianceAndSpecularCubemapTask::Generate(const QByteArray& bytes, int hdr, int quality,
                                                           QSharedPointer<Texture>& irradiance,
                                                           QSharedPointer<Texture>& specular)
{
    FloatImage image;
    LoadFloatImageFromMemory(bytes, hdr != 0, image);
    Generate(image, quality, 1.0f, irradiance, specular);
}

void GeneratePBRIrradianceAndSpecularCubemapTask::Generate(const QImage& image, int quality,
                                                           QSharedPointer<Texture>& irradiance,
                                                           QSharedPointer<Texture>& specular)
{
    auto* task = FindOrCreate<GeneratePBRIrradianceAndSpecularCubemapTask>(Kind);
    if (!task)
        return;
    RenderContext::GL().glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // The picture is flipped top to bottom before the upload, which the float path does not do
    // here.
    const auto source = Texture::MakeFromImage(image.mirrored(false, true), 0x20);
    // Uniforms stay with a program between runs, so the 1 must be set again: an earlier float
    // source may have left another gamma.
    task->m_environmentProgram->SetUniform("gamma", QVector3D(1.0f, 1.0f, 1.0f));
    task->Run(source, 3, quality, irradiance, specular);
}

void GeneratePBRIrradianceAndSpecularCubemapTask::GenerateImages(const FloatImage& source, int quality, float gamma,
                                                                 QImage& irradiance, QVector<QImage>& specularLevels)
{
    // Declared before the textures, so these are destroyed first, while the task context is still
    // current.
    GPUTaskContextScope scope;
    QSharedPointer<Texture> irradianceTexture;
    QSharedPointer<Texture> specularTexture;
    Generate(source, quality, gamma, irradianceTexture, specularTexture);
    ReadBack(irradianceTexture, specularTexture, irradiance, specularLevels);
}

void GeneratePBRIrradianceAndSpecularCubemapTask::GenerateImages(const QImage& source, int quality, QImage& irradiance,
                                                                 QVector<QImage>& specularLevels)
{
    GPUTaskContextScope scope;
    QSharedPointer<Texture> irradianceTexture;
    QSharedPointer<Texture> specularTexture;
    Generate(source, quality, irradianceTexture, specularTexture);
    ReadBack(irradianceTexture, specularTexture, irradiance, specularLevels);
}

void GeneratePBRIrradianceAndSpecularCubemapTask::Run(const QSharedPointer<Texture>& source, int cubeType,
                                                      int quality, QSharedPointer<Texture>& irradiance,
                                                      QSharedPointer<Texture>& specular)
{
    const bool fast = quality == 0;
    const int s = fast ? 256 : 512;
    const int i = fast ? 16 : 32;
    // The first guard made is the last destroyed: program and matrices come back after the frame
    // buffer has been popped.
    RunState state;

    // A run of the same quality and cube type draws over the kept cube. Going from quality 1 to 0
    // changes the face from 512 to 256 and makes a new one.
    if (!m_environment || m_environment->Type() != cubeType || m_environment->Width() != s)
        m_environment = Texture::Make(s, s, cubeType, 0, 0);
    const auto frameBuffer = FrameBuffer::Create();
    frameBuffer->AttachCubeTexture(m_environment, 0, 0, 0);
    frameBuffer->AttachRenderBuffer(m_depth[fast ? 1 : 0], 5);
    // The camera stands inside the cube and sees the walls from behind, where their winding is
    // reversed.
    RenderContext::SetCullMode(0);

    QMatrix4x4 projection;
    // 90 degrees at aspect 1 covers exactly one cube face, so the six views meet without gap or
    // overlap. The walls, at distance 1, lie well between the planes 0.1 and 10.
    projection.perspective(90.0f, 1.0f, 0.1f, 10.0f);
    RenderContext::SetMatrix(RenderContext::Projection, projection);
    RenderContext::SetMatrix(RenderContext::Model, QMatrix4x4());
    {
        PushedFrameBuffer pushed(frameBuffer);
        RenderContext::UseProgram(m_environmentProgram);
        RenderContext::BindTexture(source, m_environmentProgram->GetTextureUnit(QStringLiteral("equirectangularMap")));
        for (int face = 0; face < 6; ++face) {
            RenderContext::SetMatrix(RenderContext::View, m_viewsA[face]);
            frameBuffer->AttachCubeTexture(m_environment, 0, face, 0);
            RenderContext::ClearColour(0, Qt::red);
            // The six faces share one depth buffer; the depths of the face before would otherwise
            // still be there to test against.
            RenderContext::ClearDepth(1.0f);
            RenderContext::Draw(0, m_cube);
        }
    }
    // Only now are all six faces drawn. Made earlier, the smaller levels would hold old or
    // undefined content, and the prefilter pass reads them.
    m_environment->GenerateMipmaps(1000);
    m_environment->SetFilter(2);

    irradiance = Texture::Make(i, i, cubeType, 0, 0);
    frameBuffer->AttachCubeTexture(irradiance, 0, 0, 0);
    frameBuffer->AttachRenderBuffer(m_depth[fast ? 5 : 4], 5);
    {
        PushedFrameBuffer pushed(frameBuffer);
        RenderContext::UseProgram(m_irradianceProgram);
        RenderContext::BindTexture(m_environment, m_irradianceProgram->GetTextureUnit(QStringLiteral("environmentMap")));
        for (int face = 0; face < 6; ++face) {
            // From here on the views come from the second table, whose axes are those of the cube
            // being sampled.
            RenderContext::SetMatrix(RenderContext::View, m_viewsB[face]);
            frameBuffer->AttachCubeTexture(irradiance, 0, face, 0);
            RenderContext::ClearColour(0, Qt::green);
            RenderContext::ClearDepth(1.0f);
            RenderContext::Draw(0, m_cube);
        }
    }

    specular = Texture::Make(s, s, cubeType, 0, 0);
    // Makes levels 1 to 3 exist, so that the loop below can attach and draw them one by one; what
    // they hold now is overwritten.
    specular->GenerateMipmaps(3);
    specular->SetFilter(2);
    frameBuffer->AttachCubeTexture(specular, 0, 0, 0);
    frameBuffer->AttachRenderBuffer(m_depth[fast ? 1 : 0], 5);
    // Lives to the end of the function, so all four levels are drawn into this frame buffer.
    PushedFrameBuffer pushed(frameBuffer);
    RenderContext::UseProgram(m_prefilterProgram);
    // Level 0 is the mirror (roughness 0): every sample looks along the normal, so one is exact.
    // The rougher levels take each sample from the environment level whose texels cover its share
    // of the lobe, so a few dozen samples meet the integral where the quick maps are all a
    // software rasteriser can afford.
    const unsigned samples = g_sampleCountForTesting ? g_sampleCountForTesting : fast ? kQuickSamples : 1024u;
    // The face size in texels of the environment's level 0, 256 or 512.
    m_prefilterProgram->SetUniform("environmentFace", float(s));
    RenderContext::BindTexture(m_environment, m_prefilterProgram->GetTextureUnit(QStringLiteral("environmentMap")));
    for (int level = 0; level < 4; ++level) {
        m_prefilterProgram->SetUniform("SAMPLE_COUNT", level == 0 ? 1u : samples);
        m_prefilterProgram->SetUniform("roughness", kRoughness[level]);
        // 512, 256, 128, 64 at quality 1 and 256, 128, 64, 32 at quality 0.
        const int size = int(float(s) * std::pow(0.5f, float(level)));
        // The drawing area does not follow the attached level, so it is set for each; with the one
        // of level 0, a smaller level would get only a corner of the picture.
        RenderContext::SetViewport(QRect(0, 0, size, size));
        // Picked by level alone and so never smaller than the face: 512 serves level 0 of either
        // 512 or 256.
        frameBuffer->AttachRenderBuffer(m_depth[level], 5);
        for (int face = 0; face < 6; ++face) {
            RenderContext::SetMatrix(RenderContext::View, m_viewsB[face]);
            frameBuffer->AttachCubeTexture(specular, 0, face, level);
            RenderContext::ClearColour(0, Qt::yellow);
            RenderContext::ClearDepth(1.0f);
            RenderContext::Draw(0, m_cube);
        }
    }
}

} // namespace ka
