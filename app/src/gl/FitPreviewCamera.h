#pragma once

#include <QVector3D>

namespace ka {

/// The camera of the small previews (the loft preview, the material preview): a uniform scale that
/// brings a sphere of radius round boxCentre to a quarter of the depth range, and the distance at
/// which that sphere fills the narrower side of the view. A radius of 0 (nothing to show) keeps the
/// scale finite and puts the camera at 300.
void FitPreviewCamera(float radius, const QVector3D& boxCentre, float fovDegrees, float nearPlane, float farPlane,
                      float aspect, QVector3D& centreOut, QVector3D& scaleOut, float& distanceOut);

} // namespace ka
