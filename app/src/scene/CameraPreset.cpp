#include "scene/CameraPreset.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

namespace ka {

namespace {

// No saved preset holds this pan: it tells a file without "panX" apart.
constexpr float kPresetNoPan = -1000000000.0f;

} // namespace

void CameraPreset::Read(DocumentReader& reader)
{
    panX = kPresetNoPan;
    panY = kPresetNoPan;
    reader.ReadValue(QStringLiteral("filename"), filename);
    reader.ReadValue(QStringLiteral("name"), name);
    reader.ReadValue(QStringLiteral("pitch"), pitch);
    reader.ReadValue(QStringLiteral("yaw"), yaw);
    reader.ReadValue(QStringLiteral("zoom"), zoom);
    reader.ReadValue(QStringLiteral("fov"), fov);
    reader.ReadValue(QStringLiteral("panX"), panX);
    reader.ReadValue(QStringLiteral("panY"), panY);
    if (panX == kPresetNoPan) {
        // The older layout kept the zoom in "fov" and had a fixed field of view.
        zoom = fov;
        panX = 0.0f;
        panY = 0.0f;
        fov = 30.0f;
    }
}

void CameraPreset::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("filename"), filename);
    writer.WriteValue(QStringLiteral("name"), name);
    writer.WriteValue(QStringLiteral("pitch"), pitch);
    writer.WriteValue(QStringLiteral("yaw"), yaw);
    writer.WriteValue(QStringLiteral("zoom"), zoom);
    writer.WriteValue(QStringLiteral("fov"), fov);
    writer.WriteValue(QStringLiteral("panX"), panX);
    writer.WriteValue(QStringLiteral("panY"), panY);
}

bool CameraPreset::operator==(const CameraPreset& other) const
{
    return name == other.name && pitch == other.pitch && yaw == other.yaw && zoom == other.zoom && fov == other.fov
        && panX == other.panX && panY == other.panY;
}

} // namespace ka
