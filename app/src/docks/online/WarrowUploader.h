#pragma once

#include "docks/online/WebLibraryItem.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QHttpMultiPart;

namespace ka {

/// Posts one item file with its icon and removes the upload folder once the reply is gone.
class WarrowUploader : public QObject
{
    Q_OBJECT
public:
    WarrowUploader(const WebLibraryItem& item, QObject* parent);
    ~WarrowUploader() override;

    /// True when the form is ready: folder, item file and icon exist (tested in that order) and
    /// open, and the address may carry the password.
    bool PrepareUpload(const QUrl& serverUrl, const QString& userName, const QString& password,
                       const QString& uploadFolder, const QString& itemFile, const QString& iconFile);
    void StartUpload();

    const WebLibraryItem& Item() const { return m_item; }
    QString ErrorText() const { return m_error; }
    /// The job name sent for an item file: its file name up to the first ".".
    static QString JobName(const QString& itemFile);

Q_SIGNALS:
    void fileUploaded(ka::WarrowUploader* uploader, const QString& uploadFolder, const QString& text);
    void fileUploadedError(QNetworkReply::NetworkError code, const QString& text);
    void fileRemovalError(const QString& uploadFolder);
    /// Share of the upload sent, 0 to 1, for a progress bar of the owner.
    void uploadFraction(float fraction);

private Q_SLOTS:
    void fileUploadFinished();
    void replyDestroyed();
    void uploadError(QNetworkReply::NetworkError code);
    void uploadProgress(qint64 sent, qint64 total);

private:
    WebLibraryItem m_item;
    QString m_uploadFolder;
    QString m_error;
    QUrl m_url;
    QHttpMultiPart* m_form = nullptr;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_bytes;
    bool m_overflow = false;
};

} // namespace ka
