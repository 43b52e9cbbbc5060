#pragma once

#include "editors/points/MovedPoints.h"
#include "model/Mesh.h"

#include <QColor>
#include <QString>
#include <QVector>
#include <QVector3D>

#include <array>
#include <cstddef>

namespace ka {

class PhysicsConstraint;
class Progress;

/// What a compaction or clean-up did to the numbering of a mesh: for every old vertex (and face)
/// its new index, -1 for one that went. Empty when nothing was renumbered.
struct MeshRemap
{
    QVector<int> vertices;
    QVector<int> faces;
    bool changed = false;
};

/// \brief The mesh routines every point-editor tool shares, over a mesh and its index lists; no
/// widgets, no OpenGL.
///
/// Every per-vertex list a mesh has (positions, normals, tangents, bitangents, each colour and
/// texture-coordinate channel, weights) changes through the same two routines, so the lists never
/// drift apart: CompactVertices keeps the vertices a table names, AppendVertices adds vertices with
/// defaults for the lists the mesh has. Both run in linear time.
namespace PointEditorOps {

/// Keeps vertex i at keep[i] (-1 drops it); the kept indices are a prefix-ordered numbering
/// 0 … count-1 in the old order. Faces (both lists) using a dropped vertex are removed, the others
/// renumbered; constraint indices are renumbered, a dropped index leaves its list, and a
/// constraint left with an empty side is dropped. Returns the face table of the plain face list.
QVector<int> CompactVertices(Mesh& mesh, const QVector<int>& keep);

/// Appends the positions with their normals (zero when normals is shorter) and, for every other
/// per-vertex list the mesh has, a default entry: zero vectors, white colours, zero coordinates
/// and weights. Returns the index of the first new vertex.
int AppendVertices(Mesh& mesh, const QVector<QVector3D>& positions, const QVector<QVector3D>& normals);

/// Rebuilds the faces as triangles (polygons as fans), drops triangles of zero area or with a
/// corner outside the vertex list, then the vertices no face uses. A mesh without a face of three
/// or more corners (a point cloud, an outline) is left as it is. The result says whether anything
/// changed and how vertices and faces were renumbered.
MeshRemap CleanMesh(Mesh& mesh);

/// Welds the vertices from firstNew on (those a tool just appended) to coincident vertices, older
/// or appended earlier, with equal normals and texture coordinates (every channel): the faces
/// take the earlier vertex and the welded ones go. Positions count as coincident within a
/// millionth of the mesh's size, attributes as equal within 1e-4 (normals compared normalised).
/// Returns the table of old vertex index to new (identity below firstNew); empty when no vertex
/// was welded.
QVector<int> WeldAppended(Mesh& mesh, int firstNew);

/// Whether two vertices carry the same surface attributes: normals (compared normalised, when the
/// mesh has one a vertex) and every texture channel, within 1e-4. Coincident vertices that differ
/// are a seam (a hard edge, a texture border); coincident ones that match are one point held twice,
/// as Break leaves it.
bool SameAttributes(const Mesh& mesh, int v, int w);

/// A seam copy and the listed point it follows: the copy lies exactly on the point and differs from
/// it in its attributes.
struct SeamCopy
{
    int copy = -1;
    int leader = -1;
};

/// The seam copies of the points: every vertex not listed itself that lies exactly on a listed
/// point (PositionClasses' equality) and differs from it in its attributes, in vertex order, each
/// with the first listed point there it differs from. Points outside the mesh are skipped; linear
/// in the vertices.
QVector<SeamCopy> SeamCopies(const Mesh& mesh, const QVector<int>& points);

/// Sends every seam copy to where its leader went, when the leader moved and the copy did not, so
/// that a step never opens the surface along a hard edge or a texture border.
void FollowSeams(MovedPoints& moved, const QVector<SeamCopy>& copies);

/// Three vertex numbers (or position classes) of a triangle; SortedTriangle gives the key that is
/// equal for the same corners in any order.
using TriangleKey = std::array<int, 3>;
TriangleKey SortedTriangle(int a, int b, int c);
struct TriangleKeyHash
{
    size_t operator()(const TriangleKey& key) const;
};

/// The one order of positions (x, then y, then z) in which a shared edge is run, so that the
/// faces on either side work out its points alike, to the bit.
bool PositionBefore(const QVector3D& a, const QVector3D& b);

/// Renumbers a list of indices through a table; entries the table drops (or does not cover) go.
QVector<int> RemapIndices(const QVector<int>& list, const QVector<int>& table);

/// Follows two renumberings one after the other: first's new index through second. An empty
/// second leaves first as it is.
QVector<int> ChainTables(const QVector<int>& first, const QVector<int>& second);

/// Renumbers the locks' vertex lists through a vertex table that may send several old vertices to
/// one (a weld); an index listed twice afterwards is kept once, and a lock left with an empty side
/// goes.
void RemapLocks(QVector<PhysicsConstraint>& locks, const QVector<int>& vertexTable);

/// The hidden faces of before as faces of after, a tool's result: a face of after is hidden when its
/// three corner positions are exactly those of a hidden face of before (each hidden face of before
/// marks one face of after). Faces a tool did not touch keep their hiding however the tool
/// renumbered the faces; linear in the face count.
QVector<int> CarryHiddenFaces(const Mesh& before, const Mesh& after, const QVector<int>& hidden);

/// The faces Hide takes away: with selected triangles (three vertex numbers each, corners in any
/// order) the faces whose first three corners are one of them, otherwise every face with a
/// selected point among its first three corners. Faces hidden already and faces of fewer than three
/// corners are left out. One section of at most 100 steps on progress; linear in the faces.
QVector<int> FacesToHide(const Mesh& mesh, const QVector<int>& points, const QVector<int>& selectedTriangles,
                         const QVector<int>& hidden, Progress& progress);

/// The hidden list after faces were hidden: the faces not listed yet (each once, negative ones
/// dropped), then the listed ones. Every face stands once, as the draw count subtracts each.
QVector<int> AddHiddenFaces(const QVector<int>& hidden, const QVector<int>& faces);

/// What lies exactly at the reference positions (break and weld select what they made so), by
/// selection type: 0 the vertices at one of them, in vertex order; 1 the sides of the faces (a
/// pair a side, face by face) and 2 the faces (a triple each) whose corners all lie at one. The
/// positions follow the listed vertices; points is the vertex list, the edge list or the face list.
void SelectAt(const Mesh& mesh, const QVector<QVector3D>& reference, int type, QVector<QVector3D>& positions,
              QVector<int>& points, QVector<int>& faces, QVector<int>& edges);

/// Removes exactly the faces whose first three corners form one of the selected triangles
/// (three vertex indices per triangle, corners in any rotation or order). Returns how many went.
int DeleteSelectedTriangles(Mesh& mesh, const QVector<int>& selectedTriangles);

/// Drops a lock with an empty side, a side starting with -1 or a first index outside the
/// vertices; the others take their two points from their first indices, and each side loses the
/// indices out of range or away from its point.
void ValidatePhysicsLocks(QVector<PhysicsConstraint>& locks, const QVector<QVector3D>& vertices);

/// The name, or "Mesh" when it is empty, with counter digits appended while it occurs anywhere in
/// taken (the names so far, run together); the result is then appended to taken.
QString UniqueName(const QString& name, QString& taken);

/// An angle brought into [0, 360) by one turn either way, as the transform boxes show it.
float OneTurn(float degrees);

/// The display colour of record i.
QColor RecordColour(int index);
/// The colour of records added after opening.
QColor AddedRecordColour();

/// Moves each position (and normal) towards the second shape's by t. A second shape of another
/// vertex count is refused (false, mesh unchanged).
bool BlendTowards(Mesh& mesh, const Mesh& target, float t);

} // namespace PointEditorOps
} // namespace ka
