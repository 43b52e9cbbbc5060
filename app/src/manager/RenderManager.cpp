#include "manager/RenderManager.h"

#include "manager/RenderJob.h"
#include "manager/TerminalProgress.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <cmath>

namespace ka {

namespace {

// While idle the folder is listed this often: a job waits for no more than that, and a listing of
// a few names costs next to nothing.
constexpr int kIdlePollMs = 50;

QString ManagerTr(const char* text)
{
    return QCoreApplication::translate("ka::RenderManager", text);
}

QString Now()
{
    return QDateTime::currentDateTime().toString(Qt::ISODate);
}

QString KindName(int type)
{
    switch (type) {
    case 0: return ManagerTr("still");
    case 1: return ManagerTr("job-sharing job");
    case 2: return ManagerTr("movie");
    default: return ManagerTr("unknown");
    }
}

} // namespace

RenderManager::RenderManager(const HotFolder& folder, int libraryId, std::FILE* out)
    : m_folder(folder), m_libraryId(libraryId), m_out(out)
{
}

void RenderManager::Say(const QString& text)
{
    std::fprintf(m_out, "%s %s\n", qPrintable(Now()), qPrintable(text));
    std::fflush(m_out);
}

void RenderManager::Run(const StopCheck& stop)
{
    Say(ManagerTr("Waiting for jobs in %1").arg(QDir::toNativeSeparators(m_folder.Path())));
    while (!stop()) {
        if (RunNext(stop))
            continue;
        // A job left in "working" by a manager that ended without putting it back is taken again.
        for (const HotFolder::Job& job : m_folder.Abandoned()) {
            m_folder.Release(job);
            Say(ManagerTr("%1 was left unfinished by a manager that ended; it goes back to the hot folder").arg(job.name));
        }
        QThread::msleep(kIdlePollMs);
    }
}

bool RenderManager::RunNext(const StopCheck& stop)
{
    std::optional<HotFolder::Job> claimed;
    for (const QString& name : m_folder.Waiting()) {
        if (stop())
            return false;
        claimed = m_folder.Claim(name);
        if (claimed)
            break;
    }
    if (!claimed)
        return false;
    const HotFolder::Job job = *claimed;
    QElapsedTimer clock;
    clock.start();
    QStringList log;
    log << ManagerTr("Job record: %1").arg(job.name + QStringLiteral(".nfo")) << ManagerTr("Started: %1").arg(Now());

    RenderJob render(job, m_libraryId);
    RenderJob::Result result;
    if (render.ReadRecord(result)) {
        const RendermanInfo& info = render.Record();
        log << ManagerTr("Job: %1").arg(info.jobname) << ManagerTr("Kind: %1").arg(KindName(info.type))
            << ManagerTr("Size: %1 x %2 pixels, %3 samples per pixel").arg(info.renderWidth).arg(info.renderHeight).arg(info.samples)
            << ManagerTr("Output: %1").arg(QDir::toNativeSeparators(info.outputFilename));
        Say(ManagerTr("Rendering %1 (%2)").arg(job.name, info.jobname));
        TerminalProgress bar(m_out, job.name);
        int waiting = m_folder.Waiting().size();
        QElapsedTimer sinceCounted;
        sinceCounted.start();
        int loggedQuarter = 0;
        result = render.Run(stop, [&](int frame, int frames, float fraction) {
            const double whole = (double(frame) + double(fraction)) / double(std::max(frames, 1));
            if (sinceCounted.elapsed() > 1000) {
                waiting = m_folder.Waiting().size();
                sinceCounted.restart();
            }
            bar.Show(whole, waiting, frames > 1 ? ManagerTr("frame %1 of %2").arg(frame + 1).arg(frames) : QString());
            const int quarter = int(std::floor(whole * 4.0));
            if (quarter > loggedQuarter && quarter < 4) {
                loggedQuarter = quarter;
                log << ManagerTr("%1% done: %2").arg(quarter * 25).arg(Now());
            }
        });
        bar.End();
    }
    const double seconds = double(clock.elapsed()) / 1000.0;
    if (result.outcome == RenderJob::Outcome::Stopped) {
        m_folder.Release(job);
        Say(ManagerTr("Stopped; %1 goes back to the hot folder").arg(job.name));
        return true;
    }
    const bool done = result.outcome == RenderJob::Outcome::Done;
    log << result.details;
    log << ManagerTr("Finished: %1 (%2 s)").arg(Now()).arg(seconds, 0, 'f', 1);
    log << (done ? ManagerTr("Result: done") : ManagerTr("Result: failed: %1").arg(result.reason));
    const QString logPath = m_folder.Finish(job, done, log.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    if (done)
        Say(ManagerTr("Done: %1 in %2 s (log %3)").arg(job.name).arg(seconds, 0, 'f', 1).arg(QDir::toNativeSeparators(logPath)));
    else
        Say(ManagerTr("Failed: %1: %2").arg(job.name, result.reason));
    return true;
}

} // namespace ka
