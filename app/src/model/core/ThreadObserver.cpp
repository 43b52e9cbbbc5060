/*
 * Keeps the process-wide list of running work and aborts the part that belongs to one operation. A
 * scope object puts an operation number into a thread-local variable, AddObserver copies it into
 * the entry, and AbortOperation compares it with the number it is given. The list is shared by all
 * threads and guarded by one mutex.
 */
#include "model/core/ThreadObserver.h"

#include <algorithm>
#include <atomic>

namespace ka {

namespace {
std::atomic<quint64> g_lastOperation{0};
// Not inherited by new threads: a worker starts at 0 until it opens an ObserverOperationScope of
// its own.
thread_local quint64 t_operation = 0;
} // namespace

ThreadObserverRegistry& ThreadObserverRegistry::Instance()
{
    static ThreadObserverRegistry registry;
    return registry;
}

void ThreadObserverRegistry::AddObserver(ThreadObserver* observer)
{
    if (!observer)
        return;
    QMutexLocker lock(&m_mutex);
    const auto found = std::find_if(m_observers.begin(), m_observers.end(),
                                    [observer](const Entry& e) { return e.observer == observer; });
    // A second add of the same pointer is ignored and keeps the operation of the first.
    if (found == m_observers.end())
        m_observers.append(Entry{observer, t_operation});
}

void ThreadObserverRegistry::RemoveObserver(ThreadObserver* observer)
{
    QMutexLocker lock(&m_mutex);
    m_observers.erase(std::remove_if(m_observers.begin(), m_observers.end(),
                                     [observer](const Entry& e) { return e.observer == observer; }),
                      m_observers.end());
}

void ThreadObserverRegistry::AbortOperation(quint64 operation)
{
    if (operation == 0)
        return;
    // Under the lock, so an observer cannot remove itself and be destroyed while it is being aborted.
    QMutexLocker lock(&m_mutex);
    // abort runs with this non-recursive mutex held, so an abort that calls back into the registry
    // on the same thread would deadlock.
    for (const Entry& entry : qAsConst(m_observers)) {
        if (entry.operation == operation)
            entry.observer->abort();
    }
}

bool ThreadObserverRegistry::Contains(ThreadObserver* observer) const
{
    QMutexLocker lock(&m_mutex);
    return std::any_of(m_observers.begin(), m_observers.end(),
                       [observer](const Entry& e) { return e.observer == observer; });
}

quint64 ThreadObserverRegistry::NewOperation()
{
    return ++g_lastOperation;
}

quint64 ThreadObserverRegistry::CurrentOperation()
{
    return t_operation;
}

ObserverOperationScope::ObserverOperationScope(quint64 operation) : m_previous(t_operation)
{
    t_operation = operation;
}

ObserverOperationScope::~ObserverOperationScope()
{
    // Restores instead of clearing, so scopes nest: inside 5, a scope for 7 gives 5 back.
    t_operation = m_previous;
}

} // namespace ka
