#pragma once

#include <QHash>
#include <QVector3D>
#include <QVector>
#include <QtGlobal>

namespace ka {

/// \brief Merges the points of the sleeve's overlap flap that land on one another: a point (a
/// position with its texture coordinate) within the tolerance of a stored one on every axis of
/// both is that stored point.
///
/// Points are filed in a hash of grid cells, 5 units wide from the origin, under the cell keys of
/// ka::VertexWelder; a search looks at every cell the point's tolerance box touches.
class SleevePointWelder
{
public:
    struct Point
    {
        QVector3D position;
        QVector3D uv;
    };

    SleevePointWelder(const QVector3D& origin, float tolerance);

    /// The index of a stored point within the tolerance of point, or of point newly stored.
    int FindOrAdd(const Point& point);
    const QVector<Point>& Points() const { return m_points; }

private:
    bool Matches(const Point& stored, const Point& point) const;

    QVector<Point> m_points;
    QHash<quint64, QVector<int>> m_cells;
    QVector3D m_origin;
    float m_tolerance;
};

} // namespace ka
