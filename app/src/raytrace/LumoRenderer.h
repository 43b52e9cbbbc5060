#pragma once

#include "raytrace/loader/Handle.h"

#include "geometry/MeshUndisplacer.h"
#include "gl/GeometryBackfaceCull.h"

#include <QHash>
#include <QList>
#include <QMatrix4x4>
#include <QMutex>
#include <QPair>
#include <QSemaphore>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QVector>

#include <atomic>
#include <functional>

class QColor;
class QImage;
class QVector2D;

namespace ka {

class FloatImage;
class Label;
class LumoRendererObserver;
class Material;
class Mesh;
class Model;
class NodeModifier;
class WorkItem;

/// \brief The thread that owns the ray tracer's device, scene and camera and renders
/// progressively into the device's frame buffer.
///
/// Small changes are posted as commands: they queue under the mutex, wake the thread and abort the
/// render in progress, and the thread applies everything queued before it renders again. Heavy
/// changes (camera type, geometry, environment lighting) are direct operations that stop the
/// thread first and then call the plug-in on the caller's thread, so the plug-in never sees two
/// threads at once; the caller posts TriggerRender afterwards.
class LumoRenderer : public QThread
{
    Q_OBJECT

public:
    /// The view-dependent clean-up of the scene for a beautify mode, run on the renderer thread
    /// (Beautify unless replaced, as tests do to watch the modes).
    using BeautifyPass = std::function<void(LumoRenderer& renderer, int mode)>;
    /// (model index, material index) or (label identifier, side: 1 front, 2 back, 3 both).
    using GeometryKey = QPair<int, int>;

    LumoRenderer(int rendererId, int resourceShare = 80, int textureSize = 4096, int openGLTextureMode = 0,
                 int deviceModeB = 1);
    ~LumoRenderer() override;

    // Posting operations: any thread.
    void TriggerRender();
    void SetCameraResolution(const QSize& size);
    void SetCameraMatrix(const QMatrix4x4& matrix);
    void SetCameraFOV(float fov);
    void SetNumRenderSamples(int count);
    void SetSamplingStrategy(int strategy);
    void UpdateMaterial(int model, int material, const Material& value);
    void UpdateLabelMaterial(const Label& label, const QVector<NodeModifier>& modifiers, const Material& front,
                             const Material& back);
    void SetEnvironmentMatrix(const QMatrix4x4& matrix, bool force = false);
    void SetLightingCorrection(float diffuseBrightness, float contrast, float brightness, float saturation, float hue);
    void ClearBackplate();
    void SetBackplateColour(const QColor& first, const QColor& second);
    void SetBackplateBitmap(const QImage& image);
    void SetBackplateBitmapCoords(const QVector2D& first, const QVector2D& second);
    void SetBackplateForegroundBitmap(const QImage& image);
    /// Rebuilds the floor (rebuild), or posts its settings; false when there is no floor, or when
    /// its height would change (the caller then translates the geometry again).
    bool SetFloor(bool rebuild, bool floorFlag, bool reflective, float opacity, float depth, float offset);
    /// Turns beautifying off (posting mode 0) when it is on.
    void ResetBeautify();

    // Direct operations: the caller's thread, the renderer stopped where needed.
    /// Replaces the scene by models 0 .. count - 1: one geometry per visible mesh instance in
    /// world coordinates (node overrides of the current frame applied), the label meshes, and
    /// the tables that find them per (model, material) and (label, side). beautifyMode (bits:
    /// 1 reshape displaced meshes, 2 cull back faces) is kept for the view-dependent passes.
    void UpdateGeometry(Model* models, int count, const QHash<int, QMatrix4x4>& overrides, int beautifyMode);
    void SetCamera(const QString& type);
    void SetEnvironmentLighting(const FloatImage& image);
    const unsigned char* MapFramebuffer(int* width, int* height, int* rowLength);
    void UnmapFramebuffer();
    unsigned int GetOGLTexture();
    void SetRenderFlags(int flags);
    int GetRenderFlags();
    void AddObserver(LumoRendererObserver* observer);
    void RemoveObserver(LumoRendererObserver* observer);
    /// Interrupts the render and lets the loop end; with wait, returns once the thread finished.
    /// Every render started before it is stale from then on (see Serial).
    void Stop(bool wait);
    /// The thread still runs, told to stop: a TriggerRender now keeps it going or starts it again.
    bool Stopping();
    /// The serial that the renders started since the last Stop send their frames with: a frame
    /// that carries a smaller one belongs to a render that was stopped.
    quint64 Serial() const { return m_serial.load(); }
    /// Stops, drops every queued command and releases all plug-in objects.
    void Shutdown();

    // The scene the translation fills (renderer stopped).
    /// The device, created on first need.
    lu::Device Device();
    /// The scene, created on first need.
    lu::Scene Scene();
    lu::Camera Camera() const { return m_camera; }
    lu::Geometry Floor() const { return m_floor; }
    float FloorHeight() const { return m_floorHeight; }
    QSize RenderSize() const { return m_renderSize; }
    int MaxTextureWidth() const { return m_maxTextureWidth; }
    int MaxTextureHeight() const { return m_maxTextureHeight; }
    void SetLowestPoint(float y) { m_lowestPoint = y; }
    /// Adds a geometry (its reference passes to the renderer) to the entry of (model, material).
    void AddModelGeometry(int model, int material, lu::Geometry geometry);
    /// Adds a geometry (its reference passes to the renderer) to the entry of (label, side).
    void AddLabelGeometry(int label, int side, lu::Geometry geometry);
    QList<lu::Geometry> ModelGeometries(int model, int material) const;
    QList<lu::Geometry> LabelGeometries(int label, int side) const;
    QList<GeometryKey> ModelGeometryKeys() const { return m_modelGeometries.keys(); }
    QList<GeometryKey> LabelGeometryKeys() const { return m_labelGeometries.keys(); }
    float LowestPoint() const { return m_lowestPoint; }
    /// The camera matrix posted last (identity until the first).
    QMatrix4x4 CameraMatrix();
    int BeautifyMode() const { return m_beautifyMode; }
    void SetBeautifyMode(int mode) { m_beautifyMode = mode; }
    void SetBeautifyPass(BeautifyPass pass) { m_beautifyPass = std::move(pass); }
    bool BeautifyTimerActive() const { return m_beautifyTimer.isActive(); }

    /// The name of the loaded plug-in library with that identifier, or an empty text.
    static QString RendererName(int identifier);

Q_SIGNALS:
    void created();
    /// Each frame carries the serial of the render it comes from (Serial).
    void intermediateRenderAvailable(float progress, quint64 serial);
    void finalRenderAvailable(quint64 serial);
    void renderError(int code);
    void currentTaskChanged(const QString& task);

protected:
    void run() override;

private Q_SLOTS:
    void on_beautifyTimeout();

private:
    /// Appends item under the mutex, wakes the thread and aborts the render in progress.
    void Post(WorkItem* item);
    void AbortRender();
    void CreateDevice();
    void BuildFloor(float height, bool floorFlag, bool reflective, float opacity);
    void Apply(WorkItem* item);
    void ApplyMaterial(int model, int material, const Material& value);
    void ApplyLabelMaterial(const Label& label, const QVector<NodeModifier>& modifiers, const Material& front,
                            const Material& back);
    void ReleaseGeometries();
    void ClearBeautifyRecords();
    lu::Geometry BuildMeshGeometry(const QMatrix4x4& world, const QMatrix4x4& hinge, const Mesh& mesh,
                                   const QVector<QVector3D>& positions, const QVector<QVector3D>& normals);
    void TranslateLabels(Model* models, int count, const QHash<int, QMatrix4x4>& overrides);
    /// The view-dependent clean-up (mode 0 restores what translation wrote).
    void Beautify(int mode);
    static void RenderCallback(float progress, void* user);

    struct CulledMesh
    {
        int meshId;
        lu::Geometry geometry;
        QMatrix4x4 world;
    };
    struct DisplacedMesh
    {
        int meshId;
        lu::Geometry geometry;
        QMatrix4x4 world;
        QMatrix4x4 hinge;
    };

    QMutex m_mutex;
    QSemaphore m_wake{0};
    bool m_stop = false;
    std::atomic<quint64> m_serial{0};
    /// The serial of the render in progress (renderer thread only).
    quint64 m_renderSerial = 0;
    /// The thread has left its loop (under the mutex) and is returning from run().
    bool m_leaving = false;
    QList<WorkItem*> m_queue;
    lu::Device m_device;
    lu::Scene m_scene;
    lu::Camera m_camera;
    int m_rendererId;
    int m_resourceShare;
    QString m_cameraType;
    float m_lowestPoint = 0.0f;
    lu::Geometry m_floor;
    float m_floorHeight = 0.0f;
    QSize m_renderSize;
    QSize m_lastSize{-1, -1};
    QMatrix4x4 m_lastCameraMatrix;
    float m_lastFov = 0.0f;
    QMatrix4x4 m_lastEnvironmentMatrix;
    int m_maxTextureWidth;
    int m_maxTextureHeight;
    QHash<GeometryKey, QList<lu::Geometry>> m_modelGeometries;
    QHash<GeometryKey, QList<lu::Geometry>> m_labelGeometries;
    QSet<LumoRendererObserver*> m_observers;
    int m_openGLTextureMode;
    int m_deviceModeB;
    int m_beautifyMode = 0;
    QTimer m_beautifyTimer;
    BeautifyPass m_beautifyPass;
    QList<DisplacedMesh> m_displaced;
    QHash<int, MeshUndisplacer> m_reshapers;
    QList<CulledMesh> m_culled;
    QHash<int, GeometryBackfaceCull> m_cullers;
    /// The camera matrix the thread applied last (what the beautify pass looks along).
    QMatrix4x4 m_appliedCameraMatrix;
};

} // namespace ka
