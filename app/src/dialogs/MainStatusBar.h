#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>

class QMainWindow;
class QStatusBar;

/// Carries a status text and its time-out from any thread to the main window's status bar.
class SetMessageEvent : public QEvent
{
public:
    SetMessageEvent(const QString& message, int timeoutMs, bool passing = false);
    static int Type();

    QString message;
    int timeout = 0;
    /// Sent by MainStatusBar::SetPassingMessage.
    bool passing = false;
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
    /// Any thread. A text of work the program does on its own for what the windows show (the
    /// materials baked for the view): it does not replace a standing text (see ShowStatusText).
    void SetPassingMessage(const QString& text, int timeoutMs);

    bool event(QEvent* event) override;

private:
    QPointer<QMainWindow> m_mainWindow;
};

/// Main thread. Shows text in bar for timeoutMs (0: until the next text; an empty text clears it),
/// as the status channel and the main window's own slot do. A text shown with no time-out stands:
/// while bar still shows it, passing texts are not shown, so that a refusal is not replaced by the
/// texts of the materials the refused change has the view bake again.
void ShowStatusText(QStatusBar& bar, const QString& text, int timeoutMs, bool passing = false);

} // namespace ka
