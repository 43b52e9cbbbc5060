#include "support/GLTestFixture.h"

#include <QGuiApplication>

namespace ka::testing {

QSurfaceFormat CoreProfileFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 2);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    return format;
}

void GLTestFixture::SetUp()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "OpenGL tests need an X display (run under xvfb-run on the xcb platform)";
    m_context = std::make_unique<QOpenGLContext>();
    m_context->setFormat(CoreProfileFormat());
    ASSERT_TRUE(m_context->create()) << "no OpenGL context";
    m_surface = std::make_unique<QOffscreenSurface>();
    m_surface->setFormat(m_context->format());
    m_surface->create();
    ASSERT_TRUE(m_context->makeCurrent(m_surface.get()));
    m_functions = m_context->versionFunctions<QOpenGLFunctions_3_2_Core>();
    ASSERT_NE(m_functions, nullptr);
    ASSERT_TRUE(m_functions->initializeOpenGLFunctions());
    const QByteArray version(reinterpret_cast<const char*>(m_functions->glGetString(GL_VERSION)));
    ASSERT_TRUE(version.contains("Core Profile")) << "not a core-profile context: " << version.constData();
}

void GLTestFixture::BindTarget(int width, int height)
{
    if (m_targetFrameBuffer == 0) {
        m_functions->glGenFramebuffers(1, &m_targetFrameBuffer);
        m_functions->glGenRenderbuffers(2, m_targetBuffers);
    }
    m_functions->glBindRenderbuffer(GL_RENDERBUFFER, m_targetBuffers[0]);
    m_functions->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    m_functions->glBindRenderbuffer(GL_RENDERBUFFER, m_targetBuffers[1]);
    m_functions->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    m_functions->glBindRenderbuffer(GL_RENDERBUFFER, 0);
    m_functions->glBindFramebuffer(GL_FRAMEBUFFER, m_targetFrameBuffer);
    m_functions->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_targetBuffers[0]);
    m_functions->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                           m_targetBuffers[1]);
    ASSERT_EQ(m_functions->glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    m_functions->glViewport(0, 0, width, height);
}

void GLTestFixture::TearDown()
{
    if (m_context && m_targetFrameBuffer != 0 && m_context->makeCurrent(m_surface.get())) {
        m_functions->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        m_functions->glDeleteFramebuffers(1, &m_targetFrameBuffer);
        m_functions->glDeleteRenderbuffers(2, m_targetBuffers);
    }
    m_targetFrameBuffer = 0;
    if (m_context)
        m_context->doneCurrent();
    m_functions = nullptr;
    m_context.reset();
    m_surface.reset();
}

QImage GLTestFixture::ReadPixels(int width, int height) const
{
    QImage image(width, height, QImage::Format_RGBA8888);
    m_functions->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    m_functions->glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    return image.mirrored();
}

} // namespace ka::testing
