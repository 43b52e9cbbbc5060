#include "shell/StartupLog.h"

#include "view/RenderView.h"

#include <QFile>
#include <QSharedPointer>

#include <ctime>
#include <unistd.h>

namespace ka {

namespace {

// The start time of the process in clock ticks since boot: field 22 of /proc/self/stat, counted
// after the command name, which may itself hold spaces and parentheses.
qint64 StartTicks()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    if (close < 0)
        return -1;
    // Fields from the third (the state) on.
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    constexpr int kStartTimeField = 22 - 3;
    if (fields.size() <= kStartTimeField)
        return -1;
    bool ok = false;
    const qint64 ticks = fields[kStartTimeField].toLongLong(&ok);
    return ok ? ticks : -1;
}

} // namespace

qint64 StartupLog::SinceProcessStart()
{
    const qint64 ticks = StartTicks();
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    timespec now{};
    if (ticks < 0 || perSecond <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -1;
    const qint64 nowMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    return nowMs - ticks * 1000 / perSecond;
}

bool StartupLog::Note(const QString& event)
{
    const QString path = qEnvironmentVariable("ZUNO_STARTUP_LOG");
    if (path.isEmpty())
        return false;
    QFile log(path);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    const QByteArray line = QStringLiteral("%1 %2 ms\n").arg(event).arg(SinceProcessStart()).toUtf8();
    return log.write(line) == line.size();
}

void StartupLog::Watch(RenderView& view)
{
    if (qEnvironmentVariableIsEmpty("ZUNO_STARTUP_LOG"))
        return;
    // Both moments are noted once; the connection goes with the second.
    auto painted = QSharedPointer<bool>::create(false);
    auto connection = QSharedPointer<QMetaObject::Connection>::create();
    *connection = QObject::connect(&view, &QOpenGLWidget::frameSwapped, &view, [&view, painted, connection] {
        if (!*painted) {
            *painted = true;
            Note(QStringLiteral("first paint"));
        }
        if (view.HasLightingMaps()) {
            Note(QStringLiteral("lit"));
            QObject::disconnect(*connection);
        }
    });
}

} // namespace ka
