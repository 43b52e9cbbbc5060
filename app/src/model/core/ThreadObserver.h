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
/// Observers add themselves when their work starts and remove themselves when it ends. Each is
/// recorded for the operation its thread works for at that moment (ObserverOperationScope), so
/// cancelling one operation stops its own readers and writers and not those of other work that
/// runs at the same time (a background prefilter, another save). Any thread.
class ThreadObserverRegistry
{
public:
    static ThreadObserverRegistry& Instance();

    void AddObserver(ThreadObserver* observer);
    void RemoveObserver(ThreadObserver* observer);
    /// Calls abort on every observer recorded for operation (none for 0, work of no operation);
    /// they stay in the set until they remove themselves.
    void AbortOperation(quint64 operation);
    bool Contains(ThreadObserver* observer) const;

    /// A number no operation had before (never 0).
    static quint64 NewOperation();
    /// The operation the calling thread works for; 0 outside any.
    static quint64 CurrentOperation();

private:
    struct Entry
    {
        ThreadObserver* observer = nullptr;
        quint64 operation = 0;
    };
    mutable QMutex m_mutex;
    QVector<Entry> m_observers;
};

/// \brief Marks the calling thread as working for one operation while it lives: observers it
/// registers meanwhile are cancelled with that operation.
class ObserverOperationScope
{
public:
    explicit ObserverOperationScope(quint64 operation);
    ~ObserverOperationScope();
    ObserverOperationScope(const ObserverOperationScope&) = delete;
    ObserverOperationScope& operator=(const ObserverOperationScope&) = delete;

private:
    quint64 m_previous = 0;
};

} // namespace ka
