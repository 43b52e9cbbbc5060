/*
 * Drives a ray-tracing library from a thread of its own: setter calls become WorkItem objects in
 * m_queue, each matched by one permit on the semaphore m_wake, and run() applies them in batches
 * through Apply() before it renders. Queueing a command also aborts the render in progress, so the
 * change shows in the next one. m_mutex guards the queue, the stop flag and the last values sent,
 * while the device, scene and camera handles are used without it, which is why SetCamera and
 * SetEnvironmentLighting stop the thread first. TriggerRender starts the thread, Stop ends it, and
 * neither setters nor SetCamera start it again. Device and scene are created on first use and
 * released by Shutdown.
 */
#include "raytrace/LumoRenderer.h"

#include "raytrace/LabelMaterial.h"
#include "raytrace/LumoRendererObserver.h"
#include "raytrace/MaterialTranslation.h"
#include "raytrace/TextureConversion.h"
#include "raytrace/WorkItem.h"
#include "raytrace/loader/LibraryInfo.h"
#include "raytrace/loader/Loader.h"
#include "raytrace/loader/Wrappers.h"

#include "lighting/image/FloatImage.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <cmath>
#include <cstring>
#include <vector>

namespace ka {

namespace {

// The floor flags are bits that are added together for GeometrySetFlags: a floor that is shown and
// reflective gets 1 + 2 = 3, one that is neither gets 0.
constexpr int kFloorShown = 1;
constexpr int kFloorReflective = 2;
constexpr int kBeautifyDelayMs = 2000;

bool SameMatrix(const QMatrix4x4& a, const QMatrix4x4& b)
{
    // Compares bits, not values: 0.0 and -0.0 count as different, which costs no more than one
    // extra command, and a matrix holding NaN still equals its own copy.
    return std::memcmp(a.constData(), b.constData(), 16 * sizeof(float)) == 0;
}

void LinearColour(const QColor& colour, float rgb[3])
{
    // Decodes display colours with a plain power of 2.2, so a channel of 0.5 becomes about 0.218
    // while 0 and 1 stay as they are. Alpha is not passed on.
    rgb[0] = std::pow(static_cast<float>(colour.redF()), 2.2f);
    rgb[1] = std::pow(static_cast<float>(colour.greenF()), 2.2f);
    rgb[2] = std::pow(static_cast<float>(colour.blueF()), 2.2f);
}

} // namespace

LumoRenderer::LumoRenderer(int rendererId, int resourceShare, int textureSize, int openGLTextureMode,
                           int deviceModeB)
    : m_rendererId(rendererId), m_resourceShare(resourceShare), m_maxTextureWidth(textureSize),
      m_maxTextureHeight(textureSize), m_openGLTextureMode(openGLTextureMode), m_deviceModeB(deviceModeB),
      m_beautifyPass([](LumoRenderer& renderer, int mode) { renderer.Beautify(mode); })
{
    // Single shot, so that each restart by SetCameraMatrix pushes the one pending timeout back
    // instead of adding another.
    m_beautifyTimer.setSingleShot(true);
    connect(&m_beautifyTimer, &QTimer::timeout, this, &LumoRenderer::on_beautifyTimeout);
}

LumoRenderer::~LumoRenderer()
{
    // The thread uses the members and handles of this object, so it has to be finished before they
    // are destroyed; Shutdown waits for that.
    Shutdown();
}

// --- posting -----------------------------------------------------------------------------------

void LumoRenderer::AbortRender()
{
    if (!m_device.IsEmpty())
        lu::DeviceAbortRender(m_device, false);
}

void LumoRenderer::Post(WorkItem* item)
{
    // The abort goes out under the mutex, with the wake-up: the thread looks for wake-ups under
    // the mutex before each render, so an abort can never outlive its command and cut short the
    // render that applies it.
    QMutexLocker lock(&m_mutex);
    // The queue owns the item from here on: run() deletes it after applying it, or Shutdown
    // deletes it unapplied. The item goes in before its permit, so that a woken thread finds it.
    // Nothing here starts the thread; commands posted earlier wait and are applied in the first
    // batch.
    m_queue.append(item);
    m_wake.release();
    AbortRender();
}

void LumoRenderer::TriggerRender()
{
    QMutexLocker lock(&m_mutex);
    // Also takes back a Stop that the thread has not acted on yet; in that case it carries on with
    // its loop and start() below does nothing.
    m_stop = false;
    m_queue.append(new ka::TriggerRender);
    // A thread that has left its loop still counts as running until run() has returned, and
    // start() ignores it until then: the command would wait for a start that never comes. It
    // touches nothing guarded after it said so, so waiting for it under the mutex is safe.
    if (m_leaving) {
        wait();
        m_leaving = false;
    }
    start();
    m_wake.release();
    AbortRender();
}

void LumoRenderer::SetCameraResolution(const QSize& size)
{
    {
        // The lock ends with this block because Post takes the same mutex itself. The other
        // setters that compare with a last value are built the same way.
        QMutexLocker lock(&m_mutex);
        if (size == m_lastSize)
            return;
        m_lastSize = size;
    }
    Post(new ka::SetCameraResolution(size));
}

void LumoRenderer::SetCameraMatrix(const QMatrix4x4& matrix)
{
    {
        QMutexLocker lock(&m_mutex);
        if (SameMatrix(matrix, m_lastCameraMatrix))
            return;
        m_lastCameraMatrix = matrix;
    }
    // Each change of the camera starts the delay anew, so the beautify pass is posted once the
    // camera has kept still for 2000 ms. Without a running thread or with mode 0 no timer is
    // started.
    if (isRunning() && m_beautifyMode != 0)
        m_beautifyTimer.start(kBeautifyDelayMs);
    Post(new ka::SetCameraMatrix(matrix));
}

void LumoRenderer::SetCameraFOV(float fov)
{
    {
        QMutexLocker lock(&m_mutex);
        if (fov == m_lastFov)
            return;
        m_lastFov = fov;
    }
    Post(new ka::SetCameraFOV(fov));
}

void LumoRenderer::SetNumRenderSamples(int count)
{
    Post(new ka::SetNumRenderSamples(count));
}

void LumoRenderer::SetSamplingStrategy(int strategy)
{
    Post(new ka::SetSamplingStrategy(strategy));
}

void LumoRenderer::UpdateMaterial(int model, int material, const Material& value)
{
    Post(new ka::UpdateMaterial(model, material, value));
}

void LumoRenderer::UpdateLabelMaterial(const Label& label, const QVector<NodeModifier>& modifiers,
                                       const Material& front, const Material& back)
{
    Post(new ka::UpdateLabelMaterial(label, modifiers, front, back));
}

void LumoRenderer::SetEnvironmentMatrix(const QMatrix4x4& matrix, bool force)
{
    {
        QMutexLocker lock(&m_mutex);
        // With force the matrix is sent even if it equals the last one, for instance when the
        // scene no longer holds what was sent before.
        if (!force && SameMatrix(matrix, m_lastEnvironmentMatrix))
            return;
        m_lastEnvironmentMatrix = matrix;
    }
    Post(new ka::SetEnvironmentMatrix(matrix));
}

void LumoRenderer::SetLightingCorrection(float diffuseBrightness, float contrast, float brightness, float saturation,
                                         float hue)
{
    // NaN and infinity would pass through fmod as NaN, so they are replaced by 0 beforehand.
    if (!std::isfinite(hue))
        hue = 0.0f;
    // fmod first: a huge angle would otherwise take as many loop turns as it holds turns of 360.
    hue = std::fmod(hue, 360.0f);
    // fmod keeps the sign, so -400 becomes -40 here and then 320. The second loop still matters: a
    // tiny negative angle plus 360 rounds to exactly 360 in a float and has to become 0, to keep
    // the range at 0 up to but excluding 360.
    while (hue < 0.0f)
        hue += 360.0f;
    while (hue >= 360.0f)
        hue -= 360.0f;
    Post(new ka::SetLightingCorrection(diffuseBrightness, contrast, brightness, saturation, hue));
}

void LumoRenderer::ClearBackplate()
{
    Post(new ka::ClearBackplate);
}

void LumoRenderer::SetBackplateColour(const QColor& first, const QColor& second)
{
    Post(new ka::SetBackplateColour(first, second));
}

void LumoRenderer::SetBackplateBitmap(const QImage& image)
{
    Post(new ka::SetBackplateBitmap(image));
}

void LumoRenderer::SetBackplateBitmapCoords(const QVector2D& first, const QVector2D& second)
{
    Post(new ka::SetBackplateBitmapCoords(first, second));
}

void LumoRenderer::SetBackplateForegroundBitmap(const QImage& image)
{
    Post(new ka::SetBackplateForegroundBitmap(image));
}

bool LumoRenderer::SetFloor(bool rebuild, bool floorFlag, bool reflective, float opacity, float depth, float offset)
{
    // The floor lies 0.01 below the lowest point, and the offset counts for a reflective floor
    // alone: with a lowest point of 0 and an offset of -0.5 the height is -0.51 when reflective
    // and -0.01 otherwise.
    const float height = m_lowestPoint - 0.01f + (reflective ? offset : 0.0f);
    // A rebuild creates the geometry at once in the calling thread, whereas a change of look is
    // queued for the renderer thread.
    if (rebuild) {
        BuildFloor(height, floorFlag, reflective, opacity);
        return true;
    }
    // The queued command changes flags and material but moves no vertices. False therefore tells
    // the caller that there is no floor, or none at this height, and that a rebuild is needed. The
    // exact comparison works because equal inputs give the same float.
    if (m_floor.IsEmpty() || m_floorHeight != height)
        return false;
    QMutexLocker lock(&m_mutex);
    m_queue.append(new ka::SetFloor(floorFlag, reflective, opacity, depth));
    m_wake.release();
    AbortRender();
    return true;
}

void LumoRenderer::on_beautifyTimeout()
{
    Post(new ka::BeautifyScene(m_beautifyMode));
}

void LumoRenderer::ResetBeautify()
{
    if (m_beautifyMode == 0)
        return;
    // Clearing the mode first also keeps later camera changes from starting the timer again. The
    // command with mode 0 then tells the renderer thread about the reset.
    m_beautifyMode = 0;
    m_beautifyTimer.stop();
    Post(new ka::BeautifyScene(0));
}

// --- direct operations -------------------------------------------------------------------------

void LumoRenderer::CreateDevice()
{
    // Two independent bits: 1 when the OpenGL texture mode is 1, and 2 when m_deviceModeB is 0, so
    // both together give 3.
    const int flags = (m_openGLTextureMode == 1 ? 1 : 0) + (m_deviceModeB == 0 ? 2 : 0);
    m_device = lu::CreateDevice(m_rendererId, flags, m_resourceShare);
    // The object itself is the user pointer that RenderCallback casts back. The callback is in
    // place and m_device is set before anybody is told, so an observer may call Device() from
    // Created() without creating a second one.
    lu::DeviceRenderCallback(m_device, &LumoRenderer::RenderCallback, this);
    Q_EMIT created();
    for (LumoRendererObserver* observer : qAsConst(m_observers))
        observer->Created();
}

lu::Device LumoRenderer::Device()
{
    if (m_device.IsEmpty())
        CreateDevice();
    return m_device;
}

lu::Scene LumoRenderer::Scene()
{
    // Creating the scene pulls in the device as well, so callers need not call Device() first.
    if (m_scene.IsEmpty())
        m_scene = lu::SceneCreate(Device());
    return m_scene;
}

void LumoRenderer::SetCamera(const QString& type)
{
    Device();
    if (type == m_cameraType)
        return;
    // run() hands m_camera to the library without holding the mutex, so the thread must have ended
    // before the handle is replaced. It stays stopped until the next TriggerRender.
    if (isRunning())
        Stop(true);
    if (!m_camera.IsEmpty()) {
        lu::CameraRelease(m_camera);
        m_camera = {};
        QMutexLocker lock(&m_mutex);
        // The new camera has received no settings yet. Forgetting the last values lets the same
        // matrix or field of view through again, where the setters would otherwise drop them as
        // unchanged; an identity matrix or a field of view of 0 still counts as unchanged.
        m_lastCameraMatrix.setToIdentity();
        m_lastFov = 0.0f;
    }
    // Every type other than "depthoffield" gives a pinhole camera. The requested name is what is
    // remembered, so two different names that both mean pinhole still rebuild the camera.
    m_camera = lu::CameraCreate(m_device, type == QLatin1String("depthoffield") ? "depthoffield" : "pinhole");
    lu::CameraSetParamString(m_camera, "tonemap", "gamma");
    m_cameraType = type;
}

void LumoRenderer::SetEnvironmentLighting(const FloatImage& image)
{
    Device();
    if (isRunning())
        Stop(true);
    lu::Texture texture = FloatImageToTexture(m_device, image, false);
    // Uses m_scene as it stands, so Scene() must have been called before. The reference to the
    // texture made here is given up right after the hand-over.
    lu::SceneSetEnvironmentLighting(m_scene, texture);
    lu::TextureRelease(texture);
}

const unsigned char* LumoRenderer::MapFramebuffer(int* width, int* height, int* rowLength)
{
    // Each successful mapping has to be paired with UnmapFramebuffer. The device is not created on
    // demand here, so it must already exist.
    return lu::DeviceMapFramebuffer(m_device, 0, width, height, rowLength);
}

void LumoRenderer::UnmapFramebuffer()
{
    lu::DeviceUnmapFramebuffer(m_device, 0);
}

unsigned int LumoRenderer::GetOGLTexture()
{
    // Returns 0 instead of creating a device, so asking for the texture early has no side effect.
    if (m_openGLTextureMode != 1 || m_device.IsEmpty())
        return 0;
    return lu::DeviceGetOGLTexture(m_device);
}

void LumoRenderer::SetRenderFlags(int flags)
{
    lu::DeviceSetRenderFlags(Device(), flags);
}

int LumoRenderer::GetRenderFlags()
{
    return lu::DeviceGetRenderFlags(Device());
}

void LumoRenderer::AddObserver(LumoRendererObserver* observer)
{
    // Observers are called directly, not through queued signals: run() calls RenderError() on the
    // renderer thread, and Created() runs on whichever thread first needed the device. Their
    // methods must cope with that.
    m_observers.insert(observer);
}

void LumoRenderer::RemoveObserver(LumoRendererObserver* observer)
{
    m_observers.remove(observer);
}

void LumoRenderer::Stop(bool wait)
{
    m_beautifyTimer.stop();
    {
        QMutexLocker lock(&m_mutex);
        // Reports of the render being stopped may still be on their way (queued for the GUI
        // thread, or sent before the abort lands): from here on they carry an old serial. Counted
        // with the stop flag, so that the thread takes the serial of a render it starts together
        // with the flag that lets it start.
        m_serial.fetch_add(1);
        // A thread already told to stop gets no second command. The TriggerRender queued here
        // serves purely to wake a sleeping thread, and run() takes it out again on its way out.
        if (isRunning() && !m_stop) {
            m_queue.append(new ka::TriggerRender);
            m_stop = true;
            m_wake.release();
            AbortRender();
        }
    }
    // Must not be reached with wait set on the renderer thread itself: isRunning() stays true
    // until run() returns, so the loop would never end.
    if (wait)
        while (isRunning())
            QThread::msleep(20);
}

bool LumoRenderer::Stopping()
{
    QMutexLocker lock(&m_mutex);
    // m_stop stays set after the thread has ended, so it means "stopping" only together with
    // isRunning().
    return m_stop && isRunning();
}

void LumoRenderer::ReleaseGeometries()
{
    for (auto* table : {&m_modelGeometries, &m_labelGeometries}) {
        for (const QList<lu::Geometry>& list : qAsConst(*table))
            for (const lu::Geometry& geometry : list)
                lu::GeometryRelease(geometry);
        table->clear();
    }
    lu::GeometryRelease(m_floor);
    // The empty handle makes SetFloor answer false until the floor is built again.
    m_floor = {};
}

void LumoRenderer::Shutdown()
{
    // The order matters: once the thread has ended nothing else applies commands or renders, so
    // the queue and the handles can go. Geometries are released before their scene, and the scene
    // and camera before the device that made them.
    Stop(true);
    {
        QMutexLocker lock(&m_mutex);
        qDeleteAll(m_queue);
        m_queue.clear();
    }
    lu::CameraRelease(m_camera);
    m_camera = {};
    // With the type forgotten, a later SetCamera of the same type builds a new camera instead of
    // returning early.
    m_cameraType.clear();
    if (!m_scene.IsEmpty()) {
        ReleaseGeometries();
        ClearBeautifyRecords();
        lu::SceneRelease(m_scene);
        m_scene = {};
    }
    lu::DeviceRelease(m_device);
    m_device = {};
}

namespace {

// The floor is the view's shadow catcher: the background (photograph, colours or environment)
// shows through it, darkened where the packs hide the sky; with floor reflections on, the packs'
// mirror image is mixed in at the reflections' opacity, and only then.
void SetFloorLook(lu::Material material, bool reflective, float opacity)
{
    lu::MaterialSetParamBool(material, "passthrough", true);
    lu::MaterialSetParamFloat(material, "reflection", reflective ? opacity : 0.0f);
}

} // namespace

void LumoRenderer::BuildFloor(float height, bool floorFlag, bool reflective, float opacity)
{
    lu::GeometryRelease(m_floor);
    m_floor = lu::GeometryCreate(Scene(), 4, 2);
    int stride = 0;
    if (auto* p = static_cast<float*>(lu::GeometryMapBuffer(m_floor, LU_BUFFER_POSITIONS, &stride))) {
        const float corners[4][2] = {{-1000, -1000}, {1000, -1000}, {-1000, 1000}, {1000, 1000}};
        // The stride counts floats, or ints for the indices, not bytes, since it is used to index
        // the typed pointer. A stride that is not positive is taken as tightly packed, three per
        // element.
        stride = stride > 0 ? stride : 3;
        for (int i = 0; i < 4; ++i) {
            p[i * stride] = corners[i][0];
            p[i * stride + 1] = height;
            p[i * stride + 2] = corners[i][1];
        }
        lu::GeometryUnmapBuffer(m_floor, LU_BUFFER_POSITIONS);
    }
    if (auto* n = static_cast<float*>(lu::GeometryMapBuffer(m_floor, LU_BUFFER_NORMALS, &stride))) {
        stride = stride > 0 ? stride : 3;
        for (int i = 0; i < 4; ++i) {
            n[i * stride] = 0.0f;
            n[i * stride + 1] = 1.0f;
            n[i * stride + 2] = 0.0f;
        }
        lu::GeometryUnmapBuffer(m_floor, LU_BUFFER_NORMALS);
    }
    if (auto* t = static_cast<int*>(lu::GeometryMapBuffer(m_floor, LU_BUFFER_INDICES, &stride))) {
        stride = stride > 0 ? stride : 3;
        // Both triangles share the diagonal between corners 1 and 2 and together cover the square
        // of 2000 by 2000 units.
        const int triangles[2][3] = {{0, 1, 2}, {1, 2, 3}};
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 3; ++k)
                t[i * stride + k] = triangles[i][k];
        lu::GeometryUnmapBuffer(m_floor, LU_BUFFER_INDICES);
    }
    lu::GeometrySetFlags(m_floor, (floorFlag ? kFloorShown : 0) + (reflective ? kFloorReflective : 0));
    lu::Material material = lu::MaterialCreate(m_device, "floor");
    SetFloorLook(material, reflective, opacity);
    lu::GeometrySetMaterial(m_floor, material);
    lu::MaterialRelease(material);
    lu::GeometrySetName(m_floor, "floor");
    // SetFloor compares with this height to decide whether the floor can be kept.
    m_floorHeight = height;
}

void LumoRenderer::AddModelGeometry(int model, int material, lu::Geometry geometry)
{
    // Several geometries may share one model and material; ApplyMaterial gives all of them the
    // same new material. The reference passes to the table, and ReleaseGeometries releases it.
    m_modelGeometries[GeometryKey(model, material)].append(geometry);
}

void LumoRenderer::AddLabelGeometry(int label, int side, lu::Geometry geometry)
{
    m_labelGeometries[GeometryKey(label, side)].append(geometry);
}

QList<lu::Geometry> LumoRenderer::ModelGeometries(int model, int material) const
{
    return m_modelGeometries.value(GeometryKey(model, material));
}

QList<lu::Geometry> LumoRenderer::LabelGeometries(int label, int side) const
{
    return m_labelGeometries.value(GeometryKey(label, side));
}

QMatrix4x4 LumoRenderer::CameraMatrix()
{
    QMutexLocker lock(&m_mutex);
    // This is the matrix last asked for, which may be ahead of m_appliedCameraMatrix while its
    // command is still queued.
    return m_lastCameraMatrix;
}

QString LumoRenderer::RendererName(int identifier)
{
    const int count = lu::EnumerateLibraries(nullptr);
    if (count <= 0)
        return QString();
    std::vector<lu::LibraryInfo> libraries(static_cast<std::size_t>(count));
    // The first call gives the number of entries and the second fills them. The smaller count is
    // used, so that a list that changed in between is not read past the end of the vector.
    const int filled = std::min(count, lu::EnumerateLibraries(libraries.data()));
    for (int i = 0; i < filled; ++i)
        if (libraries[static_cast<std::size_t>(i)].identifier == identifier)
            return QString::fromUtf8(libraries[static_cast<std::size_t>(i)].name);
    return QString();
}

// --- the renderer thread -----------------------------------------------------------------------

void LumoRenderer::run()
{
    // Sleeps until there is a first command; its permit is the one counted by the "+ 1" of the
    // batch below.
    m_wake.acquire();
    m_mutex.lock();
    while (!m_stop) {
        m_mutex.unlock();
        // Takes the permits of everything posted so far, so that a burst of changes costs one
        // render: with three commands waiting, one permit is already taken, extra is 2 and the
        // loop below runs three times.
        const int extra = m_wake.available();
        for (int i = 0; i < extra; ++i)
            m_wake.acquire();
        for (int i = 0; i < extra + 1; ++i) {
            m_mutex.lock();
            // There can be more permits than commands, as Shutdown empties the queue without
            // taking permits back.
            if (m_queue.isEmpty()) {
                m_mutex.unlock();
                continue;
            }
            WorkItem* item = m_queue.takeFirst();
            m_mutex.unlock();
            // Applied without the mutex, so that other threads can go on posting while textures
            // and materials are built.
            Apply(item);
            delete item;
            QMutexLocker lock(&m_mutex);
            // Checked after each command so that a stop need not wait for a long batch; what is
            // left stays in the queue.
            if (m_stop)
                break;
        }
        m_mutex.lock();
        const bool stopping = m_stop;
        // Posted since the batch was drained: its abort may already have gone, so render only
        // after applying it.
        const bool posted = m_wake.available() > 0;
        // Read under the mutex, after the stop flag: a Stop that comes later makes this render
        // stale, one that came earlier was undone by the TriggerRender that cleared the flag.
        m_renderSerial = m_serial.load();
        m_mutex.unlock();
        if (!stopping && !posted) {
            const int result =
                lu::DeviceRender(m_device, m_scene, m_camera, m_renderSize.width(), m_renderSize.height(), nullptr);
            if (result != 0) {
                Q_EMIT renderError(result);
                for (LumoRendererObserver* observer : qAsConst(m_observers))
                    observer->RenderError(result);
            }
        }
        // A stop that cut the batch short has had its wake-up drained with the batch: waiting
        // for another would never end.
        m_mutex.lock();
        // This exit and the loop condition both leave with the mutex held. The clean-up below
        // relies on that and runs under the same lock until the unlock at the end.
        if (m_stop)
            break;
        m_mutex.unlock();
        // Returns at once if something was posted during the batch or the render, otherwise sleeps
        // until the next command. No further render happens without one.
        m_wake.acquire();
        m_mutex.lock();
    }
    // The wake-up Stop queued is the last TriggerRender: drop that one, not an older command an
    // interrupted batch left unapplied (that stays for the next start).
    for (int i = m_queue.size() - 1; i >= 0; --i) {
        // Type 5 is TriggerRender. The search runs from the back because the newest one is the
        // wake-up, and older commands keep their order.
        if (m_queue.at(i)->type == 5) {
            delete m_queue.takeAt(i);
            break;
        }
    }
    // One wake-up per queued command, so that the next start's batch takes all that is left.
    const int missing = m_queue.size() - m_wake.available();
    if (missing > 0)
        m_wake.release(missing);
    else if (missing < 0)
        m_wake.tryAcquire(-missing);
    // Set while the mutex is still held, so TriggerRender either finds the loop alive and able to
    // see its command, or finds this flag and waits for run() to return before starting anew.
    m_leaving = true;
    m_mutex.unlock();
}

void LumoRenderer::RenderCallback(float progress, void* user)
{
    auto* self = static_cast<LumoRenderer*>(user);
    // A command posted in the moment between the thread's last look at the queue and the start
    // of this render had its abort land before the render began: the render ends now, and the
    // thread applies the command and renders again.
    if (progress != 1.0f && self->m_wake.available() > 0)
        lu::DeviceAbortRender(self->m_device, false);
    // A progress of exactly 1 marks the finished image; any other value is an intermediate one.
    // The signals carry the serial this render started with, so a receiver can recognise reports
    // from before a Stop.
    if (progress != 1.0f) {
        Q_EMIT self->intermediateRenderAvailable(progress, self->m_renderSerial);
        for (LumoRendererObserver* observer : qAsConst(self->m_observers))
            observer->IntermediateRenderAvailable(progress);
    } else {
        Q_EMIT self->finalRenderAvailable(self->m_renderSerial);
        for (LumoRendererObserver* observer : qAsConst(self->m_observers))
            observer->FinalRenderAvailable();
    }
}

void LumoRenderer::Apply(WorkItem* item)
{
    // Runs on the renderer thread and does not own the item; run() deletes it afterwards. The type
    // number alone decides the cast, so each number here must match the class that carries it.
    switch (item->type) {
    case 2:
        // No call to the library is needed, as the size is passed along with the next render.
        m_renderSize = static_cast<ka::SetCameraResolution*>(item)->size;
        break;
    case 3:
        m_appliedCameraMatrix = static_cast<ka::SetCameraMatrix*>(item)->matrix;
        lu::CameraSetMatrix(m_camera, m_appliedCameraMatrix.constData());
        break;
    case 4:
        lu::CameraSetFOV(m_camera, static_cast<ka::SetCameraFOV*>(item)->fov);
        break;
    case 5:
        // Nothing to apply: having been woken is enough for run() to render again.
        break;
    case 6:
        lu::DeviceSetNumSamples(m_device, static_cast<ka::SetNumRenderSamples*>(item)->count, 4);
        break;
    case 7: {
        auto* c = static_cast<ka::UpdateMaterial*>(item);
        ApplyMaterial(c->model, c->materialIndex, c->material);
        break;
    }
    case 8:
        lu::SceneSetEnvironmentLightingMatrix(m_scene, static_cast<ka::SetEnvironmentMatrix*>(item)->matrix.constData());
        break;
    case 9:
        lu::SceneClearBackplate(m_scene);
        break;
    case 10: {
        auto* c = static_cast<ka::SetBackplateColour*>(item);
        float first[3], second[3];
        LinearColour(c->first, first);
        LinearColour(c->second, second);
        lu::SceneSetBackplateColour(m_scene, first, second);
        break;
    }
    case 11: {
        lu::Texture texture = ImageToTexture(m_device, static_cast<ka::SetBackplateBitmap*>(item)->image, GammaDecoded, false);
        lu::SceneSetBackplateTexture(m_scene, texture);
        lu::TextureRelease(texture);
        break;
    }
    case 12: {
        auto* c = static_cast<ka::SetBackplateBitmapCoords*>(item);
        // The coordinates have two components while the call takes three floats, so the third is
        // filled with 0.
        const float first[3] = {c->first.x(), c->first.y(), 0.0f};
        const float second[3] = {c->second.x(), c->second.y(), 0.0f};
        lu::SceneSetBackplateTextureCoords(m_scene, first, second);
        break;
    }
    case 13: {
        const QImage& image = static_cast<ka::SetBackplateForegroundBitmap*>(item)->image;
        lu::Texture colour = ImageToTexture(m_device, image, GammaDecoded, false);
        // The foreground needs two textures from the same image, its colour and its alpha, and
        // each is released on its own after the hand-over.
        lu::Texture alpha = AlphaToTexture(m_device, image);
        lu::SceneSetBackplateForegroundTexture(m_scene, colour, alpha);
        lu::TextureRelease(colour);
        lu::TextureRelease(alpha);
        break;
    }
    case 14: {
        auto* c = static_cast<ka::SetLightingCorrection*>(item);
        // Contrast and brightness go both to the environment and to the device's correction of the
        // image; diffuse brightness concerns the former alone, saturation and hue the latter
        // alone.
        lu::SceneSetEnvironmentColourCorrection(m_scene, c->diffuseBrightness, c->contrast, c->brightness);
        lu::DeviceSetColourCorrection(m_device, c->contrast, c->brightness, c->saturation, c->hue);
        break;
    }
    case 15: {
        auto* c = static_cast<ka::UpdateLabelMaterial*>(item);
        ApplyLabelMaterial(c->label, c->modifiers, c->front, c->back);
        break;
    }
    case 16: {
        auto* c = static_cast<ka::SetFloor*>(item);
        lu::GeometrySetFlags(m_floor, (c->floor ? kFloorShown : 0) + (c->reflective ? kFloorReflective : 0));
        // Changes the floor's existing material in place, so nothing has to be assigned again; the
        // reference obtained for it is given back afterwards.
        lu::Material material = lu::GeometryGetMaterial(m_floor);
        SetFloorLook(material, c->reflective, c->opacity);
        lu::MaterialRelease(material);
        break;
    }
    case 17:
        lu::DeviceSetSamplingStrategy(m_device, static_cast<ka::SetSamplingStrategy*>(item)->strategy);
        break;
    case 18:
        m_beautifyPass(*this, static_cast<ka::BeautifyScene*>(item)->mode);
        break;
    default:
        break;
    }
}

void LumoRenderer::ApplyMaterial(int model, int material, const Material& value)
{
    const auto it = m_modelGeometries.constFind(GeometryKey(model, material));
    // Without geometries under this key the costly building of the material and its textures is
    // skipped altogether.
    if (it == m_modelGeometries.constEnd() || it->isEmpty())
        return;
    lu::Material built;
    lu::Medium medium;
    CreateMaterial(MaterialTarget{m_device, m_maxTextureWidth, m_maxTextureHeight}, value, 0, &built, &medium);
    for (const lu::Geometry& geometry : *it) {
        lu::GeometrySetMaterial(geometry, built);
        if (!medium.IsEmpty()) {
            lu::GeometrySetMedium(geometry, medium);
            continue;
        }
        // A liquid that became something else leaves no medium behind.
        lu::Medium previous = lu::GeometryGetMedium(geometry);
        if (!previous.IsEmpty()) {
            // The medium is empty at this point, so setting it detaches the old one. The reference
            // that GeometryGetMedium returned is then released.
            lu::GeometrySetMedium(geometry, medium);
            lu::MediumRelease(previous);
        }
    }
    lu::MaterialRelease(built);
    lu::MediumRelease(medium);
}

void LumoRenderer::ApplyLabelMaterial(const Label& label, const QVector<NodeModifier>& modifiers,
                                      const Material& front, const Material& back)
{
    Q_EMIT currentTaskChanged(QCoreApplication::translate("LumoRenderer", "Generating Label Materials..."));
    const MaterialTarget target{m_device, m_maxTextureWidth, m_maxTextureHeight};
    // Sides are 1 for front, 2 for back and 3 for both faces of a free label. A side without
    // geometries is skipped before its material is built, and all geometries of one side share a
    // single material.
    for (int side = 1; side <= 3; ++side) {
        const auto it = m_labelGeometries.constFind(GeometryKey(static_cast<int>(label.id), side));
        if (it == m_labelGeometries.constEnd())
            continue;
        lu::Material built = CreateLabelMaterial(target, label, modifiers, front, back, side);
        for (const lu::Geometry& geometry : *it)
            lu::GeometrySetMaterial(geometry, built);
        lu::MaterialRelease(built);
    }
}

} // namespace ka
