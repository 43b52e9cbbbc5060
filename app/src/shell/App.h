#pragma once

#include <QApplication>
#include <QString>

namespace ka {

/// \brief The program's application object. Besides Qt's work it turns the system's requests to
/// open a file into open requests for the main window, also when one arrives before the main
/// window exists (it then retries every 20 ms).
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

protected:
    bool event(QEvent* event) override;

private Q_SLOTS:
    void queuedFileOpen();

private:
    QString m_pendingFile;
    int m_queuedRetries = 0;
};

} // namespace ka
