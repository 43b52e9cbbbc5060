#include "dialogs/MainStatusBar.h"

#include "common/CustomEvents.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QStatusBar>

namespace {
int g_setMessageEventType = -1;
}

SetMessageEvent::SetMessageEvent(const QString& text, int timeoutMs)
    : QEvent(QEvent::Type(Type())), message(text), timeout(timeoutMs)
{
}

int SetMessageEvent::Type()
{
    return ka::RegisterEventTypeOnce(g_setMessageEventType);
}

namespace ka {

MainStatusBar::MainStatusBar()
{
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
    QCoreApplication::postEvent(this, new SetMessageEvent(text, timeoutMs), Qt::HighEventPriority);
}

bool MainStatusBar::event(QEvent* event)
{
    if (event->type() != QEvent::Type(SetMessageEvent::Type()))
        return QObject::event(event);
    if (QMainWindow* window = m_mainWindow.data()) {
        const auto* message = static_cast<SetMessageEvent*>(event);
        if (message->message.isEmpty())
            window->statusBar()->clearMessage();
        else
            window->statusBar()->showMessage(message->message, message->timeout);
    }
    return true;
}

} // namespace ka
