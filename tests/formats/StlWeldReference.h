#pragma once

// The STL reader's weld as it was written before its cubes had fine cells, for checking the
// reader's welds against and for measuring the change.

#include "geometry/primitives/AABoundingBox.h"
#include "geometry/primitives/GridCells.h"

#include <QHash>
#include <QVector>
#include <QVector3D>

#include <algorithm>
#include <cmath>

namespace ka::testing {

// The reader's weld on unwelded lists as the file format's weld is written out: every cube of 5.0
// the box of 0.001 about a corner touches (x outermost, then y, then z), each cube's welded corners
// in the order they were added, the first within the distance and below 45 degrees wins; normals
// are the normalised sum of the distinct ones met.
inline void CubeListStlWeld(const QVector<QVector3D>& corners, const QVector<QVector3D>& cornerNormals,
                     QVector<QVector3D>& vertices, QVector<QVector3D>& normals, QVector<quint32>& indices)
{
    const ka::AABoundingBox box(corners, 0, -1);
    const QVector3D origin = box.valid ? (box.minima + box.maxima) * 0.5f : QVector3D();
    auto cell = [&](float c, int axis) { return ka::GridCell(c, origin[axis], 5.0f); };
    QHash<quint64, QVector<int>> cubes;
    QVector<QVector3D> first;
    QVector<QVector<QVector3D>> lists;
    vertices.clear();
    indices.clear();
    for (int i = 0; i < corners.size(); ++i) {
        const QVector3D& v = corners[i];
        const QVector3D& n = cornerNormals[i];
        int found = -1;
        for (int x = cell(v.x() - 0.001f, 0); x <= cell(v.x() + 0.001f, 0) && found < 0; ++x)
            for (int y = cell(v.y() - 0.001f, 1); y <= cell(v.y() + 0.001f, 1) && found < 0; ++y)
                for (int z = cell(v.z() - 0.001f, 2); z <= cell(v.z() + 0.001f, 2) && found < 0; ++z)
                    for (int k : cubes.value(ka::PackGridCellKey(x, y, z))) {
                        if ((v - vertices[k]).lengthSquared() >= 1.0000001e-6f)
                            continue;
                        const double dot = std::clamp(double(QVector3D::dotProduct(n, first[k])), -1.0, 1.0);
                        if (std::acos(dot) * 57.29577951308232 < 45.0) {
                            found = k;
                            break;
                        }
                    }
        if (found >= 0) {
            lists[found].append(n);
        } else {
            found = vertices.size();
            vertices.append(v);
            first.append(n);
            lists.append({n});
            cubes[ka::PackGridCellKey(cell(v.x(), 0), cell(v.y(), 1), cell(v.z(), 2))].append(found);
        }
        indices.append(quint32(found));
    }
    normals.clear();
    for (const QVector<QVector3D>& list : lists) {
        QVector<QVector3D> distinct;
        for (const QVector3D& n : list)
            if (!distinct.contains(n))
                distinct.append(n);
        QVector3D sum;
        for (const QVector3D& n : distinct)
            sum += n;
        normals.append(list.size() == 1 ? list.first() : sum.normalized());
    }
}

} // namespace ka::testing
