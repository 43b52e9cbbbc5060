#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace ka {

class Document;
class JobRenderer;
class RendermanInfo;

/// \brief A job-sharing job of the hot folder: its views and frames ray-traced at the record's
/// size, archived and uploaded to the service with the program's own client, under the account the
/// record names and the password the main window left for it in the credential store.
class SharingUpload
{
public:
    enum class Outcome
    {
        Uploaded,
        Failed,
        Stopped,
    };
    using StopCheck = std::function<bool()>;
    /// The fraction of the job done.
    using ProgressReport = std::function<void(double)>;

    SharingUpload(Document& document, const RendermanInfo& info, JobRenderer& renderer);

    /// Checks the account with the service, renders, uploads. reason says why it failed; details
    /// what was sent and the share link.
    Outcome Run(const StopCheck& stop, const ProgressReport& progress, QString* reason, QStringList* details);

private:
    Document& m_document;
    const RendermanInfo& m_info;
    JobRenderer& m_renderer;
};

} // namespace ka
