/*
 * Works out scale and distance so that a bounding sphere fits a preview's view and depth range.
 */
#include "gl/FitPreviewCamera.h"

#include <algorithm>
#include <cmath>

namespace ka {

void FitPreviewCamera(float radius, const QVector3D& boxCentre, float fovDegrees, float nearPlane, float farPlane,
                      float aspect, QVector3D& centreOut, QVector3D& scaleOut, float& distanceOut)
{
    centreOut = boxCentre;
    if (radius == 0.0f) {
        // Nothing to frame: a unit scale rather than the division by zero.
        scaleOut = QVector3D(1.0f, 1.0f, 1.0f);
        distanceOut = 300.0f;
        return;
    }
    // With planes 1 and 401 and radius 50, s is 100 / 50 = 2. A 90 degree view of aspect 1 centred
    // on z = 0 then gives a distance of 100.
    const float s = ((farPlane - nearPlane) * 0.25f) / radius;
    scaleOut = QVector3D(s, s, s);
    const double halfAngle = double(std::min(aspect, 1.0f)) * double(fovDegrees) * M_PI / 180.0 * 0.5;
    distanceOut = float(double(s) * (double(boxCentre.z()) + double(radius) / std::tan(halfAngle)));
}

} // namespace ka
