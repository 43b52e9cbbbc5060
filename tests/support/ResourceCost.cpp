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
    const qint64 anonBefore = StatusKb("RssAnon:");
    const qint64 written = WrittenBytes();
    const qint64 start = ProcessorMs();
    f();
    Cost cost;
    cost.ms = ProcessorMs() - start;
    cost.written = written < 0 ? -1 : WrittenBytes() - written;
    // What f takes is memory of its own: the peak less the pages of files (the libraries' code)
    // and of shared memory resident at its end. On a machine short of memory the system takes
    // library pages back between runs and f's first calls fault them in again, which counted as
    // f's memory (up to 40 MB at load 60). Memory handed back while f ran can leave the peak just
    // under the size before.
    const qint64 peak = reset ? StatusKb("VmHWM:") : -1;
    const qint64 fileEnd = StatusKb("RssFile:");
    const qint64 sharedEnd = StatusKb("RssShmem:");
    if (peak < 0)
        cost.peakKb = -1;
    else if (anonBefore >= 0 && fileEnd >= 0 && sharedEnd >= 0)
        cost.peakKb = std::max<qint64>(0, peak - fileEnd - sharedEnd - anonBefore);
    else
        cost.peakKb = std::max<qint64>(0, peak - before);
    return cost;
}

} // namespace ka::testing
