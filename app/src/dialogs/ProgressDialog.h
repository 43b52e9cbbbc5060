#pragma once

#include "model/core/ThreadObserver.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <utility>

class QWidget;

namespace ka {

class ExtendedQProgressDialog;

/// \brief Drives the one progress window of long operations from any thread.
///
/// Setters store their value and, while a window is open, post it to the driver, which lives as
/// long as the program and hands it to the window on the GUI thread (a worker never posts into a
/// window that may be closing). Start runs the window modally until the watched operation
/// finishes. Each WatchFinished opens an operation; work bound to it with ForOperation registers
/// its observers for it, and Cancel aborts those and no others.
class ProgressDialog : public QObject
{
    Q_OBJECT
public:
    using ThreadObserver = ka::ThreadObserver;

    explicit ProgressDialog(QObject* parent = nullptr);
    ~ProgressDialog() override;

    void SetMainWindow(QWidget* mainWindow);
    QWidget* MainWindow() const;

    void SetTitle(const QString& title);
    void SetLabelText(const QString& label);
    /// A maximum of -1 is kept and sent as 0 (a busy indicator); any other also resets the position.
    void SetMaximum(int maximum);
    void SetPosition(int position);
    /// Moves the position on by steps in one step of its own, so workers running side by side lose
    /// none of each other's steps; returns the new position.
    int Advance(int steps = 1);

    int Maximum() const;
    int Position() const;
    QString Title() const;

    /// Runs the progress window modally until the operation watched through WatchFinished ends.
    /// A title or label the operation itself set since WatchFinished is shown instead of the one
    /// given (an operation on another thread may report before the window opens). With a window
    /// already open it only sends the new title and label. False when the user cancelled the
    /// window, even where the operation had done its work by then: its result is not wanted.
    bool Start(const QString& title, const QString& label, bool hidePercentage);
    /// The watcher's finished() closes the progress window. Opens a new operation for the next Start.
    void WatchFinished(QObject* watcher);

    /// Wraps task (to run on a worker) so that the observers it registers belong to the operation
    /// opened by the last WatchFinished: a Cancel of that operation's window aborts them.
    template <typename Task>
    auto ForOperation(Task task) const
    {
        return [operation = m_operation.load(), task = std::move(task)]() mutable {
            const ObserverOperationScope scope(operation);
            return task();
        };
    }

    void AddObserver(ThreadObserver* observer);
    void RemoveObserver(ThreadObserver* observer);

    /// The window while one is open (GUI thread: tests and parenting messages).
    ExtendedQProgressDialog* Window() const;

Q_SIGNALS:
    /// Every label an operation sets, from the thread that sets it; the window shows the latest
    /// when it comes to it, and none before it opens.
    void labelTextSet(const QString& label);

protected:
    /// Hands the reports posted by workers to the open window.
    bool event(QEvent* event) override;

private Q_SLOTS:
    void OnFinished();
    void OnCancelled();

private:
    enum ReportKind
    {
        TitleReport,
        LabelReport,
        RangeReport,
        PositionReport,
        ReportKinds
    };
    QEvent* MakeReport(int kind) const;
    void Post(int kind);

    mutable QMutex m_mutex;
    QPointer<QWidget> m_mainWindow;
    // GUI thread only; workers look at m_windowOpen.
    QPointer<ExtendedQProgressDialog> m_window;
    std::atomic<bool> m_windowOpen{false};
    std::atomic<bool> m_pending[ReportKinds] = {};
    std::atomic<quint64> m_operation{0};
    quint64 m_runningOperation = 0;
    int m_maximum = 0;
    int m_position = 0;
    QString m_title;
    QString m_label;
    bool m_finishedEarly = false;
    // Set by SetTitle and SetLabelText, cleared by WatchFinished: the operation's own texts.
    bool m_titleSet = false;
    bool m_labelSet = false;
};

} // namespace ka
