#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <QUrl>

class QHttpPart;
class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QObject;

namespace ka {

/// What every online library request shares: which addresses may carry a password, the one
/// network manager of each owner, time-outs, form parts, bounded reply reading and safe paths.
class WarrowNetwork
{
public:
    /// Largest reply text a form request keeps; a longer reply is cut off as an error.
    static constexpr qint64 kMaxReplyBytes = 16 * 1024 * 1024;
    /// Largest icon fetched into memory.
    static constexpr qint64 kMaxBufferBytes = 8 * 1024 * 1024;
    /// Largest item file fetched onto disk.
    static constexpr qint64 kMaxFileBytes = qint64(2) * 1024 * 1024 * 1024;

    /// Empty when requests may go to url; otherwise why not. Only https goes anywhere; plain
    /// http only to the loopback address and only while AllowPlainLoopback is on (tests).
    static QString RefusalFor(const QUrl& url);
    static void AllowPlainLoopback(bool allowed);

    static int TransferTimeoutMs();
    static void SetTransferTimeoutMs(int milliseconds);

    /// The owner's network manager, made on first use as its child, so that all requests of one
    /// owner share Qt's connections per host.
    static QNetworkAccessManager* ManagerFor(QObject* owner);
    /// A request with the transfer time-out set and redirects never followed: a redirect could
    /// take a password to another scheme or host.
    static QNetworkRequest Request(const QUrl& url);

    static QHttpPart TextPart(const QString& name, const QString& text);
    static QHttpPart FilePart(const QString& name, const QString& fileName, qint64 length);

    /// Reply text: UTF-8 up to the first zero byte.
    static QString Decode(const QByteArray& bytes);
    /// Appends what reply holds to buffer; false (and the reply aborted) past limit.
    static bool ReadBounded(QNetworkReply* reply, QByteArray& buffer, qint64 limit);

    /// A name the service gave that may become one URL segment or one local file name: not empty,
    /// no separators, no "..", no control characters, not starting with ".".
    static bool IsSafeName(const QString& name);
    /// server + "/" + each segment percent-encoded + suffix; an empty QUrl when a segment is unsafe.
    static QUrl FileUrl(const QString& server, const QString& folder, const QStringList& segments,
                        const QString& suffix);
};

} // namespace ka
