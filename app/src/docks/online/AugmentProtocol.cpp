#include "docks/online/AugmentProtocol.h"

#include "docks/online/VantryProtocol.h"
#include "docks/online/WarrowNetwork.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QUrl>

namespace ka {

const char* const AugmentProtocol::kDefaultServiceUrl = "https://api.augment.invalid";
const char* const AugmentProtocol::kDefaultWebUrl = "https://www.augment.invalid";

namespace {

const char* const kAugmentFrom = "Zuno Packaging Software";

QUrl AugmentEndpoint(const QString& base, const char* path)
{
    QString text = base;
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return QUrl(text + QLatin1String(path), QUrl::TolerantMode);
}

bool FindApiKeyIn(const QJsonValue& value, QString* key)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        const QJsonValue direct = object.value(QLatin1String("api_key"));
        if (direct.isString()) {
            *key = direct.toString();
            return true;
        }
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (FindApiKeyIn(it.value(), key))
                return true;
        }
    } else if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) {
            if (FindApiKeyIn(element, key))
                return true;
        }
    }
    return false;
}

QNetworkReply* PostAugment(QNetworkAccessManager& manager, const QUrl& url, QHttpMultiPart* form,
                           WarrowNetwork::Pace pace)
{
    QNetworkReply* reply = manager.post(WarrowNetwork::Request(url), form);
    form->setParent(reply);
    VantryProtocol::Bound(reply, AugmentProtocol::kMaxReplyBytes);
    WarrowNetwork::Watch(reply, pace);
    return reply;
}

} // namespace

QString AugmentProtocol::ReplyText(const QByteArray& body)
{
    return WarrowNetwork::Decode(body);
}

QString AugmentProtocol::ReplyFailure(const QNetworkReply& reply, const QByteArray& body)
{
    return WarrowNetwork::ReplyFailure(reply, QStringLiteral("Augment"), body,
                                       reply.property(VantryProtocol::kTooLongProperty).toBool() ? kMaxReplyBytes : 0);
}

QString AugmentProtocol::FindApiKey(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    QString key;
    if (document.isObject())
        FindApiKeyIn(document.object(), &key);
    else if (document.isArray())
        FindApiKeyIn(document.array(), &key);
    return key;
}

bool AugmentProtocol::UploadSucceeded(int status, const QByteArray& body)
{
    if (status < 200 || status > 299)
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return false;
    QJsonObject model = document.object();
    if (model.value(QLatin1String("model3d")).isObject())
        model = model.value(QLatin1String("model3d")).toObject();
    return model.value(QLatin1String("name")).isString();
}

QString AugmentProtocol::SafeFileName(const QString& typed)
{
    QString name;
    for (const QChar c : typed.trimmed()) {
        const bool kept = c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-')
                       || c == QLatin1Char('_') || c == QLatin1Char('.');
        name += kept ? c : QLatin1Char('_');
    }
    while (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char(' ')))
        name.remove(0, 1);
    name.truncate(100);
    return name.isEmpty() ? QStringLiteral("model") : name;
}

QString AugmentProtocol::ModelName(const QString& filePath)
{
    return QFileInfo(filePath).baseName();
}

QString AugmentProtocol::RefusalFor(const QString& base)
{
    if (WarrowNetwork::RefusalFor(AugmentEndpoint(base, "/v2/users/authenticate")).isEmpty())
        return QString();
    return QObject::tr("The Augment service address %1 is not an https address; your user name and password "
                       "are not sent to it.")
        .arg(base);
}

QNetworkReply* AugmentProtocol::PostSignIn(QNetworkAccessManager& manager, const QString& base, const QString& login,
                                           const QString& password)
{
    auto* form = new QHttpMultiPart(QHttpMultiPart::MixedType);
    form->append(WarrowNetwork::TextPart(QStringLiteral("login"), login));
    form->append(WarrowNetwork::TextPart(QStringLiteral("password"), password));
    form->append(WarrowNetwork::TextPart(QStringLiteral("from"), QLatin1String(kAugmentFrom)));
    return PostAugment(manager, AugmentEndpoint(base, "/v2/users/authenticate"), form, WarrowNetwork::Pace::Answer);
}

QNetworkReply* AugmentProtocol::PostUpload(QNetworkAccessManager& manager, const QString& base, const QString& apiKey,
                                           const QString& filePath)
{
    auto* file = new QFile(filePath);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        return nullptr;
    }
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    form->append(WarrowNetwork::TextPart(QStringLiteral("api_key"), apiKey));
    form->append(WarrowNetwork::TextPart(QStringLiteral("model3d[name]"), ModelName(filePath)));
    form->append(WarrowNetwork::TextPart(QStringLiteral("model3d[category]"), QStringLiteral("Packaging & Display")));
    form->append(WarrowNetwork::TextPart(QStringLiteral("model3d[is_public]"), QStringLiteral("False")));
    form->append(WarrowNetwork::TextPart(QStringLiteral("from"), QLatin1String(kAugmentFrom)));
    form->append(WarrowNetwork::TextPart(QStringLiteral("model3d[author]"), QStringLiteral("Trelmark LLP")));
    // The part names the file alone: the local folder stays here.
    QHttpPart part = WarrowNetwork::FilePart(QStringLiteral("model3d[model_file]"), QFileInfo(filePath).fileName(),
                                             file->size());
    part.setBodyDevice(file);
    file->setParent(form);
    form->append(part);
    return PostAugment(manager, AugmentEndpoint(base, "/v2/model3ds"), form, WarrowNetwork::Pace::Transfer);
}

} // namespace ka
