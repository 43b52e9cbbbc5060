#pragma once

#include "editors/points/PointEditorCutEdge.h"
#include "editors/points/PointEditorTriangle.h"
#include "model/Mesh.h"

#include <QLineF>
#include <QMatrix4x4>
#include <QPolygonF>
#include <QRect>
#include <QSet>
#include <QVector>
#include <QVector2D>
#include <QVector3D>

#include <map>
#include <utility>

namespace ka {

class Progress;

/// \brief The point editor's screen-space cuts as plain functions over a working mesh and the
/// view's matrices; no widgets.
///
/// The faces are projected to widget coordinates (x to the right, y down), the stroke is clipped
/// against each face's screen triangle there (QPolygonF intersect and subtract), and the pieces are
/// triangulated and lifted back onto the face by interpolating the corners' positions, texture
/// coordinates (channel 0), normals, tangents and bitangents. A point on an edge is worked out
/// from the edge's lesser end, so the faces on both sides get it alike; the new corners weld to
/// coincident vertices of equal attributes (FaceTools::AppendTriangles), and a face beside the
/// cut that has one of its points on an edge is split there. Only the faces the stroke's segments
/// reach are cut: the segments are binned on a screen grid, so a face looks only at the segments
/// near it.
namespace MeshCuts {

/// The view a cut is drawn in: widget point of a position, and which triangles face away.
struct CutView
{
    QMatrix4x4 projection;
    /// The view and model matrices together.
    QMatrix4x4 modelView;
    QRect viewport;

    QVector2D Project(const QVector3D& position) const;
    /// True when the counter-clockwise triangle's eye-space normal does not point at the viewer.
    bool BackFacing(const QVector3D& a, const QVector3D& b, const QVector3D& c) const;
};

/// What one cut makes: the triangles to append, the faces they replace, and the positions of the
/// points that lie on or inside the stroke (for the selection afterwards).
struct CutResult
{
    QVector<PointEditorTriangle> triangles;
    QSet<int> removedFaces;
    QVector<QVector3D> newPoints;
    /// The new points on the edges of the faces cut, by the edge's two end vertices (the lesser
    /// index first): a face that was not cut on an edge of the same end positions (whichever
    /// vertices it has there) is split at them too, so no point of the cut sits in the middle of a
    /// neighbour's edge.
    std::map<std::pair<int, int>, QVector<QVector3D>> edgePoints;
};

/// Cuts the faces not listed in hiddenFaces along the closed outline (screen points; the last one
/// equal to the first). Removed faces go in descending order, the new triangles are appended in
/// the order their faces made them, and the mesh is cleaned. True when any face was replaced.
/// Progress: one section of 4 steps; the cancel button does not stop a cut.
bool CutShape(Mesh& mesh, const QVector<QVector2D>& outline, const CutView& view, const QVector<int>& hiddenFaces,
              bool ignoreBackFaces, CutResult& result, Progress& progress);

/// Splits every face the open polyline reaches in two along it, its ends extended straight through
/// the face. Hidden faces are cut too.
bool CutLine(Mesh& mesh, const QVector<QVector2D>& line, const CutView& view, bool ignoreBackFaces,
             CutResult& result, Progress& progress);

/// The three edge records of every face in order (hidden faces skipped when skipHidden).
QVector<PointEditorCutEdge> BuildEdgeRecords(const Mesh& mesh, const CutView& view, const QVector<int>& hiddenFaces,
                                             Progress& progress);

/// Cuts one face (records lastEdge - 2 .. lastEdge) by the closed outline. crossingPoints are
/// the face's distinct edge crossings; faceScreen its screen triangle, closed.
void CutFaceByShape(const Mesh& mesh, int lastEdge, const QVector<PointEditorCutEdge>& edges,
                    const QVector<QPointF>& crossingPoints, const QVector<QVector2D>& outline,
                    const QPolygonF& faceScreen, bool ignoreBackFaces, CutResult& result);

/// Cuts one face in two along the polyline's segments that cross or lie in it.
void CutFaceByLine(const Mesh& mesh, int lastEdge, const QVector<PointEditorCutEdge>& edges,
                   const QVector<QLineF>& crossingSegments, const QVector<QLineF>& insideSegments,
                   const QVector<QVector2D>& line, const QPolygonF& faceScreen, bool ignoreBackFaces,
                   CutResult& result);

/// Ear clipping of a simple polygon (not closed); index triples into it are appended to indices
/// (cleared first). An ear needs a turn of at least 1.1920929e-07 and no other remaining vertex in
/// it, boundary included; after 2 · (remaining vertices) tries without an ear it stops.
void TriangulatePolygon(const QVector<QVector2D>& polygon, QVector<int>& indices);

/// Swaps corners 2 and 3 of the triangle unless its screen corners run counter-clockwise as seen
/// on screen (y down).
void OrientCutTriangle(const QVector2D& a, const QVector2D& b, const QVector2D& c, PointEditorTriangle& triangle);

/// Groups segments into chains of shared end points.
QVector<QVector<QLineF>> ChainSegments(const QVector<QLineF>& segments);

/// The chain grown from the first segment; the segments that do not join it go to rest.
QVector<QLineF> GrowSegmentChain(const QVector<QLineF>& segments, QVector<QLineF>& rest);

/// Extends the chains' ends to a box 300 beyond the face's screen box (in place) and builds the
/// cut polygon from each pair of box hits, the box corners between them and the chain back.
void BuildLineCutPolygon(QVector<QVector<QLineF>>& chains, const QPolygonF& faceScreen, QPolygonF& cut);

/// Moves end 10000 units on from from and stops it at the first box edge (top, right, bottom,
/// left) that the stretch hits; edge is its number, or -1.
void ExtendToBoundary(QPointF& end, const QPointF& from, const QVector<QLineF>& box, int& edge);

/// The points where the chains cross the face's screen edges (0: c0-c1, 1: c1-c2, 2: c2-c0).
void LineEdgeCrossings(const QVector<QVector<QLineF>>& chains, const QPolygonF& faceScreen, QVector<QVector2D>& points,
                       QVector<int>& edges);

/// The loops of a polygon clip result: Qt lists every loop after the first followed by the
/// first point again. Each loop comes back closed; two points or fewer give none.
QVector<QPolygonF> SplitLoops(const QPolygonF& result);

} // namespace MeshCuts
} // namespace ka
