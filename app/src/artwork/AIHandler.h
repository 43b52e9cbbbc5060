#pragma once

#include "artwork/IPServer.h"

#include <QByteArray>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace ka {

class ByteBuffer;
class Document;

/// \brief Keeps the document's labels in step with an outside artwork editor's plug-in.
///
/// It opens the local server the plug-ins connect to, has the chosen editor started, waits for
/// its plug-in to announce a compatible version, then sends the labels when they change, answers
/// the plug-in's messages and asks it to save before project operations that need its data.
class AIHandler : public QObject, public IPServer::Link
{
    Q_OBJECT

public:
    /// Starts the editor of a kind (0 Illustrator, 2 PackZ with its folder); false with error set
    /// when it could not be started.
    using Launcher = std::function<bool(int kind, const QString& packZFolder, QString& error)>;

    /// waitTickMs: the wait for the plug-in ticks at this interval (76 ticks at most); quietMs: how
    /// long the server lets a cut message wait for its rest.
    AIHandler(QSharedPointer<Document> document, QObject* parent = nullptr,
              const QString& serverName = QStringLiteral("kaRendererServer"), int waitTickMs = 2000,
              int quietMs = 2000);
    ~AIHandler() override;

    void SetDocument(QSharedPointer<Document> document);
    void SetEditorKind(int kind);
    /// Replaces how editors are started (the platform's launchers by default).
    void SetLauncher(Launcher launcher);
    void ConnectEditor();
    bool SendLabelUpdate();
    bool OpenInEditor(const QString& path, int labelId);
    bool SendOpenRequest();
    /// False when the caller must wait for the editor's answer.
    bool RequestEditorSave(int reason);
    /// The reason of the last save request, kept until the window has resumed what waited for it.
    int SaveReason() const { return m_saveReason; }
    void SetSaveReason(int reason) { m_saveReason = reason; }
    void CloseLink();
    const IPServer* Server() const { return m_server.get(); }
    QString EditorName() const { return m_editorName; }

    // IPServer::Link
    void ProcessMessage() override;
    void SetConnected(bool connected) override;
    bool IsConnected() const override { return m_connected; }
    int PacketMajorVersion() const override;
    void MessageDropped(int bytes) override;

public Q_SLOTS:
    void on_timeout();
    void userLabelChanged(uint id);
    void userRebuildLabels();
    void LayerChanged(uint labelId, uint layerId);

private:
    int SendLabelDataSet();
    int SendBuffer();
    void Status(const QString& text, int timeoutMs);
    void ProcessVersion();
    void ProcessNewLabel();
    void ProcessDistortionGrid();

    QSharedPointer<Document> m_document;
    std::unique_ptr<ByteBuffer> m_buffer;
    std::unique_ptr<IPServer> m_server;
    QString m_serverName;
    int m_quietMs;
    Launcher m_launcher;
    bool m_connected = false;
    QTimer m_waitTimer;
    int m_ticks = 0;
    QByteArray m_pendingOpenPath;
    int m_pendingOpenLabelId = 0;
    bool m_openPending = false;
    bool m_awaitingNewLabel = false;
    bool m_afterNewLabel = false;
    QString m_editorName = QStringLiteral("Illustrator");
    int m_editorKind = 0;
    int m_launchedKind = 0;
    int m_saveReason = 0;
};

} // namespace ka
