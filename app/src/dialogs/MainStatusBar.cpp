/*
 * Queues status texts as events to the channel object itself and shows them when its thread
 * handles those events. Both senders post a SetMessageEvent, event() unpacks it, and
 * ShowStatusText decides whether the text may replace the one on the bar.
 */
#include "dialogs/MainStatusBar.h"

#include "common/CustomEvents.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QStatusBar>

namespace {
int g_setMessageEventType = -1;
// The text the status bar shows with no time-out, kept on the bar itself.
const char* const kStandingText = "ka.standingText";
}

SetMessageEvent::SetMessageEvent(const QString& text, int timeoutMs, bool passing)
    : QEvent(QEvent::Type(Type())), message(text), timeout(timeoutMs), passing(passing)
{
}

int SetMessageEvent::Type()
{
    return ka::RegisterEventTypeOnce(g_setMessageEventType);
}

namespace ka {

MainStatusBar::MainStatusBar()
{
    // Registers the event type during construction, before a message can be posted through this
    // object.
    SetMessageEvent::Type();
}

void MainStatusBar::SetMainWindow(QMainWindow* window)
{
    m_mainWindow = window;
}

QMainWindow* MainStatusBar::MainWindow() const
{
    return m_mainWindow.data();
}

void MainStatusBar::SetMessage(const QString& text, int timeoutMs)
{
    if (m_mainWindow.isNull())
        return;
    // The event queue owns the posted event and deletes it after delivery.
    QCoreApplication::postEvent(this, new SetMessageEvent(text, timeoutMs), Qt::HighEventPriority);
}

void MainStatusBar::SetPassingMessage(const QString& text, int timeoutMs)
{
    if (m_mainWindow.isNull())
        return;
    QCoreApplication::postEvent(this, new SetMessageEvent(text, timeoutMs, true), Qt::HighEventPriority);
}

bool MainStatusBar::event(QEvent* event)
{
    if (event->type() != QEvent::Type(SetMessageEvent::Type()))
        return QObject::event(event);
    // Checked again because the window may have been destroyed since the post; the event still
    // counts as handled.
    if (QMainWindow* window = m_mainWindow.data()) {
        const auto* message = static_cast<SetMessageEvent*>(event);
        ShowStatusText(*window->statusBar(), message->message, message->timeout, message->passing);
    }
    return true;
}

void ShowStatusText(QStatusBar& bar, const QString& text, int timeoutMs, bool passing)
{
    const QString standing = bar.property(kStandingText).toString();
    if (passing && !standing.isEmpty() && bar.currentMessage() == standing)
        return;
    // Only a non-passing text with time-out 0 is remembered. After "Failed" with 0, a passing text
    // is dropped while "Failed" shows; once the bar shows something else, the passing text appears
    // and empties this property.
    bar.setProperty(kStandingText, !passing && timeoutMs == 0 ? text : QString());
    if (text.isEmpty())
        bar.clearMessage();
    else
        bar.showMessage(text, timeoutMs);
}

} // namespace ka
