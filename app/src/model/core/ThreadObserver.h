#pragma once

#include <QMutex>
#include <QVector>

namespace ka {

/// \brief Work that a cancelled progress window must be able to stop from another thread
/// (archive readers and writers, the environment prefilter).
class ThreadObserver
{
public:
    virtual ~ThreadObserver() = default;
    /// Stops the observer's work; called from a thread other than the one it works on.
    virtual void abort() = 0;
};

/// \brief The process-wide set of running ThreadObservers that a cancel reaches.
///
/// Observers add themselves when their work starts and remove themselves when it ends; the
/// progress window calls AbortAll when the user cancels. Any thread.
class ThreadObserverRegistry
{
public:
    static ThreadObserverRegistry& Instance();

    void AddObserver(ThreadObserver* observer);
    void RemoveObserver(ThreadObserver* observer);
    /// Calls abort on every observer in the set; they stay in it until they remove themselves.
    void AbortAll();
    bool Contains(ThreadObserver* observer) const;

private:
    mutable QMutex m_mutex;
    QVector<ThreadObserver*> m_observers;
};

} // namespace ka
