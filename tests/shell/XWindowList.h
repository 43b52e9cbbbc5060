#pragma once

// The top-level windows of the X display, for tests that watch another process's windows.

#include <QRect>
#include <QString>
#include <QVector>

namespace ka::testing {

struct XTopWindow
{
    unsigned long id = 0;
    QString title;
    QRect geometry;
    bool viewable = false;
    /// The process that owns the window (_NET_WM_PID), 0 when it does not say.
    qint64 pid = 0;
    /// Marked as a splash screen: it carries the program's name as its title too.
    bool splash = false;
};

/// The children of the root window of DISPLAY (the top-level windows when no window manager
/// runs, as under Xvfb); empty when the display cannot be opened.
QVector<XTopWindow> XTopWindows();

/// Asks the window to close as a window manager would (WM_DELETE_WINDOW); false when the display
/// cannot be opened or the window has gone.
bool XCloseWindow(unsigned long id);

} // namespace ka::testing
