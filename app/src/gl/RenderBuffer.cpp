#include "gl/RenderBuffer.h"

#include "gl/RenderContext.h"
#include "model/core/Exception.h"

#include <QCoreApplication>
#include <QOpenGLFunctions_3_2_Core>

#include <algorithm>
#include <atomic>

namespace ka {

namespace {

std::atomic<int> g_renderBufferMaxSize{0};

void ReadRenderBufferLimits()
{
    if (g_renderBufferMaxSize.load() != 0)
        return;
    GLint size = 0;
    RenderContext::GL().glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &size);
    g_renderBufferMaxSize = std::max(int(size), 1);
}

GLenum RenderBufferFormat(int code)
{
    static const GLenum formats[] = {GL_RGB8,           GL_RGBA8,          GL_DEPTH_COMPONENT16,
                                     GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT32F, GL_STENCIL_INDEX8,
                                     GL_DEPTH24_STENCIL8, GL_DEPTH32F_STENCIL8};
    return code >= 0 && code <= 7 ? formats[code] : GL_RGBA8;
}

} // namespace

int RenderBuffer::MaxSamples()
{
    ReadRenderBufferLimits();
    return 0;
}

int RenderBuffer::MaxSize()
{
    ReadRenderBufferLimits();
    return g_renderBufferMaxSize.load();
}

QSharedPointer<RenderBuffer> RenderBuffer::Create(int width, int height, int format, int samples)
{
    const int maxSize = MaxSize();
    if (width > maxSize || height > maxSize || width < 0 || height < 0)
        KA_THROW(QCoreApplication::translate("ka::RenderBuffer",
                                             "Maximum dimension for render buffer %1, user requested %2 x %3")
                     .arg(maxSize)
                     .arg(width)
                     .arg(height),
                 1);
    QOpenGLFunctions_3_2_Core& gl = RenderContext::GL();
    QSharedPointer<RenderBuffer> buffer(new RenderBuffer);
    gl.glGenRenderbuffers(1, &buffer->m_name);
    RenderContext::ClearErrors();
    gl.glBindRenderbuffer(GL_RENDERBUFFER, buffer->m_name);
    RenderContext::ClearErrors();
    // GL's RGB render buffers are sized formats in core profile.
    const GLenum internal = RenderBufferFormat(format);
    const int effective = std::min(samples, MaxSamples());
    if (effective > 0)
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, effective, internal, width, height);
    else
        gl.glRenderbufferStorage(GL_RENDERBUFFER, internal, width, height);
    buffer->m_width = width;
    buffer->m_height = height;
    buffer->m_requestedSamples = samples;
    buffer->m_internalFormat = internal;
    buffer->m_samples = std::max(effective, 0);
    RenderContext::ClearErrors();
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    RenderContext::ClearErrors();
    return buffer;
}

RenderBuffer::~RenderBuffer()
{
    Release();
}

void RenderBuffer::Release()
{
    if (m_name != 0) {
        if (QOpenGLFunctions_3_2_Core* gl = RenderContext::GLIfCurrent())
            gl->glDeleteRenderbuffers(1, &m_name);
        m_name = 0;
    }
    m_width = 0;
    m_height = 0;
}

} // namespace ka
