#include "lighting/BackgroundRenderer.h"

#include "common/StatusMessages.h"
#include "gl/IndexBuffer.h"
#include "gl/RenderContext.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"
#include "gl/Viewport.h"
#include "lighting/GenerateCubemapFromEquirectangularProjectionTask.h"
#include "model/core/Exception.h"
#include "scene/Background.h"
#include "scene/BackgroundPlacement.h"
#include "scene/Environment.h"

#include <QCoreApplication>
#include <QSettings>
#include <QVector2D>
#include <QVector4D>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

constexpr quint16 kQuadIndices[6] = {0, 1, 2, 2, 3, 0};

QSharedPointer<VertexArray> MakeIndexed(const char* format, const char* attributes, const float* vertices,
                                        int vertexCount, const quint16* indices, int indexCount)
{
    const auto buffer = VertexBuffer::Make(format, vertexCount, vertices, 0);
    const auto index = IndexBuffer::Create(false, indices, indexCount, false);
    return VertexArray::Create(buffer, ShaderProgram::DefaultAttributes(QString::fromLatin1(attributes)), index, 0);
}

QVector4D ColourVector(const QColor& c)
{
    return QVector4D(c.red() / 255.0f, c.green() / 255.0f, c.blue() / 255.0f, c.alpha() / 255.0f);
}

int FloorPowerOfTwo(int value)
{
    int p = 1;
    while (p <= value / 2)
        p *= 2;
    return p;
}

QString BackgroundText(const char* text)
{
    return QCoreApplication::translate("BackgroundRenderer", text);
}

bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

} // namespace

BackgroundRenderer::BackgroundRenderer() = default;
BackgroundRenderer::~BackgroundRenderer() = default;

QColor BackgroundRenderer::InterpolateColour(float t, const QColor& a, const QColor& b)
{
    t = std::clamp(t, 0.0f, 1.0f);
    // Rounded rather than truncated: the fractions of 8-bit channels come back a hair below, and
    // the ends must give the colours themselves.
    auto mix = [t](float x, float y) { return int(std::lround((x + (y - x) * t) * 255.0f)); };
    return QColor(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                  mix(a.alphaF(), b.alphaF()));
}

int BackgroundRenderer::CubeFaceLimit(bool useEnvironmentAsBackground)
{
    int size = QSettings().value(QStringLiteral("Preferences/maxBackgroundSize"), 4096).toInt();
    if (!useEnvironmentAsBackground)
        size = std::min(size, 1024);
    // Cube faces must be powers of two: another setting would fail on every frame.
    return FloorPowerOfTwo(std::max(size, 1));
}

void BackgroundRenderer::CreateGradientQuad()
{
    static const float v[] = {1, 1, 1, 0, 0, 0, -1, 1, 0, 1, 0, 0, -1, -1, 0, 0, 1, 0, 1, -1, 0, 0, 0, 1};
    m_gradientQuad = MakeIndexed("2f4f", "a_vertex,a_multitexcoord0", v, 4, kQuadIndices, 6);
}

void BackgroundRenderer::CreateImageQuad()
{
    static const float v[] = {1, 1, 1, 1, 1, 0, 0, 0, -1, 1, 0, 1, 0, 1, 0, 0,
                              -1, -1, 0, 0, 0, 0, 1, 0, 1, -1, 1, 0, 0, 0, 0, 1};
    m_imageQuad = MakeIndexed("2f2f4f", "a_vertex,a_multitexcoord0,a_multitexcoord1", v, 4, kQuadIndices, 6);
}

void BackgroundRenderer::CreateEnvironmentCube()
{
    static const float v[] = {-1, 1, -1, -1, -1, -1, 1, -1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1, -1, -1, 1, -1, 1, 1};
    static const quint16 i[] = {0, 1, 2, 0, 2, 3, 3, 2, 5, 3, 5, 4, 7, 6, 1, 7, 1, 0,
                                4, 5, 6, 4, 6, 7, 7, 0, 3, 7, 3, 4, 1, 6, 5, 1, 5, 2};
    m_cube = MakeIndexed("3f", "a_vertex", v, 8, i, 36);
}

void BackgroundRenderer::RefreshEnvironmentCube(const Environment& environment, bool useEnvironmentAsBackground)
{
    if (m_environmentHash == qint32(environment.backgroundhash) && m_lastEnvironmentFlag == useEnvironmentAsBackground)
        return;
    m_environmentCube.reset();
    // Stored first: a cube that cannot be built is not tried again on every frame.
    m_environmentHash = qint32(environment.backgroundhash);
    m_lastEnvironmentFlag = useEnvironmentAsBackground;
    const int s = CubeFaceLimit(useEnvironmentAsBackground);
    const int asked = QSettings().value(QStringLiteral("Preferences/maxBackgroundSize"), 4096).toInt();
    if (useEnvironmentAsBackground && s != asked)
        PostStatusMessage(BackgroundText("The background size %1 is not a power of two; faces of %2 pixels are used")
                              .arg(asked)
                              .arg(s),
                          5000);
    try {
        QImage image = environment.background.Get();
        if (image.isNull())
            return;
        if (!environment.backgroundIsEquirectangular) {
            const int face = image.height();
            const bool fits = image.width() == 6 * face && IsPowerOfTwo(face);
            if (!fits) {
                // Not six square power-of-two faces: scaled to the nearest strip that is, never
                // above the size limit.
                const int size = std::min(s, FloorPowerOfTwo(std::max(face, 1)));
                PostStatusMessage(BackgroundText("The environment background of %1 x %2 is not a strip of six "
                                                 "power-of-two faces; it is shown scaled to %3 x %4")
                                      .arg(image.width())
                                      .arg(image.height())
                                      .arg(6 * size)
                                      .arg(size),
                                  5000);
                image = image.scaled(6 * size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            } else if (image.width() > 6 * s) {
                image = image.scaled(6 * s, s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            }
            m_environmentCube = Texture::MakeCubeFromCross(image, 2, 0);
        } else {
            m_environmentCube = GenerateCubemapFromEquirectangularProjectionTask::Generate(image, s, s, 0);
        }
    } catch (const Exception& e) {
        m_environmentCube.reset();
        PostStatusMessage(BackgroundText("Unable to show the environment as background: %1").arg(e.Message()), 5000);
    }
}

void BackgroundRenderer::DrawBackground(const Background& background, const Environment& environment,
                                        bool useEnvironmentAsBackground, const Viewport& viewport, float fieldOfView,
                                        float cameraPitch, float cameraYaw)
{
    if (!m_colourProgram) {
        m_colourProgram = ShaderProgram::Create(QStringLiteral(":/resource/bkgnd2DColour"));
        m_imageProgram = ShaderProgram::Create(QStringLiteral(":/resource/bkgnd2DImage"));
        m_environmentProgram = ShaderProgram::Create(QStringLiteral(":/resource/bkgndEnv"));
    }
    if (!m_cube) {
        CreateGradientQuad();
        CreateImageQuad();
        CreateEnvironmentCube();
    }
    RefreshEnvironmentCube(environment, useEnvironmentAsBackground);
    if (useEnvironmentAsBackground && m_environmentCube)
        DrawEnvironment(fieldOfView, cameraPitch, cameraYaw, environment, viewport);
    else
        DrawGradient(background, viewport);
    DrawImage(background, viewport, false);
    m_lastEnvironmentFlag = useEnvironmentAsBackground;
}

void BackgroundRenderer::DrawForeground(const Background& background, const Viewport& viewport)
{
    if (!m_imageProgram)
        return; // no background pass ran on this renderer yet
    DrawImage(background, viewport, true);
}

void BackgroundRenderer::DrawGradient(const Background& background, const Viewport& viewport)
{
    RenderContext::UseProgram(m_colourProgram);
    QColor top = background.topcolour;
    QColor bottom = background.bottomcolour;
    const QRect full = viewport.FullRect();
    const QRect tile = viewport.TileRect();
    if (full != tile && full.height() > 0) {
        const float height = float(full.height());
        const float y = float(viewport.TileOffset().y());
        top = InterpolateColour((height - float(tile.height()) - y) / height, background.topcolour,
                                background.bottomcolour);
        bottom = InterpolateColour((height - y) / height, background.topcolour, background.bottomcolour);
    }
    m_colourProgram->SetUniform("u_topLeftCol", ColourVector(top));
    m_colourProgram->SetUniform("u_topRightCol", ColourVector(top));
    m_colourProgram->SetUniform("u_bottomLeftCol", ColourVector(bottom));
    m_colourProgram->SetUniform("u_bottomRightCol", ColourVector(bottom));
    RenderContext::SetDepthTest(0);
    RenderContext::SetDepthWrite(false);
    RenderContext::SetCullMode(0);
    RenderContext::Draw(0, m_gradientQuad);
}

void BackgroundRenderer::DrawEnvironment(float fieldOfView, float cameraPitch, float cameraYaw,
                                         const Environment& environment, const Viewport& viewport)
{
    const auto saved = RenderContext::SaveMatrices(7);
    RenderContext::SetMatrix(RenderContext::Projection, PerspectiveMatrix(fieldOfView, 2.0f, 500.0f, viewport));
    QMatrix4x4 view;
    view.scale(20.0f);
    view.rotate(cameraPitch - environment.pitch, 1, 0, 0);
    view.rotate(cameraYaw - environment.yaw, 0, 1, 0);
    RenderContext::SetMatrix(RenderContext::View, view);
    RenderContext::SetMatrix(RenderContext::Model, QMatrix4x4());
    RenderContext::UseProgram(m_environmentProgram);
    const GLenum unit = m_environmentProgram->GetTextureUnit(QStringLiteral("u_decal"));
    RenderContext::BindTexture(m_environmentCube, unit);
    m_environmentProgram->SetUniform("u_contrast", 1.0f);
    m_environmentProgram->SetUniform("u_brightness", 0.0f);
    RenderContext::SetDepthTest(0);
    RenderContext::SetDepthWrite(false);
    RenderContext::SetCullMode(0);
    RenderContext::Draw(0, m_cube);
    RenderContext::UnbindTexture(unit);
    RenderContext::RestoreMatrices(saved);
}

void BackgroundRenderer::DrawImage(const Background& background, const Viewport& viewport, bool foreground)
{
    if (background.image.isNull() && background.foreimage.isNull())
        return;
    const QImage& image = foreground ? background.foreimage : background.image;
    if (image.isNull())
        return;
    QSharedPointer<Texture>& texture = foreground ? m_foregroundTexture : m_backgroundTexture;
    qint32& hash = foreground ? m_foregroundHash : m_backgroundHash;
    const qint32 recordHash = qint32(foreground ? background.foreimagehash : background.imagehash);
    if (!texture || hash != recordHash) {
        texture = Texture::MakeFromImage(image, 8);
        texture->SetWrap(1, QColor());
        texture->SetFilter(0);
        hash = recordHash;
    }
    RenderContext::UseProgram(m_imageProgram);
    RenderContext::BindTexture(texture, m_imageProgram->GetTextureUnit(QStringLiteral("u_decal")));
    const QRect view = RenderContext::GetViewport();
    QVector<QVector2D> corners(4);
    ComputeBackgroundQuad(m_lockState, corners, view, viewport.FullRect(), viewport.TileOffset(),
                          QRect(0, 0, image.width(), image.height()), background.alignment,
                          background.imageFitToScreen, background.imageLocked);
    const float sx = view.width() > 0 ? 2.0f / float(view.width()) : 0.0f;
    const float sy = view.height() > 0 ? 2.0f / float(view.height()) : 0.0f;
    auto scaled = [&](int i) { return QVector2D(corners[i].x() * sx, corners[i].y() * sy); };
    m_imageProgram->SetUniform("u_topLeft", scaled(0));
    m_imageProgram->SetUniform("u_topRight", scaled(1));
    m_imageProgram->SetUniform("u_bottomLeft", scaled(2));
    m_imageProgram->SetUniform("u_bottomRight", scaled(3));
    RenderContext::SetBlendMode(1);
    RenderContext::SetDepthTest(0);
    RenderContext::SetDepthWrite(false);
    RenderContext::SetCullMode(0);
    RenderContext::Draw(0, m_imageQuad);
    if (foreground)
        RenderContext::SetDepthWrite(true);
    RenderContext::SetBlendMode(0);
}

} // namespace ka
