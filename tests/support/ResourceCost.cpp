#include "support/ResourceCost.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>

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

qint64 ThreadProcessorNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

qint64 WrittenBytes()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

Cost Measure(const std::function<void()>& f)
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1; // peak = current
    clear.close();
    const qint64 before = StatusKb("VmRSS:");
    const qint64 written = WrittenBytes();
    const qint64 start = ProcessorMs();
    f();
    Cost cost;
    cost.ms = ProcessorMs() - start;
    cost.written = written < 0 ? -1 : WrittenBytes() - written;
    // Memory handed back while f ran can leave the peak just under the size before.
    cost.peakKb = reset ? std::max<qint64>(0, StatusKb("VmHWM:") - before) : -1;
    return cost;
}

} // namespace ka::testing
