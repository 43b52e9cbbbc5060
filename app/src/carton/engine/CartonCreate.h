#pragma once

#include "carton/engine/DielineFace.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>
#include <QVector2D>
#include <QVector3D>

namespace ka {

class Mesh;
class Model;
class PBridgeData;
class PCurveFaceData;
class PFaceData;
class PFoldData;
class PhysicalFoldData;
class Plane;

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

/// Whether two outline points stand for one: both coordinates equal in single precision
/// (|a - b| * 100000 <= min(|a|, |b|)) or a squared distance below maxSquaredDistance.
bool DielinePointsMeet(const QVector2D& a, const QVector2D& b, float maxSquaredDistance);

// Polygon splitting for the curved-fold layouts. A cutting line is a ka::Plane whose normal lies in
// the xy plane; points are taken with z = 0.

using PolygonList = QVector<QVector<QVector2D>>;

/// Appends the pieces into which the line cuts the polygon (open, or closed by repeating its first
/// point; at least one point); points on the line count as in front. A line that does not cross
/// gives the polygon itself. The first piece holds the polygon's first point; pieces keep the
/// polygon's direction and only the first may be closed.
void SplitPolygonByPlane(const QVector<QVector2D>& polygon, const Plane& plane, PolygonList& pieces);

/// Whether a point lies more than 0.001 in front of the line.
bool AnyPointInFront(const Plane& plane, const QVector<QVector2D>& points);

/// A copy without points equal to or within 0.1 of the one before (of a close run only the first
/// stays), closed by repeating the first point unless the last one already stands for it.
QVector<QVector2D> CleanClosedOutline(const QVector<QVector2D>& points);

/// Whether edges i and j of the face run within about 41 degrees of each other, either way
/// (|cos| > 0.75). False for a position outside the list or an edge without length.
bool EdgesNearlyParallel(const DielineFace& face, int i, int j);

/// Which piece a loop of cut steps keeps as its current polygon.
enum class CutKeepRule {
    /// The side behind the line, decided at the loop's first two-piece split.
    BehindOnce,
    /// The side in front, decided at the loop's first two-piece split.
    FrontOnce,
    /// The side in front, decided at every cut.
    FrontEachCut,
};

/// One cut of a layout loop: when the line splits the current polygon into exactly two pieces,
/// the cleaned kept piece becomes the current polygon and the cleaned other one is appended to
/// output; otherwise nothing changes. keptIndex is the loop's decision, -1 while undecided.
void CutPolygonStep(QVector<QVector2D>& current, const Plane& plane, PolygonList& output, CutKeepRule rule,
                    int& keptIndex);

// Faces with curved folds, cut into pieces that can bend. Outlines are counter-clockwise in the
// y-up frame with their first point repeated at the end; a curve with start s and count n points
// occupies positions s to s + n - 1.

/// Strips between two curves (start1 < start2): lines from the first curve's k-th point to the
/// second curve's k-th point from its end. Replaces polygons[0] by the pieces; nothing changes when
/// a curve lies outside the outline.
void SplitBetweenTwoCurves(PolygonList& polygons, int start1, int count1, int start2, int count2);

/// A grid for three curves of which the two whose starts pair holds (ascending) are nearly
/// parallel: strips from the third curve to the chord from the first parallel curve's start to
/// the second's end, each cut across between corresponding points of the parallel curves.
void SplitBetweenThreeCurves(PolygonList& polygons, int start0, int count0, int start1, int count1, int start2,
                             int count2, const QVector<int>& pair);

/// The same grid with the chord along the straight fold starting at foldStart, from its second
/// point back to its first.
void SplitBetweenThreeCurvesAndFold(PolygonList& polygons, int start0, int count0, int start1, int count1,
                                    int start2, int count2, int foldStart, const QVector<int>& pair);

/// Classifies a face by its own curved folds (type 0 edges of more than two points), straight
/// folds and cuts into a face fold type 1 to 7 (faceFoldType is left alone otherwise), sets the
/// single-curved-fold flag for type 1, and replaces its outline (polygons[0]) by the strips, fan
/// triangles or grid cells of that type. Layouts of two, three or four curves run only when the
/// curves have one point count; otherwise the face keeps its type and its polygon. An edge missing
/// from the starts leaves the polygon too.
void SplitCurvedFoldFace(const DielineFace& face, PolygonList& polygons, const EdgeStartList& starts,
                         bool& singleCurvedFold, int& faceFoldType);

// Triangles of the flat faces.

/// The points in reverse order.
QVector<QVector2D> ReversedOutline(const QVector<QVector2D>& points);

/// Appends the triangles of every outline, each cut by all the holes, one block of vertices per
/// outline (nothing shared between blocks); an outline the tessellator fails on adds nothing.
void TessellateOutlines(const PolygonList& outlines, const PolygonList& holes, QVector<QVector2D>& vertices,
                        QVector<uint>& indices);

/// Appends the triangle list to the output lists with each distinct point once (exact equality),
/// in order of first use; the triangle and corner order stay. A triangle naming a vertex beyond the
/// list, and a trailing partial triangle, are skipped.
void WeldAppend(const QVector<QVector2D>& vertices, const QVector<uint>& indices, QVector<QVector2D>& outVertices,
                QVector<uint>& outIndices);

/// Tessellates each polygon with all the holes into one vertex and triangle list (both replaced)
/// and merges vertices within 0.1 of each other into the centre of their cluster's box, so the
/// pieces of a split face share their vertices along the cuts. Appends each polygon's own
/// tessellated vertices to rawPieces.
void TriangulateFacePolygons(const PolygonList& polygons, const PolygonList& holes, QVector<QVector2D>& vertices,
                             QVector<uint>& triangles, PolygonList& rawPieces);

/// Drops triangles with a repeated corner, welds points within 0.001 (vertices numbered in order
/// of first use, unused ones gone) and drops triangles whose corners an earlier one already holds.
void CleanFaceTriangles(QVector<QVector2D>& vertices, QVector<uint>& triangles);

/// For each point the first vertex that stands for it (equal in single precision or within 0.1),
/// else the nearest one; 0 when there are no vertices.
QVector<int> MatchPointsToVertices(const QVector<QVector2D>& points, const QVector<QVector2D>& vertices);

/// A directed edge between two local vertex indexes, and a chain of them end to end.
using DirectedEdge = QPair<int, int>;
using EdgeChain = QList<DirectedEdge>;

/// The boundary edges of the triangles that are not segments of the fold vertex lists, joined
/// into chains (in ascending edge order, so one face always gives the same chains).
QVector<EdgeChain> FreeEdgeChains(const QVector<uint>& triangles, const QVector<QVector<int>>& foldVertexLists);

/// Each chain as the vertex list of a face record's free edges: the second vertex of every edge
/// from the last to the first, then the first vertex of the first edge, each plus base.
QVector<QVector<int>> ChainVertexIndexes(const QVector<EdgeChain>& chains, int base);

// Fold data of a carton.

/// Appends the face's flat triangles (z = 0, facing +z) and the fills of its cut-outs (facing -z)
/// to the carton mesh as one block, one fold record per fold edge (its own, and the straight
/// folds of its inner faces when the face has no curved fold), one half bridge record per bridge
/// edge and the face record. False, with nothing appended, when the outline of the face or of an
/// inner face does not close or the face gets no triangle.
bool BuildFaceFoldData(const DielineFace& face, Mesh& mesh, QVector<PFoldData>& folds, QVector<PFaceData>& faces,
                       QVector<PBridgeData>& bridges);

/// Walks the faces from the front face across their folds and stores in data the fold records of
/// the side that reaches each fold first, the face records with their folds as tree positions and
/// the bridge halves paired by edge. Children of a tree fold name tree positions only: the record
/// of the other side when the tree holds it, else the folds that the face across carries.
/// Appends child positions to the input folds it keeps. Always true.
bool BuildFoldTree(const DielineFaceList& dielineFaces, PhysicalFoldData& data, QVector<PFoldData>& folds,
                   const QVector<PFaceData>& faces, const QVector<PBridgeData>& bridges, int frontFaceIndex);

/// One step of the walk: the face at faceIndex, unless visited, hands its unvisited fold edges to
/// the tree and the walk goes on to the faces across them.
void VisitFoldTreeFace(PhysicalFoldData& data, QVector<PFoldData>& folds, const DielineFaceList& dielineFaces,
                       int faceIndex, QVector<int>& visitedFaceIDs, QVector<int>& visitedEdgeIDs);

// Edges and side walls of the folded (legacy) carton's faces.

/// The unit vector along the edge against the outline's direction where the outline runs along it
/// from its first to its last point; otherwise from its first point to its last (y flipped, z 0).
/// ends, when given, gets the positions in the edge's points of the vector's start and end.
QVector3D OutlineEdgeDirection(const DielineEdge& edge, const QVector<QVector2D>& outline,
                               QPair<int, int>* ends = nullptr);

/// The fold vector of the face's edge: OutlineEdgeDirection against its counter-clockwise
/// outline, so the two faces of a straight fold get opposite vectors; (0, 1, 0) for an edge the
/// outline's starts do not list. Throws ka::CartonException (code 1) for an edge the face does not
/// have and for an outline that does not close.
QVector3D FaceFoldVector(const DielineFace& face, int edgeID);

/// Appends the polylines along which the face needs side walls: the runs of consecutive non-fold
/// edges along its clockwise outline, a fold ending a run. Nothing for a face without cuts or
/// whose outline does not close.
void FaceSideRuns(const DielineFace& face, QVector<QVector<QVector2D>>& runs);

/// Adds a flat surface of a rigid part as the node "Face<faceIndex>-<suffix>" under the parent,
/// with the mesh "Mesh<faceIndex>-<suffix>" (flags 0x4 for material 0, else 0x8): the points at z 0,
/// the triangles as given (winding 1) or reversed, weight 1 on every vertex.
void AddLegacyFaceMesh(int parentNode, int faceIndex, const QVector<QVector2D>& points,
                       const QVector<int>& triangles, int materialIndex, const QVector3D& normal,
                       const QVector3D& tangent, const QVector3D& bitangent, int winding, const QString& suffix,
                       Model& model);

/// Adds the hinge of a part hanging from folds: the node "Face<faceIndex>-<suffix>" under the
/// parent with a front strip, a back strip (rows of weight 0 and 1 at the same places along each
/// segment) and the side walls closing the board at both ends of each segment. Segment i runs
/// between the points ends[i] of edges[i] (die-line coordinates, taken as (x, -y, 0)).
void AddLegacyConnectMeshes(int parentNode, int faceIndex, const QVector<const DielineEdge*>& edges,
                            const QVector<QPair<int, int>>& ends, const QVector3D& foldVector,
                            const QString& suffix, Model& model);

/// Adds the board edge of a part: the node "Face<faceIndex>-Side" under the part with a band of
/// quads standing on each side line (z 5 over z -5, vertex pairs top then bottom; a line whose
/// last point repeats its first is closed), split into separate vertices at corners sharper than
/// 45 degrees and smoothly shaded elsewhere; u runs along each line by sideTextureScale.
void AddLegacySideMesh(int partNode, int faceIndex, const QVector<QVector<QVector2D>>& sideLines,
                       float sideTextureScale, Model& model);

/// Adds the fills of a part's cut-outs (counter-clockwise outlines): the node
/// "Face<faceIndex>-Cutout" with a front (flags 0x24) and a back (0x28, triangles reversed) mesh
/// at z 0.
void AddLegacyCutoutMeshes(int partNode, int faceIndex, const QVector<QVector<QVector2D>>& cutoutOutlines,
                           Model& model);

/// One rigid part of a folded carton: the node "Face<faceIndex>" under parentNode holding the face
/// and the faces joined to it through linked folds, its fold modifier (hinged on parentEdgeID, -1
/// for the root part), its flat front, back, connect, side and cut-out meshes, and the fold angle
/// of a straight hinge applied; then the parts across its folds, in ascending edge identifier.
/// builtFaces maps each face identifier to its part node; a face already there adds nothing.
/// Throws ka::CartonException (code 1) for an outline that does not close; the model keeps what
/// was made until then.
void BuildLegacyFaceNode(int parentNode, int faceIndex, int parentEdgeID, DielineFaceList& faces,
                         const LinkedFoldGroups& linkedFoldGroups, QHash<int, int>& builtFaces,
                         float sideTextureScale, Model& model);

/// Gives a folded carton's fold boxes and meshes the board's depth (|thickness|, centred on z 0)
/// and applies every stored fold angle again on the new hinges.
void ApplyLegacyThickness(Model& model, float thickness);

/// Rebuilds the model as a folded carton (type 3) with one node per rigid part under the root
/// "Carton", fold angles applied and centred on the origin; foldEdgeMap gets every non-cut edge
/// mapped to itself. Materials present stay. Throws ka::CartonException (no faces: code 0; faces
/// no fold reaches: code 2; and those of the die-line checks and the part builder) with the model
/// left without nodes and meshes.
void CreateLegacyCarton(const DielineFaceList& faces, int frontFaceID, const LinkedFoldGroups& linkedFoldGroups,
                        const QVector<PCurveFaceData>& curvedFaceData, Model& model, QMap<uint, uint>& foldEdgeMap,
                        float thickness);

} // namespace ka

namespace ka {

/// Whether every point of inner lies inside outer's outline by the even-odd rule, or within 0.01
/// of it. Faces whose rectangles only touch, and faces without points, are never inside.
bool DielineFaceInside(const DielineFace& inner, const DielineFace& outer);

/// Whether the closed polygon (first point not repeated) winds counter-clockwise with y up; also
/// true for polygons of no area, of fewer than three points and for a NaN sum.
bool IsCounterClockwise(const QVector<QVector2D>& polygon);

} // namespace ka
