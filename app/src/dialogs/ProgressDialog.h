#pragma once

#include "model/core/ThreadObserver.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace ka {

class ExtendedQProgressDialog;

/// \brief Drives the one progress window of long operations from any thread.
///
/// Setters store their value and, while a window is open, post it to the window. Start runs the
/// window modally until the watched operation finishes; Cancel aborts every registered observer.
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

    int Maximum() const;
    int Position() const;
    QString Title() const;

    /// Runs the progress window modally until the operation watched through WatchFinished ends.
    /// A title or label the operation itself set since WatchFinished is shown instead of the one
    /// given (an operation on another thread may report before the window opens). With a window
    /// already open it only sends the new title and label.
    void Start(const QString& title, const QString& label, bool hidePercentage);
    /// The watcher's finished() closes the progress window.
    void WatchFinished(QObject* watcher);

    void AddObserver(ThreadObserver* observer);
    void RemoveObserver(ThreadObserver* observer);

    /// The window while one is open (for tests and for parenting messages).
    ExtendedQProgressDialog* Window() const;

private Q_SLOTS:
    void OnFinished();
    void OnCancelled();

private:
    void Post(QEvent* event);

    mutable QMutex m_mutex;
    QPointer<QWidget> m_mainWindow;
    QPointer<ExtendedQProgressDialog> m_window;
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
