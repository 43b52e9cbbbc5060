/*
 * Turns a height map into a normal map by taking slopes with derivative kernels whose size grows
 * with the strength, and by blending the results of two neighbouring sizes for strengths in
 * between. Run does this with shaders in two passes per kernel, or through ProcessorNormalMap when
 * the shading language is too old; both routes share the kernel choice, the channel weights and
 * the normaliser, so a change to one has to be matched in the other. GenerateTexture works on the
 * current context, while Generate enters the offscreen one and returns an image.
 */
#include "lighting/GenerateNormalMapFromHeightmapTask.h"

#include "gl/ConvolutionKernel.h"
#include "gl/FrameBuffer.h"
#include "gl/RenderContext.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "gl/Version.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"

#include <QOpenGLFunctions_3_2_Core>
#include <QVector2D>
#include <QVector3D>
#include <QVector4D>

#include <algorithm>
#include <cmath>
#include <functional>

namespace ka {

namespace {

// Shares of red, green, blue and alpha in a height, each half the one before and adding up to 1,
// so heights stay within 0..1. Alpha counts too: opaque black has the height 0.067, not 0.
constexpr float kBumpFrequencyScale[4] = {0.53333336f, 0.26666668f, 0.13333334f, 0.06666667f};
// The z part of a normal before it is normalised. A scaled slope of 0.0625 therefore tilts the
// normal by 45 degrees, and a smaller value here would make the whole map steeper.
constexpr float kHeightScale = 0.0625f;

// Two neighbouring kernel indices and the share f (0 to 1) of the upper one; at 0 or 1 a single
// kernel is enough.
struct KernelBlend
{
    int lower;
    int upper;
    float f;
};

// Spreads kernels 0 to 4 evenly over strengths of size 0 to 1; larger sizes are clamped. A
// strength of -0.6 has the size 0.6 and gives kernels 2 and 3 with f = 4 * (0.6 - 0.5) = 0.4. The
// sign is dropped here, so callers pass it on separately as negative.
KernelBlend ChooseKernels(float strength)
{
    const float a = std::fabs(std::clamp(strength, -1.0f, 1.0f));
    if (a < 0.25f)
        return {0, 1, 4.0f * a};
    if (a < 0.5f)
        return {1, 2, 4.0f * (a - 0.25f)};
    if (a < 0.75f)
        return {2, 3, 4.0f * (a - 0.5f)};
    // The one branch where f can reach 1, at a strength of 1 or -1 and beyond.
    return {3, 4, 4.0f * (a - 0.75f)};
}

// The derivative kernels of size 2k + 1 are scaled so that the sizes of their weights add up to 1.
float KernelNormaliser(int kernelIndex)
{
    ConvolutionKernel kernel(1 + 2 * kernelIndex);
    kernel.SetSobel();
    float sum = 0.0f;
    for (float v : kernel.Values())
        sum += std::fabs(v);
    // A kernel without weights would divide by zero; 1 leaves its result unscaled.
    return sum > 0.0f ? 1.0f / sum : 1.0f;
}

// Brings a neighbour's index back into 0..n - 1, for n above 0. The remainder of a negative number
// is negative in C++, hence the added n: with n = 8, -1 becomes 7 when repeating. Without repeat
// it becomes 0, so the edge texel is used again.
int Wrap(int i, int n, bool repeat)
{
    if (repeat)
        return ((i % n) + n) % n;
    return std::clamp(i, 0, n - 1);
}

// One filter as the shaders compute it, on heights in texture order; normals in -1..1. The weight
// at column offset dx and row offset dy is sign(dx) ((k - |dy|) + (k + 1 - |dx|)) for the slope along
// x and the same with dx and dy swapped for y: four sums along each row (the row pass), weighed
// along each column (the column pass), give both slopes.
QVector<QVector3D> ProcessorFilter(const QVector<float>& heights, int w, int h, bool repeat, int kernelIndex,
                                   bool negative)
{
    QVector<QVector3D> normals(w * h, QVector3D(0.0f, 0.0f, 1.0f));
    if (kernelIndex == 0) {
        // The flat map of the shader path is stored as the bytes 127, 127, 255.
        const float flat = 2.0f * 127.0f / 255.0f - 1.0f;
        // The same for both signs of strength, as negative is not looked at for kernel 0.
        normals.fill(QVector3D(flat, flat, 1.0f));
        return normals;
    }
    const int k = kernelIndex;
    QVector<QVector4D> sums(w * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            QVector4D row;
            for (int dx = -k; dx <= k; ++dx) {
                const float s = heights[y * w + Wrap(x + dx, w, repeat)];
                const float side = float((dx > 0) - (dx < 0));
                // The four parts are the sum of signs, the signed falloff, the unsigned falloff
                // and the plain sum. For k = 1 the texel at dx = 1 is weighted (1, 1, 0, 1), the
                // middle one (0, 0, 1, 1) and the one at dx = -1 (-1, -1, 0, 1).
                row += s * QVector4D(side, side * float(k + 1 - std::abs(dx)), float(k - std::abs(dx)), 1.0f);
            }
            sums[y * w + x] = row;
        }
    }
    const float normaliser = KernelNormaliser(k);
    const float sign = negative ? -1.0f : 1.0f;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float du = 0.0f;
            float dv = 0.0f;
            for (int dy = -k; dy <= k; ++dy) {
                const QVector4D& r = sums[Wrap(y + dy, h, repeat) * w + x];
                const float side = float((dy > 0) - (dy < 0));
                // Recombines the row sums into the full two-dimensional weights. For k = 1 the
                // right-hand column gets 0 + 1, 1 + 1 and 0 + 1 over the three rows, the familiar
                // 1 2 1. Two passes read 2 (2k + 1) values per texel in place of (2k + 1) squared:
                // 18, not 81, for k = 4.
                du += float(k - std::abs(dy)) * r.x() + r.y();
                dv += side * r.z() + side * float(k + 1 - std::abs(dy)) * r.w();
            }
            // The constant z part keeps the vector from having zero length, even on level ground.
            QVector3D normal = QVector3D(du * normaliser, dv * normaliser, kHeightScale).normalized();
            // The normal leans away from rising ground: heights growing with x give a negative x.
            // A negative strength swaps bumps and dents by turning both slopes round and leaves z
            // alone.
            normals[y * w + x] = QVector3D(-normal.x() * sign, -normal.y() * sign, normal.z());
        }
    }
    return normals;
}

// What an 8-bit colour attachment keeps of a value in 0..1.
int ToByte(float v)
{
    // Halves round up, so a normal component of 0, which is 0.5 here and 127.5 after scaling,
    // becomes 128 and not the 127 of the flat map.
    return std::clamp(int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)), 0, 255);
}

// Sends a normal through 8 bits and back, including the error: 0 returns as 128 / 255 * 2 - 1,
// about 0.004, while 1 returns unchanged.
QVector3D FromBytes(const QVector3D& n)
{
    return QVector3D(ToByte((n.x() + 1.0f) * 0.5f), ToByte((n.y() + 1.0f) * 0.5f), ToByte((n.z() + 1.0f) * 0.5f))
           / 255.0f * 2.0f
           - QVector3D(1.0f, 1.0f, 1.0f);
}

} // namespace

// Asks the current context for its shading language, so the task has to be constructed with its
// context current, as FindOrCreate does. Without an answer the version counts as 0.0.0 and the
// processor path is taken.
GenerateNormalMapFromHeightmapTask::GenerateNormalMapFromHeightmapTask()
{
    const auto* text = reinterpret_cast<const char*>(RenderContext::GL().glGetString(GL_SHADING_LANGUAGE_VERSION));
    const Version version(text ? text : "0.0.0", 0);
    m_shadersUsable = !(version < Version(1, 20, 0));
}

// Does not create a task: null until GenerateTexture has run on the current context, and null
// without a context.
GenerateNormalMapFromHeightmapTask* GenerateNormalMapFromHeightmapTask::Current()
{
    return FindExisting<GenerateNormalMapFromHeightmapTask>(Kind);
}

QSharedPointer<Texture> GenerateNormalMapFromHeightmapTask::GenerateTexture(const QImage& heightMap, int repeat,
                                                                         float strength)
{
    auto* task = FindOrCreate<GenerateNormalMapFromHeightmapTask>(Kind);
    return task ? task->Run(heightMap, repeat, strength) : QSharedPointer<Texture>();
}

QImage GenerateNormalMapFromHeightmapTask::Generate(const QImage& heightMap, int repeat, float strength)
{
    GPUTaskContextScope scope;
    const QSharedPointer<Texture> result = GenerateTexture(heightMap, repeat, strength);
    // The texture holds the bottom row first; the flip gives the picture the row order of the
    // height map.
    return result->GetImage(0, 0).mirrored(false, true);
}

// The result is in texture order, so its row 0 belongs to the bottom row of the height map. A
// caller that wants the picture upright has to flip it.
QImage GenerateNormalMapFromHeightmapTask::ProcessorNormalMap(const QImage& heightMap, int repeat, float strength)
{
    // Gives one known 32-bit layout, which the QRgb reads below depend on, and an alpha of 255 for
    // pictures without an alpha channel.
    const QImage source = heightMap.convertToFormat(QImage::Format_ARGB32);
    const int w = source.width();
    const int h = source.height();
    QVector<float> heights(w * h);
    for (int y = 0; y < h; ++y) {
        // Texture order: the height map's bottom row first, as the loader stores it.
        const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(h - 1 - y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = row[x];
            heights[y * w + x] = (qRed(c) * kBumpFrequencyScale[0] + qGreen(c) * kBumpFrequencyScale[1]
                                  + qBlue(c) * kBumpFrequencyScale[2] + qAlpha(c) * kBumpFrequencyScale[3])
                                 / 255.0f;
        }
    }
    const KernelBlend blend = ChooseKernels(strength);
    const bool negative = strength < 0.0f;
    const bool wrap = repeat != 0;
    QVector<QVector3D> normals;
    // A lone kernel skips the 8-bit round trip of the blend, since its normals are rounded just
    // once, when the result is written.
    if (blend.f == 0.0f || blend.f == 1.0f) {
        normals = ProcessorFilter(heights, w, h, wrap, blend.f == 0.0f ? blend.lower : blend.upper, negative);
    } else {
        const QVector<QVector3D> a = ProcessorFilter(heights, w, h, wrap, blend.lower, negative);
        const QVector<QVector3D> b = ProcessorFilter(heights, w, h, wrap, blend.upper, negative);
        normals.resize(w * h);
        for (int i = 0; i < w * h; ++i) {
            // Each pass went through an 8-bit target before the blend read it.
            const QVector3D fa = FromBytes(a[i]);
            const QVector3D fb = FromBytes(b[i]);
            normals[i] = (fa + (fb - fa) * blend.f).normalized();
        }
    }
    QImage result(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QVector3D& n = normals[y * w + x];
            row[x] = qRgb(ToByte((n.x() + 1.0f) * 0.5f), ToByte((n.y() + 1.0f) * 0.5f), ToByte((n.z() + 1.0f) * 0.5f));
        }
    }
    return result;
}

QSharedPointer<Texture> GenerateNormalMapFromHeightmapTask::Run(const QImage& heightMap, int repeat, float strength)
{
    if (!m_shadersUsable) {
        // The loader stores the bottom row first: hand it the map upside down so the texture holds
        // the rows in the order the shaders would have written them.
        const auto texture = Texture::MakeFromImage(ProcessorNormalMap(heightMap, repeat, strength).mirrored(false, true), 0x28);
        texture->SetFilter(0);
        return texture;
    }
    static const float quad[] = {1, 1, -1, 1, -1, -1, -1, -1, 1, -1, 1, 1};
    const auto buffer = VertexBuffer::Make("2f", 6, quad, 0);
    const auto vertices = VertexArray::Create(buffer, ShaderProgram::DefaultAttributes(QStringLiteral("a_vertex")));
    const auto frameBuffer = FrameBuffer::Create();
    // Kept so that the caller's program can be put back after the passes have switched to their
    // own.
    const QSharedPointer<ShaderProgram> previous = RenderContext::GetProgram();

    const auto source = Texture::MakeFromImage(heightMap, 0x28);
    source->SetFilter(0);
    struct Restore
    {
        QSharedPointer<ShaderProgram> program;
        ~Restore()
        {
            RenderContext::PopFrameBuffer();
            if (program)
                RenderContext::UseProgram(program);
        }
    };
    RenderContext::PushFrameBuffer(frameBuffer);
    // Follows the push directly, so each way out from here on, the early returns included, pops
    // the frame buffer once.
    Restore restore{previous};
    const int w = heightMap.width();
    const int h = heightMap.height();
    // The square is given in clip coordinates and fills whatever the viewport covers. Nothing is
    // attached yet to take a size from, and since all targets below measure w x h, setting it once
    // serves every pass.
    RenderContext::SetViewport(QRect(0, 0, w, h));

    const KernelBlend blend = ChooseKernels(strength);
    const bool negative = strength < 0.0f;
    // Exact comparison works because f is exactly 0 at strengths of 0, 0.25, 0.5 and 0.75 in size;
    // one kernel then replaces two filters and a blend.
    if (blend.f == 0.0f)
        return Filter(source, repeat, blend.lower, negative, frameBuffer, vertices);
    if (blend.f == 1.0f)
        return Filter(source, repeat, blend.upper, negative, frameBuffer, vertices);
    const auto lower = Filter(source, repeat, blend.lower, negative, frameBuffer, vertices);
    const auto upper = Filter(source, repeat, blend.upper, negative, frameBuffer, vertices);
    const auto result = Texture::Make(w, h, 9, 0, 8);
    result->SetFilter(0);
    // Takes the place of the last pass's target, which is read next: OpenGL leaves the result
    // undefined when a texture is sampled while it is being drawn into.
    frameBuffer->AttachTexture(result, 0, 0);
    const auto program = ShaderProgram::Create(QStringLiteral(":/resource/filter.vs"),
                                               QStringLiteral(":/resource/normalblend.fs"), QString());
    RenderContext::UseProgram(program);
    RenderContext::BindTexture(lower, program->GetTextureUnit(QStringLiteral("us_image0")));
    RenderContext::BindTexture(upper, program->GetTextureUnit(QStringLiteral("us_image1")));
    program->SetUniform("u_alpha", blend.f);
    program->SetUniform("u_textureSize", QVector2D(float(w), float(h)));
    RenderContext::Draw(0, vertices, 6);
    return result;
}

// Expects the frame buffer to be pushed and the viewport to match the source. It leaves its last
// target attached, so the caller attaches another before sampling the returned texture.
QSharedPointer<Texture> GenerateNormalMapFromHeightmapTask::Filter(const QSharedPointer<Texture>& source, int repeat,
                                                                   int kernelIndex, bool negative,
                                                                   const QSharedPointer<FrameBuffer>& frameBuffer,
                                                                   const QSharedPointer<VertexArray>& quad)
{
    const int w = source->Width();
    const int h = source->Height();
    // Kernel 0 has no neighbours to compare, so nothing is drawn. Blending this map with kernel 1
    // is what fades weak strengths out: 0.1 takes 0.4 of kernel 1.
    if (kernelIndex == 0) {
        QImage flat(w, h, QImage::Format_RGB32);
        flat.fill(qRgb(127, 127, 255));
        return Texture::MakeFromImage(flat, 0x28);
    }
    RenderContext::SetCullMode(0);
    // One pass: the shader's picture of the input (the sampler named) into a new texture of the type.
    const auto pass = [&](int type, const QString& shader, const QSharedPointer<Texture>& input, const QString& sampler,
                          const std::function<void(ShaderProgram&)>& uniforms) {
        // A new target for each pass, because the row sums are the input of the column pass and
        // the two finished maps are both needed for the blend.
        const auto target = Texture::Make(w, h, type, 0, 8);
        target->SetFilter(0);
        frameBuffer->AttachTexture(target, 0, 0);
        const auto program = ShaderProgram::Create(QStringLiteral(":/resource/filter.vs"), shader, QString());
        RenderContext::UseProgram(program);
        program->SetUniform("u_radius", kernelIndex);
        program->SetUniform("u_repeat", repeat ? 1 : 0);
        program->SetUniform("u_textureSize", QVector2D(float(w), float(h)));
        uniforms(*program);
        RenderContext::BindTexture(input, program->GetTextureUnit(sampler));
        RenderContext::Draw(0, quad, 6);
        return target;
    };
    // Along the rows: four float sums per texel (type 17). Along the columns: the slopes and the
    // normal as 8-bit colour (type 9).
    const auto sums = pass(17, QStringLiteral(":/resource/derivativerows.fs"), source, QStringLiteral("us_image"),
                           [](ShaderProgram& program) {
                               program.SetUniform("u_bumpFrequencyScale",
                                                  QVector4D(kBumpFrequencyScale[0], kBumpFrequencyScale[1],
                                                            kBumpFrequencyScale[2], kBumpFrequencyScale[3]));
                           });
    return pass(9, QStringLiteral(":/resource/derivativecolumns.fs"), sums, QStringLiteral("us_sums"),
                [kernelIndex, negative](ShaderProgram& program) {
                    // The index is at least 1 here, as kernel 0 has returned above.
                    program.SetUniform("u_normaliser", KernelNormaliser(kernelIndex));
                    program.SetUniform("u_heightScale", kHeightScale);
                    program.SetUniform("u_outputNorm", QVector3D(negative ? -1.0f : 1.0f, 1.0f, 0.5f));
                });
}

} // namespace ka
