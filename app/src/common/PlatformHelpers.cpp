#include "common/PlatformHelpers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStringList>

#include <QMutex>
#include <QMutexLocker>
#include <QScreen>

#include <cstdarg>
#include <cstdio>
#include <pwd.h>
#include <syslog.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace ka {

bool LaunchIllustrator(QString& error)
{
    // Illustrator has no release for this platform: the link falls back to its error path.
    error = QCoreApplication::translate("ka::App", "Failed to find an installation of the correct version of Illustrator");
    return false;
}

bool LaunchPackZ(const QString& folder, QString& error)
{
    const QString path = folder + QStringLiteral("/PackZ.app");
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || !info.isExecutable()) {
        error = QCoreApplication::translate("ka::App", "Invalid path set to PackZ");
        return false;
    }
    if (!QProcess::startDetached(path, QStringList())) {
        error = QCoreApplication::translate("ka::App", "Invalid path set to PackZ");
        return false;
    }
    return true;
}

void KeepOffscreenScreens()
{
#if defined(__SANITIZE_ADDRESS__)
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        return;
    for (QScreen* screen : QGuiApplication::screens()) {
        __lsan_ignore_object(screen);
        __lsan_ignore_object(screen->handle());
    }
#endif
}

QString CurrentUserName()
{
    passwd entry {};
    passwd* found = nullptr;
    QByteArray buffer(16384, '\0');
    if (getpwuid_r(getuid(), &entry, buffer.data(), size_t(buffer.size()), &found) == 0 && found && found->pw_name)
        return QString::fromUtf8(found->pw_name);
    return qEnvironmentVariable("USER");
}

namespace {
QMutex& LogSinkMutex()
{
    static QMutex mutex;
    return mutex;
}

LogSink& CurrentLogSink()
{
    static LogSink sink;
    return sink;
}

QByteArray VFormatLogLine(const char* format, va_list args)
{
    char buffer[1024];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    return QByteArray(buffer);
}
} // namespace

QByteArray FormatLogLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const QByteArray line = VFormatLogLine(format, args);
    va_end(args);
    return line;
}

void MacLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const QByteArray line = VFormatLogLine(format, args);
    va_end(args);
    syslog(LOG_NOTICE, "%s", line.constData());
    QMutexLocker lock(&LogSinkMutex());
    if (CurrentLogSink())
        CurrentLogSink()(line);
}

LogSink SetLogSink(LogSink sink)
{
    QMutexLocker lock(&LogSinkMutex());
    std::swap(CurrentLogSink(), sink);
    return sink;
}

} // namespace ka
