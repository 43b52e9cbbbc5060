#pragma once

#include "gl/Version.h"

#include <QGLFormat>
#include <QStringList>
#include <QSurfaceFormat>

namespace ka {

/// Stores the OpenGL version the program asks for; with both numbers set it also becomes the
/// toolkit's default surface format (core profile when core is true).
void SetDefaultGLVersion(int major, int minor, bool core);

/// The requested version (-1 when not set) and profile.
int RequestedGLMajor();
int RequestedGLMinor();
bool RequestedGLCore();

/// The surface format of every OpenGL view: no multisampling, an 8-bit stencil when asked,
/// the requested version and profile when one was requested.
QSurfaceFormat SurfaceFormat(bool stencil);

/// The same for the toolkit's older OpenGL widget classes.
QGLFormat GlFormat(bool stencil);

/// Shading-language version of the current context (0.0.0 without a text).
Version GlslVersion();

/// Extensions of the current context.
QStringList GLExtensions();

/// The smaller of the combined and the fragment texture-unit limits of the current context.
int MaxTextureUnits();

} // namespace ka
