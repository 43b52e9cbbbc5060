#pragma once

#include <initializer_list>

class QOpenGLContext;
class QSurface;
class QWidget;

namespace ka {

/// \brief Keeps the OpenGL context that is current when a progress report starts current after it.
///
/// A report repaints widgets or handles pending events; an OpenGL view painted meanwhile leaves
/// its own context current, and an operation in the middle of OpenGL work (baking, off-screen
/// rendering, exports) must find its own again.
class KeepCurrentContext
{
public:
    KeepCurrentContext();
    ~KeepCurrentContext();
    KeepCurrentContext(const KeepCurrentContext&) = delete;
    KeepCurrentContext& operator=(const KeepCurrentContext&) = delete;

private:
    QOpenGLContext* m_context = nullptr;
    QSurface* m_surface = nullptr;
};

/// \brief The one event pump of progress reports made on the GUI thread (progress windows and
/// bars in forms).
///
/// Handles the pending events once, so the interface repaints while the operation works. Input
/// the user gives meanwhile must not change what the operation works on (a model deleted or the
/// document closed mid-export): with no cancel control, window-system input waits until the
/// operation has ended; with one, only input aimed at that control (or the window holding nothing
/// else, a progress window) is delivered and the rest is dropped. A window closed from its title
/// bar meanwhile stays open.
void PumpProgressEvents(QWidget* cancelControl);

/// Shows or hides the widgets of a progress report (bar, companion, Cancel button) and repaints
/// them at once: the operation does not return to the event loop before its next report. Null
/// widgets are left alone.
void ShowProgressWidgets(std::initializer_list<QWidget*> widgets, bool shown);

} // namespace ka
