#pragma once

#include "manager/HotFolder.h"
#include "raytrace/RendermanInfo.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace ka {

class Document;
class JobRenderer;

/// \brief One job of the hot folder, rendered: its record read and checked, its project opened,
/// its stills or movie frames ray-traced and written where the record says.
///
/// A job that cannot be done fails with the reason, before any long work where it can: a record
/// that does not read, a frame over the ray tracer's limit, a project that is missing or will not
/// open, an output folder that cannot be made or written.
class RenderJob
{
public:
    enum class Outcome
    {
        Done,
        Failed,
        /// Stopped from outside (the manager is ending): the job is to be taken again.
        Stopped,
    };
    struct Result
    {
        Outcome outcome = Outcome::Failed;
        /// Why it failed.
        QString reason;
        /// What was made (files, frames, samples), for the log.
        QStringList details;
    };
    using StopCheck = std::function<bool()>;
    /// Frame index (from 0) of frames, and the fraction of that frame's samples done.
    using ProgressReport = std::function<void(int frame, int frames, float fraction)>;

    /// The renderer library is the one the program is set up to use.
    RenderJob(const HotFolder::Job& job, int libraryId);

    /// Reads the record; false (Result says why) when it cannot be read or asks the impossible.
    bool ReadRecord(Result& result);
    /// Runs the whole job. ReadRecord first.
    Result Run(const StopCheck& stop, const ProgressReport& progress);

    const RendermanInfo& Record() const { return m_info; }

private:
    bool CheckOutputFolder(const QString& path, Result& result) const;
    /// The project file the job renders, which must be there.
    bool FindProject(QString& path, Result& result) const;
    bool OpenProject(Document& document, const QString& path, Result& result) const;
    bool ApplyCamera(Document& document, Result& result) const;
    void RenderStills(Document& document, JobRenderer& renderer, const StopCheck& stop, const ProgressReport& progress,
                      Result& result);
    void RenderMovie(Document& document, JobRenderer& renderer, const StopCheck& stop, const ProgressReport& progress,
                     Result& result);
    /// Frame frame of the job's frames; null when stopped or failed (result says which).
    QImage RenderFrame(JobRenderer& renderer, int frame, const StopCheck& stop, const ProgressReport& progress,
                       Result& result) const;
    QImage Finished(const QImage& picture) const;

    HotFolder::Job m_job;
    int m_libraryId;
    RendermanInfo m_info;
    int m_frames = 1;
};

} // namespace ka
