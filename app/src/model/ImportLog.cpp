/*
 * Forwards assimp's log to qDebug through one log stream, which hooks given to LiveModelCount
 * attach and detach; an atomic flag lets ImportLogStreamAttached answer without taking that
 * count's lock.
 */
#include "model/ImportLog.h"

#include "model/LiveModelCount.h"

#include <QDebug>
#include <QString>

#include <assimp/cimport.h>

#include <atomic>
#include <mutex>

namespace ka {

namespace {

std::atomic<bool> g_importLogAttached{false};

void ImportLogMessage(const char* message, char*)
{
    qDebug().noquote() << QString::fromUtf8(message).trimmed();
}

const aiLogStream& ImportLogStream()
{
    // Attaching and detaching pass this same record, so the stream removed is the one that was
    // added.
    static const aiLogStream stream = {ImportLogMessage, nullptr};
    return stream;
}

// Both run under the live-model count's lock.
void AttachImportLog()
{
    aiAttachLogStream(&ImportLogStream());
    g_importLogAttached = true;
}

void DetachImportLog()
{
    aiDetachLogStream(&ImportLogStream());
    g_importLogAttached = false;
}

} // namespace

void InstallImportLogStream()
{
    static std::once_flag once;
    std::call_once(once, [] { LiveModelCount::SetLogStreamHooks(AttachImportLog, DetachImportLog); });
}

bool ImportLogStreamAttached()
{
    return g_importLogAttached;
}

} // namespace ka
