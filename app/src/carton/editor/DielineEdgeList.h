#pragma once

#include <QLineF>
#include <QRectF>
#include <QVector>

namespace ka {

class CartonEdgeItem;

// Operations on a die-line's edge list (the carton editor's list of ka::CartonEdgeItem, where an
// edge's position is its index) shared by the import, the clean-up and the editor.

/// A new selectable edge at the end of edges with index = its position, the lines, path type and
/// edge type; inside, outside and cutOut set isInsideEdge, isOutsideEdge and isCutOutEdge, each
/// clearing the other two (the last true one wins). The list owns it.
CartonEdgeItem* AddEdge(QVector<CartonEdgeItem*>& edges, const QVector<QLineF>& lines, int pathType, int edgeType,
                    bool inside = false, bool outside = false, bool cutOut = false);

/// The rectangle spanned by both ends of every line of every edge, in single precision; for no
/// lines (100000, 100000, -200000, -200000).
QRectF EdgesBounds(const QVector<CartonEdgeItem*>& edges);

/// Adds (dx, dy) to both ends of every line of every edge (pathPoints stay).
void MoveEdges(const QVector<CartonEdgeItem*>& edges, float dx, float dy);

/// Moves the edges so that the centre of EdgesBounds is the origin.
void CentreEdges(const QVector<CartonEdgeItem*>& edges);

/// Removes the edge at position p and deletes it. Link groups follow: the remaining members of
/// its group get their current positions (a group left with fewer than two members is dissolved),
/// and every other link position above p moves down by one.
void DeleteEdge(QVector<CartonEdgeItem*>& edges, int p);

/// Sets every edge's index to its position.
void IndexEdges(const QVector<CartonEdgeItem*>& edges);

} // namespace ka
