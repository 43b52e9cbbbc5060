#include "scene/EnvironmentMessages.h"

#include <QDebug>
#include <QMutex>

namespace ka {

namespace {

QMutex& EnvironmentMessageMutex()
{
    static QMutex mutex;
    return mutex;
}

EnvironmentMessageHandler& EnvironmentMessageSlot()
{
    static EnvironmentMessageHandler handler;
    return handler;
}

} // namespace

void SetEnvironmentMessageHandler(const EnvironmentMessageHandler& handler)
{
    QMutexLocker lock(&EnvironmentMessageMutex());
    EnvironmentMessageSlot() = handler;
}

void ReportEnvironmentMessage(const QString& text)
{
    EnvironmentMessageHandler handler;
    {
        QMutexLocker lock(&EnvironmentMessageMutex());
        handler = EnvironmentMessageSlot();
    }
    if (handler)
        handler(text);
    else
        qWarning().noquote() << text;
}

} // namespace ka
