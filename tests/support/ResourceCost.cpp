#include "support/ResourceCost.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <sys/resource.h>

namespace ka::testing {

namespace {

// A field of /proc/self/status, in kilobytes; -1 when it cannot be read.
qint64 StatusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace

qint64 ProcessorMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000
           + (qint64(usage.ru_utime.tv_usec) + usage.ru_stime.tv_usec) / 1000;
}

Cost Measure(const std::function<void()>& f)
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1; // peak = current
    clear.close();
    const qint64 before = StatusKb("VmRSS:");
    const qint64 start = ProcessorMs();
    f();
    Cost cost;
    cost.ms = ProcessorMs() - start;
    cost.peakKb = reset ? StatusKb("VmHWM:") - before : -1;
    return cost;
}

} // namespace ka::testing
