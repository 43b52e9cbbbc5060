/*
 * Holds the rules that online requests share: which addresses are allowed, how long and how large
 * a reply may be, and how a failure is put into words. Limits live in process-wide atomics, while
 * what happened to one reply is kept as properties on that reply. Watch, ReadBounded and
 * RefuseAnnouncedLength set their mark before they abort, because the abort runs the finished
 * handlers at once. StoppedText, WasCutOff and ReplyFailure read those marks afterwards to tell a
 * deliberate end from a network fault.
 */
#include "docks/online/WarrowNetwork.h"

#include <QHostAddress>
#include <QHttpPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QSslError>

#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <memory>

namespace ka {

// These are dynamic properties, so they live and die with the reply. This one holds the bound
// itself, so one value answers both WasCutOff and CutOffAt.
const char* const WarrowNetwork::kCutOffProperty = "zunoReplyTooLong";
const char* const WarrowNetwork::kStoppedProperty = "zunoReplyStopped";
const char* const WarrowNetwork::kSslErrorsProperty = "zunoSslErrors";
const char* const WarrowNetwork::kUploadSentProperty = "zunoUploadSent";
const char* const WarrowNetwork::kUploadTotalProperty = "zunoUploadTotal";

namespace {
// Atomic, so that a setting can be changed on one thread while another reads it.
std::atomic<bool> g_plainLoopback{false};
std::atomic<int> g_timeoutMs{30000};
std::atomic<int> g_deadlineMs{120000};
std::atomic<qint64> g_maxFileBytes{WarrowNetwork::kMaxFileBytes};
std::atomic<qint64> g_minimumRate{1024};
std::atomic<int> g_rateWindowMs{30000};
// ManagerFor finds the manager it made earlier by this object name.
const char* const kManagerName = "warrowNetworkManager";

QString Disposition(const QString& name)
{
    return QStringLiteral("form-data; name=\"%1\"").arg(name);
}
} // namespace

QString WarrowNetwork::RefusalFor(const QUrl& url)
{
    // A relative address or one without a host ends here, before its scheme is looked at.
    if (!url.isValid() || url.host().isEmpty())
        return QObject::tr("The online library address %1 is not valid.").arg(url.toString());
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return {};
    if (scheme == QLatin1String("http")) {
        const QHostAddress host(url.host());
        if (!host.isNull() && host.isLoopback() && g_plainLoopback.load())
            return {};
        // The user info is removed so that a password in the address does not show up in the
        // message.
        return QObject::tr("The online library at %1 is not reached over https; "
                           "names and passwords are not sent to it.")
            .arg(url.toString(QUrl::RemoveUserInfo));
    }
    return QObject::tr("The online library address %1 is not an https address.")
        .arg(url.toString(QUrl::RemoveUserInfo));
}

void WarrowNetwork::AllowPlainLoopback(bool allowed)
{
    g_plainLoopback = allowed;
}

int WarrowNetwork::TransferTimeoutMs()
{
    return g_timeoutMs.load();
}

void WarrowNetwork::SetTransferTimeoutMs(int milliseconds)
{
    // Zero or less restores the default. Request reads the value when it is built, so a change
    // reaches later requests only.
    g_timeoutMs = milliseconds > 0 ? milliseconds : 30000;
}

qint64 WarrowNetwork::MaxFileBytes()
{
    return g_maxFileBytes.load();
}

void WarrowNetwork::SetMaxFileBytes(qint64 bytes)
{
    // The limit can be lowered but not raised: 1000 is taken as it is, while 0 or 3 GB gives
    // kMaxFileBytes.
    g_maxFileBytes = bytes > 0 && bytes <= kMaxFileBytes ? bytes : kMaxFileBytes;
}

int WarrowNetwork::RequestDeadlineMs()
{
    return g_deadlineMs.load();
}

void WarrowNetwork::SetRequestDeadlineMs(int milliseconds)
{
    // Zero or less restores the default of two minutes.
    g_deadlineMs = milliseconds > 0 ? milliseconds : 120000;
}

qint64 WarrowNetwork::MinimumBytesPerSecond()
{
    return g_minimumRate.load();
}

int WarrowNetwork::RateWindowMs()
{
    return g_rateWindowMs.load();
}

void WarrowNetwork::SetMinimumRate(qint64 bytesPerSecond, int windowMs)
{
    // Each value falls back to its default by itself, so a bad window does not undo a good rate.
    g_minimumRate = bytesPerSecond > 0 ? bytesPerSecond : 1024;
    g_rateWindowMs = windowMs > 0 ? windowMs : 30000;
}

void WarrowNetwork::Watch(QNetworkReply* reply, Pace pace)
{
    // Qt's own error for a refused certificate is only "SSL handshake failed": the reasons come
    // in this signal, before the reply ends.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply](const QList<QSslError>& errors) {
        // The signal may come more than once for a reply; texts are gathered across calls, each
        // kept once.
        QStringList texts = reply->property(kSslErrorsProperty).toStringList();
        for (const QSslError& error : errors) {
            if (!texts.contains(error.errorString()))
                texts << error.errorString();
        }
        reply->setProperty(kSslErrorsProperty, texts);
    });
    // How far a request's body had gone when its connection closed. The network layer ends every
    // upload with a report of 0 of 0, which is no count of what went.
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [reply](qint64 sent, qint64 total) {
        if (total <= 0)
            return;
        // The last report with a real total stays, for ReplyFailure to read after the connection
        // is gone.
        reply->setProperty(kUploadSentProperty, sent);
        reply->setProperty(kUploadTotalProperty, total);
    });
    const auto stop = [reply](const char* why) {
        // A timer can fire after the reply has ended; without this test a finished reply would be
        // marked as stopped.
        if (reply->isRunning()) {
            // Marked before the abort, whose finished handlers already ask StoppedText for the
            // reason.
            reply->setProperty(kStoppedProperty, QLatin1String(why));
            reply->abort();
        }
    };
    // A child of the reply, so it goes when the reply is deleted.
    auto* timer = new QTimer(reply);
    if (pace == Pace::Answer) {
        // One shot for the whole exchange: arriving bytes do not extend it.
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, reply, [stop]() { stop("deadline"); });
        timer->start(RequestDeadlineMs());
        return;
    }
    // Bytes moved either way count; a sent upload waits for its answer as a question does.
    struct Moved
    {
        qint64 sent = 0;
        qint64 received = 0;
        // The sum of both directions at the previous tick; the difference from it is what moved in
        // one window.
        qint64 atLastLook = 0;
        // Latched once, so that later progress reports do not restart the clock below.
        bool uploadDone = false;
        QElapsedTimer sinceUploadDone;
    };
    // Shared by the three lambdas below and freed with the last of them.
    auto moved = std::make_shared<Moved>();
    QObject::connect(reply, &QNetworkReply::downloadProgress, timer,
                     [moved](qint64 received, qint64) { moved->received = received; });
    QObject::connect(reply, &QNetworkReply::uploadProgress, timer, [moved](qint64 sent, qint64 total) {
        moved->sent = sent;
        // Asking for a positive total keeps the closing report of 0 of 0 from counting as a
        // finished upload.
        if (total > 0 && sent >= total && !moved->uploadDone) {
            moved->uploadDone = true;
            moved->sinceUploadDone.start();
        }
    });
    const int window = RateWindowMs();
    // Multiplied before dividing, so windows under a second keep their share: 1024 bytes a second
    // give 30720 for 30000 ms and 512 for 500 ms.
    const qint64 floor = MinimumBytesPerSecond() * window / 1000;
    QObject::connect(timer, &QTimer::timeout, reply, [moved, floor, stop]() {
        const qint64 now = moved->sent + moved->received;
        // With 80000 bytes at the last look and 100000 now, the step is 20000, below the default
        // floor of 30720, and the transfer ends.
        const qint64 step = now - moved->atLastLook;
        moved->atLastLook = now;
        // Once the body is sent nothing moves until the service answers, so the rate test would
        // end a healthy wait; the deadline counts instead. It is looked at only on a tick, so the
        // end can come up to about one window late.
        if (moved->uploadDone && moved->received == 0) {
            if (moved->sinceUploadDone.elapsed() > RequestDeadlineMs())
                stop("deadline");
            return;
        }
        if (step < floor)
            stop("rate");
    });
    // Repeats until the reply is gone. The first window starts now, so time spent connecting
    // counts in it.
    timer->start(window);
}

QString WarrowNetwork::StoppedText(const QNetworkReply& reply, const QString& service)
{
    // The marks are read before the error code, because an abort by Watch also leaves
    // OperationCanceledError and would pass for a silent service.
    const QString why = reply.property(kStoppedProperty).toString();
    if (why == QLatin1String("deadline"))
        return QObject::tr("The %1 service did not complete its reply within %2 seconds; the request was ended. "
                           "Please check your connection and try again.")
            .arg(service)
            .arg(RequestDeadlineMs() / 1000.0);
    if (why == QLatin1String("rate"))
        return QObject::tr("The transfer from the %1 service was slower than %2 bytes a second for %3 seconds; it "
                           "was ended. Please check your connection and try again.")
            .arg(service)
            .arg(MinimumBytesPerSecond())
            .arg(RateWindowMs() / 1000.0);
    // Qt ends a reply that stays silent past the transfer time-out with a cancel: one that was not
    // cut off for its length went quiet.
    if (reply.error() == QNetworkReply::TimeoutError
        || (reply.error() == QNetworkReply::OperationCanceledError && !WasCutOff(reply)))
        return QObject::tr("The %1 service did not answer within %2 seconds. Please check your connection and try "
                           "again.")
            .arg(service)
            .arg(TransferTimeoutMs() / 1000.0);
    // Other network errors, and replies cut off for length, are left for the caller to word.
    return {};
}

bool WarrowNetwork::WasCutOff(const QNetworkReply& reply)
{
    // A bound above zero reads as true, and a reply without the property as false.
    return reply.property(kCutOffProperty).toBool();
}

qint64 WarrowNetwork::CutOffAt(const QNetworkReply& reply)
{
    return reply.property(kCutOffProperty).toLongLong();
}

QNetworkAccessManager* WarrowNetwork::ManagerFor(QObject* owner)
{
    // Without an owner nothing is looked up: each call makes a new manager with no parent, which
    // is then the caller's to delete.
    if (owner != nullptr) {
        // Direct children only, so a manager belonging to an object further down is not borrowed.
        if (auto* found = owner->findChild<QNetworkAccessManager*>(QLatin1String(kManagerName),
                                                                   Qt::FindDirectChildrenOnly))
            return found;
    }
    auto* manager = new QNetworkAccessManager(owner);
    manager->setObjectName(QLatin1String(kManagerName));
    return manager;
}

QNetworkRequest WarrowNetwork::Request(const QUrl& url)
{
    QNetworkRequest request(url);
    // A redirect therefore comes back as a finished 3xx reply, which ReplyFailure describes
    // together with its target.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Ends a silence, not a slow reply; StoppedText recognises the cancel it leaves.
    request.setTransferTimeout(TransferTimeoutMs());
    return request;
}

QHttpPart WarrowNetwork::TextPart(const QString& name, const QString& text)
{
    QHttpPart part;
    part.setRawHeader("Content-Disposition", Disposition(name).toUtf8());
    part.setBody(text.toUtf8());
    return part;
}

// The part returned has no body yet. The caller sets one, and length has to match it because it is
// sent as the part's Content-Length.
QHttpPart WarrowNetwork::FilePart(const QString& name, const QString& fileName, qint64 length)
{
    QHttpPart part;
    part.setRawHeader("Content-Type", "application/octet-stream");
    part.setRawHeader("Content-Disposition",
                      QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(name, fileName).toUtf8());
    part.setRawHeader("Content-Length", QByteArray::number(length));
    return part;
}

QString WarrowNetwork::Decode(const QByteArray& bytes)
{
    // Text sent with a terminating zero loses it and whatever follows: "ok", a zero byte and
    // "rest" give "ok". Without a zero, the whole array is decoded.
    const int zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}

bool WarrowNetwork::ReadBounded(QNetworkReply* reply, QByteArray& buffer, qint64 limit)
{
    // Nothing can be read from a closed reply, such as an aborted one, and that is no overflow.
    if (reply == nullptr || !reply->isOpen())
        return true;
    const QByteArray more = reply->readAll();
    // Widened to 64 bits before adding, so the sum cannot overflow an int. With a limit of 10 and
    // 6 bytes held, 4 more are kept, while 5 more are dropped whole and the buffer stays at 6.
    if (qint64(buffer.size()) + more.size() > limit) {
        reply->setProperty(kCutOffProperty, limit);
        // The finished handlers run inside this call, so the caller's end-of-reply code comes
        // before its own handling of false.
        reply->abort();
        return false;
    }
    buffer += more;
    return true;
}

void WarrowNetwork::LimitReadAhead(QNetworkReply* reply, qint64 bytes)
{
    // The second call below has reply as its context, so it is dropped if the reply is deleted
    // first.
    reply->setReadBufferSize(bytes);
    // A reply with a body to send starts its request from a queued call, and a size given before
    // that never reaches the network thread: it then hands over whatever arrives, hundreds of
    // megabytes from a fast sender before the first readyRead. Given again once the request has
    // started, the size holds.
    QMetaObject::invokeMethod(
        reply, [reply, bytes] { reply->setReadBufferSize(bytes); }, Qt::QueuedConnection);
}

void WarrowNetwork::RefuseAnnouncedLength(QNetworkReply* reply, qint64 limit)
{
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit]() {
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        // A reply that announces no length passes here and is bounded only while it is read. A
        // length equal to the limit is allowed, and one that has already ended is not marked.
        if (known && length > limit && reply->isRunning()) {
            reply->setProperty(kCutOffProperty, limit);
            reply->abort();
        }
    });
}

// Tests the causes from the most certain to the least: our own length mark, our own time limits,
// the HTTP status, then the network error. Our aborts also leave a network error, and a reply cut
// off midway still has a good status, so another order would name the wrong cause.
QString WarrowNetwork::ReplyFailure(const QNetworkReply& reply, const QString& service, const QByteArray& body,
                                   qint64 cutOffAt)
{
    // The abort of a reply cut off for its length reports the error at once, before the reader that
    // cut it off has returned to tell its caller: the mark on the reply itself is what holds.
    if (cutOffAt <= 0)
        cutOffAt = CutOffAt(reply);
    if (cutOffAt > 0)
        return QObject::tr("The %1 service sent a reply longer than %2 bytes, which is no answer of it; the reply "
                           "was dropped.")
            .arg(service)
            .arg(cutOffAt);
    const QString stopped = StoppedText(reply, service);
    if (!stopped.isEmpty())
        return stopped;
    // Zero when no response headers came, which the tests further down use to tell a broken reply
    // from a service that never answered.
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && (status < 200 || status > 299)) {
        // With an empty reason phrase the text would end in "404 ."; the replace closes that gap.
        QString text = QObject::tr("The %1 service answered with HTTP status %2 %3.")
                           .arg(service)
                           .arg(status)
                           .arg(reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                           .replace(QLatin1String(" ."), QLatin1String("."));
        // The target may be relative, so it is resolved against the request's address before it is
        // shown.
        const QUrl target = reply.attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (status >= 300 && status < 400 && target.isValid())
            text += QLatin1Char(' ')
                    + QObject::tr("It sends the request on to %1, where it is not followed.")
                          .arg(reply.url().resolved(target).toString(QUrl::RemoveUserInfo));
        // An error page may be long and spread over many lines, so white space is collapsed and
        // 300 characters are kept.
        const QString words = Decode(body).simplified().left(300);
        if (!words.isEmpty())
            text += QStringLiteral("\n\n") + QObject::tr("It said: %1").arg(words);
        return text;
    }
    switch (reply.error()) {
    case QNetworkReply::NoError:
        return {};
    case QNetworkReply::SslHandshakeFailedError: {
        // Filled by Watch. Without reasons the handshake error falls through to the general texts
        // below.
        const QStringList reasons = reply.property(kSslErrorsProperty).toStringList();
        if (!reasons.isEmpty())
            return QObject::tr("Zuno did not connect to the %1 service: the certificate of the server %2 is not "
                               "trusted by this system (%3). Nothing was sent to it.")
                .arg(service, reply.url().host(), reasons.join(QLatin1String("; ")));
        break;
    }
    default:
        break;
    }
    // Headers came: the service was reached and the connection broke off during its reply.
    if (status != 0) {
        // Only a 2xx status with a network error gets this far, since other statuses returned
        // above.
        bool known = false;
        const qint64 promised = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        // body has to hold all that was read for the count to be right: 4 bytes held of 10
        // promised reads as 4 of 10. Without an announced length no count is given.
        if (known && promised > body.size())
            return QObject::tr("The connection to the %1 service broke off before its reply was complete, after %2 "
                               "of its %3 bytes: %4")
                .arg(service)
                .arg(body.size())
                .arg(promised)
                .arg(reply.errorString());
        return QObject::tr("The connection to the %1 service broke off before its reply was complete: %2")
            .arg(service, reply.errorString());
    }
    // Bytes of the request went out: the service was reached, and the connection closed before it
    // answered. The count is the last one the network layer reported, which may lag behind.
    const qint64 sent = reply.property(kUploadSentProperty).toLongLong();
    // Both counts are 0 for a reply without Watch or without a body, and the last text is then
    // used.
    const qint64 total = reply.property(kUploadTotalProperty).toLongLong();
    // 600 of 1000 bytes means cut off during the upload; 1000 of 1000 means the request went out
    // and no answer came.
    if (sent > 0 && sent < total)
        return QObject::tr("The upload to the %1 service was cut off: the connection closed after at least %2 of its "
                           "%3 bytes had been sent, and the service gave no answer (%4).")
            .arg(service)
            .arg(sent)
            .arg(total)
            .arg(reply.errorString());
    if (sent > 0)
        return QObject::tr("The connection to the %1 service was cut off once the request's %2 bytes had been sent, "
                           "before the service answered (%3).")
            .arg(service)
            .arg(total)
            .arg(reply.errorString());
    return QObject::tr("Zuno cannot reach the %1 service: %2").arg(service, reply.errorString());
}

bool WarrowNetwork::IsSafeName(const QString& name)
{
    // Two dots are refused anywhere, so "a..b" fails as well as "..". The leading dot also rules
    // out "." and hidden files.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        // The category test adds the control characters from 0x80 to 0x9f, which the two number
        // tests leave out. Spaces and percent signs are allowed, since FileUrl encodes them.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f
            || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QUrl WarrowNetwork::FileUrl(const QString& server, const QString& folder, const QStringList& segments,
                            const QString& suffix)
{
    QString text = server;
    // Trailing slashes go, so that the one added below does not make an empty path segment.
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    text += QLatin1Char('/') + folder;
    for (int i = 0; i < segments.size(); ++i) {
        // Checked on the raw name, before encoding turns a slash into %2F and hides it from the
        // test.
        if (!IsSafeName(segments[i]))
            return {};
        // Only the last segment gets the suffix, and it is encoded with it: folder "lib", segments
        // "a b" and "c" and suffix ".x" give "/lib/a%20b/c.x" after the server. Without segments
        // the suffix is not used.
        const QString segment = i + 1 == segments.size() ? segments[i] + suffix : segments[i];
        text += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    }
    // Strict parsing makes a malformed server address an invalid QUrl instead of repairing it, and
    // RefusalFor then refuses it.
    return QUrl(text, QUrl::StrictMode);
}

} // namespace ka
