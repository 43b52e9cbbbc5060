#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>

class QMainWindow;

/// Carries a status text and its time-out from any thread to the main window's status bar.
class SetMessageEvent : public QEvent
{
public:
    SetMessageEvent(const QString& message, int timeoutMs);
    static int Type();

    QString message;
    int timeout = 0;
};

namespace ka {

/// \brief The program's status message channel: any code, on any thread, shows a text in the main
/// window's status bar through SetMessage. Texts sent before the main window is first shown are dropped.
class MainStatusBar : public QObject
{
    Q_OBJECT
public:
    MainStatusBar();

    /// Attaches the window whose status bar shows the texts; called on each show of the main window.
    void SetMainWindow(QMainWindow* window);
    QMainWindow* MainWindow() const;

    /// Any thread. An empty text clears the status bar; a time-out of 0 keeps the text until the next.
    void SetMessage(const QString& text, int timeoutMs);

    bool event(QEvent* event) override;

private:
    QPointer<QMainWindow> m_mainWindow;
};

} // namespace ka
