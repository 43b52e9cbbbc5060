#include "support/PoolHold.h"

#include "support/HangBound.h"

#include <QThreadPool>

namespace ka::testing {

PoolHold::PoolHold(bool hold)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    m_holders = hold ? pool->maxThreadCount() : 0;
    for (int i = 0; i < m_holders; ++i)
        pool->start([this] { m_gate.acquire(); });
}

PoolHold::~PoolHold()
{
    LetEverythingEnd();
}

bool PoolHold::LetEverythingEnd()
{
    m_gate.release(m_holders);
    m_holders = 0;
    return QThreadPool::globalInstance()->waitForDone(kHangMs);
}

} // namespace ka::testing
