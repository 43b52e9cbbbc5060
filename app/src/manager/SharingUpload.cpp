#include "manager/SharingUpload.h"

#include "manager/JobRenderer.h"

#include "common/CredentialStore.h"
#include "docks/VantryJob.h"
#include "docks/VantryViewRenderer.h"
#include "docks/online/VantryProtocol.h"
#include "document/Document.h"
#include "model/Progress.h"
#include "raytrace/RendermanInfo.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>

namespace ka {

namespace {

constexpr int kStopPollMs = 50;

QString SharingTr(const char* text)
{
    return QCoreApplication::translate("ka::SharingUpload", text);
}

/// The job's pictures from the renderer thread at the record's size; the scene goes in again only
/// where the frame's nodes move (the animation frames).
class JobViewRenderer : public VantryViewRenderer
{
public:
    JobViewRenderer(Document& document, const RendermanInfo& info, JobRenderer& renderer,
                    const SharingUpload::StopCheck& stop, std::function<void()> rendered)
        : m_document(document), m_info(info), m_renderer(renderer), m_stop(stop), m_rendered(std::move(rendered))
    {
    }

    QImage Render(const TimeLineFrame& frame) override
    {
        if (m_stopped)
            return QImage();
        if (m_first || m_info.hideRearFacingRTElements || frame.nodeMatrices != m_nodes)
            m_renderer.SetScene(m_document, frame, QSize(m_info.renderWidth, m_info.renderHeight),
                                m_info.hideRearFacingRTElements);
        else
            m_renderer.SetCamera(frame.camera, m_document.CameraFov());
        m_first = false;
        m_nodes = frame.nodeMatrices;
        const QImage picture = m_renderer.Render(m_info.samples, m_stop, {}, &m_error);
        if (picture.isNull() && m_error.isEmpty())
            m_stopped = true;
        if (!picture.isNull() && m_rendered)
            m_rendered();
        return picture;
    }

    bool Stopped() const { return m_stopped; }
    const QString& Error() const { return m_error; }

private:
    Document& m_document;
    const RendermanInfo& m_info;
    JobRenderer& m_renderer;
    SharingUpload::StopCheck m_stop;
    std::function<void()> m_rendered;
    QHash<int, QMatrix4x4> m_nodes;
    bool m_first = true;
    bool m_stopped = false;
    QString m_error;
};

// Waits for the reply, looking at stop meanwhile, and takes its body and what is wrong with it;
// false (the reply aborted) when stopped. The reply goes either way.
bool Await(QNetworkReply* reply, const SharingUpload::StopCheck& stop, QByteArray* body, QString* failure)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (stop && stop())
            loop.quit();
    });
    poll.start(kStopPollMs);
    if (!reply->isFinished())
        loop.exec();
    if (!reply->isFinished()) {
        reply->abort();
        delete reply;
        return false;
    }
    *body = reply->readAll();
    *failure = VantryProtocol::ReplyFailure(*reply, *body);
    reply->deleteLater();
    return true;
}

} // namespace

SharingUpload::SharingUpload(Document& document, const RendermanInfo& info, JobRenderer& renderer)
    : m_document(document), m_info(info), m_renderer(renderer)
{
}

SharingUpload::Outcome SharingUpload::Run(const StopCheck& stop, const ProgressReport& progress, QString* reason,
                                          QStringList* details)
{
    const auto fail = [reason](const QString& text) {
        *reason = text;
        return Outcome::Failed;
    };
    VantryProtocol::Job job;
    job.user = m_info.vantryUser;
    job.modelName = m_info.vantryModelname;
    job.jobId = m_info.vantryJobID;
    job.customer = m_info.vantryCustomer;
    const QString server = m_info.vantryServer;
    if (job.user.isEmpty() || server.isEmpty())
        return fail(SharingTr("The job names no job-sharing account."));
    const QString refusal = VantryProtocol::RefusalFor(server);
    if (!refusal.isEmpty())
        return fail(refusal);
    // The record never carries the password: the main window left it under the account's item.
    const CredentialStore::Result read =
        CredentialStore::Current().Read(RendermanInfo::SharingPasswordItem(server, job.user), &job.password);
    if (read != CredentialStore::Result::Done || job.password.isEmpty())
        return fail(SharingTr("The password of the account %1 was not remembered when the job was sent, so it cannot "
                              "be uploaded. Send the job again with \"Remember login details\" ticked.")
                        .arg(job.user));

    QNetworkAccessManager network;
    QByteArray body;
    QString failure;
    {
        if (!Await(VantryProtocol::PostVerify(network, server, job), stop, &body, &failure))
            return Outcome::Stopped;
        if (!failure.isEmpty())
            return fail(SharingTr("Vantry Server Verification Failed: %1").arg(failure));
        const VantryProtocol::Verification verification = VantryProtocol::ReadVerification(body);
        if (verification.verdict == VantryProtocol::Verdict::Refused)
            return fail(SharingTr("Vantry Server Verification Failed: the user name, password or server address "
                                  "are incorrect."));
        if (verification.verdict == VantryProtocol::Verdict::LimitReached)
            return fail(SharingTr("The account has the maximum number of jobs (%1) it may hold.").arg(verification.maximum));
    }

    QTemporaryDir folder;
    if (!folder.isValid())
        return fail(SharingTr("No temporary folder could be made for the job."));
    const QString content = folder.filePath(QStringLiteral("upload"));
    const QString archive = folder.filePath(QStringLiteral("sdfupload.zip"));
    const VantryJob::Frames frames = VantryJob::FramesFor(m_document.timeLine, m_info.doAnim, m_info.doSpin);
    const int steps = VantryJob::kViews + VantryJob::FrameCount(m_document.timeLine, frames);
    int rendered = 0;
    JobViewRenderer views(m_document, m_info, m_renderer, stop, [&] {
        if (progress)
            progress(double(++rendered) / double(steps + 1));
    });
    Progress quiet;
    const QString built = VantryJob(m_document, views, quiet).Build(content, archive, frames);
    if (views.Stopped())
        return Outcome::Stopped;
    if (!built.isEmpty())
        return fail(views.Error().isEmpty() ? built : built + QLatin1Char(' ') + views.Error());

    QNetworkReply* upload = VantryProtocol::PostUpload(network, server, job, archive);
    if (!upload)
        return fail(SharingTr("The job's archive %1 could not be read.").arg(archive));
    if (!Await(upload, stop, &body, &failure))
        return Outcome::Stopped;
    if (!failure.isEmpty())
        return fail(SharingTr("Error Uploading to Vantry: %1").arg(failure));
    const QUrl link = VantryProtocol::ReadShareLink(body);
    if (link.isEmpty()) {
        const QString said = VantryProtocol::ReplyText(body).trimmed();
        return fail(SharingTr("Error Uploading to Vantry: %1")
                        .arg(said.isEmpty() ? SharingTr("the service answered without a share link for the job.") : said));
    }
    if (progress)
        progress(1.0);
    details->append(SharingTr("Uploaded %1 views and %2 frames of %3 x %4 pixels, %5 samples, for %6 to %7")
                        .arg(VantryJob::kViews)
                        .arg(steps - VantryJob::kViews)
                        .arg(m_info.renderWidth)
                        .arg(m_info.renderHeight)
                        .arg(m_info.samples)
                        .arg(job.user, server));
    details->append(SharingTr("Share link: %1").arg(link.toString()));
    return Outcome::Uploaded;
}

} // namespace ka
