#include "common/StatusMessages.h"

#include <QDebug>
#include <QMutex>

namespace ka {

namespace {

QMutex& StatusHandlerMutex()
{
    static QMutex mutex;
    return mutex;
}

StatusMessageHandler& StatusHandlerSlot()
{
    static StatusMessageHandler handler;
    return handler;
}

} // namespace

void SetStatusMessageHandler(const StatusMessageHandler& handler)
{
    QMutexLocker lock(&StatusHandlerMutex());
    StatusHandlerSlot() = handler;
}

void PostStatusMessage(const QString& text, int timeoutMs)
{
    StatusMessageHandler handler;
    {
        QMutexLocker lock(&StatusHandlerMutex());
        handler = StatusHandlerSlot();
    }
    // Called outside the lock, so a handler may post again or replace itself.
    if (handler)
        handler(text, timeoutMs);
    else
        qWarning().noquote() << text;
}

} // namespace ka
