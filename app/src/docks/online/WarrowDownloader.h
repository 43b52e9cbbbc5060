#pragma once

#include "docks/online/WebLibraryItem.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkReply;
class QSaveFile;

namespace ka {

/// Fetches one icon into memory or one item file onto disk. A file download writes into a
/// temporary file beside the destination and replaces it only with a complete, good file, so a
/// failed download never leaves an error page where a library file was.
class WarrowDownloader : public QObject
{
    Q_OBJECT
public:
    WarrowDownloader(const WebLibraryItem& item, QObject* parent);
    ~WarrowDownloader() override;

    /// Starts at once; downloadedBuffer follows, also on failure (with an empty buffer).
    void DownloadToBuffer(const QUrl& url);
    /// True when the temporary file beside filePath is open and the address is allowed.
    bool PrepareDownloadToFile(const QUrl& url, const QString& filePath);
    void StartDownloadToFile();

    const WebLibraryItem& Item() const { return m_item; }
    const QByteArray& Buffer() const { return m_buffer; }
    QString UrlText() const { return m_urlText; }
    QString ErrorText() const { return m_error; }

    /// The first four bytes of every single-object file.
    static bool HasFileMagic(const QByteArray& head);

Q_SIGNALS:
    void downloadedBuffer(ka::WarrowDownloader* downloader);
    void downloadedFileToDisk(ka::WarrowDownloader* downloader, const QString& filePath);
    void downloadFailed(ka::WarrowDownloader* downloader, const QString& message);
    void downloadProgress(qint64 received, qint64 total);

private Q_SLOTS:
    void fileReadyRead();
    void fileDownloadFinished();

private:
    /// Bytes the network layer holds for a reply before it waits for them to be taken.
    static constexpr qint64 kReadAheadBytes = 1024 * 1024;

    void Start();
    bool IsShort(QNetworkReply* reply) const;
    qint64 Limit() const;
    QString TooLargeText() const;
    /// That the connection closed before the whole file came, with how many of its bytes did.
    QString CutOffText(QNetworkReply* reply) const;

    WebLibraryItem m_item;
    QByteArray m_buffer;
    QByteArray m_head;
    QString m_filePath;
    std::unique_ptr<QSaveFile> m_file;
    QPointer<QNetworkReply> m_reply;
    bool m_toBuffer = true;
    bool m_failed = false;
    qint64 m_written = 0;
    QUrl m_url;
    QString m_urlText;
    QString m_error;
};

} // namespace ka
