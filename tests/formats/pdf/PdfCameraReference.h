#pragma once

#include <QVector3D>

#include <array>

namespace ka::testing {

/// The /C2W numbers libharu's own camera helper (HPDF_3DView_SetCamera) writes for a camera that
/// orbits centre at distance radius, seen from centreToCamera, with no roll: the independent
/// reference for our 3D views. Components of centreToCamera within 1e-6 of zero are taken as zero,
/// since the helper tells a view straight down or up by exact zeros. Empty (all zero) when libharu
/// writes no matrix.
std::array<double, 12> LibharuCameraToWorld(const QVector3D& centre, const QVector3D& centreToCamera, float radius);

/// The determinant of the 3x3 part of a /C2W array.
double CameraToWorldDeterminant(const std::array<double, 12>& c2w);

} // namespace ka::testing
