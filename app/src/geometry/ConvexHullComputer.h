#pragma once

#include <QVector>
#include <QVector3D>

namespace ka {

/// \brief Exact three-dimensional convex hull of a point cloud, optionally shrunk inward.
///
/// The points are mapped onto an integer grid of about 14 bits per axis (10216 steps across the
/// cloud's extent), so every orientation test is exact integer arithmetic and needs no tolerance.
/// Points that land on the same grid point become one vertex. Faces are convex polygons: coplanar
/// triangles are merged and points lying on an edge or inside a face are not vertices. Shrinking
/// cuts the hull with each face plane moved inward, in exact rational arithmetic.
///
/// The result is a half-edge structure: `edges` come in pairs (reverse +1, then -1); `next` leads
/// to the next half-edge leaving the same source vertex, and the next half-edge around a face
/// after e is the next half-edge around the vertex of e's reverse. Faces run counter-clockwise
/// seen from outside. A flat cloud gives one polygon with both sides as faces, a line of points
/// one edge pair with one face, a single point one vertex and nothing else.
class ConvexHullComputer
{
public:
    struct Edge
    {
        /// Offset (added to this edge's index) of the next half-edge leaving the same source vertex.
        int next;
        /// Offset of the opposite half-edge: +1 for the first of a pair, -1 for the second.
        int reverse;
        /// Index into `vertices` of the vertex this half-edge points to.
        int targetVertex;

        const Edge* NextEdgeOfVertex() const { return this + next; }
        const Edge* ReverseEdge() const { return this + reverse; }
        const Edge* NextEdgeOfFace() const { return ReverseEdge()->NextEdgeOfVertex(); }
        int SourceVertex() const { return ReverseEdge()->targetVertex; }
        int TargetVertex() const { return targetVertex; }
    };

    /// Replaces the hull by the hull of count points starting at coords, three floats each (three
    /// doubles when doubleCoords), stride bytes apart. With shrink > 0 every face is first moved
    /// inward by shrink, limited to shrinkClamp times the smallest distance from the centre of
    /// mass to a face when shrinkClamp > 0. Returns the distance shrunk (0 when none was asked
    /// for or the hull has no volume), or minus the distance when shrinking emptied the hull, in
    /// which case the result lists are empty.
    float Compute(const void* coords, bool doubleCoords, int stride, int count, float shrink, float shrinkClamp);

    QVector<QVector3D> vertices;
    QVector<Edge> edges;
    /// One half-edge of each face.
    QVector<int> faces;
};

} // namespace ka
