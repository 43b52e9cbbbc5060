#pragma once

#include <QString>

namespace ka {

class RenderView;

/// \brief Times the program's start for the developer: with ZUNO_STARTUP_LOG naming a file, the
/// moments the main view first reaches the screen and first reaches it lit by the environment are
/// appended to it, as "first paint <ms> ms" and "lit <ms> ms", counted from the start of the process.
///
/// Without the variable nothing is written and no frame is watched.
class StartupLog
{
public:
    /// Milliseconds since the kernel started the process (10 ms steps); -1 where it cannot tell.
    static qint64 SinceProcessStart();
    /// Appends "<event> <ms> ms" to the file named by ZUNO_STARTUP_LOG; false when unset or unwritable.
    static bool Note(const QString& event);
    /// Notes "first paint" after the view's first frame is on the screen and "lit" after the first
    /// one drawn with its lighting maps, once each.
    static void Watch(RenderView& view);
};

} // namespace ka
