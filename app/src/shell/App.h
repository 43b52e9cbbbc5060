#pragma once

#include <QApplication>
#include <QString>

namespace ka {

/// \brief The program's application object. Besides Qt's work it turns the system's requests to
/// open a file into open requests for the main window, also when one arrives before the main
/// window exists (it then retries every 20 ms), and keeps an exception that escapes an event
/// handler, or a write past the file-size limit (SIGXFSZ is ignored), from ending the program.
class App : public QApplication
{
    Q_OBJECT
public:
    App(int& argc, char** argv);

    /// Loads the translation file at path and installs it; false when it is missing or does not load.
    bool InstallTranslator(const QString& path);

    /// The first widget whose class is the main window's ("ka::MainWin"), or null.
    static QWidget* FindMainWindow();

    const QString& PendingFile() const { return m_pendingFile; }

    /// Delivers the event as Qt does, but an exception that an event handler or slot lets escape
    /// is reported to the user ("Unexpected Error", through the program's prompts) and the program
    /// goes on, instead of unwinding through the event loop and ending the program.
    bool notify(QObject* receiver, QEvent* event) override;

protected:
    bool event(QEvent* event) override;

private Q_SLOTS:
    void queuedFileOpen();

private:
    void reportEscaped(const QString& message);

    QString m_pendingFile;
    int m_queuedRetries = 0;
    bool m_reporting = false;
};

} // namespace ka
