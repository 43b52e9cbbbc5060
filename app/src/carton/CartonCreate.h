#pragma once

#include "carton/DielineFace.h"

#include <QPair>
#include <QVector>
#include <QVector2D>

namespace ka {

// The steps that turn die-line faces into flat carton geometry, in the builders' y-up frame: a
// die-line point (x, y) becomes (x, -y).

/// Where an edge starts on a face outline: the edge identifier and the position of the first
/// point the edge gave the outline. An edge runs up to the next start; the last one closes onto
/// position 0.
using EdgeStart = QPair<quint32, int>;
using EdgeStartList = QVector<EdgeStart>;

/// Values of the orientation asked of BuildFaceOutline.
enum OutlineOrientation : int { OutlineClockwise = 0, OutlineCounterClockwise = 1, OutlineAsWalked = 2 };

/// Chains the face's own edges (any order, either direction; ends within 0.1 join) into one
/// closed outline in the y-up frame, without repeating the first point at the end, and with
/// starts (when given) the edges in walking order. Counter-clockwise means a signed area of zero
/// or more; an orientation other than 0 or 1 keeps the walk. False when the face has no edges,
/// an edge has no points, an edge does not join or the outline does not close; the outputs then
/// hold what was appended so far.
bool BuildFaceOutline(const DielineFace& face, int orientation, QVector<QVector2D>& outline,
                      EdgeStartList* starts = nullptr);

/// Appends the points, as (x, -y), forward (direction 0) or backward (any other value), except
/// the last one met, and returns that one as (x, -y). The points must not be empty.
QVector2D AppendEdgePoints(const QVector<QVector2D>& points, int direction, QVector<QVector2D>& outline);

} // namespace ka
