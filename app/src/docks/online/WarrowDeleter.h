#pragma once

#include "docks/online/WebLibraryItem.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QHttpMultiPart;
class QNetworkReply;

namespace ka {

/// Asks the service to delete one item.
class WarrowDeleter : public QObject
{
    Q_OBJECT
public:
    WarrowDeleter(const WebLibraryItem& item, QObject* parent);
    ~WarrowDeleter() override;

    /// False when the address may not carry the password or a name is unsafe.
    bool PrepareDelete(const QUrl& serverUrl, const QString& userName, const QString& password,
                       const QString& accountId, const QString& variantId, const QString& objectId);
    void StartDelete();

    const WebLibraryItem& Item() const { return m_item; }
    QString ErrorText() const { return m_error; }

Q_SIGNALS:
    void deleterFinished(ka::WarrowDeleter* deleter, const QString& text);

private Q_SLOTS:
    void deleterFinishedDelete();

private:
    WebLibraryItem m_item;
    QUrl m_url;
    QHttpMultiPart* m_form = nullptr;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_bytes;
    bool m_overflow = false;
    QString m_error;
};

} // namespace ka
