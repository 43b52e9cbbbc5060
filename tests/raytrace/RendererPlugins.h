#pragma once

#include <QString>

namespace ka::testing {

/// Loads, once per process, the recording plug-in (as liblumoRec.so, identifier kRecordingId) and
/// our ray tracer from the build's Raytrace folder (identifier kLumoId).
void LoadRendererPluginsOnce();
constexpr int kRecordingId = 9111;
constexpr int kLumoId = 101;

/// The recording plug-in's call log since the last ClearRecording, one line each.
QString Recording();
void ClearRecording();
/// Sends a "test:" steering parameter to the recording plug-in.
void SteerRecording(const char* name, const char* value);

} // namespace ka::testing
