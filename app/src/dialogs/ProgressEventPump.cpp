#include "dialogs/ProgressEventPump.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QOpenGLContext>
#include <QPointer>
#include <QSurface>
#include <QWidget>
#include <QWindow>

namespace ka {

KeepCurrentContext::KeepCurrentContext()
    : m_context(QOpenGLContext::currentContext())
    , m_surface(m_context ? m_context->surface() : nullptr)
{
}

KeepCurrentContext::~KeepCurrentContext()
{
    if (m_context && m_surface && QOpenGLContext::currentContext() != m_context)
        m_context->makeCurrent(m_surface);
}

namespace {

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

/// Lets input through to one control only while it is installed on the application.
class InputOnlyFor : public QObject
{
public:
    explicit InputOnlyFor(QWidget* control) : m_control(control) { QCoreApplication::instance()->installEventFilter(this); }
    ~InputOnlyFor() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // A window the user closes from its title bar would take the document with it.
        if (type == QEvent::Close && event->spontaneous() && receiver->isWidgetType()) {
            if (!Allowed(static_cast<QWidget*>(receiver))) {
                event->ignore();
                return true;
            }
            return false;
        }
        if (!IsUserInput(type))
            return false;
        if (receiver->isWidgetType())
            return !Allowed(static_cast<QWidget*>(receiver));
        if (receiver->isWindowType()) {
            // The toolkit's window hands its input on to the widget under the pointer or in focus,
            // which is checked above; other windows take none.
            return !(m_control && m_control->window()->windowHandle() == receiver);
        }
        // Shortcut events go to actions and shortcut objects, which could start any command.
        return true;
    }

private:
    bool Allowed(QWidget* widget) const
    {
        return m_control && (widget == m_control || m_control->isAncestorOf(widget));
    }

    QPointer<QWidget> m_control;
};

} // namespace

void PumpProgressEvents(QWidget* cancelControl)
{
    const InputOnlyFor filter(cancelControl);
    // Without a control the window-system input stays queued, to be handled once the operation is over.
    QCoreApplication::processEvents(cancelControl ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

void ShowProgressWidgets(std::initializer_list<QWidget*> widgets, bool shown)
{
    for (QWidget* widget : widgets) {
        if (!widget)
            continue;
        widget->setVisible(shown);
        widget->repaint();
    }
}

} // namespace ka
