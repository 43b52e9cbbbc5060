#pragma once

#include "model/Mesh.h"
#include "model/Progress.h"

#include <QLineF>
#include <QMatrix4x4>

#include <QVector>

namespace ka {

/// \brief The UV editor's topology operations on channel 0 of a mesh, free of widgets.
///
/// Each works on a copy and touches every per-vertex list the same way (positions, normals,
/// tangents, bitangents, every colour and texture channel, weights), so removing or adding a vertex
/// never shifts another vertex's colour, weight or second UV set onto the wrong vertex. Lists that
/// are shorter than the vertex list are never read or written past their end.
class UVMeshOps
{
public:
    /// Joins the selected vertices that share a 3D position (relative tolerance 1e-5 per
    /// component) and whose channel-0 UVs lie within distance of the group's first point. Each
    /// group collapses into its lowest index, placed at the centre of the group's positions; the
    /// others are removed and every face index above them lowered. Returns false, with mesh
    /// untouched, when no face corner was joined.
    static bool Weld(Mesh& mesh, const QVector<int>& selection, float distance);

    /// Gives every face corner of each selected vertex a vertex of its own: the first corner in
    /// face order keeps the vertex, every later one gets an appended copy.
    static void Break(Mesh& mesh, const QVector<int>& selection);

    /// The triangles of mesh (flat index triples, in face order, each face once) whose three
    /// positions are those of one of the given triangles (flat index triples into mesh).
    static QVector<int> TrianglesAtPositions(const Mesh& mesh, const QVector<int>& triangles);

    /// Breadth-first growth from start over the faces that share a vertex: the reached points in
    /// the order reached, and the faces reached as flat triples of their first three indices, each
    /// face once.
    static void Connected(const Mesh& mesh, int start, QVector<int>& points, QVector<int>& triangles);

    /// Fresh layouts of channel 0, computed on the positions placed by placement (the world matrix
    /// of the mesh's node), so the same mesh under a moved or scaled node gets the same UVs.
    /// Planar: front-facing vertices on the right half, back-facing on the left (u at most 0.495).
    static void PlanarMap(Mesh& mesh, const QMatrix4x4& placement);
    /// Around the Y axis through the box centre; the seam towards −Z.
    static void CylindricalMap(Mesh& mesh, const QMatrix4x4& placement);
    /// Top and bottom strips by their share of the height, the sides wrapped in between.
    static void BoxMap(Mesh& mesh, const QMatrix4x4& placement);

    /// What AlignToGrid did.
    enum class GridResult
    {
        Aligned,
        NoIntersection, ///< the two selections share no point
        NoCentre,       ///< the shared point is in no node of both lists
        Cancelled,      ///< the user stopped it through progress; mesh is as it was
    };
    /// Straightens channel 0 into the grid spanned by a row (horizontal) and a column (vertical) of
    /// UV points that cross at one point: every cell is found from three known corners over the
    /// mesh's triangles, and every point found takes the u of its column and the v of its row.
    /// placed receives the points given a place, in the order they were found. Cancel is polled
    /// before every row and cell of the search and every node placed; the section opened on
    /// progress leaves one step for the caller's own finish.
    static GridResult AlignToGrid(Mesh& mesh, const QVector<int>& horizontal, const QVector<int>& vertical,
                                  QVector<int>& placed, Progress& progress = DefaultProgress());

    /// The UV edges of every face's first triangle (a → b, b → c, c → a of channel 0), in face
    /// order, each kept unless a line already listed runs the same direction with all four
    /// coordinates within tolerance; a segment and its reverse are both kept. Faces naming a vertex
    /// the channel does not have are skipped.
    static QVector<QLineF> GuideLines(const Mesh& mesh, double tolerance = 1e-12);
};

} // namespace ka
