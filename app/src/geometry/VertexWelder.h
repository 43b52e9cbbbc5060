#pragma once

#include <QHash>
#include <QVector2D>
#include <QVector3D>
#include <QVector>
#include <QtGlobal>

namespace ka {

/// \brief Spatial hash that merges points closer than a tolerance into one, keeping the first.
///
/// Cells are 5 units wide on every axis. A search looks at the cells covering the point's x-y
/// neighbourhood of the given half extent, but only at the point's own layer in z: the contents
/// model and the sealed film weld within thin layers, and two points straddling a z cell border
/// stay apart. Keys keep the low 16 bits of each cell coordinate, so far cells may share a key;
/// the distance test still decides.
class VertexWelder
{
public:
    static constexpr float kCellSize = 5.0f;

    VertexWelder(const QVector3D& origin, float squaredTolerance, const QVector2D& extent);

    /// The index of an equal stored point, or of p newly stored; recorded in the remap either way.
    int AddPoint(const QVector3D& p);
    /// For welders of vertices with normals: a stored vertex matches only when it also lies within
    /// the tolerance and its normal's dot product with normal is at least minDot. Do not mix with
    /// AddPoint in one welder.
    int AddVertex(const QVector3D& p, const QVector3D& normal, float minDot);
    /// The first stored point within the tolerance of p, -1 when none is.
    int FindNear(const QVector3D& p) const;
    void Clear();

    const QVector<QVector3D>& Points() const { return m_points; }
    /// The normals of the vertices AddVertex stored.
    const QVector<QVector3D>& Normals() const { return m_normals; }
    /// For every point added, the index of the distinct point it became.
    const QVector<int>& Remap() const { return m_remap; }
    void Reserve(int count);

    static quint64 CellKey(int ix, int iy, int iz);
    /// The number of the cell that value falls in, counted from origin.
    static int CellCoordinate(float value, float origin);

private:
    int Find(const QVector3D& p, const QVector3D* normal, float minDot) const;
    int Store(const QVector3D& p);

    QVector<QVector3D> m_points;
    QVector<QVector3D> m_normals;
    QHash<quint64, QVector<int>> m_cells;
    QVector<int> m_remap;
    QVector3D m_origin;
    float m_squaredTolerance = 0.0f;
    QVector2D m_extent;
};

} // namespace ka
