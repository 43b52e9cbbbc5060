#pragma once

#include <QMargins>

class QDialog;

namespace ka {

/// Gives a small dialog the program's window frame: no context-help button in the title bar and
/// the branding window icon.
void PrepareDialogWindow(QDialog* dialog);

/// The title bar and borders a window manager adds around a window, where the window system has
/// not said yet (before the first show, or on a display without a window manager).
QMargins WindowFrameAllowance();

/// Makes a dialog no larger than the available area of its screen (its parent's, else the primary)
/// with a window frame around it, so that its buttons stay in reach; a form that needs more room
/// than that scrolls.
void FitDialogOnScreen(QDialog* dialog);

} // namespace ka
