#pragma once

#include "gl/Version.h"

#include <QPixmap>
#include <QString>
#include <QStringList>

namespace ka {

class App;

/// The program's version as shown on the splash and compared by the welcome messages.
constexpr const char* kProgramVersion = "5.5.6";

/// The whole start-up, event loop and tear-down of the program; returns main's exit code.
int RunZuno(int argc, char** argv);

/// The files named on a command line (program name first), as absolute paths; dashed options skipped.
QStringList PathArguments(const QStringList& arguments);

/// Probes the machine's OpenGL, parses its version and, from 3.2 on, makes it the default surface
/// format (core profile when obtained). Runs before the application object exists.
Version ConfigureOpenGL();

/// Refuses a machine below OpenGL 3.2 with the "Machine Incompatible" message; true when it may start.
bool CheckOpenGLVersion(const Version& version);

/// The splash picture with the version text and the product name painted on it.
QPixmap PaintSplashPixmap(const QPixmap& picture);

/// Installs Qt's and the program's translations of the language stored in the shared data folder.
void InstallTranslations(App& app, const QString& sharedFolder);

/// Installs the compiled-in default environment map in the Maps folder of the shared data folder
/// where none is. The shipped libraries bring it before the main window is built; this is for a
/// program without them, and runs once the main window is shown, so that a failure reaches the
/// status bar.
void StartEnvironmentMaps();

/// Hands the ray-tracer plug-in loader its search folder: the application folder followed by
/// "/../Raytrace" (native separators, UTF-8). The program's own folder is searched first anyway.
void SetRayTracerLibraryPath();

} // namespace ka
