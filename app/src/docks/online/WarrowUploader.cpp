/*
 * Builds a multipart form from an item file, its icon and the sign-in, posts it and reports how it
 * ended. PrepareUpload must succeed before StartUpload does anything; a non-null m_form is the
 * sign that it did. Once posted, the form belongs to the reply, and the reply's signals drive the
 * rest: bytes gather in m_bytes, errors in m_error, and the end of the request emits fileUploaded.
 * Destruction of the reply then triggers the removal of the upload folder.
 */
#include "docks/online/WarrowUploader.h"

#include "docks/online/WarrowNetwork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>

#include <memory>
#include <utility>

namespace ka {

WarrowUploader::WarrowUploader(const WebLibraryItem& item, QObject* parent) : QObject(parent), m_item(item) {}

// Frees a form that was prepared but not posted. After StartUpload the pointer is null and the
// reply owns the form.
WarrowUploader::~WarrowUploader()
{
    delete m_form;
}

// "chair.v2.mdl" gives "chair"; a name that begins with a dot gives an empty job name.
QString WarrowUploader::JobName(const QString& itemFile)
{
    const QString fileName = QFileInfo(itemFile).fileName();
    return fileName.section(QLatin1Char('.'), 0, 0);
}

bool WarrowUploader::PrepareUpload(const QUrl& serverUrl, const QString& userName, const QString& password,
                                   const QString& uploadFolder, const QString& itemFile, const QString& iconFile)
{
    m_uploadFolder = uploadFolder;
    // A repeated call drops the earlier form first, so after a failure StartUpload finds null and
    // cannot send old content.
    delete m_form;
    m_form = nullptr;
    if (!QFileInfo(uploadFolder).isDir() || !QFileInfo(itemFile).isFile() || !QFileInfo(iconFile).isFile()) {
        m_error = tr("The files to upload are missing.");
        return false;
    }
    // An empty text means no refusal. It also clears the error of an earlier attempt, which
    // matters because fileUploadFinished treats any text in m_error as failure.
    m_error = WarrowNetwork::RefusalFor(serverUrl);
    if (!m_error.isEmpty())
        return false;
    m_url = serverUrl;

    auto form = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    const auto text = [&form](const char* name, const QString& value) {
        form->append(WarrowNetwork::TextPart(QLatin1String(name), value));
    };
    text("username", userName);
    text("passname", password);
    text("jobname", JobName(itemFile));
    text("accountid", m_item.accountId);
    text("variantid", m_item.variantId);
    text("datasize", QString::number(m_item.dataSize));
    text("metadata", m_item.metadata);
    for (const auto& [name, path] : {std::pair{"uploadedfile", itemFile}, std::pair{"iconfile", iconFile}}) {
        // A part does not own its body device, so each file is a child of the form and lives as
        // long as it. On the early return below, the form's deletion also closes the files already
        // opened.
        auto* file = new QFile(path, form.get());
        if (!file->open(QIODevice::ReadOnly)) {
            m_error = tr("Unable to read %1").arg(path);
            return false;
        }
        // Only the base name travels: the service has no business with the local folders.
        QHttpPart part = WarrowNetwork::FilePart(QLatin1String(name), QFileInfo(path).fileName(), file->size());
        part.setBodyDevice(file);
        form->append(part);
    }
    // Handed over only when both files are open, so a half-built form is not kept.
    m_form = form.release();
    return true;
}

void WarrowUploader::StartUpload()
{
    // Does nothing without a prepared form or while an earlier reply still exists.
    if (m_form == nullptr || m_reply)
        return;
    QNetworkAccessManager* manager = WarrowNetwork::ManagerFor(parent());
    m_reply = manager->post(WarrowNetwork::Request(m_url), m_form);
    // The network manager does not take ownership of the form, which must outlive the transfer; as
    // a child of the reply it is deleted with it.
    m_form->setParent(m_reply);
    m_form = nullptr;
    WarrowNetwork::LimitReadAhead(m_reply, 256 * 1024);
    WarrowNetwork::Watch(m_reply, WarrowNetwork::Pace::Transfer);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        // Once a read fails, m_overflow stays set and later data is no longer collected.
        if (!m_overflow && !WarrowNetwork::ReadBounded(m_reply, m_bytes, WarrowNetwork::kMaxReplyBytes))
            m_overflow = true;
    });
    connect(m_reply, &QNetworkReply::finished, this, &WarrowUploader::fileUploadFinished);
    connect(m_reply, &QObject::destroyed, this, &WarrowUploader::replyDestroyed);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &WarrowUploader::uploadError);
    connect(m_reply, &QNetworkReply::uploadProgress, this, &WarrowUploader::uploadProgress);
}

// Emits the error signal only. Where the reply also finishes, fileUploadFinished still follows
// with its own signal.
void WarrowUploader::uploadError(QNetworkReply::NetworkError code)
{
    if (m_reply) {
        m_error = WarrowNetwork::ReplyFailure(*m_reply, QStringLiteral("Warrow"), m_bytes);
        if (m_error.isEmpty())
            m_error = m_reply->errorString();
    } else {
        m_error.clear();
    }
    Q_EMIT fileUploadedError(code, m_error);
}

void WarrowUploader::uploadProgress(qint64 sent, qint64 total)
{
    // The network layer ends every upload with a report of 0 of 0: that is no step back to nothing.
    if (total > 0)
        Q_EMIT uploadFraction(float(double(sent) / double(total)));
}

void WarrowUploader::fileUploadFinished()
{
    QNetworkReply* reply = m_reply;
    if (reply == nullptr)
        return;
    // Collects what arrived since the last readyRead, so that the text is complete before it is
    // judged.
    if (!m_overflow && !WarrowNetwork::ReadBounded(reply, m_bytes, WarrowNetwork::kMaxReplyBytes))
        m_overflow = true;
    // The whole reply judges: its status with the service's words, or how the connection ended.
    const QString failure = WarrowNetwork::ReplyFailure(*reply, QStringLiteral("Warrow"), m_bytes,
                                                        m_overflow ? WarrowNetwork::kMaxReplyBytes : 0);
    if (!failure.isEmpty())
        m_error = failure;
    // Deletion is deferred, so the reply remains valid while the slots of this signal run. It
    // leads to replyDestroyed later.
    reply->deleteLater();
    // On failure the text is empty and the reason is in ErrorText(), so a receiver has to check
    // that too.
    Q_EMIT fileUploaded(this, m_uploadFolder, m_error.isEmpty() ? WarrowNetwork::Decode(m_bytes) : QString());
}

void WarrowUploader::replyDestroyed()
{
    // The form's files are children of the reply: only now are they closed and removable.
    QDir folder(m_uploadFolder);
    // QDir takes an empty path as the current directory, so without the first test the recursive
    // removal would hit the working directory.
    if (m_uploadFolder.isEmpty() || !folder.exists())
        return;
    if (!folder.removeRecursively())
        Q_EMIT fileRemovalError(m_uploadFolder);
}

} // namespace ka
