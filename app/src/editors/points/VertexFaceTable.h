#pragma once

#include <QVector>

namespace ka {

class FaceArray;

/// \brief The triangles around each vertex of one mesh, in face order, built once per mesh load.
///
/// Picking asks for a vertex's triangles on every mouse move; scanning every face of an imported
/// model there would make hovering lag, so the view keeps this table beside the mesh it shows.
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

private:
    QVector<int> m_offsets;
    QVector<int> m_faces;
    QVector<int> m_corners; ///< three per face, -1 for a face left out
    int m_faceCount = -1;
    int m_vertexCount = -1;
};

} // namespace ka
