#pragma once

#include "document/Document.h"
#include "geometry/primitives/AABoundingBox.h"
#include "gl/BitmapFontRenderer.h"
#include "gl/FxaaPass.h"
#include "gl/OffscreenRendererSource.h"
#include "gl/SceneRenderer.h"
#include "gl/Viewport.h"
#include "lighting/BackgroundRenderer.h"
#include "view/FloorGridPass.h"
#include "view/FloorReflectionPass.h"
#include "view/PointSelectionOverlay.h"
#include "view/SelectionOutlinePass.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QPointF>
#include <QSharedPointer>
#include <QString>
#include <QTimer>
#include <QVector2D>
#include <QVector>

#include <functional>

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QKeyEvent;
class QMimeData;
class QMouseEvent;
class QWheelEvent;

namespace ka {

class Environment;
class Exception;
class FrameBuffer;
class Gizmo;
class RenderViewPresenter;
class Texture;
struct SegmentHit;

/// \brief The real-time 3D view of the main window: shows the open document, follows its
/// signals, plays the time line back and fits the camera.
///
/// One frame routine (DrawFrame) serves the screen and the off-screen renderer's tiles: into the
/// view's own frame buffer go the background, the mirrored scene, the scene, the selection
/// outline, the foreground, the gizmo and the point-editor overlay; the picture then reaches the
/// target through the FXAA pass and the frame-rate line goes on top. A frame that fails never
/// takes the program down: its error is shown once in the status bar and the frame is skipped.
class RenderView : public OffscreenRendererSource
{
    Q_OBJECT

public:
    /// Display switches, ORed into the flags of every viewport the view draws.
    enum ViewFlags
    {
        WireframeFlag = 0x8,
        NormalsFlag = 0x10,
        HiddenMeshesFlag = 0x40,
        DebugTexturesFlag = 0x80,
        NoDepthPeelingFlag = 0x200,
        FrameRateFlag = 0x400,
    };
    static constexpr int kPlaybackInterval = 100;

    RenderView(const QSharedPointer<Document>& document, int mode, QWidget* parent);
    ~RenderView() override;

    void SetDocument(const QSharedPointer<Document>& document);
    const QSharedPointer<Document>& GetDocument() const { return m_document; }

    void DrawFrame(const Viewport& viewport, const TimeLineFrame& frame) override;

    // Camera operations of the presenters; each tells the document's listeners and repaints.
    void MoveCamera(const QVector3D& position);
    /// Clamped to [2, 10000].
    void SetCameraDistance(float z);
    /// How far a wheel turn moves the camera, per unit of its angle: wheel up (away from the
    /// user) brings the camera closer unless the preference says otherwise.
    static float WheelZoomDirection();
    void SetCameraPitch(float pitch);
    /// Wrapped into [0, 360).
    void SetCameraYaw(float yaw);
    void SetGizmo(const QSharedPointer<Gizmo>& gizmo);
    void ClearGizmo();
    const QSharedPointer<Gizmo>& CurrentGizmo() const { return m_gizmo; }
    /// With apply, fits the camera to every model (no repaint).
    void FitCamera(bool apply);

    // Display switches; they change the bit only.
    void SetWireframe(bool on);
    void SetShowNormals(bool on);
    void SetShowHidden(bool on);
    void SetShowDebugTextures(bool on);
    /// On clears the sorted-transparency bit, off sets it.
    void SetDepthPeeling(bool on);
    void SetShowDebugText(bool on);
    int ViewFlagBits() const { return m_viewFlags; }

    // The presenter stack: every mouse, wheel and key event goes to the last presenter.
    /// Makes a presenter of the mode the active one; a mode without a presenter changes nothing.
    void PushPresenter(int mode, int temporary);
    /// Removes the active presenter; with keepLast, never the only one.
    void PopPresenter(bool keepLast);
    int PresenterCount() const { return m_presenters.size(); }
    /// Null when the stack is empty.
    QSharedPointer<RenderViewPresenter> ActivePresenter() const;

    // Picking.
    /// Appends the ids under the ray to selection (flags: 1 cycle behind the selection, 2 add to
    /// it) and every id below them to hierarchy; both stay as they are when nothing is hit.
    void Pick(const QVector3D& origin, const QVector3D& direction, const int& flags, QVector<uint>& selection,
              QVector<uint>& hierarchy);
    /// Changes the document's selection from a click (flags as Pick's, plus 8 for nodes).
    void ClickSelect(const QVector3D& origin, const QVector3D& direction, const int& flags);
    /// Whether the hit lies on the printed rectangle of a label drawn over its node.
    bool LabelAtHit(const SegmentHit& hit, uint& labelId) const;
    /// The widget position (y down) of a world point under the matrices and viewport of the view's
    /// last frame (its context is made current for them).
    QVector2D WorldToScreen(const QVector3D& point) const;

    // Drops of library items and templates.
    enum DropKinds
    {
        MaterialDropKind = 30,
        ModelDropKind = 31,
        NoDropKind = 32,
    };
    /// The template kind of a drop text (0 to 29, exact names), 30 for a material, 31 for a
    /// library model, 32 for anything else.
    static int DropKind(const QString& text);
    /// Opens a template's dialog (templateData and modelIndex to edit a model again), applies a
    /// library material under the position or adds a library model.
    void DropAction(int kind, const QString& text, const QPointF& position, const QByteArray& templateData,
                    int modelIndex);
    /// A library item's path when it names an existing file of the suffix inside the shared data
    /// folder or inside the library's active alternative folder; empty otherwise.
    static QString LibraryItemPath(const QString& path, const QString& suffix);
    /// The first local PDF or AI file a drop carries; empty when it carries none.
    static QString DroppedArtwork(const QMimeData* data);
    /// A dropped artwork file: the face under the position is selected and the document asked
    /// to make the file a label there.
    void DropArtwork(const QString& path, const QPointF& position);
    /// What a click at the view position would select, and the objects below it.
    void PickAt(const QPointF& position, QVector<uint>& selection, QVector<uint>& hierarchy);

    /// One playback step of elapsedMs wall-clock milliseconds on the document's time line.
    void AdvancePlayback(qint64 elapsedMs);
    bool IsPlaying() const { return m_playbackTimer.isActive(); }

    // What the last frame used, for tests and diagnostics.
    const AABoundingBox& SceneBounds() const { return m_sceneBounds; }
    float NearPlane() const { return m_near; }
    float FarPlane() const { return m_far; }
    const QSharedPointer<FrameBuffer>& ViewFrameBuffer() const { return m_frameBuffer; }
    const FloorReflectionPass& ReflectionPass() const { return m_reflectionPass; }
    const FloorGridPass& FloorGrid() const { return m_floorGrid; }
    const SelectionOutlinePass& OutlinePass() const { return m_outlinePass; }
    const PointSelectionOverlay& PointOverlay() const { return m_pointOverlay; }
    SceneRenderer& Renderer() { return m_sceneRenderer; }
    /// The text of the frame-rate line the last frame drew (empty when none).
    const QString& FrameRateText() const { return m_frameRateText; }
    /// Failures shown in the status bar since the view was made.
    int ReportedFailures() const { return m_reportedFailures; }
    /// Whether the last frame was lit by the environment's irradiance and specular maps.
    bool HasLightingMaps() const { return m_specularMap && m_irradianceMap; }

public Q_SLOTS:
    void modelAdded(int index);
    void modelRemoved(int index);
    void modelChanged();
    void selectionChanged(const QVector<uint>& selection, const QVector<uint>& selectionHeirarchy);
    void redrawView();
    void fitToScreen();
    void labelMaterialChanged(uint labelID);
    void baseMaterialChanged(int modelIndex, int materialIndex);
    void allLabelMaterialsChanged();
    void ResetVBOs(const QVector<uint>& ids);
    void ResetIBOs(const QVector<uint>& ids);
    void timeLineTimeChanged(float time);
    void timeLineTimeChangedNoTime();
    void timeLineElementTimeUpdated(int index, float previousTime);
    void playbackFlagsChanged(AnimPlaybackFlags flags);
    void userTransformChanged();
    void cartonFoldAngleChanged(uint modelId, uint edgeId, float angle);
    void ShelfModelDataChanged(uint id);
    void SetSelectedPointMesh(int modelIndex, int meshIndex);
    void SetSelectedPointIndexes(const QVector<int>& points, const QVector<int>& triangleIndices);
    void ClearSelectedPoints();
    void actionTriggered(QAction* action);
    void singleShotDragTimeout();
    void EditTemplateFromData(int modelIndex);

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;

private:
    void CreateFrameBuffer(const QRect& tile, bool alpha);
    void UpdateLightingMaps();
    void ApplyLabelPlacements();
    void DrawFrameRate(const QSize& size, const QElapsedTimer& clock);
    void FrameTimeChanged();
    /// Runs a step that touches GL with the view's context current; a failure is reported.
    void Guarded(const std::function<void()>& step);
    void ReportFailure(const Exception& failure);
    void MakeContextCurrent();
    SceneRenderer::SceneFrame MakeSceneFrame(const Viewport& vp, const TimeLineFrame& frame) const;

    QSharedPointer<Document> m_document;
    QVector<QMetaObject::Connection> m_documentConnections;
    int m_initialised = 0;
    QSharedPointer<FrameBuffer> m_frameBuffer;
    Viewport m_viewport;
    BackgroundRenderer m_backgroundRenderer;
    SceneRenderer m_sceneRenderer;
    FloorReflectionPass m_reflectionPass;
    FloorGridPass m_floorGrid;
    FxaaPass m_fxaaPass;
    SelectionOutlinePass m_outlinePass{3.0f};
    QSharedPointer<Texture> m_specularMap;
    QSharedPointer<Texture> m_irradianceMap;
    QSharedPointer<Texture> m_backgroundMap;
    quint32 m_environmentRevision = 0;
    /// The document whose environment the maps were made from (F2: a replaced document or a new
    /// environment record with an equal revision still gets new maps).
    const Document* m_mapsDocument = nullptr;
    quint32 m_mapsSpecularHash = 0;
    bool m_mapsMade = false;
    bool m_mapsFullQuality = true;
    QSharedPointer<Gizmo> m_gizmo;
    int m_viewFlags = 0;
    QTimer m_playbackTimer;
    QElapsedTimer m_playbackClock;
    QVector<QSharedPointer<RenderViewPresenter>> m_presenters;
    /// The mode of the stack's bottom presenter, made again for a new document.
    int m_presenterMode = 0;
    bool m_dropPending = false;
    int m_dropKind = 32;
    QString m_dropText;
    QPointF m_dropPosition;
    QElapsedTimer m_frameClock;
    bool m_frameTimeSmoothing = true;
    float m_lastFrameTime = 0.0f;
    float m_meanFrameTime = 0.0f;
    int m_framesCounted = 0;
    BitmapFontRenderer m_fontRenderer;
    bool m_boundsDirty = true;
    AABoundingBox m_sceneBounds;
    PointSelectionOverlay m_pointOverlay;

    qint64 m_frameId = 0;
    float m_near = 2.0f;
    float m_far = 1000.0f;
    QString m_frameRateText;
    QString m_lastFailure;
    int m_reportedFailures = 0;
};

} // namespace ka
