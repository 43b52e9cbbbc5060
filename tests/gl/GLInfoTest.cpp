#include "gl/GLFormats.h"
#include "gl/GLInfo.h"

#include "support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <QOpenGLContext>

// After Qt's headers: Xlib's macros clash with their names.
#include <GL/glx.h>

namespace {

TEST(GLInfoTest, ProbeFindsACoreContextOnTheDisplay)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display (xvfb-run)";
    const GLXContext before = glXGetCurrentContext();
    const ka::GLInfo info = ka::ProbeGLInfo();
    // The probe makes a GLX context of its own current and must not leave it behind.
    EXPECT_EQ(glXGetCurrentContext(), before);
    EXPECT_EQ(before, nullptr);
    EXPECT_TRUE(info.core);
    const QByteArray text = info.versionText.toUtf8();
    EXPECT_GE(ka::Version(text.constData(), ka::Version::StopAtSpace), ka::Version(3, 2, 0)) << text.constData();
    EXPECT_TRUE(info.versionText.contains(QStringLiteral("Core Profile"))) << text.constData();
    EXPECT_TRUE(info.shadingLanguagePresent);
    EXPECT_GE(info.shadingLanguageVersion, ka::Version(1, 50, 0));
    EXPECT_GE(info.maxTextureSize, 1024);
    EXPECT_FALSE(info.renderer.trimmed().isEmpty());
    EXPECT_GT(info.extensions.size(), 10);
    EXPECT_FALSE(info.extensions.contains(QString()));
}

TEST(GLInfoTest, OverrideReplacesTheRecord)
{
    ka::GLInfo fake;
    fake.versionText = QStringLiteral("2.1 NVIDIA-10.4.2");
    ka::OverrideGLInfo(fake);
    EXPECT_EQ(ka::GetGLInfo().versionText, fake.versionText);
    EXPECT_FALSE(ka::GetGLInfo().core);
}

class GLContextQueriesTest : public ka::testing::GLTestFixture
{
};

TEST_F(GLContextQueriesTest, ProbeGivesTheCurrentContextBack)
{
    const GLXContext mine = glXGetCurrentContext();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    ASSERT_NE(mine, nullptr) << "the fixture's context is a GLX context";
    const ka::GLInfo info = ka::ProbeGLInfo();
    EXPECT_TRUE(info.core);
    EXPECT_EQ(glXGetCurrentContext(), mine);
    EXPECT_EQ(glXGetCurrentDrawable(), drawable);
    EXPECT_EQ(QOpenGLContext::currentContext(), context());
}

TEST_F(GLContextQueriesTest, QueriesOfTheCurrentContext)
{
    EXPECT_GE(ka::GlslVersion(), ka::Version(1, 50, 0));
    const QStringList extensions = ka::GLExtensions();
    EXPECT_GT(extensions.size(), 10);
    EXPECT_TRUE(extensions.contains(QStringLiteral("GL_ARB_texture_float"))
                || extensions.contains(QStringLiteral("GL_ARB_framebuffer_object")));
    const int units = ka::MaxTextureUnits();
    GLint fragment = 0;
    gl()->glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &fragment);
    EXPECT_GE(units, 16);
    EXPECT_LE(units, fragment);
}

TEST_F(GLContextQueriesTest, ClearsAndReadsBackPixels)
{
    GLuint fbo = 0, colour = 0;
    gl()->glGenFramebuffers(1, &fbo);
    gl()->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl()->glGenRenderbuffers(1, &colour);
    gl()->glBindRenderbuffer(GL_RENDERBUFFER, colour);
    gl()->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 8, 4);
    gl()->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    ASSERT_EQ(gl()->glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    gl()->glViewport(0, 0, 8, 4);
    gl()->glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    gl()->glClear(GL_COLOR_BUFFER_BIT);
    const QImage image = ReadPixels(8, 4);
    const QColor c = image.pixelColor(3, 2);
    EXPECT_EQ(c.red(), 255);
    EXPECT_NEAR(c.green(), 128, 1);
    EXPECT_EQ(c.blue(), 0);
    gl()->glDeleteRenderbuffers(1, &colour);
    gl()->glDeleteFramebuffers(1, &fbo);
}

} // namespace
