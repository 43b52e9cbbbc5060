#include "dialogs/ProgressDialog.h"

#include "dialogs/ExtendedQProgressDialog.h"
#include "dialogs/ProgressEvents.h"

#include <QCoreApplication>

namespace ka {

ProgressDialog::ProgressDialog(QObject* parent) : QObject(parent)
{
    RegisterProgressEventTypes();
}

ProgressDialog::~ProgressDialog() = default;

void ProgressDialog::SetMainWindow(QWidget* mainWindow)
{
    m_mainWindow = mainWindow;
}

QWidget* ProgressDialog::MainWindow() const
{
    return m_mainWindow.data();
}

void ProgressDialog::Post(QEvent* event)
{
    // Called with m_mutex held; the window pointer only changes on the GUI thread under the same lock.
    if (ExtendedQProgressDialog* window = m_window.data())
        QCoreApplication::postEvent(window, event, Qt::HighEventPriority);
    else
        delete event;
}

void ProgressDialog::SetTitle(const QString& title)
{
    QMutexLocker lock(&m_mutex);
    m_title = title;
    m_titleSet = true;
    Post(new SetTitleEvent(title));
}

void ProgressDialog::SetLabelText(const QString& label)
{
    QMutexLocker lock(&m_mutex);
    m_label = label;
    m_labelSet = true;
    Post(new SetLabelEvent(label));
}

void ProgressDialog::SetMaximum(int maximum)
{
    QMutexLocker lock(&m_mutex);
    if (maximum == -1) {
        m_maximum = 0;
    } else {
        m_maximum = maximum;
        m_position = 0;
    }
    Post(new SetRangeEvent(m_maximum));
}

void ProgressDialog::SetPosition(int position)
{
    QMutexLocker lock(&m_mutex);
    m_position = position;
    Post(new SetPositionEvent(position));
}

int ProgressDialog::Maximum() const
{
    QMutexLocker lock(&m_mutex);
    return m_maximum;
}

int ProgressDialog::Position() const
{
    QMutexLocker lock(&m_mutex);
    return m_position;
}

QString ProgressDialog::Title() const
{
    QMutexLocker lock(&m_mutex);
    return m_title;
}

ExtendedQProgressDialog* ProgressDialog::Window() const
{
    QMutexLocker lock(&m_mutex);
    return m_window.data();
}

void ProgressDialog::Start(const QString& title, const QString& label, bool hidePercentage)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_window) {
            m_title = title;
            m_label = label;
            Post(new SetTitleEvent(title));
            Post(new SetLabelEvent(label));
            return;
        }
        if (m_finishedEarly) {
            // The watched operation ended before the window could open.
            m_finishedEarly = false;
            m_titleSet = m_labelSet = false;
            return;
        }
    }
    ExtendedQProgressDialog window(m_mainWindow.data());
    window.setWindowModality(Qt::ApplicationModal);
    int maximum = 0;
    int position = 0;
    {
        // Texts that arrive after this are posted to the window and shown after these.
        QMutexLocker lock(&m_mutex);
        if (!m_titleSet)
            m_title = title;
        if (!m_labelSet)
            m_label = label;
        window.setWindowTitle(m_title);
        window.setLabelText(m_label);
        maximum = m_maximum;
        position = m_position;
        m_window = &window;
    }
    window.setRange(0, maximum);
    window.setValue(position);
    window.SetPercentageVisible(!hidePercentage);
    connect(&window, &QProgressDialog::canceled, this, &ProgressDialog::OnCancelled);
    window.exec();
    QMutexLocker lock(&m_mutex);
    m_window = nullptr;
    m_finishedEarly = false;
    m_titleSet = m_labelSet = false;
}

void ProgressDialog::WatchFinished(QObject* watcher)
{
    {
        QMutexLocker lock(&m_mutex);
        m_finishedEarly = false;
        m_titleSet = false;
        m_labelSet = false;
    }
    connect(watcher, SIGNAL(finished()), this, SLOT(OnFinished()), Qt::UniqueConnection);
}

void ProgressDialog::OnFinished()
{
    QMutexLocker lock(&m_mutex);
    if (ExtendedQProgressDialog* window = m_window.data())
        window->done(QDialog::Accepted);
    else
        m_finishedEarly = true;
}

void ProgressDialog::OnCancelled()
{
    ThreadObserverRegistry::Instance().AbortAll();
    if (ExtendedQProgressDialog* window = Window()) {
        window->reset();
        window->done(QDialog::Rejected);
    }
}

void ProgressDialog::AddObserver(ThreadObserver* observer)
{
    ThreadObserverRegistry::Instance().AddObserver(observer);
}

void ProgressDialog::RemoveObserver(ThreadObserver* observer)
{
    ThreadObserverRegistry::Instance().RemoveObserver(observer);
}

} // namespace ka
