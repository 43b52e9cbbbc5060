#pragma once

#include "editors/points/PointEditorTriangle.h"
#include "model/Mesh.h"
#include "model/Progress.h"

#include <QVector>
#include <QVector3D>

namespace ka {

class Progress;

/// \brief The point editor's shape and topology tools as plain functions over a working mesh and
/// the view's selection lists: delete points, mirror, smooth, flip and unify normals, create face,
/// turn and split edges, and the edge and face extrusion. No widgets; the dock gathers the input,
/// calls them and puts the result on its undo stack.
///
/// Every tool reads the first three corners of a face. New vertices go through
/// PointEditorOps::AppendVertices, so every per-vertex list the mesh has grows with them; a list
/// the mesh lacks (texture coordinates, tangents) stays absent.
namespace FaceTools {

/// Appends the triangle, making a vertex for each corner of index -1; the indices of the selected
/// corners go to first, or to second when the triangle says so.
void AddTriangle(Mesh& mesh, const PointEditorTriangle& triangle, QVector<int>& first, QVector<int>& second);

/// Appends the triangles (AddTriangle each), then welds their new vertices to coincident ones of
/// equal normal and texture coordinates (PointEditorOps::WeldAppended): a seam stays only where
/// the attributes differ. The entries first and second receive are renumbered through the weld.
void AppendTriangles(Mesh& mesh, const QVector<PointEditorTriangle>& triangles, QVector<int>& first,
                     QVector<int>& second);

/// Removes the listed faces (repeats and indices outside the faces are ignored) in one pass.
void RemoveFaces(Mesh& mesh, const QVector<int>& faces);

/// Removes every face with a selected point as one of its corners, then cleans the mesh. Four
/// passes on progress; false (the mesh half done: the caller keeps its copy) when it was cancelled.
/// vertexTable, when given, receives the new index of every old vertex (-1 for one that went).
bool DeletePoints(Mesh& mesh, const QVector<int>& points, Progress& progress, QVector<int>* vertexTable = nullptr);

struct MirrorChoice
{
    bool x = false;
    bool y = false;
    bool z = false;
    bool makeCopy = false;
    bool aboutPivot = false;
};

/// Mirrors the triangles whose three corners are selected, about the middle of the selection's
/// box (or the pivot) on the chosen axes, as new triangles of new vertices wound the other way;
/// without the copy the originals go. Normals, tangents and bitangents are reflected on the
/// mirrored axes. False when nothing is selected.
bool Mirror(Mesh& mesh, const QVector<int>& points, const QVector<QVector3D>& selectedPositions,
            const QVector3D& pivot, const MirrorChoice& choice);

/// Gives each selected point the normalised sum of its faces' distinct normals, then lets points
/// at one position share the normals within the angle (degrees). False without points.
bool SmoothNormals(Mesh& mesh, const QVector<int>& points, double angleDegrees);

/// Gives every listed vertex (each once) the normalised sum of the distinct normals (0.0001 apart)
/// of the triangles around it; a vertex in no triangle keeps its normal. Linear in the listed
/// points' triangles (the vertex-face table); the normal list is made to fit the vertices first.
void RecalculateNormals(Mesh& mesh, const QVector<int>& points);

/// Reverses the selected faces (three vertex indices each, as stored); a vertex's normal is
/// turned once however many flipped faces share it. reversed receives the new triples. False when
/// no face matched.
bool FlipFaces(Mesh& mesh, const QVector<int>& faceTriples, QVector<int>* reversed);

/// Reverses the smaller of the inward and outward facing groups (the outward one on a tie), seen
/// from the centre of the mesh's box. False when nothing is to flip.
bool UnifyNormals(Mesh& mesh);

/// The fan (0, i - 1, i) of the picked points (a vertex index, or -2 for a free point at the
/// listed position), appended with AppendTriangles. A corner at a picked point whose normal lies
/// within 60 degrees of the face's takes that normal (so it becomes that point), else the face's;
/// a free point's texture coordinate is its place in the polygon's plane across the polygon's box.
void CreateFace(Mesh& mesh, const QVector<int>& picked, const QVector<QVector3D>& points);

/// Swaps the diagonal of the two triangles on the edge between the two positions (matched exactly
/// against positions, the view's list). False, mesh unchanged, unless exactly two faces share it.
bool TurnEdge(Mesh& mesh, const QVector<QVector3D>& positions, const QVector<QVector3D>& edge);

/// Replaces every triangle on the edge by a fan of splits thin triangles of new vertices.
void SplitEdge(Mesh& mesh, const QVector<QVector3D>& positions, const QVector<QVector3D>& edge, int splits);

/// The edge chains of a list of vertex pairs: each edge starts where the one before ended.
QVector<QVector<QVector<int>>> BuildEdgeChains(const QVector<int>& edges);

/// The vertices met twice along the chain and their directions (the normalised sum of the
/// distinct normals of their faces).
void ExtrusionJointDirections(const Mesh& mesh, const QVector<QVector3D>& positions,
                              const QVector<QVector<int>>& chain, QVector<int>& joints,
                              QVector<QVector3D>& directions);

/// The strip of quads pulled out of one chain by depth: along the face normal, or within the
/// face's plane with plane.
void ExtrudeEdgeChain(const Mesh& mesh, const QVector<QVector3D>& positions, const QVector<QVector<int>>& chain,
                      float depth, bool plane, QVector<PointEditorTriangle>& triangles);

/// The selected triangles lifted by depth (shared corners along their summed normals) with walls
/// on their outer edges.
void ExtrudeFaces(const Mesh& mesh, const QVector<int>& faceTriples, float depth, QVector<int>& remove,
                  QVector<PointEditorTriangle>& tops, QVector<PointEditorTriangle>& walls);

/// One extrusion from the base mesh: edges (vertex pairs) when edgeMode, else faces (triples).
/// first and second receive the new selection. Depth 0 gives the base mesh and empty lists.
Mesh Extrude(const Mesh& base, const QVector<int>& selection, bool edgeMode, float depth, bool plane,
             QVector<int>& first, QVector<int>& second);

/// The first mesh face for each selected triple (three vertex indices) whose first three corners
/// are among the triple's, each face once.
QVector<int> FacesOfTriangles(const Mesh& mesh, const QVector<int>& triples);

/// The edges (0: corner 0 to 1, 1: 1 to 2, 2: 2 to 0) of face whose two ends lie within 0.0001 of
/// corners of otherFace, ascending.
QVector<int> SharedEdges(const Mesh& mesh, int face, int otherFace);

/// The triangles that split face at the midpoints of the chosen edges, keeping its winding; the
/// face is listed for removal. Nothing without an edge to split.
void TessellateFace(const Mesh& mesh, int face, const bool split[3], QVector<PointEditorTriangle>& triangles,
                    QVector<int>& remove, bool select);

/// Splits each selected triangle into four and the triangles beside it along the shared edges, so
/// no gap opens; first receives the new selected triangles' vertices. False when no selected
/// triple matches a face. Reports one section of three stages: the neighbours found, the faces
/// split, the mesh rebuilt.
bool Tessellate(Mesh& mesh, const QVector<int>& triples, QVector<int>& first, Progress& progress = DefaultProgress());

} // namespace FaceTools
} // namespace ka
