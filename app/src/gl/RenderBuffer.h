#pragma once

#include <QSharedPointer>
#include <qopengl.h>

namespace ka {

/// \brief A GL render buffer: depth or colour storage that is never sampled. Always single-sampled.
///
/// Format codes: 0 RGB, 1 RGBA, 2 DEPTH16, 3 DEPTH24, 4 DEPTH32F, 5 STENCIL8, 6 DEPTH24_STENCIL8,
/// 7 DEPTH32F_STENCIL8.
class RenderBuffer
{
public:
    ~RenderBuffer();
    RenderBuffer(const RenderBuffer&) = delete;
    RenderBuffer& operator=(const RenderBuffer&) = delete;

    static QSharedPointer<RenderBuffer> Create(int width, int height, int format, int samples);
    void Release();
    /// The sample limit (0: render buffers are single-sampled).
    static int MaxSamples();
    static int MaxSize();

    GLuint Name() const { return m_name; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int RequestedSamples() const { return m_requestedSamples; }
    GLenum InternalFormat() const { return m_internalFormat; }
    int Samples() const { return m_samples; }

private:
    RenderBuffer() = default;

    GLuint m_name = 0;
    int m_width = 0;
    int m_height = 0;
    int m_requestedSamples = 0;
    GLenum m_internalFormat = 0;
    int m_samples = 0;
};

} // namespace ka
