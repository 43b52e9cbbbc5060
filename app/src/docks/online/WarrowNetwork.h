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
    /// Largest reply text a form request keeps; a longer reply is cut off as an error. The longest
    /// answer, a folder's item list, takes a few hundred bytes an item.
    static constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;
    /// Largest icon fetched into memory.
    static constexpr qint64 kMaxBufferBytes = 8 * 1024 * 1024;
    /// Largest item file fetched onto disk (MaxFileBytes; smaller for tests).
    static constexpr qint64 kMaxFileBytes = qint64(2) * 1024 * 1024 * 1024;
    static qint64 MaxFileBytes();
    static void SetMaxFileBytes(qint64 bytes);

    /// Empty when requests may go to url; otherwise why not. Only https goes anywhere; plain
    /// http only to the loopback address and only while AllowPlainLoopback is on (tests).
    static QString RefusalFor(const QUrl& url);
    static void AllowPlainLoopback(bool allowed);

    static int TransferTimeoutMs();
    static void SetTransferTimeoutMs(int milliseconds);

    /// The whole of a question and its answer (sign-in, lists, deletes, icons) within this time,
    /// however the service spaces its bytes: the transfer time-out alone ends only a silence.
    static int RequestDeadlineMs();
    static void SetRequestDeadlineMs(int milliseconds);
    /// A file transfer (a download or an upload) keeps at least this many bytes a second over
    /// every window of RateWindowMs; once an upload is sent, its answer has the request deadline.
    static qint64 MinimumBytesPerSecond();
    static int RateWindowMs();
    static void SetMinimumRate(qint64 bytesPerSecond, int windowMs);

    /// How a reply is held to time: a question's answer, or a file transfer.
    enum class Pace
    {
        Answer,
        Transfer,
    };
    /// Ends reply (aborted, marked with kStoppedProperty) when it outlasts the request deadline
    /// (Answer) or falls below the minimum rate (Transfer). Also keeps what the TLS handshake
    /// found wrong with the server's certificate (kSslErrorsProperty) and how much of the request's
    /// body went out (kUploadSentProperty), for ReplyFailure.
    static void Watch(QNetworkReply* reply, Pace pace);
    /// The property in which Watch keeps the handshake's certificate errors (a QStringList).
    static const char* const kSslErrorsProperty;
    /// The properties in which Watch keeps the last count of a request body's bytes sent and their
    /// total (qint64), for ReplyFailure.
    static const char* const kUploadSentProperty;
    static const char* const kUploadTotalProperty;
    /// The property set on a reply ended by Watch: "deadline" or "rate".
    static const char* const kStoppedProperty;
    /// What happened to a reply that Watch ended, or that the transfer time-out ended; empty
    /// otherwise.
    static QString StoppedText(const QNetworkReply& reply, const QString& service);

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
    /// Appends what reply holds to buffer; false (and the reply aborted, marked with
    /// kCutOffProperty first: the abort reports its end at once) past limit.
    static bool ReadBounded(QNetworkReply* reply, QByteArray& buffer, qint64 limit);
    /// Holds the network thread to reading at most bytes ahead of what reply's reader took.
    static void LimitReadAhead(QNetworkReply* reply, qint64 bytes);
    /// The property set on a reply aborted for being too long: the bound it passed (qint64).
    static const char* const kCutOffProperty;
    /// Aborts reply (marked with kCutOffProperty) as soon as its headers announce more than limit
    /// bytes, before any of them is read.
    static void RefuseAnnouncedLength(QNetworkReply* reply, qint64 limit);

    /// Why a finished reply is no answer of service (its name as users know it, "Vantry"): empty
    /// only for a 2xx reply that arrived whole. Otherwise the HTTP status (with the service's own
    /// words from body), or that the service could not be reached, broke the connection off during
    /// its reply (after how many of its bytes, where it announced them), cut an upload off (after
    /// how many of its bytes had been sent, for a reply Watch held) or did not answer in time, with
    /// the network's error text. cutOffAt > 0: the reply was aborted
    /// for being longer than that many bytes; 0: as the reply's kCutOffProperty says.
    static QString ReplyFailure(const QNetworkReply& reply, const QString& service, const QByteArray& body,
                                qint64 cutOffAt = 0);

    /// The bytes of a reply that ReadBounded, RefuseAnnouncedLength or a caller's own bound cut off.
    static bool WasCutOff(const QNetworkReply& reply);
    /// The bound a reply passed when it was cut off for its length (0: it was not).
    static qint64 CutOffAt(const QNetworkReply& reply);

    /// A name the service gave that may become one URL segment or one local file name: not empty,
    /// no separators, no "..", no control characters, not starting with ".".
    static bool IsSafeName(const QString& name);
    /// server + "/" + each segment percent-encoded + suffix; an empty QUrl when a segment is unsafe.
    static QUrl FileUrl(const QString& server, const QString& folder, const QStringList& segments,
                        const QString& suffix);
};

} // namespace ka
