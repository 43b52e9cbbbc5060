// The camera values a dynamic background brings along and the blend of flexible models.

#include "document/Document.h"

#include <algorithm>
#include <cmath>

namespace ka {

// Looks the model up by its id and blends it; an unknown id changes nothing, sends no signal and
// leaves oldValue unwritten.
void Document::SetFlexiInterpolation(uint modelId, float value, float* oldValue)
{
    Model* model = ModelById(modelId);
    if (!model)
        return;
    // Read before SetInterpolation replaces it, so the caller gets the value to go back to; null
    // skips this.
    if (oldValue)
        *oldValue = model->metadata.interpolation;
    model->SetInterpolation(value);
    Q_EMIT flexibilityChanged();
    Q_EMIT updateView();
}

void Document::SetCameraFov(float fov)
{
    // Not a number would pass both bounds; the default view angle is the safe stand-in.
    cameraFov = std::isnan(fov) ? 30.0f : std::clamp(fov, 1.0f, 179.0f);
    Q_EMIT updateView();
}

void Document::SetCameraZoom(float zoom)
{
    zoom = std::isnan(zoom) ? 2.0f : std::clamp(zoom, 2.0f, 10000.0f);
    // A copy, so the difference taken below still uses the values shown before the change.
    const TimeLineFrame::CameraDesc camera = CurrentFrame().camera;
    const QVector3D wanted(camera.position.x(), camera.position.y(), zoom);
    if (animationMode && cameraAnimation) {
        AddCameraKeyFrame(camera.yaw, camera.pitch, wanted, camera.pivot);
    } else {
        // Moves the stored position by the difference, which keeps any animated offset: stored z
        // 100 shown as 120, with 150 wanted, becomes 130 and shows as 150.
        cameraPosition += wanted - camera.position;
        m_frameDirty |= FrameDirtyCamera;
        Q_EMIT timeLineElementContentsChanged();
    }
    Q_EMIT updateView();
}

float Document::CameraZoom()
{
    return CurrentFrame().camera.position.z();
}

void Document::AddCameraKeyFrame(float yaw, float pitch, const QVector3D& position, const QVector3D& pivot)
{
    if (!(animationMode && cameraAnimation))
        return;
    // Key frames hold offsets from the stored camera, not absolute values: stored pitch 10 and
    // wanted pitch 25 give 15. Pitch goes in before yaw here, the reverse of this method's
    // parameters.
    timeLine.AddElement(TimeLineElement(timeLine.Time(), pitch - cameraPitch, yaw - cameraYaw,
                                        position - cameraPosition, pivot - cameraPivot));
}

void Document::SetCameraPitch(float pitch)
{
    const float old = cameraPitch;
    const TimeLineFrame::CameraDesc camera = CurrentFrame().camera;
    if (animationMode && cameraAnimation) {
        AddCameraKeyFrame(camera.yaw, pitch, camera.position, camera.pivot);
    } else {
        // Keep the animated offset: the frame shows stored + offset.
        cameraPitch = pitch - (camera.pitch - old);
        m_frameDirty |= FrameDirtyCamera;
        Q_EMIT timeLineElementContentsChanged();
    }
    if (lockLightingToRotation) {
        // The light turns by the change of the stored pitch, then wraps into -180..180: 170 plus a
        // turn of 30 gives 200, which becomes -160.
        float angle = (cameraPitch - old) + environment.pitch;
        while (angle > 180.0f)
            angle -= 360.0f;
        while (angle < -180.0f)
            angle += 360.0f;
        environment.SetPitch(angle);
        Q_EMIT interactiveEnvironmentRotated();
        Q_EMIT envRotationChanged();
    }
}

void Document::SetCameraYaw(float yaw)
{
    const float old = cameraYaw;
    const TimeLineFrame::CameraDesc camera = CurrentFrame().camera;
    if (animationMode && cameraAnimation) {
        AddCameraKeyFrame(yaw, camera.pitch, camera.position, camera.pivot);
    } else {
        // Stored 40 shown as 55 has an offset of 15, so a wanted yaw of 90 stores 75.
        cameraYaw = yaw - (camera.yaw - old);
        m_frameDirty |= FrameDirtyCamera;
        Q_EMIT timeLineElementContentsChanged();
    }
    if (lockLightingToRotation) {
        // Environment::SetYaw wraps into 0..359 itself.
        environment.SetYaw((cameraYaw - old) + environment.yaw);
        Q_EMIT interactiveEnvironmentRotated();
        Q_EMIT envRotationChanged();
    }
}

} // namespace ka
