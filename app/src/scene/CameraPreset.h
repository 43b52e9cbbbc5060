#pragma once

#include "model/core/Serialise.h"

#include <QString>

namespace ka {

/// \brief A named, saved view of the scene camera: rotation, zoom, field of view and pan.
///
/// Presets are single-object files (".icp") in the "CameraPresets" folder of the shared data
/// folder; the camera settings dialog saves and applies them, the high-resolution export renders
/// them, and render-manager jobs compare them.
class CameraPreset : public Serialise
{
public:
    CameraPreset() = default;
    CameraPreset(const CameraPreset& other) = default;
    CameraPreset& operator=(const CameraPreset& other) = default;

    /// A key missing from the file leaves its field as it was. Presets of the older layout have
    /// no "panX" and keep the zoom under "fov": they read with that zoom, no pan and a 30° view.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    /// The name and the six camera values, compared exactly; the file name is not compared.
    bool operator==(const CameraPreset& other) const;
    bool operator!=(const CameraPreset& other) const { return !(*this == other); }

    /// Path of the file the preset was saved to.
    QString filename;
    QString name = QStringLiteral("New Preset");
    /// Degrees.
    float pitch = 0.0f;
    /// Degrees.
    float yaw = 0.0f;
    float zoom = 1.0f;
    /// Field of view in degrees.
    float fov = 30.0f;
    float panX = 0.0f;
    float panY = 0.0f;
};

} // namespace ka
