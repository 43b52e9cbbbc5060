#include "gl/FrameBuffer.h"

#include "gl/RenderContext.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_3_2_Core>

namespace ka {

QSharedPointer<FrameBuffer> FrameBuffer::Create()
{
    QSharedPointer<FrameBuffer> fb(new FrameBuffer);
    RenderContext::GL().glGenFramebuffers(1, &fb->m_name);
    return fb;
}

FrameBuffer::~FrameBuffer()
{
    if (m_name != 0) {
        if (QOpenGLFunctions_3_2_Core* gl = RenderContext::GLIfCurrent())
            gl->glDeleteFramebuffers(1, &m_name);
    }
}

void FrameBuffer::Enable()
{
    RenderContext::GL().glBindFramebuffer(GL_FRAMEBUFFER, m_name);
    m_enabled = true;
}

void FrameBuffer::Disable()
{
    RenderContext::GL().glBindFramebuffer(GL_FRAMEBUFFER, QOpenGLContext::currentContext()->defaultFramebufferObject());
    m_enabled = false;
}

} // namespace ka
