/*
 * Finds out what the display's OpenGL offers by making a throw-away context on a 1 by 1 off-screen
 * surface, reading its strings and limits, and destroying it again. GLX is tried first and EGL
 * only when no X display opens; both hand their current context to the same reading function. Each
 * tries a 3.2 core context and then a plain one. GetGLInfo keeps the first result under a mutex,
 * while ProbeGLInfo probes at each call and leaves the kept record alone.
 */
#include "gl/GLInfo.h"

#include <QMutex>

#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <optional>

// Names from glext.h/glxext.h that the probe needs; defined here so no extension header is required.
#ifndef GL_NUM_EXTENSIONS
#define GL_NUM_EXTENSIONS 0x821D
#endif
#ifndef GLX_CONTEXT_MAJOR_VERSION_ARB
#define GLX_CONTEXT_MAJOR_VERSION_ARB 0x2091
#define GLX_CONTEXT_MINOR_VERSION_ARB 0x2092
#define GLX_CONTEXT_PROFILE_MASK_ARB 0x9126
#define GLX_CONTEXT_CORE_PROFILE_BIT_ARB 0x00000001
#endif
#ifndef GLX_RENDERER_VIDEO_MEMORY_MESA
#define GLX_RENDERER_VIDEO_MEMORY_MESA 0x8187
#endif

namespace ka {

namespace {

QMutex g_glInfoMutex;
// Empty until the first GetGLInfo or OverrideGLInfo; read and written only with the mutex held.
std::optional<GLInfo> g_glInfo;

using GetStringiFn = const GLubyte* (*)(GLenum, GLuint);
using CreateContextAttribsFn = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
using QueryRendererIntegerFn = Bool (*)(int, unsigned int*);

// Reads the record from the context that is current.
void FillFromCurrentContext(GLInfo& info, bool core, void* (*getProc)(const char*))
{
    // glGetString returns null on failure, for example without a usable context; that becomes an
    // empty string.
    auto text = [](GLenum name) {
        const GLubyte* s = glGetString(name);
        return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
    };
    info.renderer = text(GL_VENDOR) + QLatin1Char(' ') + text(GL_RENDERER);
    info.versionText = text(GL_VERSION);
    const GLubyte* glsl = glGetString(GL_SHADING_LANGUAGE_VERSION);
    info.shadingLanguagePresent = glsl != nullptr;
    if (glsl)
        info.shadingLanguageVersion = Version(reinterpret_cast<const char*>(glsl), Version::StopAtSpace);
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    info.maxTextureSize = maxTexture;
    info.core = core;
    // A core context has no GL_EXTENSIONS string; list the names one by one instead.
    if (const GLubyte* ext = glGetString(GL_EXTENSIONS)) {
        info.extensions = QString::fromLatin1(reinterpret_cast<const char*>(ext)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    } else if (auto getStringi = reinterpret_cast<GetStringiFn>(getProc("glGetStringi"))) {
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i) {
            if (const GLubyte* name = getStringi(GL_EXTENSIONS, GLuint(i)))
                info.extensions.append(QString::fromLatin1(reinterpret_cast<const char*>(name)));
        }
    }
}

void* GlxProc(const char* name)
{
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

void* EglProc(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

// Count of X errors since it was last zeroed. The handler only counts and returns, where Xlib's
// default handler would end the process.
int g_xErrors = 0;
int CountXError(Display*, XErrorEvent*)
{
    ++g_xErrors;
    return 0;
}

// Probes through GLX on the X display. False when there is no display to ask.
bool ProbeGlx(GLInfo& info)
{
    // Null means the display named by the DISPLAY environment variable.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const int fbAttributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), fbAttributes, &count);
    if (!configs || count == 0) {
        if (configs)
            XFree(configs);
        XCloseDisplay(display);
        // True although nothing was read: an X display answered, so EGL is not tried and the
        // record keeps its defaults.
        return true;
    }
    const GLXFBConfig config = configs[0];
    // Only the list is freed; the config copied out of it is a handle that stays valid while the
    // display is open.
    XFree(configs);

    // Asking for a version the driver lacks raises an X error rather than returning null alone.
    int (*previousHandler)(Display*, XErrorEvent*) = XSetErrorHandler(CountXError);
    GLXContext context = nullptr;
    bool core = false;
    if (auto createAttribs = reinterpret_cast<CreateContextAttribsFn>(GlxProc("glXCreateContextAttribsARB"))) {
        // 3.2 is a minimum. The driver may return a later compatible version, so the version text
        // can well say 4.6.
        const int attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 3, GLX_CONTEXT_MINOR_VERSION_ARB, 2,
                                  GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None};
        g_xErrors = 0;
        context = createAttribs(display, config, nullptr, True, attributes);
        // X errors arrive asynchronously. The sync waits until the server has handled the request,
        // so the counter is final before it is tested.
        XSync(display, False);
        // A context handle can come back although the server refused the request, so a counted
        // error discards it and leads to the plain context below.
        if (g_xErrors && context) {
            glXDestroyContext(display, context);
            context = nullptr;
        }
        core = context != nullptr;
    }
    // Plain creation names no version, so drivers without 3.2 core still give a context to read;
    // core stays false for it.
    if (!context) {
        g_xErrors = 0;
        context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
        XSync(display, False);
    }
    // The handler is process-wide, so it is put back as soon as the risky requests are done, and
    // only after the last sync, so that their errors do not reach the previous handler.
    XSetErrorHandler(previousHandler);
    if (!context) {
        XCloseDisplay(display);
        return true;
    }

    // A context needs a drawable to become current; one pixel off screen does, and no window
    // appears.
    const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
    const GLXPbuffer pbuffer = glXCreatePbuffer(display, config, pbufferAttributes);

    // Remembered before the switch, since making the probe's context current replaces whatever the
    // thread had.
    Display* previousDisplay = glXGetCurrentDisplay();
    const GLXContext previousContext = glXGetCurrentContext();
    const GLXDrawable previousDraw = glXGetCurrentDrawable();
    const GLXDrawable previousRead = glXGetCurrentReadDrawable();

    if (glXMakeContextCurrent(display, pbuffer, pbuffer, context)) {
        FillFromCurrentContext(info, core, GlxProc);
        // Asks about the renderer of the current context, so it has to run before the old context
        // is restored. Where the lookup or the query fails, videoMemory stays 0.
        if (auto query = reinterpret_cast<QueryRendererIntegerFn>(GlxProc("glXQueryCurrentRendererIntegerMESA"))) {
            unsigned int memory = 0;
            if (query(GLX_RENDERER_VIDEO_MEMORY_MESA, &memory))
                info.videoMemory = int(memory);
        }
    }
    // Restoring, or detaching when nothing was current, comes before the clean-up: a context that
    // is still current is not destroyed until it is released.
    if (previousDisplay && previousContext)
        glXMakeContextCurrent(previousDisplay, previousDraw, previousRead, previousContext);
    else
        glXMakeContextCurrent(display, None, None, nullptr);
    glXDestroyPbuffer(display, pbuffer);
    glXDestroyContext(display, context);
    XCloseDisplay(display);
    return true;
}

// Probes through EGL where there is no X display (for example a Wayland session without XWayland).
void ProbeEgl(GLInfo& info)
{
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig can succeed with no match, hence the separate test of count. Binding the
    // OpenGL API must come before the contexts are made, because EGL creates OpenGL ES contexts by
    // default.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0 || !eglBindAPI(EGL_OPENGL_API)) {
        eglTerminate(display);
        return;
    }
    const EGLint coreAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 2,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    bool core = true;
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, coreAttributes);
    // EGL reports an unsupported version by returning no context, so no error handler is needed
    // here as it is with X.
    if (context == EGL_NO_CONTEXT) {
        core = false;
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    }
    const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    // Without a pbuffer this is EGL_NO_SURFACE, and making the context current then works only
    // where the driver supports contexts without a surface.
    EGLSurface surface = eglCreatePbufferSurface(display, config, pbufferAttributes);
    if (context != EGL_NO_CONTEXT) {
        const EGLContext previousContext = eglGetCurrentContext();
        const EGLDisplay previousDisplay = eglGetCurrentDisplay();
        const EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW);
        const EGLSurface previousRead = eglGetCurrentSurface(EGL_READ);
        if (eglMakeCurrent(display, surface, surface, context))
            FillFromCurrentContext(info, core, EglProc);
        // The previous context goes back with its own display and surfaces, which may differ from
        // the probe's.
        if (previousContext != EGL_NO_CONTEXT)
            eglMakeCurrent(previousDisplay, previousDraw, previousRead, previousContext);
        else
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
    }
    if (surface != EGL_NO_SURFACE)
        eglDestroySurface(display, surface);
    eglTerminate(display);
}

} // namespace

GLInfo ProbeGLInfo()
{
    GLInfo info;
    if (!ProbeGlx(info))
        ProbeEgl(info);
    // Only the text is replaced; core, the shading-language version and the limits still describe
    // the real machine. A variable set to nothing gives an empty text.
    if (qEnvironmentVariableIsSet("ZUNO_TEST_GL_VERSION"))
        info.versionText = qEnvironmentVariable("ZUNO_TEST_GL_VERSION");
    return info;
}

GLInfo GetGLInfo()
{
    // Held through the probe as well, so threads calling at the same time wait for one result
    // instead of each probing. The copy is made before the lock is released.
    QMutexLocker lock(&g_glInfoMutex);
    if (!g_glInfo)
        g_glInfo = ProbeGLInfo();
    return *g_glInfo;
}

void OverrideGLInfo(const GLInfo& info)
{
    QMutexLocker lock(&g_glInfoMutex);
    // Filling the record before the first GetGLInfo also keeps that call from probing.
    g_glInfo = info;
}

} // namespace ka
