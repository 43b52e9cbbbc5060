#include "shell/WindowPlacement.h"

#include "dialogs/DialogWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QLayout>
#include <QWidget>

#include <algorithm>

namespace ka {

namespace {

qint64 OverlapArea(const QRect& a, const QRect& b)
{
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : qint64(both.width()) * both.height();
}

} // namespace

WindowPlace PlaceWindow(const QRect& frame, const QList<QRect>& screens, bool restored)
{
    WindowPlace place{frame, false};
    if (screens.isEmpty() || frame.isEmpty())
        return place;
    if (restored) {
        for (const QRect& screen : screens) {
            if (screen.contains(frame))
                return place;
        }
    }
    QRect target = screens.first();
    qint64 best = 0;
    for (const QRect& screen : screens) {
        const qint64 overlap = OverlapArea(screen, frame);
        if (overlap > best) {
            best = overlap;
            target = screen;
        }
    }
    const bool fits = frame.width() <= target.width() && frame.height() <= target.height();
    if (!restored) {
        if (!fits) {
            place.maximised = true;
            place.frame = target;
            return place;
        }
        place.frame.moveCenter(target.center());
        return place;
    }
    QRect moved(frame.topLeft(), QSize(std::min(frame.width(), target.width()), std::min(frame.height(), target.height())));
    moved.moveLeft(std::clamp(moved.left(), target.left(), target.right() - moved.width() + 1));
    moved.moveTop(std::clamp(moved.top(), target.top(), target.bottom() - moved.height() + 1));
    place.frame = moved;
    return place;
}

namespace {

/// The window's title bar and borders; before the first show they are not known yet and count
/// as the desktop's usual ones.
QMargins FrameMargins(const QWidget& window)
{
    const QRect inner = window.geometry();
    const QRect frame = window.frameGeometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    if (margins.isNull() && !window.isVisible())
        return WindowFrameAllowance();
    return margins;
}

void Maximise(QWidget& window, const QRect& area, const QMargins& margins)
{
    // The screen's area first: a desktop without a window manager ignores the maximised state.
    window.setGeometry(area.marginsRemoved(margins));
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

/// The available areas of the application's screens, the primary first.
QList<QRect> AvailableScreens()
{
    QList<QRect> screens;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        screens.append(primary->availableGeometry());
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            screens.append(screen->availableGeometry());
    }
    return screens;
}

} // namespace

void PlaceWindowOnScreen(QWidget& window, bool restored)
{
    const QList<QRect> screens = AvailableScreens();
    if (window.isMaximized() || window.isFullScreen())
        return;
    // Showing grows a window to what its layout needs at least (the docks' minimum sizes): place
    // the size it will have, not the one it has now.
    if (!window.isVisible()) {
        if (QLayout* layout = window.layout())
            layout->activate();
        window.resize(window.size().expandedTo(window.minimumSizeHint()));
    }
    const QMargins margins = FrameMargins(window);
    const QRect frame = window.geometry().marginsAdded(margins);
    const WindowPlace place = PlaceWindow(frame, screens, restored);
    if (place.maximised) {
        Maximise(window, place.frame, margins);
        return;
    }
    if (place.frame != frame)
        window.setGeometry(place.frame.marginsRemoved(margins));
}

void MaximiseOnScreen(QWidget& window)
{
    QScreen* screen = window.screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    Maximise(window, screen->availableGeometry(), FrameMargins(window));
}

void PlaceWindowOver(QWidget& window, const QWidget& over)
{
    if (QLayout* layout = window.layout())
        layout->activate();
    const QMargins margins = FrameMargins(window);
    QRect frame = window.geometry().marginsAdded(margins);
    frame.moveCenter(over.frameGeometry().center());
    const WindowPlace place = PlaceWindow(frame, AvailableScreens(), true);
    window.setGeometry(place.frame.marginsRemoved(margins));
}

} // namespace ka
