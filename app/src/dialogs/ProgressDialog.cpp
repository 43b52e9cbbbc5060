#include "dialogs/ProgressDialog.h"

#include "dialogs/ExtendedQProgressDialog.h"
#include "dialogs/ProgressEvents.h"

#include <QCoreApplication>

#include <memory>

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

QEvent* ProgressDialog::MakeReport(int kind) const
{
    switch (kind) {
    case TitleReport: return new SetTitleEvent(m_title);
    case LabelReport: return new SetLabelEvent(m_label);
    case RangeReport: return new SetRangeEvent(m_maximum);
    default: return new SetPositionEvent(m_position);
    }
}

void ProgressDialog::Post(int kind)
{
    // Called with m_mutex held. Reports made while no window is open are only stored: Start shows
    // the stored values. One event of a kind at a time is on its way; it carries the latest value
    // when it arrives, so a worker reporting in a tight loop cannot flood the GUI thread's queue.
    if (!m_windowOpen.load() || m_pending[kind].exchange(true))
        return;
    QCoreApplication::postEvent(this, MakeReport(kind), Qt::HighEventPriority);
}

bool ProgressDialog::event(QEvent* event)
{
    const int type = int(event->type());
    const int kind = type == SetTitleEvent::Type()      ? TitleReport
                     : type == SetLabelEvent::Type()    ? LabelReport
                     : type == SetRangeEvent::Type()    ? RangeReport
                     : type == SetPositionEvent::Type() ? PositionReport
                                                        : -1;
    if (kind < 0)
        return QObject::event(event);
    std::unique_ptr<QEvent> latest;
    {
        QMutexLocker lock(&m_mutex);
        m_pending[kind].store(false);
        latest.reset(MakeReport(kind));
    }
    if (ExtendedQProgressDialog* window = m_window.data())
        QCoreApplication::sendEvent(window, latest.get());
    return true;
}

void ProgressDialog::SetTitle(const QString& title)
{
    QMutexLocker lock(&m_mutex);
    m_title = title;
    m_titleSet = true;
    Post(TitleReport);
}

void ProgressDialog::SetLabelText(const QString& label)
{
    {
        QMutexLocker lock(&m_mutex);
        m_label = label;
        m_labelSet = true;
        Post(LabelReport);
    }
    Q_EMIT labelTextSet(label);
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
    Post(RangeReport);
}

void ProgressDialog::SetPosition(int position)
{
    QMutexLocker lock(&m_mutex);
    m_position = position;
    Post(PositionReport);
}

int ProgressDialog::Advance(int steps)
{
    QMutexLocker lock(&m_mutex);
    m_position += steps;
    Post(PositionReport);
    return m_position;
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
    return m_window.data();
}

bool ProgressDialog::Start(const QString& title, const QString& label, bool hidePercentage)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_windowOpen.load()) {
            m_title = title;
            m_label = label;
            Post(TitleReport);
            Post(LabelReport);
            return true;
        }
        if (m_finishedEarly) {
            // The watched operation ended before the window could open.
            m_finishedEarly = false;
            m_titleSet = m_labelSet = false;
            return true;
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
        m_windowOpen.store(true);
    }
    m_runningOperation = m_operation.load();
    window.setRange(0, maximum);
    window.setValue(position);
    window.SetPercentageVisible(!hidePercentage);
    connect(&window, &QProgressDialog::canceled, this, &ProgressDialog::OnCancelled);
    const bool cancelled = window.exec() == QDialog::Rejected;
    QMutexLocker lock(&m_mutex);
    m_windowOpen.store(false);
    m_window = nullptr;
    m_runningOperation = 0;
    m_finishedEarly = false;
    m_titleSet = m_labelSet = false;
    return !cancelled;
}

void ProgressDialog::WatchFinished(QObject* watcher)
{
    {
        QMutexLocker lock(&m_mutex);
        m_finishedEarly = false;
        m_titleSet = false;
        m_labelSet = false;
    }
    m_operation.store(ThreadObserverRegistry::NewOperation());
    connect(watcher, SIGNAL(finished()), this, SLOT(OnFinished()), Qt::UniqueConnection);
}

void ProgressDialog::OnFinished()
{
    if (ExtendedQProgressDialog* window = m_window.data()) {
        window->done(QDialog::Accepted);
        return;
    }
    QMutexLocker lock(&m_mutex);
    m_finishedEarly = true;
}

void ProgressDialog::OnCancelled()
{
    // Only the work of the operation on show: a background prefilter or another save runs on.
    ThreadObserverRegistry::Instance().AbortOperation(m_runningOperation);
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
