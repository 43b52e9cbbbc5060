#pragma once

#include "geometry/SliceChain.h"

#include <QHash>
#include <QMatrix4x4>
#include <QPair>
#include <QPointF>
#include <QRectF>
#include <QVector>
#include <QVector2D>
#include <QVector3D>

#include <array>

namespace ka {

class Model;

// The distortion grid of a rectangle of a label's artwork, asked for by a linked artwork editor to
// pre-distort its artwork: a x b points in label (artwork) coordinates, row by row from the top
// left, each the artwork position that lies at an evenly spaced grid position as seen on the pack,
// blended with the undistorted position by s. The projected grid spaces its positions evenly in a
// front view of the label (showing foreshortening where the surface turns away); the wrapped grid
// spaces them by length along the surface, like a sticker.
//
// The grid size comes from another program: only 2 <= a, b <= 1000 with a x b <= 1e6 is
// computed; any other size gives no points.

/// Where an artwork probe point lies on the carrying meshes (world space); found false when no
/// triangle's texture holds it.
struct ProbeHit
{
    QVector3D position;
    QVector3D normal;
    bool found = false;
};

constexpr quint32 kDistortionGridMaxSide = 1000;
constexpr quint64 kDistortionGridMaxPoints = 1000000;

/// Whether a grid of a columns and b rows may be computed.
bool DistortionGridSizeValid(quint32 a, quint32 b);

/// The two grid styles. rect is in label units (y is the top edge, the height normally negative),
/// nodeIds the carrying nodes, orientation 0 or 1 for a vertical centre line and 2 for a
/// horizontal one, W and H the label's size. 0 with a x b points in out; 1 when the rectangle's
/// centre lies on none of the carrying meshes (out untouched) or the request is not valid (out
/// emptied).
int ProjectedDistortionGrid(const QRectF& rect, Model& model, const QVector<int>& nodeIds, int orientation,
                            quint32 a, quint32 b, float W, float H, float s, QVector<QVector2D>& out);
int WrappedDistortionGrid(const QRectF& rect, Model& model, const QVector<int>& nodeIds, int orientation, quint32 a,
                          quint32 b, float W, float H, float s, QVector<QVector2D>& out);

/// The centre of rect, the point half-way from it to the top edge and the top edge (at most H).
std::array<QPointF, 3> LabelProbePoints(const QRectF& rect, float H);
/// Finds the probes on the triangle meshes of the listed nodes of the subtree, through texture
/// channel 0 scaled to W x H; the first triangle found for a probe wins.
void FindProbeHits(const Model& model, const QVector<int>& nodeIds, int nodeIndex, const QMatrix4x4& parent,
                   const std::array<QPointF, 3>& probes, QVector<ProbeHit>& hits, float W, float H, int& found);
/// The rotation (rows right, up, normal) that turns the centre hit's normal to +Z and the world
/// axis nearest the label's upward direction to +Y.
QMatrix4x4 LabelViewFrame(const QVector<ProbeHit>& hits);
/// Per sample, which side of a texture seam it lies on: 0 none, 1 beyond a downward jump, 2
/// beyond an upward one (jumps of more than 0.75 in component 0 = u or 1 = v), searching out
/// from the middle.
QVector<int> ClassifySeamSides(const QVector<ChainSample>& samples, int component);
/// Sets the missing points of out ((row, column) keys of missing, which ends empty) from their
/// known neighbours by one grid step, most-known first. Points that never get a known neighbour
/// keep their nominal position.
void FillMissingGridPoints(QHash<QPair<int, int>, int>& missing, const QVector<QVector2D>& nominal,
                           QVector<QVector2D>& out, int a, int b, float stepX, float stepY);

} // namespace ka
