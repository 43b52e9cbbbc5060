/*
 * Fetches one address through the shared network helpers, either into m_buffer or into a
 * QSaveFile, with m_toBuffer choosing the path. Both paths meet in Start, which wires the reply to
 * the two slots: fileReadyRead takes bytes as they come, and fileDownloadFinished drains the rest,
 * judges the result and emits the final signal. A file download has two steps,
 * PrepareDownloadToFile and then StartDownloadToFile. m_failed and m_error hold the first failure
 * found, and an abort can run fileDownloadFinished inside the call that caused it.
 */
#include "docks/online/WarrowDownloader.h"

#include "docks/online/WarrowNetwork.h"
#include "formats/io/WriteFailure.h"
#include "model/core/ArchiveFormat.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QtEndian>

namespace ka {

WarrowDownloader::WarrowDownloader(const WebLibraryItem& item, QObject* parent) : QObject(parent), m_item(item) {}

WarrowDownloader::~WarrowDownloader()
{
    // Aborting a running reply ends it at once, so fileDownloadFinished runs within this call and
    // drops the file itself.
    if (m_reply)
        m_reply->abort();
    // Still set when a prepared download was never started.
    if (m_file)
        m_file->cancelWriting();
}

bool WarrowDownloader::HasFileMagic(const QByteArray& head)
{
    // The size test comes first because the conversion reads four bytes whatever the array holds.
    return head.size() >= 4 && qFromBigEndian<quint32>(head.constData()) == archive::kMagic;
}

bool WarrowDownloader::IsShort(QNetworkReply* reply) const
{
    // A connection closed early does not always come back as a network error: the promised
    // length is the check that always holds.
    bool known = false;
    const qint64 promised = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    // m_written counts the bytes taken from the reply, so both modes compare what arrived, not
    // what the disk holds.
    const qint64 received = m_toBuffer ? m_buffer.size() : m_written;
    return known && received != promised;
}

void WarrowDownloader::DownloadToBuffer(const QUrl& url)
{
    m_toBuffer = true;
    m_buffer.clear();
    m_url = url;
    m_urlText = url.toString();
    // A refusal is reported from inside this call, so listeners must be connected before it.
    m_error = WarrowNetwork::RefusalFor(url);
    if (!m_error.isEmpty()) {
        Q_EMIT downloadedBuffer(this);
        return;
    }
    Start();
}

bool WarrowDownloader::PrepareDownloadToFile(const QUrl& url, const QString& filePath)
{
    m_toBuffer = false;
    m_filePath = filePath;
    m_url = url;
    m_urlText = url.toString();
    m_error = WarrowNetwork::RefusalFor(url);
    if (!m_error.isEmpty())
        return false;
    // Opened before any request is made, so an unwritable destination costs no transfer.
    m_file = std::make_unique<QSaveFile>(filePath);
    if (!m_file->open(QIODevice::WriteOnly)) {
        m_error = tr("Unable to write to %1").arg(filePath);
        // Without a file, StartDownloadToFile does nothing.
        m_file.reset();
        return false;
    }
    return true;
}

void WarrowDownloader::StartDownloadToFile()
{
    // Only a successful prepare leaves a file, and a running reply blocks a second start.
    if (m_file && !m_reply)
        Start();
}

void WarrowDownloader::Start()
{
    // m_error is already empty here, left so by RefusalFor; fileDownloadFinished relies on that
    // when it derives m_failed from it.
    m_failed = false;
    m_written = 0;
    m_head.clear();
    QNetworkAccessManager* manager = WarrowNetwork::ManagerFor(parent());
    m_reply = manager->get(WarrowNetwork::Request(m_url));
    // The network thread reads no further ahead than this: what arrives faster than the disk takes
    // it waits in the connection, not in memory.
    WarrowNetwork::LimitReadAhead(m_reply, kReadAheadBytes);
    WarrowNetwork::RefuseAnnouncedLength(m_reply, Limit());
    WarrowNetwork::Watch(m_reply, m_toBuffer ? WarrowNetwork::Pace::Answer : WarrowNetwork::Pace::Transfer);
    connect(m_reply, &QNetworkReply::readyRead, this, &WarrowDownloader::fileReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &WarrowDownloader::fileDownloadFinished);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &WarrowDownloader::downloadProgress);
}

void WarrowDownloader::fileReadyRead()
{
    if (!m_reply || m_failed)
        return;
    if (m_toBuffer) {
        // On overflow the abort inside ReadBounded has already run fileDownloadFinished by the
        // time false comes back.
        if (!WarrowNetwork::ReadBounded(m_reply, m_buffer, Limit())) {
            m_failed = true;
            m_error = TooLargeText();
        }
        return;
    }
    // m_reply is tested on every round because the abort below clears it, and the file with it,
    // before the loop continues.
    while (m_reply && m_reply->bytesAvailable() > 0 && !m_failed) {
        const QByteArray bytes = m_reply->read(kReadAheadBytes);
        // The first piece may be shorter than the magic: after 3 bytes, the next piece gives just
        // 1 more.
        if (m_head.size() < 4)
            m_head += bytes.left(4 - m_head.size());
        m_written += bytes.size();
        // Tested before the write, so the temporary file never grows past the limit.
        if (m_written > Limit()) {
            m_failed = true;
            m_error = TooLargeText();
        } else if (m_file->write(bytes) != bytes.size() || !m_file->flush()) {
            // The flush in the condition makes a full disk show at this piece rather than at the
            // commit.
            m_failed = true;
            m_error = WriteFailureText(m_file.get(), m_filePath);
        }
        // m_failed and m_error are set before this, so the nested fileDownloadFinished keeps the
        // reason and reads nothing more.
        if (m_failed)
            m_reply->abort();
    }
}

QString WarrowDownloader::CutOffText(QNetworkReply* reply) const
{
    bool known = false;
    const qint64 promised = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    const qint64 received = m_toBuffer ? m_buffer.size() : m_written;
    if (known)
        return tr("The download of %1 was cut off after %2 of its %3 bytes.").arg(m_urlText).arg(received).arg(promised);
    return tr("The download of %1 was cut off after %2 bytes.").arg(m_urlText).arg(received);
}

qint64 WarrowDownloader::Limit() const
{
    return m_toBuffer ? WarrowNetwork::kMaxBufferBytes : WarrowNetwork::MaxFileBytes();
}

QString WarrowDownloader::TooLargeText() const
{
    // Four significant digits: the buffer limit shows as 8, a limit of 2 GB as 2048.
    return tr("The file at %1 is larger than %2 MB, more than an online library file can be; the download was "
              "stopped.")
        .arg(m_urlText)
        .arg(double(Limit()) / (1024 * 1024), 0, 'g', 4);
}

void WarrowDownloader::fileDownloadFinished()
{
    // Kept locally because m_reply is cleared before the reply is released.
    QNetworkReply* reply = m_reply;
    if (reply == nullptr)
        return;
    // Takes bytes that arrived after the last readyRead; without it a complete file could look
    // short.
    fileReadyRead();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An abort for length can arrive here before fileReadyRead has set m_failed, so the mark on
    // the reply decides.
    if (!m_failed && WarrowNetwork::WasCutOff(*reply)) {
        m_failed = true;
        m_error = TooLargeText();
    }
    if (!m_failed) {
        // Asked first, because a reply ended for time also carries a network error. After that,
        // status 200 with 3 of 10 bytes is a cut-off, 404 gives the network's error text, and an
        // unfollowed 302, which is no network error, gives the status text.
        const QString stopped = WarrowNetwork::StoppedText(*reply, QStringLiteral("Warrow"));
        const bool answered = status >= 200 && status <= 299;
        if (!stopped.isEmpty())
            m_error = stopped;
        else if (answered && (reply->error() != QNetworkReply::NoError || IsShort(reply)))
            m_error = CutOffText(reply);
        else if (reply->error() != QNetworkReply::NoError)
            m_error = reply->errorString();
        else if (!answered)
            m_error = tr("The online library answered with HTTP status %1 for %2.").arg(status).arg(m_urlText);
        else if (!m_toBuffer && !HasFileMagic(m_head))
            m_error = tr("Not a valid file %1").arg(m_urlText);
        m_failed = !m_error.isEmpty();
    }
    m_reply = nullptr;
    // Deleted later because this slot runs inside one of the reply's own signals.
    reply->deleteLater();

    if (m_toBuffer) {
        if (m_failed)
            m_buffer.clear();
        Q_EMIT downloadedBuffer(this);
        return;
    }
    bool committed = false;
    if (!m_failed) {
        // Only here is the destination replaced.
        committed = m_file->commit();
        if (!committed)
            m_error = WriteFailureText(m_file.get(), m_filePath);
    } else {
        // After cancelWriting, commit discards the temporary file and leaves the destination as it
        // was.
        m_file->cancelWriting();
        m_file->commit();
    }
    // Released only after WriteFailureText has read the file's error.
    m_file.reset();
    if (committed)
        Q_EMIT downloadedFileToDisk(this, m_filePath);
    else
        Q_EMIT downloadFailed(this, m_error);
}

} // namespace ka
