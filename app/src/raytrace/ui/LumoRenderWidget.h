#pragma once

#include "ui_lumoRender.h"

#include <QSharedPointer>
#include <QSize>
#include <QTimer>
#include <QWidget>

class QAction;

namespace ka {

class Document;
class RaytraceView;

/// \brief The ray-trace panel: the ray-trace view in a preview group, Start/Pause, a one-line
/// status, the options menu (hide rear-facing labels and displacement, snapshot) and the sample
/// count list; a hidden message box collects the plug-in loader's log lines.
///
/// It picks the renderer library from "Preferences/lumoLocal", hands the render-node list to a
/// distributed renderer, and starts and stops the view by posting events to it. Without a
/// renderer library it holds no view and its controls do nothing.
class LumoRenderWidget : public QWidget, public Ui_lumoRenderClass
{
    Q_OBJECT

public:
    LumoRenderWidget(QSharedPointer<Document> document, QWidget* parent = nullptr);
    ~LumoRenderWidget() override;

    void SetDocument(QSharedPointer<Document> document);
    void RecreateRenderer();
    void StopRaytracer();
    QSize RenderSize() const;
    RaytraceView* View() const;
    bool IsRunning() const { return m_running; }
    QAction* HideRearFacingAction() const { return m_hideRearFacing; }
    QAction* SnapshotAction() const { return m_snapshot; }

    /// The renderer identifier a "Preferences/lumoLocal" value stands for (1 -> 101, other values
    /// below 100 -> 102).
    static int ConfiguredRenderer(int stored);
    /// The name shown for a renderer identifier.
    static QString RendererDisplayName(int identifier);

public Q_SLOTS:
    void on_pauseButton_clicked();
    void on_samplesComboBox_currentIndexChanged(int index);
    void startRaytracer();
    void takeSnapShotTriggered();
    void enableHideRearFacingActionTriggered();
    void on_visibilityChanged(bool visible);
    void on_intermediateRenderAvailable(float progress);
    void on_finalRenderAvailable();
    void on_renderError(int code);
    void on_currentTaskChanged(const QString& task);

protected:
    bool event(QEvent* event) override;

private:
    void CreateRenderer();
    /// Running or stopped as the button shows it; stopped also drops a Start still waiting.
    void SetRunning(bool running);
    void SetStatus(const QString& text);
    static void AppendRendererMessage(const char* source, const char* text, void* user);

    QSharedPointer<Document> m_document;
    QWidget* m_parent;
    /// What the distributed renderer said went wrong with the last failed frame.
    QString m_renderError;
    bool m_running = false;
    bool m_refilling = false;
    /// The delay between a Start click and the start posted to the view.
    QTimer m_startTimer;
    QAction* m_hideRearFacing = nullptr;
    QAction* m_snapshot = nullptr;
};

} // namespace ka
