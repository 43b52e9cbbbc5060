#include "docks/online/VantryProtocol.h"

#include "docks/online/WarrowNetwork.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QStringList>

#include <cmath>

namespace ka {

const char* const VantryProtocol::kTooLongProperty = WarrowNetwork::kCutOffProperty;

namespace {

QUrl VantryEndpoint(const QString& server, const char* path)
{
    return QUrl(server + QLatin1String(path), QUrl::TolerantMode);
}

QHttpMultiPart* CredentialForm(const VantryProtocol::Job& job)
{
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    form->append(WarrowNetwork::TextPart(QStringLiteral("username"), job.user));
    form->append(WarrowNetwork::TextPart(QStringLiteral("passname"), job.password));
    return form;
}

} // namespace

QString VantryProtocol::ReplyText(const QByteArray& body)
{
    const int zero = body.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? body : body.left(zero));
}

VantryProtocol::Verification VantryProtocol::ReadVerification(const QByteArray& body)
{
    const QString text = ReplyText(body);
    Verification result;
    if (!text.startsWith(QLatin1String("VERIFY_OK")))
        return result;
    result.verdict = Verdict::LimitReached;
    const QStringList fields = text.split(QLatin1Char('&'));
    if (fields.size() != 3)
        return result;
    const int jobs = fields[1].toInt();
    result.maximum = fields[2].toInt();
    if (jobs < result.maximum)
        result.verdict = Verdict::Accepted;
    return result;
}

QUrl VantryProtocol::ReadShareLink(const QByteArray& body)
{
    const QUrl link(ReplyText(body).trimmed(), QUrl::StrictMode);
    const QString scheme = link.scheme().toLower();
    if (!link.isValid() || link.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    return link;
}

int VantryProtocol::UploadPercent(qint64 sent, qint64 total)
{
    const float percent = float(sent) / float(total) * 100.0f;
    if (std::isnan(percent) || percent >= 100.0f)
        return 100;
    return percent < 0.0f ? 0 : int(percent);
}

QString VantryProtocol::RefusalFor(const QString& server)
{
    const QUrl url = VantryEndpoint(server, "/verify.php");
    if (WarrowNetwork::RefusalFor(url).isEmpty())
        return QString();
    return QObject::tr("The Vantry service address %1 is not an https address; your user name and password "
                       "are not sent to it. Please correct the Vantry URL in Preferences.")
        .arg(server);
}

QNetworkReply* VantryProtocol::PostVerify(QNetworkAccessManager& manager, const QString& server, const Job& job)
{
    QHttpMultiPart* form = CredentialForm(job);
    QNetworkReply* reply = manager.post(WarrowNetwork::Request(VantryEndpoint(server, "/verify.php")), form);
    form->setParent(reply);
    Bound(reply, kMaxReplyBytes);
    WarrowNetwork::Watch(reply, WarrowNetwork::Pace::Answer);
    return reply;
}

QNetworkReply* VantryProtocol::PostUpload(QNetworkAccessManager& manager, const QString& server, const Job& job,
                                          const QString& archivePath)
{
    auto* archive = new QFile(archivePath);
    if (!archive->open(QIODevice::ReadOnly)) {
        delete archive;
        return nullptr;
    }
    QHttpMultiPart* form = CredentialForm(job);
    form->append(WarrowNetwork::TextPart(QStringLiteral("modelname"), job.modelName));
    form->append(WarrowNetwork::TextPart(QStringLiteral("jobid"), job.jobId));
    form->append(WarrowNetwork::TextPart(QStringLiteral("customer"), job.customer));
    // The file name is the archive's own: the local folder (and the user's name in it) stays here.
    QHttpPart file = WarrowNetwork::FilePart(QStringLiteral("uploadedfile"), QFileInfo(archivePath).fileName(),
                                             archive->size());
    file.setBodyDevice(archive);
    archive->setParent(form);
    form->append(file);
    QNetworkReply* reply = manager.post(WarrowNetwork::Request(VantryEndpoint(server, "/dataupload.php")), form);
    form->setParent(reply);
    Bound(reply, kMaxReplyBytes);
    WarrowNetwork::Watch(reply, WarrowNetwork::Pace::Transfer);
    return reply;
}

QString VantryProtocol::ReplyFailure(const QNetworkReply& reply, const QByteArray& body)
{
    return WarrowNetwork::ReplyFailure(reply, QStringLiteral("Vantry"), body,
                                       reply.property(kTooLongProperty).toBool() ? kMaxReplyBytes : 0);
}

void VantryProtocol::Bound(QNetworkReply* reply, qint64 limit)
{
    // The network thread stops reading once a little more than limit waits here: however fast the
    // service sends, no more piles up before the abort below takes effect. The margin is needed: the
    // network thread can stop handing over data a block short of the size it is given, and a reply
    // held at exactly limit would wait for its time-out instead of being refused.
    WarrowNetwork::LimitReadAhead(reply, limit + kReadAheadMargin);
    WarrowNetwork::RefuseAnnouncedLength(reply, limit);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, limit]() {
        if (reply->bytesAvailable() > limit) {
            reply->setProperty(kTooLongProperty, limit);
            reply->abort();
        }
    });
}

} // namespace ka
