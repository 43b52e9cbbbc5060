#include "shell/App.h"

#include <QFileInfo>
#include <QFileOpenEvent>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

namespace ka {

App::App(int& argc, char** argv) : QApplication(argc, argv) {}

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
