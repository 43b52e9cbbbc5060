#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace ka {

/// \brief The job-sharing service's two requests (account check and job upload) and the reading of
/// their replies; no widgets, so the main window's export and the tests share them.
///
/// Requests go out through ka::WarrowNetwork's rules: credentials only over https (plain http to
/// the loopback address in tests), a transfer time-out on each, redirects never followed, replies
/// read up to a bound.
class VantryProtocol
{
public:
    /// Longest reply kept; the service answers a few words or one link.
    static constexpr qint64 kMaxReplyBytes = 64 * 1024;
    /// How far past a bound the network may read ahead, so that a reply past it is seen.
    static constexpr qint64 kReadAheadMargin = 1024 * 1024;
    /// The job-limit message's maximum when the reply does not say.
    static constexpr int kDefaultMaximum = 10;

    /// Account and metadata of one job, as the upload dialog gave them.
    struct Job
    {
        QString user;
        QString password;
        QString modelName;
        QString jobId;
        QString customer;
    };

    enum class Verdict
    {
        Accepted,
        /// Not a "VERIFY_OK" reply: name, password or address wrong.
        Refused,
        /// The account holds as many jobs as it may (or the reply is malformed).
        LimitReached,
    };
    struct Verification
    {
        Verdict verdict = Verdict::Refused;
        int maximum = kDefaultMaximum;
    };

    /// A reply's text: Latin-1 up to the first zero byte.
    static QString ReplyText(const QByteArray& body);
    /// "VERIFY_OK&<jobs>&<maximum>" accepts while jobs < maximum.
    static Verification ReadVerification(const QByteArray& body);
    /// The share link of an upload reply: a valid http or https address; empty for an error text.
    static QUrl ReadShareLink(const QByteArray& body);
    /// Percent of an upload sent, 0 to 100 (100 when total is unknown or reached).
    static int UploadPercent(qint64 sent, qint64 total);

    /// Empty when credentials may be sent to server; otherwise the reason they are not.
    static QString RefusalFor(const QString& server);
    /// Posts the account check to server + "/verify.php". The reply owns its body.
    static QNetworkReply* PostVerify(QNetworkAccessManager& manager, const QString& server, const Job& job);
    /// Posts the job to server + "/dataupload.php" with the archive streamed from disk (its base name
    /// as the file name); null, and nothing posted, when the archive cannot be opened.
    static QNetworkReply* PostUpload(QNetworkAccessManager& manager, const QString& server, const Job& job,
                                     const QString& archivePath);
    /// Why a finished reply of the service is no answer (ka::WarrowNetwork::ReplyFailure); empty
    /// for a whole 2xx reply.
    static QString ReplyFailure(const QNetworkReply& reply, const QByteArray& body);
    /// The property Bound sets on a reply it cut off.
    static const char* const kTooLongProperty;
    /// Aborts reply once more than limit bytes wait to be read; the network reads no more than
    /// kReadAheadMargin further ahead.
    static void Bound(QNetworkReply* reply, qint64 limit);
};

} // namespace ka
