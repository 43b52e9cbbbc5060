// The camera values a dynamic background brings along and the blend of flexible models.

#include "document/Document.h"

#include <algorithm>
#include <cmath>

namespace ka {

void Document::SetFlexiInterpolation(uint modelId, float value, float* oldValue)
{
    Model* model = ModelById(modelId);
    if (!model)
        return;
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
    const TimeLineFrame::CameraDesc camera = CurrentFrame().camera;
    const QVector3D wanted(camera.position.x(), camera.position.y(), zoom);
    if (animationMode && cameraAnimation) {
        AddCameraKeyFrame(camera.yaw, camera.pitch, wanted, camera.pivot);
    } else {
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
    timeLine.AddElement(TimeLineElement(timeLine.Time(), pitch - cameraPitch, yaw - cameraYaw,
                                        position - cameraPosition, pivot - cameraPivot));
}

} // namespace ka
