#include "artwork/AIHandler.h"

#include "common/AppGlobals.h"
#include "common/PlatformHelpers.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "document/commands/AddLabel.h"
#include "document/commands/UpdateLabelArtwork.h"
#include "model/ByteBuffer.h"
#include "model/DistortionGridRequest.h"
#include "model/EditorLabelPacket.h"
#include "model/Label.h"
#include "model/EditorMessageCodes.h"

#include <QCoreApplication>
#include <QSettings>
#include <QWidget>

#include <utility>

namespace ka {

namespace {

constexpr int kWaitTicks = 76;
// The largest grid the link computes: more points than this get an empty answer.
constexpr quint64 kMostGridPoints = 1000 * 1000;

QString LinkText(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

QVariant LinkSetting(const QString& key, const QVariant& fallback)
{
    QSettings* settings = AppGlobals::Settings();
    return settings ? settings->value(key, fallback) : fallback;
}

bool LaunchEditorOfKind(int kind, const QString& packZFolder, QString& error)
{
    if (kind == 0)
        return LaunchIllustrator(error);
    if (kind == 2)
        return LaunchPackZ(packZFolder, error);
    error.clear();
    return false;
}

// The plug-ins this program speaks with: 1 to 4 with any minor, and 5.0 (the program's own).
bool CompatiblePluginVersion(qint32 major, qint32 minor)
{
    return (major >= 1 && major < 5) || (major == 5 && minor <= 0);
}

} // namespace

AIHandler::AIHandler(QSharedPointer<Document> document, QObject* parent, const QString& serverName,
                     int waitTickMs, int quietMs)
    : QObject(parent)
    , m_buffer(std::make_unique<ByteBuffer>(1024, 1024))
    , m_serverName(serverName)
    , m_quietMs(quietMs)
    , m_launcher(LaunchEditorOfKind)
{
    m_waitTimer.setInterval(waitTickMs);
    connect(&m_waitTimer, &QTimer::timeout, this, &AIHandler::on_timeout);
    SetDocument(std::move(document));
    SetEditorKind(LinkSetting(QStringLiteral("MainWin/ArtworkRendererType"), 0).toInt());
}

AIHandler::~AIHandler() = default;

void AIHandler::SetDocument(QSharedPointer<Document> document)
{
    if (m_document)
        m_document->disconnect(this);
    m_document = std::move(document);
    if (!m_document)
        return;
    Document* d = m_document.data();
    connect(d, &Document::labelChanged, this, &AIHandler::userLabelChanged);
    connect(d, &Document::labelAdded, this, &AIHandler::userLabelChanged);
    connect(d, &Document::labelRemoved, this, &AIHandler::userLabelChanged);
    connect(d, &Document::doubleSidedChanged, this, &AIHandler::userLabelChanged);
    connect(d, &Document::layerChanged, this, &AIHandler::LayerChanged);
    connect(d, &Document::rebuildLabels, this, &AIHandler::userRebuildLabels);
}

void AIHandler::SetEditorKind(int kind)
{
    if (kind == 0)
        m_editorName = QStringLiteral("Illustrator");
    else if (kind == 1)
        m_editorName = QStringLiteral("Zuno PDF Editor");
    else if (kind == 2)
        m_editorName = QStringLiteral("PackZ");
    m_editorKind = kind;
}

void AIHandler::SetLauncher(Launcher launcher)
{
    m_launcher = std::move(launcher);
}

void AIHandler::ConnectEditor()
{
    if (m_editorKind == 1)
        return;
    QWidget* window = qobject_cast<QWidget*>(parent());
    if (!m_server) {
        m_server = std::make_unique<IPServer>(m_serverName, m_buffer.get(), this, nullptr, m_quietMs);
        if (!m_server->Problem().isEmpty())
            Status(m_server->Problem(), 0);
        if (!m_server->IsListening()) {
            m_server.reset();
            Prompt::Warning(window, LinkText("%1 Connection Error").arg(m_editorName),
                            LinkText("Failed to launch the Communications Server for %1").arg(m_editorName));
            return;
        }
    }
    QString error;
    QString folder;
    if (m_editorKind == 2) {
        folder = LinkSetting(QStringLiteral("Preferences/PackZ/location"), QString()).toString();
        if (folder.isEmpty()) {
            Prompt::Warning(window, LinkText("PackZ launch path not set"),
                            LinkText("As the PackZ application path is version dependent, the path must be set in "
                                     "preferences before the application can be launched.\n\nPlease open "
                                     "'Preferences' and set the application path."));
            return;
        }
    }
    const bool launched = (m_editorKind == 0 || m_editorKind == 2) && m_launcher(m_editorKind, folder, error);
    if (launched)
        m_launchedKind = m_editorKind;
    if (!launched) {
        Prompt::Warning(window, LinkText("%1 ConnectionError").arg(m_editorName), error);
        return;
    }
    m_waitTimer.start();
}

void AIHandler::on_timeout()
{
    if (m_ticks < kWaitTicks) {
        if (m_connected) {
            m_waitTimer.stop();
            m_ticks = 0;
            if (!m_awaitingNewLabel)
                SendLabelDataSet();
        }
    } else {
        m_waitTimer.stop();
        m_ticks = 0;
        Prompt::Critical(nullptr, LinkText("AI Launch Error"),
                         LinkText("Error: Failed to get a return from %1\n\nSolution: %1 might be starting up. Try "
                                  "waiting a few seconds or until %2 has started then try again")
                             .arg(m_editorName, m_editorName));
    }
    ++m_ticks;
}

void AIHandler::userLabelChanged(uint)
{
    if (m_connected && !m_awaitingNewLabel)
        SendLabelDataSet();
}

void AIHandler::userRebuildLabels()
{
    userLabelChanged(0);
}

void AIHandler::LayerChanged(uint, uint) {}

bool AIHandler::SendLabelUpdate()
{
    if (m_awaitingNewLabel)
        return true;
    return SendLabelDataSet() > 0;
}

int AIHandler::SendLabelDataSet()
{
    if (!m_document)
        return 0;
    m_buffer->Rewind();
    m_document->WriteLabelDataSet(*m_buffer, m_afterNewLabel);
    const int written = SendBuffer();
    if (written > 0)
        m_afterNewLabel = false;
    return written;
}

int AIHandler::SendBuffer()
{
    return m_server ? m_server->Send(*m_buffer) : -1;
}

void AIHandler::SetConnected(bool connected)
{
    m_connected = connected;
    if (m_document)
        Q_EMIT m_document->aiConnectionStatus(connected ? 1 : 0);
}

int AIHandler::PacketMajorVersion() const
{
    return m_document ? int(m_document->editorVersionMajor) : 5;
}

void AIHandler::MessageDropped(int bytes)
{
    Status(LinkText("Dropped %1 bytes of an incomplete message from %2").arg(bytes).arg(m_editorName), 5000);
}

void AIHandler::Status(const QString& text, int timeoutMs)
{
    if (m_document)
        Q_EMIT m_document->updateStatus(text, timeoutMs);
}

void AIHandler::ProcessMessage()
{
    if (!m_document)
        return;
    m_buffer->Rewind();
    qint32 code = 0;
    if (!m_buffer->GetInt32(code))
        return;
    if (code == EditorCode::kVern) {
        ProcessVersion();
    } else if (code == EditorCode::kZuno) {
        Status(LinkText("Receiving update from %1.... Please Wait").arg(m_editorName), 0);
        // The artwork arrives as one undo step; a packet that does not read whole still reports
        // that nothing came, but leaves no step.
        const EditorLabelPacket packet = m_document->ReadEditorPacket(*m_buffer);
        if (packet.records.empty())
            m_document->ApplyArtworkUpdate(packet, m_editorName, m_launchedKind, false);
        else
            DocCmd::PushOrRun(UpdateLabelArtwork::FromEditor(m_document, packet, m_editorName, m_launchedKind, false));
    } else if (code == EditorCode::kNewl) {
        ProcessNewLabel();
    } else if (code == EditorCode::kDstd) {
        ProcessDistortionGrid();
    }
}

void AIHandler::ProcessVersion()
{
    qint32 major = 0;
    qint32 minor = 0;
    if (!m_buffer->GetInt32(major) || !m_buffer->GetInt32(minor))
        return;
    if (!CompatiblePluginVersion(major, minor)) {
        // The pair of the last compatible plug-in stays: sets keep their layout.
        SetConnected(false);
        Prompt::Critical(nullptr, QStringLiteral("AI Plugin Version Mismatch"),
                         QStringLiteral("The plugin version %1.%2, did not match the applications version %3.%4")
                             .arg(major)
                             .arg(minor)
                             .arg(5)
                             .arg(0));
        return;
    }
    m_document->editorVersionMajor = uint(major);
    m_document->editorVersionMinor = uint(minor);
    SetConnected(true);
    if (m_openPending && !m_pendingOpenPath.isEmpty() && m_pendingOpenLabelId != 0)
        SendOpenRequest();
    m_openPending = false;
    m_pendingOpenPath.clear();
    m_pendingOpenLabelId = 0;
}

void AIHandler::ProcessNewLabel()
{
    Status(LinkText("Receiving New Label from %1.... Please Wait").arg(m_editorName), 0);
    QCoreApplication::processEvents();
    // The packet follows the code; its first record becomes a label on the selection, as one undo
    // step.
    m_buffer->Rewind();
    qint32 code = 0;
    m_buffer->GetInt32(code);
    EditorLabelPacket packet{int(m_document->editorVersionMajor), int(m_document->editorVersionMinor)};
    Label label;
    int modelIndex = -1;
    if (!packet.Read(*m_buffer) || !m_document->LabelFromEditor(packet, &label, &modelIndex, nullptr)) {
        Status(LinkText("Add Label Failed"), 3000);
        return;
    }
    DocCmd::PushOrRun(new AddLabel(m_document, modelIndex, label));
    const uint newLabelId = m_document->LabelById(label.id) ? label.id : 0;
    if (newLabelId == 0) {
        Status(LinkText("Add Label Failed"), 3000);
        return;
    }
    m_awaitingNewLabel = false;
    m_afterNewLabel = true;
    SendLabelDataSet();
    if (newLabelId != 0)
        m_document->SetSelection({newLabelId}, {newLabelId});
    Status(LinkText("Label added successfully"), 3000);
}

void AIHandler::ProcessDistortionGrid()
{
    DistortionGridRequest request;
    request.Read(*m_buffer);
    QVector<QPointF> points;
    const bool bounded = quint64(request.columns) * request.rows <= kMostGridPoints;
    if (bounded && (request.style == 0 || request.style == 3)) {
        const float scale = float(request.influence) / 100.0f;
        m_document->LabelDistortionGrid(uint(request.labelId), request.columns, request.rows,
                                        QRectF(request.x1, request.y1, request.x2 - request.x1, request.y2 - request.y1),
                                        int(request.style), scale, points);
    }
    request.points.clear();
    for (const QPointF& p : points)
        request.points.push_back({float(p.x()), float(p.y())});
    m_buffer->Rewind();
    m_buffer->PutInt32(EditorCode::kDstd);
    request.Write(*m_buffer);
    SendBuffer();
}

bool AIHandler::OpenInEditor(const QString& path, int labelId)
{
    m_pendingOpenPath = path.toUtf8();
    m_pendingOpenLabelId = labelId;
    m_awaitingNewLabel = true;
    if (!m_connected) {
        m_openPending = true;
        ConnectEditor();
        return true;
    }
    return SendOpenRequest();
}

bool AIHandler::SendOpenRequest()
{
    if (m_pendingOpenPath.isEmpty())
        return false;
    m_buffer->Rewind();
    m_buffer->PutInt32(EditorCode::kQpen);
    m_buffer->PutString(m_pendingOpenPath.toStdString());
    m_buffer->PutInt32(m_pendingOpenLabelId);
    m_buffer->PutInt32(LinkSetting(QStringLiteral("Preferences/textureSize"), 1024).toInt());
    m_buffer->PutChar(1);
    SendBuffer();
    m_buffer->Rewind();
    return true;
}

bool AIHandler::RequestEditorSave(int reason)
{
    m_saveReason = reason;
    if (!m_connected)
        return true;
    static const char* const kSaveTexts[] = {
        "The software will now save the %1 file data. \n\nPlease check no warnings appear in %1 whilst saving. If "
        "they do please respond to the warnings or the AI file data will not save.",
        "Visibility has been changed on items that have unsaved %1 Label data. \n\nLabel data will now be saved, "
        "please check %1 for warnings and respond to them or the Label data will not save.",
        "One or more items you are duplicating have unsaved %1 Label data. \n\nLabel data will now be saved, please "
        "check %1 for warnings and respond to them or the Label data will not save.",
        "One or more items you are converting have unsaved %1 Label data. \n\nLabel data will now be saved, please "
        "check %1 for warnings and respond to them or the Label data will not save.",
        "The label you are pasting has unsaved %1 Label data. \n\nLabel data will now be saved, please check %1 for "
        "warnings and respond to them or the Label data will not save.",
    };
    if (reason == 0)
        return true;
    if (reason >= 1 && reason <= 5)
        Prompt::Warning(nullptr,
                        (reason == 1 ? LinkText("%1 Save Data") : LinkText("%1 Save Label Data")).arg(m_editorName),
                        LinkText(kSaveTexts[reason - 1]).arg(m_editorName));
    m_buffer->Rewind();
    m_buffer->PutInt32(reason == 2 ? EditorCode::kVisc : EditorCode::kSave);
    SendBuffer();
    return false;
}

void AIHandler::CloseLink()
{
    if (m_server) {
        m_server->DisconnectAll();
        // The server may be inside its hand-over (a message box of a message): let it return first.
        IPServer* server = m_server.release();
        server->setParent(this);
        server->deleteLater();
    }
    m_waitTimer.stop();
    SetConnected(false);
}

} // namespace ka
