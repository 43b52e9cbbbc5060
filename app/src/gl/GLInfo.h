#pragma once

#include "gl/Version.h"

#include <QString>
#include <QStringList>

namespace ka {

/// \brief What the machine's OpenGL offers, probed once at start-up before any Qt GUI object exists.
struct GLInfo
{
    QString renderer;    ///< GL_VENDOR, a space, GL_RENDERER
    QString versionText; ///< GL_VERSION
    bool core = false;   ///< a 3.2 core-profile context was obtained
    bool shadingLanguagePresent = false;
    Version shadingLanguageVersion;
    int maxTextureSize = 0;
    int videoMemory = 0; ///< megabytes, where the driver reports it
    QStringList extensions;
};

/// A copy of the process-wide record; the first call probes the display (no current context needed).
GLInfo GetGLInfo();

/// Probes the display now, through GLX (EGL where there is no X display), and leaves whatever
/// context was current before current again. The environment variable ZUNO_TEST_GL_VERSION, set
/// only by tests that start the program, replaces the version text found, so a test can play a
/// machine without OpenGL 3.2.
GLInfo ProbeGLInfo();

/// Replaces the process-wide record, so tests can run start-up decisions for other machines.
void OverrideGLInfo(const GLInfo& info);

} // namespace ka
