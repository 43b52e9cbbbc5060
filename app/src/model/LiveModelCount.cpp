#include "model/LiveModelCount.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

#include <assimp/cimport.h>

namespace ka {

namespace {

QMutex& LiveModelMutex()
{
    static QMutex mutex;
    return mutex;
}

int g_liveModels = 0;
bool g_logAttached = false;

void ImportLogMessage(const char* message, char*)
{
    qDebug().noquote() << QString::fromUtf8(message).trimmed();
}

const aiLogStream& ImportLogStream()
{
    static const aiLogStream stream = {ImportLogMessage, nullptr};
    return stream;
}

void RaiseLiveModels()
{
    QMutexLocker lock(&LiveModelMutex());
    if (g_liveModels++ == 0 && !g_logAttached) {
        aiAttachLogStream(&ImportLogStream());
        g_logAttached = true;
    }
}

} // namespace

LiveModelCount::LiveModelCount()
{
    RaiseLiveModels();
}

LiveModelCount::LiveModelCount(const LiveModelCount&)
{
    RaiseLiveModels();
}

LiveModelCount::~LiveModelCount()
{
    QMutexLocker lock(&LiveModelMutex());
    if (--g_liveModels == 0 && g_logAttached) {
        aiDetachLogStream(&ImportLogStream());
        g_logAttached = false;
    }
}

int LiveModelCount::Count()
{
    QMutexLocker lock(&LiveModelMutex());
    return g_liveModels;
}

bool LiveModelCount::LogStreamAttached()
{
    QMutexLocker lock(&LiveModelMutex());
    return g_logAttached;
}

} // namespace ka
