#include "shell/App.h"

#include "dialogs/DialogWindow.h"
#include "dialogs/prompt/Prompt.h"
#include "model/core/Exception.h"

#include <QFileInfo>
#include <QFileOpenEvent>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <csignal>
#include <exception>
#include <new>

namespace ka {

App::App(int& argc, char** argv) : QApplication(argc, argv)
{
    // Past a file-size limit (ulimit -f) a write fails with EFBIG, which every save reports ("...
    // would grow past the largest file this system allows"); SIGXFSZ would end the program instead,
    // taking the unsaved project with it.
    std::signal(SIGXFSZ, SIG_IGN);
    // From the first prompt on, every window opens on the screen with its title bar.
    KeepShownWindowsOnScreen();
}

bool App::InstallTranslator(const QString& path)
{
    if (!QFileInfo::exists(path))
        return false;
    auto* translator = new QTranslator(this);
    if (!translator->load(path, QString(), QString(), QString()))
        return false;
    installTranslator(translator);
    return true;
}

QWidget* App::FindMainWindow()
{
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget* widget : widgets) {
        if (qstrcmp(widget->metaObject()->className(), "ka::MainWin") == 0)
            return widget;
    }
    return nullptr;
}

bool App::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Exception& error) {
        reportEscaped(error.Message());
    } catch (const std::bad_alloc&) {
        reportEscaped(tr("There was not enough memory to finish the last action."));
    } catch (const std::exception& error) {
        reportEscaped(QString::fromLocal8Bit(error.what()));
    }
    return false;
}

void App::reportEscaped(const QString& message)
{
    // A second failure while the first is being shown is not shown again: the box is modal and
    // its own event loop runs through here.
    if (m_reporting)
        return;
    m_reporting = true;
    Prompt::Critical(FindMainWindow(), tr("Unexpected Error"),
                     tr("The last action could not be finished:\n%1").arg(message));
    m_reporting = false;
}

bool App::event(QEvent* event)
{
    if (event->type() != QEvent::FileOpen)
        return QApplication::event(event);
    const QString file = static_cast<QFileOpenEvent*>(event)->file();
    if (QWidget* mainWindow = FindMainWindow()) {
        QCoreApplication::postEvent(mainWindow, new QFileOpenEvent(file));
    } else {
        m_pendingFile = file;
        ++m_queuedRetries;
        QTimer::singleShot(20, this, &App::queuedFileOpen);
    }
    event->accept();
    return true;
}

void App::queuedFileOpen()
{
    QCoreApplication::postEvent(this, new QFileOpenEvent(m_pendingFile));
    // The request travels in the event now; once no retry is outstanding nothing is pending any more
    // (a request that still finds no main window queues itself again).
    if (--m_queuedRetries == 0)
        m_pendingFile.clear();
}

} // namespace ka
