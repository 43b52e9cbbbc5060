#pragma once

#include "raytrace/LumoRendererObserver.h"

#include <QImage>
#include <QMatrix4x4>
#include <QSemaphore>
#include <QString>
#include <QStringList>

#include <functional>

namespace ka {
class LumoRenderer;
class Model;
}

namespace ka::testing {

/// Loads, once per process, the recording plug-in (as liblumoRec.so, identifier kRecordingId) and
/// our ray tracers from the build's Raytrace folder (identifiers kLumoId and kLumoDistributedId).
/// Test programs built with ZUNO_TEST_DISTRIBUTED_RECORDINGS also get two copies of the recording
/// plug-in flagged as distributed renderers (kRecordingNetAId, then kRecordingNetBId), loaded
/// before our own distributed ray tracer.
void LoadRendererPluginsOnce();
constexpr int kRecordingId = 9111;
constexpr int kRecordingNetAId = 9121;
constexpr int kRecordingNetBId = 9122;
constexpr int kLumoId = 101;
constexpr int kLumoDistributedId = 102;

/// The recording plug-in's call log since the last ClearRecording, one line each.
QString Recording();
void ClearRecording();
/// Sends a "test:" steering parameter to the recording plug-in.
void SteerRecording(const char* name, const char* value);
/// Lets the recording plug-in's next renders report 1.0 at once and succeed.
void ResetRecordingRender();
/// The lines of the call log that start with prefix.
QStringList RecordingLines(const QString& prefix);
/// The models ray-traced by our ray tracer (kLumoId, loaded first) under a sky of radiance 1 on
/// every side, through a pinhole camera of 45 degrees (camera, its matrix from camera to world) on
/// a mid-grey backplate; a null picture, with a failure, when the renderer reports an error, stops
/// or hangs (kHangMs) before its final frame.
QImage RayTracedPicture(ka::Model* models, int count, const QMatrix4x4& camera, const QSize& size, int samples);
/// Counts a renderer's final frames and errors, wherever they are reported.
class FrameCounter : public ka::LumoRendererObserver
{
public:
    void Created() override {}
    void IntermediateRenderAvailable(float) override {}
    void FinalRenderAvailable() override { frames.release(); }
    void RenderError(int) override { errors.release(); }
    QSemaphore frames;
    QSemaphore errors;
};

/// Takes one report (a frame) from reports once the renderer has sent it, waiting while the renderer
/// still renders: false when it reported an error (one in errors), stopped, or hung (kHangMs) first.
/// A busy machine makes the wait longer, never a failure.
bool AwaitReport(QSemaphore& reports, const QSemaphore& errors, ka::LumoRenderer& renderer);

/// Waits for condition (up to kHangMs, a hang's bound), letting the thread sleep between looks.
bool WaitFor(const std::function<bool()>& condition);

} // namespace ka::testing
