#include "raytrace/SilenceQtMessages.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstdio>

namespace ka {

namespace {

std::atomic<bool> g_silenced{false};

void SilentMessageHandler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    static const bool debug = qEnvironmentVariableIntValue("ZUNO_DEBUG") != 0;
    if (debug)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

void SilenceQtMessages()
{
    if (g_silenced.exchange(true))
        return;
    qInstallMessageHandler(SilentMessageHandler);
}

} // namespace ka
