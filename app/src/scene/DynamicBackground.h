#pragma once

#include "scene/VanishingPointLine.h"
#include "model/core/Serialise.h"
#include "scene/Environment.h"

#include <QGenericMatrix>
#include <QImage>
#include <QVector>

namespace ka {

/// \brief A reusable background package made from a photograph: the picture and an optional
/// foreground overlay, their alignment, the camera that matches the photograph (with the
/// calibration lines it was found from), an environment that lights the models to suit it, and a
/// preview. The "has" flags say which parts the package carries.
///
/// Packages are ".bkg" single-object files in the "Backgrounds" folder of the shared data folder;
/// the background editor makes them and the background selector applies them. Every key is
/// written every time, whatever the flags say.
class DynamicBackground : public Serialise
{
public:
    /// cameraFOV -1, cameraZoom 200, identity rotation, a 120 × 70 transparent-white preview.
    DynamicBackground();
    DynamicBackground(const DynamicBackground& other) = default;
    DynamicBackground& operator=(const DynamicBackground& other) = default;
    ~DynamicBackground() override = default;

    /// A key missing from the file leaves its field as it was.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    QImage backgroundImage;
    QImage foregroundImage;
    /// Alignment of the background picture, as the project's background uses it.
    qint32 imageAlignment = 0;
    /// Degrees; -1 when the calibration found none.
    float cameraFOV = -1.0f;
    Environment environment;
    QVector<VanishingPointLine> cameraLines;
    float cameraZoom = 200.0f;
    float cameraPitch = 0.0f;
    float cameraYaw = 0.0f;
    /// The spelling is that of the stored key.
    bool hasForegound = false;
    bool hasBackground = false;
    /// Field of view, pitch and yaw are carried.
    bool hasCameraFOV = false;
    bool hasEnvironment = false;
    QImage preview;
    bool haspreview = false;
    bool hasCameraZoom = false;
    float focalLengthMM = 0.0f;
    QMatrix3x3 rotationMatrix;
};

} // namespace ka
