// Render-manager jobs of the main window's ray-traced stills and movies: the hot folder, the job
// names and the two files of a job (a copy of the project and its record), with their messages.

#include "shell/MainWin.h"

#include "common/AppGlobals.h"
#include "dialogs/Preferences.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "raytrace/RendermanInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace ka {

QString MainWin::NextRenderJobBase(const QString& hotFolder)
{
    for (int n = 0;; ++n) {
        const QString base = hotFolder + QStringLiteral("/RenderManagerJob") + QString::number(n);
        // A project copy without its record is a job being written, or one the render manager is
        // taking into its working folder (record first): its number is not free yet.
        if (!QFileInfo::exists(base + QStringLiteral(".nfo")) && !QFileInfo(base + QStringLiteral(".zun")).isFile())
            return base;
    }
}

QString MainWin::RenderJobHotFolder()
{
    const QSettings* settings = AppGlobals::Settings();
    const QString folder = settings ? settings->value(QStringLiteral("Renderman/lasthotfolder"),
                                                      Preferences::DefaultHotFolder()).toString()
                                    : Preferences::DefaultHotFolder();
    if (folder.isEmpty())
        return QString();
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder))
            return QString();
        // Jobs carry whole projects: only the user may list or read them.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return QFileInfo(folder).isDir() ? folder : QString();
}

bool MainWin::ConfirmRayTracedOutput()
{
    const PromptButton::Value answer = Prompt::Warning(
        this, tr("Raytraced Output"),
        tr("You have specified to output your file using the Zuno Raytracer.\nRaytraced output is managed and "
           "processed by the Zuno Render Manager.\n\nYou will need to make sure the Zuno Render Manager is "
           "started and running for your output to process.\n\nWould you like to continue?"),
        PromptButton::Yes | PromptButton::No);
    QCoreApplication::processEvents();
    return answer == PromptButton::Yes;
}

QString MainWin::RenderJobName() const
{
    return windowFilePath() == UntitledFileName() ? tr("Zuno Untitled Job") : QFileInfo(windowFilePath()).baseName();
}

bool MainWin::WriteRenderJob(const QString& base, const RendermanInfo& info)
{
    const QString projectCopy = base + QStringLiteral(".zun");
    const QString recordPath = base + QStringLiteral(".nfo");
    // A copy, not a save: the window's file, title and modified mark stay those of the user's
    // own project, so New and Open still ask about unsaved changes.
    bool copied = true;
    try {
        SaveSingleObject(projectCopy, *m_document, {{QStringLiteral("noartwork"), true}}, 4);
        QFile::setPermissions(projectCopy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } catch (const Exception&) {
        copied = false;
    }
    if (!copied || !QFileInfo::exists(projectCopy)) {
        Prompt::Warning(this, tr("Output Error"),
                        tr("Unable to write the output to the specified Hot Folder. Please make sure the hot folder "
                           "is writable, then try again."));
        QCoreApplication::processEvents();
        return false;
    }
    bool recorded = true;
    try {
        WriteRendermanJob(recordPath, info);
    } catch (const Exception&) {
        recorded = false;
    }
    if (!recorded || !QFileInfo::exists(recordPath)) {
        // A project copy without its record is never picked up; it would only fill the folder.
        QFile::remove(projectCopy);
        Prompt::Warning(this, tr("Output INFO Error"),
                        tr("Unable to write the output the Info file to the specified Hot Folder. Please make sure "
                           "the hot folder is writable, then try again."));
        QCoreApplication::processEvents();
        return false;
    }
    return true;
}

void MainWin::ReportRenderJobSent()
{
    Prompt::Warning(this, tr("Output Success"),
                    tr("File successfully sent to Render Manager.\n\nIf Render Manager is not running please "
                       "start Render Manager to process your file."));
    QCoreApplication::processEvents();
}

} // namespace ka
