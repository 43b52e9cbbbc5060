#pragma once

#include <QHash>
#include <QVector>
#include <QVector2D>
#include <QVector3D>

namespace ka {

/// One vertex as the remesher welds it.
struct RemeshVertexRecord
{
    QVector3D position;
    QVector3D normal;
    /// (u, v) per texture-coordinate channel; the last one is compared when welding.
    QVector<QVector2D> uvs;
    QVector3D tangent;
};

/// \brief Welds the vertex records of a mesh into unique vertices for the isotropic remesher.
///
/// Records are filed in cubic cells of 5 units; a new record is compared only with those in the
/// cells its search box touches. Two records weld when their positions lie within the squared
/// tolerance, their normals agree to a dot product of at least 0.9 and their last UVs lie within
/// a squared distance of 0.001, so creases and UV seams stay apart.
class RemeshWeldGrid
{
public:
    static constexpr float kCellSize = 5.0f;

    RemeshWeldGrid(const QVector3D& origin, float tolerance, const QVector3D& reach);

    /// The index of a filed record equal to r, or -1.
    int Find(const RemeshVertexRecord& r) const;
    /// Find, or file r as a new unique record; the index is also appended to the index list.
    int AddPoint(const RemeshVertexRecord& r);

    const QVector<RemeshVertexRecord>& Records() const { return m_records; }
    /// One entry per AddPoint call: the unique index it returned.
    const QVector<int>& Indices() const { return m_indices; }

    /// The key of the cell with integer coordinates (x, y, z): each keeps its low 16 bits.
    static quint64 CellKey(int x, int y, int z);

private:
    int CellCoordinate(float value, float origin) const;

    QVector<RemeshVertexRecord> m_records;
    QHash<quint64, QVector<int>> m_cells;
    QVector<int> m_indices;
    QVector3D m_origin;
    float m_tolerance;
    QVector3D m_reach;
};

} // namespace ka
