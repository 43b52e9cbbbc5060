#include "manager/HotFolder.h"

#include "common/AppGlobals.h"
#include "dialogs/Preferences.h"
#include "formats/io/SaveFileCommit.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "raytrace/RendermanInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ka {

namespace {

const QString kRecord = QStringLiteral(".nfo");
const QString kProject = QStringLiteral(".zun");
const QString kLog = QStringLiteral(".log");
constexpr QFileDevice::Permissions kPrivateFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Renames from to to unless to exists; 0 or the errno of the failure.
int MoveNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a hard link is refused where the target exists, and the
    // source's name goes once the link stands.
    if (::link(source.constData(), target.constData()) != 0)
        return errno;
    ::unlink(source.constData());
    return 0;
}

// The file open under an exclusive lock, closed with the last copy; null when another process holds
// it or it is gone. The lock goes with the file through renames and ends with its holder.
std::shared_ptr<int> LockFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::shared_ptr<int>(new int(fd), [](int* held) {
        ::close(*held);
        delete held;
    });
}

bool Taken(const QString& folder, const QString& base)
{
    for (const QString& suffix : {kRecord, kProject, kLog})
        if (QFileInfo::exists(folder + QLatin1Char('/') + base + suffix))
            return true;
    return false;
}

// name itself, else name-1, name-2 ... the first whose record, project and log are all free.
QString FreeBase(const QString& folder, const QString& name)
{
    if (!Taken(folder, name))
        return name;
    for (int n = 1;; ++n) {
        const QString base = name + QLatin1Char('-') + QString::number(n);
        if (!Taken(folder, base))
            return base;
    }
}

QString SamePath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

QString HotFolder::Job::ProjectPath(const QString& inputFilename) const
{
    return !project.isEmpty() && SamePath(inputFilename) == SamePath(hotProject) ? project : inputFilename;
}

HotFolder::HotFolder(const QString& path) : m_path(QDir::cleanPath(QFileInfo(path).absoluteFilePath())) {}

QString HotFolder::DefaultPath()
{
    const QSettings* settings = AppGlobals::Settings();
    const QString folder = settings ? settings->value(QStringLiteral("Renderman/lasthotfolder"),
                                                      Preferences::DefaultHotFolder()).toString()
                                    : Preferences::DefaultHotFolder();
    return folder.isEmpty() ? Preferences::DefaultHotFolder() : folder;
}

QString HotFolder::SubFolder(const char* name) const
{
    return m_path + QLatin1Char('/') + QLatin1String(name);
}

bool HotFolder::Prepare(QString* error) const
{
    for (const QString& folder : {m_path, SubFolder("working"), SubFolder("done"), SubFolder("failed")}) {
        if (QFileInfo(folder).isDir())
            continue;
        // Jobs carry whole projects: only the user may list or read them.
        if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, kPrivateFolder)) {
            *error = QCoreApplication::translate("ka::HotFolder", "The folder %1 could not be created.")
                         .arg(QDir::toNativeSeparators(folder));
            return false;
        }
    }
    if (!QFileInfo(m_path).isWritable()) {
        *error = QCoreApplication::translate("ka::HotFolder", "The hot folder %1 is not writable.")
                     .arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    return true;
}

QStringList HotFolder::Waiting() const
{
    // Only whole records: the writer's temporary files have other names until they replace them.
    return QDir(m_path).entryList({QStringLiteral("*.nfo")}, QDir::Files, QDir::Time | QDir::Reversed);
}

std::optional<HotFolder::Job> HotFolder::Claim(const QString& recordName) const
{
    Job job;
    job.name = recordName.chopped(kRecord.size());
    const QString working = SubFolder("working");
    const QString source = m_path + QLatin1Char('/') + recordName;
    // Locked before it moves, so that no manager looking into "working" takes it for abandoned.
    job.lock = LockFile(source);
    if (!job.lock)
        return std::nullopt;
    QString base;
    for (;;) {
        base = FreeBase(working, job.name);
        const int result = MoveNoReplace(source, working + QLatin1Char('/') + base + kRecord);
        if (result == 0)
            break;
        if (result != EEXIST)
            return std::nullopt; // another manager has it, or it went away
    }
    job.record = working + QLatin1Char('/') + base + kRecord;
    job.hotProject = m_path + QLatin1Char('/') + job.name + kProject;
    if (QFileInfo(job.hotProject).isFile() && MoveNoReplace(job.hotProject, working + QLatin1Char('/') + base + kProject) == 0)
        job.project = working + QLatin1Char('/') + base + kProject;
    return job;
}

QList<HotFolder::Job> HotFolder::Abandoned() const
{
    QList<Job> jobs;
    const QString working = SubFolder("working");
    for (const QString& name : QDir(working).entryList({QStringLiteral("*.nfo")}, QDir::Files)) {
        Job job;
        job.record = working + QLatin1Char('/') + name;
        job.lock = LockFile(job.record);
        if (!job.lock || !QFileInfo::exists(job.record)) // held, or finished in the meantime
            continue;
        job.name = name.chopped(kRecord.size());
        job.hotProject = m_path + QLatin1Char('/') + job.name + kProject;
        const QString project = working + QLatin1Char('/') + job.name + kProject;
        if (QFileInfo(project).isFile())
            job.project = project;
        jobs.append(job);
    }
    return jobs;
}

void HotFolder::Release(const Job& job) const
{
    const QString base = FreeBase(m_path, job.name);
    const QString record = m_path + QLatin1Char('/') + base + kRecord;
    const QString project = m_path + QLatin1Char('/') + base + kProject;
    if (!job.project.isEmpty())
        MoveNoReplace(job.project, project);
    if (base != job.name && !job.project.isEmpty()) {
        try {
            RendermanInfo info;
            LoadSingleObject(job.record, info);
            if (job.ProjectPath(info.inputFilename) == job.project)
                info.inputFilename = project;
            WriteRendermanJob(record, info);
            QFile::remove(job.record);
            return;
        } catch (const Exception&) {
            // A record that cannot be read goes back as it is, to fail again with its reason.
        }
    }
    MoveNoReplace(job.record, record);
}

QString HotFolder::Finish(const Job& job, bool done, const QString& log) const
{
    const QString folder = SubFolder(done ? "done" : "failed");
    const QString base = FreeBase(folder, job.name);
    MoveNoReplace(job.record, folder + QLatin1Char('/') + base + kRecord);
    if (!job.project.isEmpty())
        MoveNoReplace(job.project, folder + QLatin1Char('/') + base + kProject);
    const QString path = folder + QLatin1Char('/') + base + kLog;
    QSaveFile file(path);
    const QByteArray bytes = log.toUtf8();
    if (file.open(QIODevice::WriteOnly) && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && file.write(bytes) == bytes.size())
        CommitSaveFile(file);
    else
        file.cancelWriting();
    return path;
}

} // namespace ka
