#pragma once

// Checks of a 3D PDF page's initial view shared by the main window's two exports that write one
// (the 3D PDF and the review PDF's 3D page).

#include "model/Model.h"
#include "scene/TimeLineFrame.h"

#include <QJsonObject>
#include <QString>
#include <QVector3D>

namespace ka::testing {

/// A red box of the given size at the origin with a magenta cube of a third of its height beside
/// its right-hand (+x) face: a pack whose right side shows from every camera in front, above or below.
QVector<ka::Model> PackWithMarkedRight(const QVector3D& size);
/// The world centres of the pack's box and of its marker.
QVector3D MarkedPackCentre();
QVector3D MarkedPackMarker(const QVector3D& size);

/// The page's view (its dictionary from the PDF's objects) against the camera the program drew
/// from: its /C2W equals libharu's own camera helper for the same centre of orbit, centre-to-camera
/// vector and distance at roll 0, is a rotation, and projected by python from the file alone it
/// puts the marker on the side of the box where mutool's drawing of the page's poster shows it.
void ExpectViewOfCamera(const QString& pdf, int page, const QJsonObject& view,
                        const ka::TimeLineFrame::CameraDesc& camera, const QVector3D& size, const QString& folder);

} // namespace ka::testing
