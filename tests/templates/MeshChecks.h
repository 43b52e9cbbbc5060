#pragma once

#include "model/Mesh.h"

#include <QString>
#include <QVector3D>

#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace ka::testing {

/// Why a triangle list is not a closed surface once the vertices at one position (within 1e-3)
/// are welded; empty when every welded edge has exactly two triangles and no triangle collapsed.
inline QString OpenEdgesWhenWelded(const QVector<QVector3D>& vertices, const FaceArray& faces)
{
    using Key = std::tuple<long long, long long, long long>;
    std::map<Key, int> welded;
    QVector<int> id(vertices.size());
    for (int i = 0; i < vertices.size(); ++i) {
        const QVector3D& v = vertices[i];
        const Key key{std::llround(double(v.x()) * 1e3), std::llround(double(v.y()) * 1e3),
                      std::llround(double(v.z()) * 1e3)};
        id[i] = welded.emplace(key, int(welded.size())).first->second;
    }
    std::map<std::pair<int, int>, int> edges;
    for (int f = 0; f < faces.FaceCount(); ++f) {
        const uint* face = faces.Face(f);
        const int a = id[int(face[0])], b = id[int(face[1])], c = id[int(face[2])];
        if (a == b || b == c || a == c)
            return QStringLiteral("triangle %1 collapses").arg(f);
        for (const auto& e : {std::minmax(a, b), std::minmax(b, c), std::minmax(c, a)})
            ++edges[e];
    }
    for (const auto& [edge, count] : edges) {
        if (count != 2)
            return QStringLiteral("edge %1-%2 has %3 triangles").arg(edge.first).arg(edge.second).arg(count);
    }
    return QString();
}

/// Whether every coordinate is finite and every texture coordinate of set 0 lies in [0, 1].
inline bool FiniteWithUnitUVs(const Mesh& mesh)
{
    for (const QVector3D& v : mesh.vertices) {
        if (!std::isfinite(v.x()) || !std::isfinite(v.y()) || !std::isfinite(v.z()))
            return false;
    }
    if (mesh.textureCoords.isEmpty())
        return true;
    for (const QVector3D& uv : mesh.textureCoords[0]) {
        if (!(uv.x() >= -1e-6f && uv.x() <= 1.0f + 1e-6f && uv.y() >= -1e-6f && uv.y() <= 1.0f + 1e-6f))
            return false;
    }
    return true;
}

} // namespace ka::testing
