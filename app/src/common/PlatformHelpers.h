#pragma once

#include <QString>

#include <functional>

namespace ka {

/// Brings the outside artwork editor Illustrator forward, or starts it. Returns false with a
/// user-facing error text when it is not installed.
bool LaunchIllustrator(QString& error);

/// Starts the outside PDF editor PackZ from folder + "/PackZ.app". False with an error text when
/// nothing is there.
bool LaunchPackZ(const QString& folder, QString& error);

/// The login name of the current user.
QString CurrentUserName();

/// In a sanitizer build on the offscreen platform, marks its screens as kept on purpose for the leak
/// check at exit: the platform never deletes them (each screen and its platform record point at each
/// other). Elsewhere nothing. Call once the application object exists.
void KeepOffscreenScreens();

/// printf-style line to the system log, cut to 1023 characters. Any thread.
void MacLog(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

/// Receives every MacLog line besides the system log (tests read the rig's diagnostics through
/// it). Returns the sink it replaces; an empty function removes it. Any thread.
using LogSink = std::function<void(const QByteArray& line)>;
LogSink SetLogSink(LogSink sink);

/// The text MacLog sends: the formatted line, cut to 1023 characters.
QByteArray FormatLogLine(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

} // namespace ka
