#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_2_Core>

#include <memory>

namespace ka::testing {

/// \brief Test fixture with a current OpenGL 3.2 core-profile context on an off-screen surface.
///
/// Runs under Xvfb on the xcb platform (Mesa's software renderer). The offscreen platform hands
/// out a compatibility context that claims to be core, so the fixture checks GL_VERSION itself.
class GLTestFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QOpenGLFunctions_3_2_Core* gl() const { return m_functions; }
    QOpenGLContext* context() const { return m_context.get(); }

    /// glGetIntegerv of one value.
    GLint GetInteger(GLenum name) const
    {
        GLint value = 0;
        m_functions->glGetIntegerv(name, &value);
        return value;
    }

    /// Makes an RGBA8 colour and depth-stencil frame buffer of that size the bound draw and read
    /// target and sets the GL viewport to it; it is deleted in TearDown.
    void BindTarget(int width, int height);

    /// Reads the RGBA pixels of the bound read framebuffer (bottom row first, as GL gives them) into
    /// an image with the top row first.
    QImage ReadPixels(int width, int height) const;

private:
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLContext> m_context;
    QOpenGLFunctions_3_2_Core* m_functions = nullptr;
    GLuint m_targetFrameBuffer = 0;
    GLuint m_targetBuffers[2] = {};
};

/// The 3.2 core format the fixture asks for.
QSurfaceFormat CoreProfileFormat();

} // namespace ka::testing
