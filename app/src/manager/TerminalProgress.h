#pragma once

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

namespace ka {

/// \brief The progress bar of the job under way on the render manager's terminal, with the jobs
/// waiting behind it. On a terminal the bar is redrawn in place; into a file or pipe a line is
/// written at every tenth of the job instead.
class TerminalProgress
{
public:
    TerminalProgress(std::FILE* out, const QString& job);
    ~TerminalProgress();

    /// The job's whole fraction done and the number of jobs waiting.
    void Show(double fraction, int waiting, const QString& detail);
    /// Clears the bar, so the next line starts clean.
    void End();

private:
    std::FILE* m_out;
    QString m_job;
    bool m_terminal;
    bool m_shown = false;
    int m_lastTenth = -1;
    QElapsedTimer m_sinceDrawn;
};

} // namespace ka
