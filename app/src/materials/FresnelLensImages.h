#pragma once

#include "lighting/image/FloatImage.h"

#include <QImage>
#include <QLineF>
#include <QPolygonF>
#include <QRectF>
#include <QVector>

namespace ka {

class Model;

/// \brief The pictures of a Fresnel lens, generated at 300 dots per inch from its outline: the
/// mask, the float normal map of a spherical cap clipped to the outline, and its coloured display
/// form, plus the square sample the lens editor's preview shows.
///
/// The outline is a list of edges, each a list of segments in millimetres with y growing downwards,
/// centred on the origin (as the lens editor and the lens file hold it).
namespace fresnel {

/// Pixels a length of that many millimetres covers at 300 dots per inch (truncated).
int PixelsForMillimetres(float millimetres);

/// Bounds of every end point of every segment, compared in single precision from +100000 and
/// -100000; no segments give the inverted box (100000, 100000, -200000, -200000).
QRectF LinesBoundingRect(const QVector<QVector<QLineF>>& edges);

/// The segments joined end to end into loops, whatever the order and direction they are stored
/// in: ends closer than a millionth of the outline's larger side meet. A chain that does not
/// come back to its start is closed once by the fill.
QVector<QPolygonF> OutlineLoops(const QVector<QVector<QLineF>>& edges);

/// A px by px ARGB32 picture, opaque black, with the outline's loops filled white by the
/// odd-even rule (a ring fills only between its loops), scaled so that its larger side spans the
/// picture and centred in it. Null when px is not positive.
QImage BuildMaskImage(const QVector<QVector<QLineF>>& edges, int px);

/// Casts a ray straight down onto a sphere for every pure white mask pixel. The sphere's radius
/// is (180 / degrees) times (offset length + half the picture), its centre the picture centre
/// moved by the offsets (pixels, y upwards). Hits store the unit normal's x and y in the float
/// picture (2 channels, tag 1) and the normal as a normal-map colour in the display picture;
/// misses and pixels outside store (0, 0) and a transparent (128, 128, 255).
void BuildNormalImage(const QImage& mask, float degrees, float ox, float oy, FloatImage* materialImage,
                      QImage* displayImage);

/// Replaces the model's content by a width x height millimetre quad in the xy plane, centred on
/// the origin (root node and one child carrying it; texture coordinate (0, 0) at the top-left
/// corner), with the lens material: light grey diffuse and specular, the normal map in the bump
/// channel (left switched off when it is null), template 7. The lens editor shows a square
/// sample, the pattern editor the page.
void BuildPreviewModel(Model& model, const FloatImage& materialImage, float width, float height);

/// Empties the model's nodes, meshes and materials in place.
void ClearPreviewModel(Model& model);

} // namespace fresnel
} // namespace ka
