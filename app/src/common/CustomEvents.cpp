#include "common/CustomEvents.h"

#include <QMutex>

namespace ka {

int RegisterEventTypeOnce(int& slot)
{
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    if (slot == -1)
        slot = QEvent::registerEventType();
    return slot;
}

} // namespace ka
