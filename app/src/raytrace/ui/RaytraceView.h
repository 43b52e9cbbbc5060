#pragma once

#include "raytrace/LumoRenderer.h"

#include "gl/Viewport.h"
#include "scene/BackgroundLock.h"
#include "scene/TimeLineFrame.h"

#include <QOpenGLWidget>
#include <QPoint>
#include <QSet>
#include <QSharedPointer>
#include <QTimer>
#include <QVector2D>
#include <QVector>

namespace ka {

class Document;
class Progress;
class ShaderProgram;
class Texture;

/// \brief The OpenGL widget that shows the ray-traced picture of the open document.
///
/// It owns one renderer thread bound to one plug-in library, follows the document through its
/// signals (camera and material changes as commands, geometry as a full translation, bursts of
/// changes coalesced by a 1000 ms timer) and draws each frame the renderer reports as a
/// full-window textured quad. Dragging orbits and the wheel zooms the document's camera.
/// Stills for other parts of the program come from OffscreenRender, which waits on an observer
/// of the renderer.
class RaytraceView : public QOpenGLWidget
{
    Q_OBJECT

public:
    /// Bits of the pending changes.
    enum PendingChange : int {
        CameraModelChange = 1,
        CameraChange = 2,
        SceneChange = 4,
        BackplateChange = 8,
        EnvironmentChange = 16,
    };

    RaytraceView(QSharedPointer<Document> document, int libraryId, QWidget* parent = nullptr);
    ~RaytraceView() override;

    void SetDocument(QSharedPointer<Document> document);
    void Start();
    void Stop();
    /// Stops and shows the grey placeholder at the next paint.
    void StopAndClear();
    void SetNumSamples(int count);
    /// The last frame taken from the renderer (the frame texture read back).
    QImage GrabFrame();
    /// Renders one still of size with the camera; a valid background colour replaces the
    /// backplate. Returns the frame reached when progress is cancelled, and a null image when the
    /// renderer reports an error. The view's camera and size are restored on every path.
    QImage OffscreenRender(const QSize& size, const TimeLineFrame::CameraDesc& camera, const QColor& background,
                           Progress& progress);

    bool IsRunning() const { return m_running; }
    /// Running and not yet at the final frame of its picture.
    bool IsRendering() const { return m_running && !m_finished; }
    LumoRenderer& Renderer() { return m_renderer; }
    /// The sample count of a "LumoRenderer/SamplesIndex" value (32 outside the list).
    static int SampleCount(int index);

Q_SIGNALS:
    void intermediateRenderAvailable(float progress);
    void finalRenderAvailable();
    void renderError(int code);
    void currentTaskChanged(const QString& task);

public Q_SLOTS:
    void on_timeLineElementContentsChanged();
    void on_rendererCreated();
    void on_intermediateRenderAvailable(float progress);
    void on_finalRenderAvailable();
    void on_renderError(int code);
    void on_sceneChange();
    void on_labelMaterialChanged(uint labelID);
    void on_baseMaterialChanged(int modelIndex, int materialIndex);
    void on_labelMoved(uint);
    void on_allLabelArtworkChanged();
    void on_environmentChange();
    void on_environmentRotated();
    void on_environmentColCorrectionChange();
    void on_interactiveEnvironmentChange();
    void on_interactiveEnvironmentRotated();
    void on_timelineTimeChange();
    void on_nodeMatrixChange(uint);
    void on_backgroundColourChanged();
    void on_useBackgroundChanged();
    void on_imageAlignmentChanged();
    void on_shadowLightsChanged();
    void on_floorReflectonsChanged();
    void on_shelfModelDataChanged(uint);
    void on_timedOperationDone();
    void on_flexibilityChanged();
    void on_hideRearFacingRTElementsChanged(bool hide);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void initializeGL() override;
    void paintGL() override;

private:
    bool ApplyChanges(int mask);
    /// While stopped, adds bits to the pending changes and says so.
    bool DeferWhileStopped(int bits);
    void UpdateBaseMaterials();
    void UpdateLabelMaterials();
    void UpdateBackplateCoords();
    void PushBackground();
    void PushEnvironmentMatrix();
    void PushLightingCorrection();
    void PushCamera();
    bool PushFloor(bool rebuild);
    void PushSceneChange(int mask);
    void ChangedApplied(bool changed);
    void Timed(int operation);
    void CarryOut(int operation);
    QSize FrameSize() const;

    QSharedPointer<Document> m_document;
    LumoRenderer m_renderer;
    Viewport m_viewport;
    QSharedPointer<ShaderProgram> m_decalShader;
    QSharedPointer<Texture> m_placeholderTexture;
    bool m_showPlaceholder = true;
    QSharedPointer<Texture> m_frameTexture;
    unsigned int m_pluginTexture = 0;
    bool m_offscreen = false;
    /// Document changes whose coalescing timers fired during an off-screen render: carried out
    /// once it is done, as if they had come just after it.
    QVector<int> m_heldOperations;
    bool m_firstFrameRequested = false;
    int m_displayFlags = 0;
    bool m_running = false;
    /// Running, and the renderer's last frame was final: it renders again only when asked.
    bool m_finished = false;
    int m_pendingChanges = 0;
    QSet<quint64> m_changedBaseMaterials;
    QSet<quint32> m_changedLabels;
    BackgroundLock m_backgroundLock;
    QVector<QVector2D> m_backgroundOffsets = QVector<QVector2D>(4);
    QPoint m_pressPosition;
    QPoint m_lastPosition;
    bool m_dragging = false;
    QTimer m_operationTimer;
    int m_timedOperation = 0;
    bool m_sharesTexture = false;
};

} // namespace ka
