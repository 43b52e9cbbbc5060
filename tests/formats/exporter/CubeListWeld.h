#pragma once

// The exporters' weld as the vertex grid did it before it had fine cells, for checking the grid's
// welds against and for measuring the change.

#include "formats/exporter/VertexGrid.h"
#include "geometry/primitives/GridCells.h"

#include <QHash>

#include <cmath>

namespace ka::testing {

// The weld as the grid did it before it had fine cells: every cube the tolerance box touches (x
// outermost, then y, then z), each cube's kept vertices in insertion order, the first match wins.
inline QVector<int> CubeListWeld(const QVector<ka::WeldVertex>& input, const QVector3D& origin, const ka::WeldTolerances& t)
{
    QHash<quint64, QVector<int>> cells;
    QVector<ka::WeldVertex> kept;
    QVector<int> indexMap;
    auto cell = [&](float c, int axis) { return ka::GridCell(c, origin[axis], ka::VertexGrid::kCellSize); };
    for (const ka::WeldVertex& v : input) {
        int found = -1;
        int low[3], high[3];
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = cell(v.position[axis] - std::abs(t[size_t(axis)]), axis);
            high[axis] = cell(v.position[axis] + std::abs(t[size_t(axis)]), axis);
        }
        for (int x = low[0]; x <= high[0] && found < 0; ++x)
            for (int y = low[1]; y <= high[1] && found < 0; ++y)
                for (int z = low[2]; z <= high[2] && found < 0; ++z)
                    for (int i : cells.value(ka::PackGridCellKey(x, y, z))) {
                        if (ka::VertexGrid::Matches(kept[i], v, t)) {
                            found = i;
                            break;
                        }
                    }
        if (found < 0) {
            kept.append(v);
            found = kept.size() - 1;
            cells[ka::PackGridCellKey(cell(v.position.x(), 0), cell(v.position.y(), 1), cell(v.position.z(), 2))]
                .append(found);
        }
        indexMap.append(found);
    }
    return indexMap;
}

} // namespace ka::testing
