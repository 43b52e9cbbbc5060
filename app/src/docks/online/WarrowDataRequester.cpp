#include "docks/online/WarrowDataRequester.h"

#include "docks/online/WarrowAccountForm.h"
#include "docks/online/WarrowNetwork.h"
#include "docks/online/WarrowProtocol.h"

#include <QBuffer>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace ka {

WarrowDataRequester::WarrowDataRequester(QObject* parent) : QObject(parent) {}

WarrowDataRequester::~WarrowDataRequester()
{
    if (QNetworkReply* reply = m_reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

bool WarrowDataRequester::SendRequest(const QUrl& serverUrl, const QString& userName, const QString& password,
                                      const QString& accountId, const QString& variantId,
                                      const QString& databaseName, int kind)
{
    m_kind = kind;
    if (WarrowProtocol::KindName(kind) == QLatin1String("None") || m_reply)
        return false;
    m_error = WarrowNetwork::RefusalFor(serverUrl);
    if (!m_error.isEmpty())
        return false;

    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    const auto text = [form](const char* name, const QString& value) {
        form->append(WarrowNetwork::TextPart(QLatin1String(name), value));
    };
    text("username", userName);
    text("passname", password);
    text("accountid", accountId);
    text("variantid", variantId);
    text("dbname", databaseName);
    text("editusername", user.userName);
    text("editpassname", user.password);
    text("fullname", user.fullName);
    text("contact", user.contact);
    text("accesstype", QString::number(user.level));
    text("edituserid", user.userId);
    text("accountname", account.name);
    text("accountactive", account.active ? QStringLiteral("1") : QStringLiteral("0"));
    text("datasize", QString::number(account.storageAllowed));
    text("adminsize", QString::number(account.adminsAllowed));
    text("supersize", QString::number(account.superUsersAllowed));
    text("usersize", QString::number(account.usersAllowed));
    const QByteArray png = WarrowAccountForm::IconPng(account.icon);
    QHttpPart icon = WarrowNetwork::FilePart(QStringLiteral("iconfile"), account.name + QStringLiteral(".png"),
                                             png.size());
    icon.setBody(png);
    form->append(icon);
    text("reqtype", WarrowProtocol::KindName(kind));

    QNetworkAccessManager* manager = WarrowNetwork::ManagerFor(parent());
    m_reply = manager->post(WarrowNetwork::Request(serverUrl), form);
    form->setParent(m_reply);
    // The network thread reads no further ahead than this: a fast sender piles up nothing while
    // the bound below is reached and the abort takes effect.
    WarrowNetwork::LimitReadAhead(m_reply, 256 * 1024);
    WarrowNetwork::RefuseAnnouncedLength(m_reply, WarrowNetwork::kMaxReplyBytes);
    WarrowNetwork::Watch(m_reply, WarrowNetwork::Pace::Answer);
    connect(m_reply, &QNetworkReply::readyRead, this, &WarrowDataRequester::fileReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &WarrowDataRequester::dataRequestFinished);
    return true;
}

void WarrowDataRequester::fileReadyRead()
{
    if (!m_overflow && !WarrowNetwork::ReadBounded(m_reply, m_bytes, WarrowNetwork::kMaxReplyBytes))
        m_overflow = true;
}

void WarrowDataRequester::dataRequestFinished()
{
    QNetworkReply* reply = m_reply;
    if (reply == nullptr)
        return;
    fileReadyRead();
    m_overflow = m_overflow || reply->property(WarrowNetwork::kCutOffProperty).toBool();
    m_error = WarrowNetwork::ReplyFailure(*reply, QStringLiteral("Warrow"), m_bytes,
                                          m_overflow ? WarrowNetwork::kMaxReplyBytes : 0);
    m_reply = nullptr;
    reply->deleteLater();
    // A failed request delivers no text: an error page is no reply of the service.
    const QString text = m_error.isEmpty() ? WarrowNetwork::Decode(m_bytes) : QString();
    m_bytes.clear();
    Q_EMIT dataRequestRetValue(this, text, m_kind);
}

} // namespace ka
