#pragma once

#include <QList>
#include <QRect>

class QWidget;

namespace ka {

/// Where a top-level window goes so that all of it is on a screen.
struct WindowPlace
{
    /// The frame's rectangle (the window with its title bar and borders).
    QRect frame;
    /// Whether it opens maximised instead: a first start on a screen it does not fit.
    bool maximised = false;
};

/// \brief The place of a window whose frame is `frame`, given the available areas of the screens
/// (the first the primary).
///
/// A restored frame that lies wholly on one screen stays. Otherwise the window goes to the screen
/// it overlaps most (the primary when none): on a first start (restored false) it is centred
/// there, or maximised when it does not fit; a restored frame is shrunk to the screen where it is
/// larger and moved the least distance that brings it wholly onto it.
WindowPlace PlaceWindow(const QRect& frame, const QList<QRect>& screens, bool restored);

/// Applies PlaceWindow to a top-level window not yet shown, with the screens the application has.
void PlaceWindowOnScreen(QWidget& window, bool restored);

/// Centres a top-level window not yet shown over another (a tool window over the main window) and,
/// where it does not fit there, shrinks it and moves it wholly onto the screen (PlaceWindow's rule
/// for a restored frame).
void PlaceWindowOver(QWidget& window, const QWidget& over);

/// Maximises a top-level window on its screen, filling the screen's available area first, so that
/// it has the screen's size also where no window manager acts on the maximised state.
void MaximiseOnScreen(QWidget& window);

} // namespace ka
