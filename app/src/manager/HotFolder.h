#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace ka {

/// \brief The render manager's hot folder: the jobs the main window leaves there (a project copy
/// "<name>.zun" written first, then its record "<name>.nfo"), and the sub-folders "working",
/// "done" and "failed" the manager moves them through.
///
/// A job is claimed by locking its record and renaming it into "working": a rename succeeds for
/// one process only, so managers sharing a folder never render a job twice. Files are moved, never copied,
/// and never replace a file already in the folder they go to.
class HotFolder
{
public:
    /// A job taken into "working". project is empty when no project copy lay beside the record.
    struct Job
    {
        /// The record's base name in the hot folder ("RenderManagerJob0").
        QString name;
        /// The record and the project copy in "working".
        QString record;
        QString project;
        /// Where the project copy lay in the hot folder (the path its record names).
        QString hotProject;
        /// The claim: the record held open under an exclusive lock, from before it left the hot
        /// folder until the last copy of the job goes. A record in "working" that nobody holds was
        /// left by a manager that ended without putting it back.
        std::shared_ptr<int> lock;

        /// The project a record naming inputFilename renders: the copy in "working" when the record
        /// names the one that came with it, else the file named.
        QString ProjectPath(const QString& inputFilename) const;
    };

    explicit HotFolder(const QString& path);

    /// The folder the main window writes jobs into: "Renderman/lasthotfolder", else the
    /// preferences' default.
    static QString DefaultPath();

    /// Creates the folder (only its owner may list or read it) and its sub-folders; false with a
    /// message when that fails.
    bool Prepare(QString* error) const;
    QString Path() const { return m_path; }

    /// The records waiting, oldest first.
    QStringList Waiting() const;
    /// Takes the record of that file name (and the project copy beside it) into "working"; nothing
    /// when another manager took it first or it is gone.
    std::optional<Job> Claim(const QString& recordName) const;
    /// The jobs in "working" whose manager is gone (killed, crashed, its machine down): nobody holds
    /// their lock. Each comes locked, for Release.
    QList<Job> Abandoned() const;
    /// Puts the job back into the hot folder for the next manager, project copy first. When the
    /// main window has reused its name meanwhile, the job gets a free name and its record is
    /// rewritten to name its project copy there.
    void Release(const Job& job) const;
    /// Moves the job into "done" or "failed" with its log ("<name>.log"); returns the log's path.
    QString Finish(const Job& job, bool done, const QString& log) const;

private:
    QString SubFolder(const char* name) const;

    QString m_path;
};

} // namespace ka
