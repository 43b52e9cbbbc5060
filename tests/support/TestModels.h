#pragma once

#include "model/Label.h"
#include "model/Model.h"
#include "scene/CameraPreset.h"

#include <QColor>
#include <QImage>
#include <QVector>
#include <QVector3D>

namespace ka::testing {

/// A camera preset of that name and camera (no file name).
ka::CameraPreset MakeCameraPreset(const QString& name, float pitch, float yaw, float zoom, float fov, float panX,
                                  float panY);

/// A box of 12 triangles with face normals, one mesh on the root node, with a plain material
/// (shininess 0.3).
ka::Model BoxModel(const QVector3D& size, const QVector3D& centre, const QColor& diffuse, const QColor& specular);

/// Gives a box 100 wide and 60 high about the origin texture coordinates spread over it from x and
/// y, and a "Front" label of 200 x 120 over them.
void MapAFrontLabel(ka::Model& box);

/// The same box with a colour of its own on each side, in the order +x, -x, +y, -y, +z, -z: one
/// mesh, node and plain material (no specular) a side, the nodes children of the root node.
ka::Model SideColouredBox(const QVector3D& size, const QVector3D& centre, const QVector<QColor>& sides);

/// A torus (radius 100, tube 25) of rings x sides vertices with normals, tangents, bitangents and
/// texture coordinates, two triangles a grid cell, one mesh on the root node, a plain material.
ka::Model TorusModel(const QString& name, int rings, int sides);

/// A pack turned about y from a profile of (radius, height) points, lowest first: around faces
/// round, the seam's vertices doubled, its outside counter-clockwise, normals pointing straight out
/// from the axis, texture coordinates running 0..1 round it and up the profile. Its one mesh lies
/// on the root node's one child, with a plain material of that colour.
ka::Model TurnedModel(const QVector<QPair<float, float>>& profile, int around, const QColor& diffuse);

/// How far each corner of a box (x, y and z each from the low side to the high one, x fastest)
/// stands outside a closed film model: 0 when the segment from the box's centre to the corner
/// crosses no film and every ray from the corner meets it; otherwise how far the corner must move
/// towards the centre before both hold, in steps of 0.01 up to 5.
QVector<float> BoxCornersOutside(ka::Model& film, const QVector3D& size, const QVector3D& centre);

/// How many of the points spaced `step` apart along the box's twelve edges the film passes
/// inside of (the segment from the box's centre to the point crosses the film).
int BoxEdgePointsOutside(ka::Model& film, const QVector3D& size, const QVector3D& centre, float step);

/// How many faces of the mesh, placed by world, face away from the mesh's centroid both by their
/// winding (counter-clockwise from the front) and by their corners' normals.
int OutwardFacingFaces(const ka::Mesh& mesh, const QMatrix4x4& world);

/// The letter F in black on a clear 40 x 40 raster: its stem on the left, its arms pointing right
/// from the top and the middle (it reads differently turned or mirrored).
QImage LetterF();
/// A label of that side (mm) whose one artwork layer is the F over the whole label.
ka::Label ArtworkLabel(int flags, float side);
/// A carton panel of side x side mm facing +z about the origin, texture coordinates 0..1 with v
/// rising along y as the folding engine gives them, carrying the label as its base artwork.
ka::Model LabelledPanel(float side);

} // namespace ka::testing
