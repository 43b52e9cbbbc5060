#include "manager/TerminalProgress.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace ka {

namespace {

constexpr int kBarWidth = 30;
// A terminal is redrawn at most this often: a progress report comes with every pass.
constexpr int kRedrawMs = 100;

} // namespace

TerminalProgress::TerminalProgress(std::FILE* out, const QString& job)
    : m_out(out), m_job(job), m_terminal(::isatty(::fileno(out)) != 0)
{
}

TerminalProgress::~TerminalProgress()
{
    End();
}

void TerminalProgress::Show(double fraction, int waiting, const QString& detail)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    const int percent = int(std::floor(fraction * 100.0));
    QString queue = waiting == 1 ? QCoreApplication::translate("ka::TerminalProgress", "1 job waiting")
                                 : QCoreApplication::translate("ka::TerminalProgress", "%1 jobs waiting").arg(waiting);
    if (!detail.isEmpty())
        queue = detail + QStringLiteral(", ") + queue;
    if (!m_terminal) {
        const int tenth = percent / 10;
        if (tenth == m_lastTenth)
            return;
        m_lastTenth = tenth;
        std::fprintf(m_out, "%s: %3d%%, %s\n", qPrintable(m_job), percent, qPrintable(queue));
        std::fflush(m_out);
        return;
    }
    if (m_shown && percent < 100 && m_sinceDrawn.isValid() && m_sinceDrawn.elapsed() < kRedrawMs)
        return;
    m_sinceDrawn.start();
    const int filled = int(std::lround(fraction * kBarWidth));
    const QString bar = QString(filled, QLatin1Char('#')) + QString(kBarWidth - filled, QLatin1Char('-'));
    std::fprintf(m_out, "\r\033[K%s [%s] %3d%%, %s", qPrintable(m_job), qPrintable(bar), percent, qPrintable(queue));
    std::fflush(m_out);
    m_shown = true;
}

void TerminalProgress::End()
{
    if (m_terminal && m_shown) {
        std::fputs("\r\033[K", m_out);
        std::fflush(m_out);
    }
    m_shown = false;
}

} // namespace ka
