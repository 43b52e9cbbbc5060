#pragma once

#include <QMargins>

class QDialog;
class QWidget;

namespace ka {

/// Gives a small dialog the program's window frame: no context-help button in the title bar and
/// the branding window icon.
void PrepareDialogWindow(QDialog* dialog);

/// The title bar and borders a window manager adds around a window, where the window system has
/// not said yet (before the first show, or on a display without a window manager).
QMargins WindowFrameAllowance();

/// The title bar and borders around a top-level window: the window system's where it has said
/// them, WindowFrameAllowance() while it has not (a frameless window has none, and a maximised one
/// only what the window system gives it).
QMargins WindowFrameMargins(const QWidget& window);

/// Shrinks a top-level window to the available area of its screen with its frame around it and,
/// once it is shown or placed, moves it the least distance that brings the frame, title bar
/// included, wholly onto that area.
void KeepWindowOnScreen(QWidget& window);

/// Keeps every window the application shows from here on (a dialog, a tool window, a floating
/// dock) on its screen as KeepWindowOnScreen does, each time it is shown. The main window keeps its
/// own place (its saved layout, its docks' room). Installed once.
void KeepShownWindowsOnScreen();

/// Makes a dialog no larger than the available area of its screen (its parent's, else the primary)
/// with a window frame around it, so that its buttons stay in reach; a form that needs more room
/// than that scrolls.
void FitDialogOnScreen(QDialog* dialog);

} // namespace ka
