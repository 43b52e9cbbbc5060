#include "docks/online/WarrowDeleter.h"

#include "docks/online/WarrowNetwork.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace ka {

WarrowDeleter::WarrowDeleter(const WebLibraryItem& item, QObject* parent) : QObject(parent), m_item(item) {}

WarrowDeleter::~WarrowDeleter()
{
    delete m_form;
}

bool WarrowDeleter::PrepareDelete(const QUrl& serverUrl, const QString& userName, const QString& password,
                                  const QString& accountId, const QString& variantId, const QString& objectId)
{
    m_error = WarrowNetwork::RefusalFor(serverUrl);
    if (!m_error.isEmpty())
        return false;
    m_url = serverUrl;
    delete m_form;
    m_form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    m_form->append(WarrowNetwork::TextPart(QStringLiteral("username"), userName));
    m_form->append(WarrowNetwork::TextPart(QStringLiteral("passname"), password));
    m_form->append(WarrowNetwork::TextPart(QStringLiteral("accountid"), accountId));
    m_form->append(WarrowNetwork::TextPart(QStringLiteral("variantid"), variantId));
    m_form->append(WarrowNetwork::TextPart(QStringLiteral("objectid"), objectId));
    return true;
}

void WarrowDeleter::StartDelete()
{
    if (m_form == nullptr || m_reply)
        return;
    m_reply = WarrowNetwork::ManagerFor(parent())->post(WarrowNetwork::Request(m_url), m_form);
    m_form->setParent(m_reply);
    m_form = nullptr;
    WarrowNetwork::LimitReadAhead(m_reply, 256 * 1024);
    WarrowNetwork::Watch(m_reply, WarrowNetwork::Pace::Answer);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        if (!m_overflow && !WarrowNetwork::ReadBounded(m_reply, m_bytes, WarrowNetwork::kMaxReplyBytes))
            m_overflow = true;
    });
    connect(m_reply, &QNetworkReply::finished, this, &WarrowDeleter::deleterFinishedDelete);
}

void WarrowDeleter::deleterFinishedDelete()
{
    QNetworkReply* reply = m_reply;
    if (reply == nullptr)
        return;
    if (!m_overflow && !WarrowNetwork::ReadBounded(reply, m_bytes, WarrowNetwork::kMaxReplyBytes))
        m_overflow = true;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The cut-off reply reports its end from inside the reader that cut it off, before that
    // reader's caller has marked the overflow: the reply's own mark tells it.
    if (m_overflow || WarrowNetwork::WasCutOff(*reply))
        m_error = WarrowNetwork::ReplyFailure(*reply, QStringLiteral("Warrow"), m_bytes, WarrowNetwork::kMaxReplyBytes);
    else if (const QString stopped = WarrowNetwork::StoppedText(*reply, QStringLiteral("Warrow")); !stopped.isEmpty())
        m_error = stopped;
    else if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299)
        m_error = reply->error() != QNetworkReply::NoError ? reply->errorString()
                                                           : tr("The online library answered with HTTP status %1.").arg(status);
    m_reply = nullptr;
    reply->deleteLater();
    Q_EMIT deleterFinished(this, m_error.isEmpty() ? WarrowNetwork::Decode(m_bytes) : QString());
}

} // namespace ka
