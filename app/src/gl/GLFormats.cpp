/*
 * Keeps the requested OpenGL version and profile in process-wide atomics and builds surface
 * formats from them, in the toolkit's newer and older format classes. The remaining functions
 * query the context that is current on the calling thread and fall back to an empty or zero answer
 * when there is none.
 */
#include "gl/GLFormats.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>

#include <algorithm>
#include <atomic>

namespace ka {

namespace {
std::atomic<int> g_requestedMajor{-1};
std::atomic<int> g_requestedMinor{-1};
std::atomic<bool> g_requestedCore{false};

bool VersionRequested()
{
    // Half a request counts as none: with 3 and -1 stored, the formats below leave version and
    // profile alone.
    return g_requestedMajor.load() != -1 && g_requestedMinor.load() != -1;
}

QOpenGLFunctions* CurrentFunctions()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? context->functions() : nullptr;
}
} // namespace

void SetDefaultGLVersion(int major, int minor, bool core)
{
    g_requestedMajor = major;
    g_requestedMinor = minor;
    g_requestedCore = core;
    // The values are stored even when the request is incomplete, but the toolkit's default format
    // then stays as it was.
    if (major == -1 || minor == -1)
        return;
    QSurfaceFormat format;
    format.setVersion(major, minor);
    if (core)
        format.setProfile(QSurfaceFormat::CoreProfile);
    QSurfaceFormat::setDefaultFormat(format);
}

int RequestedGLMajor() { return g_requestedMajor.load(); }
int RequestedGLMinor() { return g_requestedMinor.load(); }
bool RequestedGLCore() { return g_requestedCore.load(); }

QSurfaceFormat SurfaceFormat(bool stencil)
{
    QSurfaceFormat format;
    format.setSamples(0);
    format.setStencilBufferSize(stencil ? 8 : 0);
    // A newly constructed format does not take over the toolkit's default one, so the request has
    // to be written in again here.
    if (VersionRequested()) {
        format.setVersion(g_requestedMajor.load(), g_requestedMinor.load());
        if (g_requestedCore.load())
            format.setProfile(QSurfaceFormat::CoreProfile);
    }
    return format;
}

QGLFormat GlFormat(bool stencil)
{
    QGLFormat format;
    format.setSampleBuffers(false);
    if (stencil) {
        format.setStencil(true);
        format.setStencilBufferSize(8);
    }
    if (VersionRequested()) {
        format.setVersion(g_requestedMajor.load(), g_requestedMinor.load());
        if (g_requestedCore.load())
            format.setProfile(QGLFormat::CoreProfile);
    }
    return format;
}

Version GlslVersion()
{
    QOpenGLFunctions* f = CurrentFunctions();
    const GLubyte* text = f ? f->glGetString(GL_SHADING_LANGUAGE_VERSION) : nullptr;
    return text ? Version(reinterpret_cast<const char*>(text), Version::StopAtSpace) : Version();
}

QStringList GLExtensions()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return {};
    QOpenGLFunctions* f = context->functions();
    const GLubyte* versionText = f->glGetString(GL_VERSION);
    const Version version(versionText ? reinterpret_cast<const char*>(versionText) : "", Version::StopAtSpace);
    QStringList result;
    // Before OpenGL 3 the names come as one space-separated string. From 3 on they are read one by
    // one by index, because a core context has no such string.
    if (version.Major() < 3) {
        if (const GLubyte* text = f->glGetString(GL_EXTENSIONS))
            result = QString::fromLatin1(reinterpret_cast<const char*>(text)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return result;
    }
    QOpenGLExtraFunctions* extra = context->extraFunctions();
    GLint count = 0;
    f->glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        if (const GLubyte* name = extra->glGetStringi(GL_EXTENSIONS, GLuint(i)))
            result.append(QString::fromLatin1(reinterpret_cast<const char*>(name)));
    }
    return result;
}

int MaxTextureUnits()
{
    QOpenGLFunctions* f = CurrentFunctions();
    if (!f)
        return 0;
    GLint combined = 0;
    GLint fragment = 0;
    f->glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &combined);
    f->glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &fragment);
    // A texture sampled in a fragment shader has to fit both limits: with 192 combined and 32
    // fragment units the answer is 32.
    return std::min(combined, fragment);
}

} // namespace ka
