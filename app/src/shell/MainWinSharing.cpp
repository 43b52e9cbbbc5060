// The main window's job-sharing export ("Zuno Vantry": account check, 272 views and frames
// rendered off screen, archive upload, share link; or a hand-over to the render manager) and the
// augmented-reality upload ("Augment": the scene as a zipped Collada file, sign-in, model upload).

#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "common/AppGlobals.h"
#include "common/CredentialStore.h"
#include "common/Oem.h"
#include "dialogs/Preferences.h"
#include "dialogs/SplitProgressDialog.h"
#include "dialogs/prompt/Prompt.h"
#include "docks/Augment.h"
#include "docks/OffscreenVantryRenderer.h"
#include "docks/Vantry.h"
#include "docks/VantryJob.h"
#include "docks/VantryLink.h"
#include "docks/online/AugmentProtocol.h"
#include "document/Document.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "raytrace/RendermanInfo.h"
#include "scene/CameraPreset.h"
#include "view/RenderView.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>

namespace ka {

namespace {

// Runs two uploads as chains of network replies, with state kept in MainWin members between the
// steps. The Vantry chain goes from the dialog to an account check, then renders into a temporary
// folder, uploads the archive and shows a link; its dialog can instead send the job to the render
// manager's hot folder. The Augment chain exports the scene first, signs in for a key and uploads
// with it. A manager pointer that is set marks a step under way, so a reply handler clears its
// pointer before it reports or starts the next step. The temporary folders must outlive the
// requests that send their files.
MainWin::VantryRendererFactory& VantryRendererFactoryStore()
{
    static MainWin::VantryRendererFactory factory;
    return factory;
}

// Needs the application's settings to exist already, since the pointer is dereferenced as it
// comes.
QSettings& SharingStore()
{
    return *AppGlobals::Settings();
}

// Joins the sales mailbox name to the brand's company domain. Without a branding object, or with
// an empty domain in it, the fixed fallback domain is used.
QString VantrySalesAddress()
{
    const Oem* oem = AppGlobals::Branding();
    const QString domain = oem ? oem->String(Oem::CompanyDomain) : QString();
    return QStringLiteral("sales@") + (domain.isEmpty() ? QStringLiteral("zuno.invalid") : domain);
}

} // namespace

// Replaces the one factory shared by all main windows, because the store is a function static. An
// empty factory brings back the off-screen renderer.
void MainWin::SetVantryRendererFactory(VantryRendererFactory factory)
{
    VantryRendererFactoryStore() = std::move(factory);
}

// Serves both the small preview in the dialog and the full-size pictures of the job, so a factory
// that has been set takes over both. The caller owns the renderer.
std::unique_ptr<VantryViewRenderer> MainWin::MakeVantryRenderer(int size)
{
    if (VantryRendererFactoryStore())
        return VantryRendererFactoryStore()(size);
    return std::make_unique<OffscreenVantryRenderer>(size, m_renderView);
}

// Collects the job from the dialog and picks one of two routes: the render manager, or the account
// check that leads to the upload. The job fields are members because the upload route needs them
// again after this method has returned.
void MainWin::on_actionZUNOVantry_triggered()
{
    if (m_document->models.isEmpty()) {
        Prompt::Warning(this, tr("Vantry Export Error"), tr("Cannot export an empty scene."));
        return;
    }
    // Both steps use the same job, folder and manager members, so a second export would overwrite
    // what the running one still needs.
    if (m_vantryVerifyManager || m_vantryUploadManager) {
        Prompt::Information(this, tr("Zuno Vantry"), tr("An upload to Vantry is still under way. Please wait for it "
                                                         "to finish, or abort it in the status bar."));
        return;
    }
    // Drops the previous job's name, password and model data, so that a cancelled dialog leaves
    // nothing of them here.
    m_vantryJob = VantryProtocol::Job();
    m_vantryServer.clear();
    m_vantryAnimation = false;
    m_vantryStandardRes = true;
    QSettings& settings = SharingStore();
    m_vantryServer = settings.value(QStringLiteral("Preferences/VantryURL")).toString();
    // An empty stored address counts as missing too. The default is written back, so the setting
    // holds the address that is really used.
    if (m_vantryServer.isEmpty()) {
        m_vantryServer = QLatin1String(Preferences::kDefaultVantryUrl);
        settings.setValue(QStringLiteral("Preferences/VantryURL"), m_vantryServer);
    }

    // Declared before the dialog, which holds a plain pointer to it: locals are destroyed in
    // reverse order, so the renderer outlives the dialog.
    const std::unique_ptr<VantryViewRenderer> preview = MakeVantryRenderer(170);
    Vantry dialog(m_document, QFileInfo(windowFilePath()).baseName(), !m_document->timeLine.Elements().isEmpty(),
                  preview.get(), this);
    if (Prompt::Exec(dialog) != QDialog::Accepted)
        return;
    m_vantryJob.user = dialog.userName;
    m_vantryJob.password = dialog.password;
    // simplified() trims the ends and turns inner runs of white space into one space, so "  Front
    // gate " becomes "Front gate". User name and password are taken exactly as typed, since spaces
    // may belong to them.
    m_vantryJob.modelName = dialog.modelName.simplified();
    m_vantryJob.jobId = dialog.jobId.simplified();
    m_vantryJob.customer = dialog.customer.simplified();
    m_vantryAnimation = dialog.exportAnimation;
    m_vantrySpin = dialog.exportSpin;
    m_vantryStandardRes = dialog.standardResolution;

    // The hand-over makes no request from here, so it skips the address test and the account check
    // below.
    if (dialog.renderer != 0) {
        VantryRenderManagerHandOver(dialog);
        return;
    }
    // Tested before VantryVerify, so an address that is refused is never sent the user name and
    // password.
    const QString refusal = VantryProtocol::RefusalFor(m_vantryServer);
    if (!refusal.isEmpty()) {
        Prompt::Warning(this, tr("Vantry Export Error"), refusal);
        return;
    }
    VantryVerify();
}

// Only starts the check; the result arrives in vantryVerifyFinished. The return value is always
// true and says nothing about the account.
bool MainWin::VantryVerify()
{
    m_vantryVerifyManager = new QNetworkAccessManager(this);
    connect(m_vantryVerifyManager, &QNetworkAccessManager::finished, this, &MainWin::vantryVerifyFinished);
    VantryProtocol::PostVerify(*m_vantryVerifyManager, m_vantryServer, m_vantryJob);
    return true;
}

// Ends the account check, and goes on to render and upload only when the verdict is Accepted. Each
// other outcome shows one message and stops before a temporary folder exists.
void MainWin::vantryVerifyFinished(QNetworkReply* reply)
{
    const QByteArray body = reply->readAll();
    const QString failure = VantryProtocol::ReplyFailure(*reply, body);
    // The reply and its manager are still delivering this signal, so both are left for the event
    // loop to delete.
    reply->deleteLater();
    if (m_vantryVerifyManager)
        m_vantryVerifyManager->deleteLater();
    // Cleared before any message or the upload step, as a set pointer makes the menu action refuse
    // a new export.
    m_vantryVerifyManager = nullptr;

    // Only a whole answer of the service may say that the name or password is wrong.
    if (!failure.isEmpty()) {
        Prompt::Information(this, tr("Vantry Server Verification Failed"), failure);
        return;
    }
    const VantryProtocol::Verification verification = VantryProtocol::ReadVerification(body);
    switch (verification.verdict) {
    case VantryProtocol::Verdict::Refused:
        Prompt::Information(this, tr("Vantry Server Verification Failed"),
                            tr("Verification Failed:\nThe specified Username, Password or ServerURL (specified in "
                               "Preferences) are incorrect. Please verify and try again."));
        return;
    case VantryProtocol::Verdict::LimitReached:
        // The first arg() fills %1. The call with two strings then fills %2 and %3 in a single
        // pass, so a "%3A" inside the server address is not mistaken for the place of the sales
        // address.
        Prompt::Information(
            this, tr("Vantry Server Max Jobs Exceeded"),
            tr("Upload failed as you have exceeded the maximum number of jobs (%1) allowed for this account.\n\nTo "
               "resolve this issue login into you account at %2 and delete one of more of the existing jobs.\n\nIf "
               "you would like to upload more than your allowed number of jobs at any one time, please contact %3.")
                .arg(verification.maximum)
                .arg(m_vantryServer, VantrySalesAddress()));
        return;
    case VantryProtocol::Verdict::Accepted:
        break;
    }
    VantryCreateAndUpload();
}

// Builds the job in a temporary folder behind a progress dialog, then starts the upload and
// returns while it is still running. Failures up to the start of the upload are gathered as text
// in one variable and reported in one place; an empty text means success.
void MainWin::VantryCreateAndUpload()
{
    if (m_vantryJob.user.isEmpty() || m_vantryJob.password.isEmpty() || m_vantryServer.isEmpty())
        return;
    // A private folder of a random name: nobody else can plant or read the job's files.
    m_vantryFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zuno-vantry-XXXXXX"));
    // Kept apart from the folder object because vantryNetManDestroyed names the path after that
    // object is gone.
    m_vantryFolderPath = m_vantryFolder->path();
    // The content gets its own subfolder, so the archive written beside it does not lie within the
    // files being packed.
    const QString content = m_vantryFolderPath + QStringLiteral("/upload");
    if (!m_vantryFolder->isValid() || !QDir().mkpath(content)) {
        m_vantryFolder.reset();
        Prompt::Warning(this, tr("Vantry Export Error"), tr("Failed to create a export folder. "));
        return;
    }
    const QString archive = m_vantryFolderPath + QStringLiteral("/sdfupload.zip");
    const VantryJob::Frames frames = VantryJob::FramesFor(m_document->timeLine, m_vantryAnimation, m_vantrySpin);
    // The count sizes the progress section, so it must come from the same frames value that is
    // given to Build.
    const int frameCount = VantryJob::FrameCount(m_document->timeLine, frames);

    QString failure;
    {
        // The block closes the progress dialog and frees the renderer before a message appears or
        // the upload starts.
        SplitProgressDialog progress(tr("Export to Vantry"), tr("Creating Content..."), true, true, this);
        progress.Window().setMinimumWidth(300);
        progress.BeginSection(VantryJob::Steps(frameCount), QString());
        const std::unique_ptr<VantryViewRenderer> renderer = MakeVantryRenderer(VantryJob::kPictureSize);
        VantryJob job(*m_document, *renderer, progress);
        failure = job.Build(content, archive, frames);
        progress.EndSection();
        progress.finished();
    }
    if (failure.isEmpty()) {
        // Reset for each upload; a flag left over from an earlier abort would make this one end as
        // aborted too.
        m_vantryAborted = false;
        m_vantryUploadManager = new QNetworkAccessManager(this);
        m_vantryUploadReply = VantryProtocol::PostUpload(*m_vantryUploadManager, m_vantryServer, m_vantryJob, archive);
        if (!m_vantryUploadReply) {
            // Can be deleted at once, as no signal of this manager is connected yet. For the same
            // reason vantryNetManDestroyed does not run, and the folder is dropped by the failure
            // branch below.
            delete m_vantryUploadManager;
            failure = tr("The job's archive %1 could not be read.").arg(archive);
        }
    }
    if (!failure.isEmpty()) {
        m_vantryFolder.reset();
        Prompt::Warning(this, tr("Vantry Export Error"), failure);
        return;
    }
    connect(m_vantryUploadManager, &QNetworkAccessManager::finished, this, &MainWin::vantryUploadFinished);
    // Ties the folder's removal to the end of the manager, so the archive stays on disk for as
    // long as the request may read it.
    connect(m_vantryUploadManager, &QObject::destroyed, this, &MainWin::vantryNetManDestroyed);
    connect(m_vantryUploadReply, &QNetworkReply::errorOccurred, this, &MainWin::vantryUploadError);
    connect(m_vantryUploadReply, &QNetworkReply::uploadProgress, this, &MainWin::vantryUploadProgress);
    // The upload goes on in the background: the status bar shows it and offers to stop it.
    m_vantryAbortButton = new QPushButton(tr("Abort Upload"), statusBar());
    m_vantryAbortButton->setObjectName(QStringLiteral("vantryAbortButton"));
    connect(m_vantryAbortButton, &QPushButton::clicked, this, &MainWin::vantryUploadAbort);
    statusBar()->addPermanentWidget(m_vantryAbortButton);
    Q_EMIT m_document->updateStatus(tr("Upload to Vantry %1 percent complete... Please wait.").arg(0), 0);
}

void MainWin::vantryUploadProgress(qlonglong sent, qlonglong total)
{
    Q_EMIT m_document->updateStatus(
        tr("Upload to Vantry %1 percent complete... Please wait.").arg(VantryProtocol::UploadPercent(sent, total)), 0);
}

// An error is followed by the manager's finished signal, and vantryUploadFinished reports it
// there. A message here would show the same failure twice, and would also appear after an abort by
// the user.
void MainWin::vantryUploadError(QNetworkReply::NetworkError)
{
    // The finished reply tells what happened.
}

void MainWin::vantryUploadAbort()
{
    if (m_vantryUploadReply) {
        // Set before abort(), which can run vantryUploadFinished before it returns; that handler
        // reads the flag to tell a wanted stop from a failure.
        m_vantryAborted = true;
        m_vantryUploadReply->abort();
    }
}

// Takes the abort button away and forgets the reply, without deleting the reply: that is left to
// vantryUploadFinished. A later abort then finds no reply and does nothing.
void MainWin::VantryEndUpload()
{
    if (m_vantryAbortButton) {
        statusBar()->removeWidget(m_vantryAbortButton);
        // Deleted later because this can run inside the button's own click, by way of abort() and
        // the finished signal.
        m_vantryAbortButton->deleteLater();
    }
    m_vantryAbortButton = nullptr;
    m_vantryUploadReply = nullptr;
}

// Puts the window back to its idle state first, then sorts the outcome into aborted, failed,
// answered without a link, or done. Deleting the manager here is also what sets off the folder's
// removal.
void MainWin::vantryUploadFinished(QNetworkReply* reply)
{
    Q_EMIT m_document->updateStatus(QString(), 0);
    VantryEndUpload();
    const QByteArray body = reply->readAll();
    const bool aborted = m_vantryAborted;
    const QString failure = VantryProtocol::ReplyFailure(*reply, body);
    reply->deleteLater();
    if (m_vantryUploadManager)
        m_vantryUploadManager->deleteLater();
    m_vantryUploadManager = nullptr;

    // Tested before the failure text, since an aborted reply carries a network error as well and
    // would otherwise be shown as a failed upload.
    if (aborted) {
        Q_EMIT m_document->updateStatus(tr("The upload to Vantry was aborted."), 5000);
        return;
    }
    // A link counts only in a whole 2xx reply: an error page may hold an address too.
    if (!failure.isEmpty()) {
        Prompt::Information(this, tr("Error Uploading to Vantry"), failure);
        return;
    }
    const QUrl link = VantryProtocol::ReadShareLink(body);
    if (link.isEmpty()) {
        // Trimmed only to find out whether there is anything to show; the message itself prints
        // the reply text as it came.
        const QString said = VantryProtocol::ReplyText(body).trimmed();
        Prompt::Information(this, tr("Error Uploading to Vantry"),
                            said.isEmpty() ? tr("The Vantry service answered without a share link for the job.")
                                           : VantryProtocol::ReplyText(body));
        return;
    }
    VantryLink dialog(m_vantryJob.user, m_vantryJob.modelName, link.toString(), this);
    Prompt::Exec(dialog);
}

// Runs once the upload manager is gone, whether the upload succeeded, failed or was aborted.
void MainWin::vantryNetManDestroyed()
{
    if (!m_vantryFolder)
        return;
    // Removed explicitly because remove() tells whether it worked, while the destructor run by
    // reset() gives no result to report.
    const bool removed = m_vantryFolder->remove();
    m_vantryFolder.reset();
    if (!removed)
        Prompt::Warning(this, tr("Clean Up Error"),
                        tr("Failed to delete the temporary folder %1.\n\nTo avoid this happening in the future check you "
                           "have the delete permissions on you machine, for now delete this folder manually.")
                            .arg(m_vantryFolderPath));
}

// Turns the dialog's choices into a render-manager job: a project copy and its record in the hot
// folder. It returns without writing either file if there is no usable hot folder or the user
// declines the prompt.
void MainWin::VantryRenderManagerHandOver(const Vantry& dialog)
{
    // Done before the camera preset is taken and the project copy is written further down.
    m_document->timeLine.SetCurrentFrame(0);
    bool rotation = true;
    // Options 1 to 3 override the dialog's two flags: 1 gives spin only, 2 animation only and 3
    // neither, each with rotation off. Any other value keeps rotation on and leaves both flags as
    // the dialog set them.
    switch (dialog.rtOutputOption) {
    case 1:
        rotation = false;
        m_vantryAnimation = false;
        m_vantrySpin = true;
        break;
    case 2:
        rotation = false;
        m_vantryAnimation = true;
        m_vantrySpin = false;
        break;
    case 3:
        rotation = false;
        m_vantryAnimation = false;
        m_vantrySpin = false;
        break;
    default:
        break;
    }
    const QString hotFolder = RenderJobHotFolder();
    // Empty means that no folder is configured, or that a missing one could not be created.
    if (hotFolder.isEmpty()) {
        Prompt::Warning(this, tr("Output Error"),
                        tr("The Specified Hot folder for raytraced output does not exist. Please specify a valid, "
                           "writable folder in the 'Paths' section of Preferences, then try again."));
        return;
    }
    if (!ConfirmRayTracedOutput())
        return;

    // With RenderManagerJob0.nfo and RenderManagerJob1.zun in the folder, this base ends in
    // RenderManagerJob2. The project copy and the record must both be built from it, as
    // WriteRenderJob adds the two extensions to the same base.
    const QString base = NextRenderJobBase(hotFolder);
    const QString projectCopy = base + QStringLiteral(".zun");
    QString jobName = RenderJobName();
    // A project file "bridge.zun" with the model name "Arch" and 64 samples gives "bridge (Arch
    // using 64 samples)". Without a model name the job is just "bridge".
    if (!m_vantryJob.modelName.isEmpty())
        jobName += QStringLiteral(" (") + m_vantryJob.modelName + tr(" using %1 samples)").arg(dialog.samples);
    // Used as both width and height, so the pictures are square.
    const int size = m_vantryStandardRes ? 1200 : 1800;

    // The record keeps the password in memory only: the job file is written without it, and the
    // render manager reads it from the credential store.
    RendermanInfo info(jobName, projectCopy, QString(), 1, size, size, dialog.samples, m_vantryServer, m_vantryJob.user,
                       m_vantryJob.password, m_vantryJob.modelName, m_vantryJob.jobId, m_vantryJob.customer, rotation,
                       m_vantryAnimation, m_vantrySpin, false, QByteArray());
    // The bare file name without the folder; it has to match the record path that WriteRenderJob
    // forms from the same base.
    info.rendermanFilename = QFileInfo(base).fileName() + QStringLiteral(".nfo");
    info.renderStandardRTRes = m_vantryStandardRes;
    info.cameraPreset = CurrentCameraPreset(QStringLiteral("Temp"));
    info.hideRearFacingRTElements = dialog.hideRearFacing;
    // The render manager uploads with the password it finds under the account's item; one the user
    // did not want remembered is not left there.
    RememberPassword(CredentialStore::Current(), SharingStore(),
                     RendermanInfo::SharingPasswordItem(m_vantryServer, m_vantryJob.user),
                     dialog.remember ? m_vantryJob.password : QString());

    // Comes after the password is stored, because the render manager may take the job as soon as
    // its record exists. WriteRenderJob shows its own errors, so only success is reported here.
    if (WriteRenderJob(base, info))
        ReportRenderJobSent();
}

// Destroying the temporary folder object deletes the exported file with it. Calling this with no
// folder does nothing, so each way out of the sequence can use it.
void MainWin::AugmentCleanUp()
{
    m_augmentFolder.reset();
}

// Exports the scene to a temporary folder and starts the sign-in; namReplyFinished and
// AugmentUpload carry on from there. Once the folder has been made, each early return must clean
// it up.
void MainWin::on_actionAugment_triggered()
{
    // A new start replaces a sequence still under way: its requests end unanswered.
    for (QNetworkAccessManager* manager : {m_augmentLoginManager.data(), m_augmentUploadManager.data()}) {
        if (manager != nullptr) {
            // Disconnected before deletion: a late reply of the old sequence would otherwise clear
            // the new manager pointer and delete the new export folder.
            disconnect(manager, nullptr, this, nullptr);
            manager->deleteLater();
        }
    }
    m_augmentLoginManager = nullptr;
    m_augmentUploadManager = nullptr;
    AugmentCleanUp();
    m_augmentPath.clear();
    if (m_document->models.isEmpty()) {
        Prompt::Warning(this, tr("Augment Upload Error"),
                        tr("You do not have any models in your scene to upload to Augment. \n\nUpload aborted."));
        return;
    }
    Augment dialog(this);
    if (Prompt::Exec(dialog) != QDialog::Accepted)
        return;
    m_augmentFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zuno-augment-XXXXXX"));
    if (!m_augmentFolder->isValid()) {
        AugmentCleanUp();
        Prompt::Warning(this, tr("Augment Upload Error"), tr("No temporary folder could be made for the export."));
        return;
    }
    // The model name is free text from the dialog, so it is turned into a usable file name before
    // it becomes part of a path.
    m_augmentPath = m_augmentFolder->filePath(AugmentProtocol::SafeFileName(dialog.modelName) + QStringLiteral(".zae"));
    if (!ExportModels(m_augmentPath, 0, true)) {
        AugmentCleanUp();
        return;
    }
    if (dialog.userName.isEmpty() || dialog.password.isEmpty()) {
        AugmentCleanUp();
        Prompt::Warning(this, tr("Augment Login Error"),
                        tr("You Username or Password is blank, please try again adding valid details."));
        return;
    }
    // The default applies only when the key is absent; a stored empty value is passed on to
    // RefusalFor as it is.
    const QString base = SharingStore().value(QStringLiteral("Augment/serviceURL"), QLatin1String(AugmentProtocol::kDefaultServiceUrl)).toString();
    const QString refusal = AugmentProtocol::RefusalFor(base);
    if (!refusal.isEmpty()) {
        AugmentCleanUp();
        Prompt::Warning(this, tr("Augment Login Error"), refusal);
        return;
    }
    m_augmentLoginManager = new QNetworkAccessManager(this);
    connect(m_augmentLoginManager, &QNetworkAccessManager::finished, this, &MainWin::namReplyFinished);
    // The password is used for this request alone. The upload that follows identifies itself with
    // the key from the reply.
    AugmentProtocol::PostSignIn(*m_augmentLoginManager, base, dialog.userName, dialog.password);
}

// Ends the sign-in and passes the key straight to the upload, without storing it in a member.
void MainWin::namReplyFinished(QNetworkReply* reply)
{
    const QByteArray body = reply->readAll();
    const QString failure = AugmentProtocol::ReplyFailure(*reply, body);
    reply->deleteLater();
    if (m_augmentLoginManager)
        m_augmentLoginManager->deleteLater();
    m_augmentLoginManager = nullptr;
    // The body is searched for a key only if the reply itself did not fail. An empty key therefore
    // covers both cases, and the message below tells them apart by the failure text.
    const QString key = failure.isEmpty() ? AugmentProtocol::FindApiKey(body) : QString();
    if (key.isEmpty()) {
        AugmentCleanUp();
        Prompt::Warning(this, tr("Augment Login Error"),
                        !failure.isEmpty() ? failure
                                           : tr("Login details incorrect. Augment returned: %1").arg(AugmentProtocol::ReplyText(body)));
        return;
    }
    if (m_augmentFolder && !m_augmentPath.isEmpty())
        AugmentUpload(key);
}

// Sends the exported file with the key. The folder stays in place after a successful start, and
// augmentUploadFinished removes it.
void MainWin::AugmentUpload(const QString& apiKey)
{
    const QString base = SharingStore().value(QStringLiteral("Augment/serviceURL"), QLatin1String(AugmentProtocol::kDefaultServiceUrl)).toString();
    m_augmentUploadManager = new QNetworkAccessManager(this);
    connect(m_augmentUploadManager, &QNetworkAccessManager::finished, this, &MainWin::augmentUploadFinished);
    if (!AugmentProtocol::PostUpload(*m_augmentUploadManager, base, apiKey, m_augmentPath)) {
        // No request was started, so no finished signal will come to do the cleaning up; the
        // manager and the folder are dropped here.
        delete m_augmentUploadManager;
        const QString path = m_augmentPath;
        AugmentCleanUp();
        Prompt::Warning(this, tr("Augment Upload Error"),
                        tr("The upload could not start: the exported file %1 could not be opened.").arg(path));
    }
}

// Reports one of three outcomes: a failed reply, a confirmed upload, or a whole reply that does
// not confirm it, whose text is then shown.
void MainWin::augmentUploadFinished(QNetworkReply* reply)
{
    const QByteArray body = reply->readAll();
    // Gives 0 when the reply has no HTTP status, for example after a failed connection.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString failure = AugmentProtocol::ReplyFailure(*reply, body);
    reply->deleteLater();
    if (m_augmentUploadManager)
        m_augmentUploadManager->deleteLater();
    m_augmentUploadManager = nullptr;
    if (!failure.isEmpty()) {
        Prompt::Warning(this, tr("Augment Upload Error"), failure);
    } else if (AugmentProtocol::UploadSucceeded(status, body)) {
        const QString web = SharingStore().value(QStringLiteral("Augment/webURL"), QLatin1String(AugmentProtocol::kDefaultWebUrl)).toString();
        Prompt::Warning(this, tr("Augment Upload Success"),
                        tr("Augment upload completed successfully.\n\nYou can now view you file in the Augment "
                           "App.\n\nPlease visit %1 for more information.")
                            .arg(web));
    } else {
        Prompt::Warning(this, tr("Augment Upload Error"),
                        tr("Augment upload failed. Augment returned: %1").arg(AugmentProtocol::ReplyText(body)));
    }
    // Reached after each of the three outcomes, as the exported file is of no further use once the
    // reply is in.
    AugmentCleanUp();
}

} // namespace ka
