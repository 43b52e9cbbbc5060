#include "model/core/ThreadObserver.h"

namespace ka {

ThreadObserverRegistry& ThreadObserverRegistry::Instance()
{
    static ThreadObserverRegistry registry;
    return registry;
}

void ThreadObserverRegistry::AddObserver(ThreadObserver* observer)
{
    QMutexLocker lock(&m_mutex);
    if (observer && !m_observers.contains(observer))
        m_observers.append(observer);
}

void ThreadObserverRegistry::RemoveObserver(ThreadObserver* observer)
{
    QMutexLocker lock(&m_mutex);
    m_observers.removeAll(observer);
}

void ThreadObserverRegistry::AbortAll()
{
    // Under the lock, so an observer cannot remove itself and be destroyed while it is being aborted.
    QMutexLocker lock(&m_mutex);
    for (ThreadObserver* observer : qAsConst(m_observers))
        observer->abort();
}

bool ThreadObserverRegistry::Contains(ThreadObserver* observer) const
{
    QMutexLocker lock(&m_mutex);
    return m_observers.contains(observer);
}

} // namespace ka
