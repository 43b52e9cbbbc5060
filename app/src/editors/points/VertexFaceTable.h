#pragma once

#include <QVector>

namespace ka {

class FaceArray;

/// \brief The triangles around each vertex of one mesh, in face order, built once per mesh load:
/// both editors' one vertex-to-face table.
///
/// Picking asks for a vertex's triangles on every mouse move; scanning every face of an imported
/// model there would make hovering lag, so the view keeps this table beside the mesh it shows.
/// Built from a flat corner list instead (BuildCorners), it tells where in that list each vertex
/// stands: the tools that rewrite corners (break, weld) use it so.
class VertexFaceTable
{
public:
    /// Faces whose first three corners are not all below vertexCount are left out.
    void Build(const FaceArray& faces, int vertexCount);
    /// Whether the table was built for a mesh of these counts.
    bool Fits(int faceCount, int vertexCount) const { return faceCount == m_faceCount && vertexCount == m_vertexCount; }
    int FaceCount() const { return m_faceCount < 0 ? 0 : m_faceCount; }
    /// The first three corners of face f; false for a face left out.
    bool Triangle(int f, int& a, int& b, int& c) const
    {
        if (f < 0 || f >= FaceCount() || m_corners[3 * f] < 0)
            return false;
        a = m_corners[3 * f];
        b = m_corners[3 * f + 1];
        c = m_corners[3 * f + 2];
        return true;
    }
    int FaceCountOf(int vertex) const;
    /// The faces of the vertex, FaceCountOf entries, in ascending face order.
    const int* FacesOf(int vertex) const;

    /// Indexes a flat list of corners (vertex indices) instead of faces: CornersOf(v) gives the
    /// places in the list where vertex v stands, ascending, a place for every time it stands there.
    /// Entries outside 0 … vertexCount-1 are left out. The face queries answer nothing afterwards.
    void BuildCorners(const QVector<uint>& corners, int vertexCount);
    void BuildCorners(const QVector<int>& corners, int vertexCount);
    int CornerCountOf(int vertex) const { return FaceCountOf(vertex); }
    /// The places of the vertex in the corner list, CornerCountOf entries, ascending.
    const int* CornersOf(int vertex) const { return FacesOf(vertex); }

private:
    template <typename Index>
    void IndexCorners(const QVector<Index>& corners, int vertexCount);

    QVector<int> m_offsets;
    QVector<int> m_faces;       ///< per vertex its faces, or its corner places (BuildCorners)
    QVector<int> m_corners; ///< three per face, -1 for a face left out
    int m_faceCount = -1;
    int m_vertexCount = -1;
};

} // namespace ka
