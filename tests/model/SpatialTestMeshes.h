#pragma once

// Meshes and point clouds for the spatial tree and hull tests and their benchmark.

#include "model/Mesh.h"

#include <QVector>
#include <QVector3D>

#include <random>

namespace ka::testing {

/// Corner k of a face.
inline QVector3D Corner(const ka::Mesh& mesh, int face, int k)
{
    return mesh.vertices[int(mesh.faces.Face(face)[k])];
}

/// count small triangles (edges up to about size) scattered through the cube [0, extent]^3; every
/// tenth one lies flat in z, so thin boxes are covered too.
inline ka::Mesh RandomTriangleSoup(int count, float extent, float size, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> where(0.0f, extent);
    std::uniform_real_distribution<float> offset(-0.5f * size, 0.5f * size);
    ka::Mesh mesh;
    mesh.vertices.reserve(3 * count);
    mesh.faces.Reserve(count, 3 * count);
    for (int t = 0; t < count; ++t) {
        const QVector3D centre(where(rng), where(rng), where(rng));
        const bool flat = t % 10 == 0;
        for (int k = 0; k < 3; ++k)
            mesh.vertices.append(centre + QVector3D(offset(rng), offset(rng), flat ? 0.0f : offset(rng)));
        mesh.faces.AddTriangle(uint(3 * t), uint(3 * t + 1), uint(3 * t + 2));
    }
    return mesh;
}

/// count points with integer coordinates, uniform in the ball of radius 5108 around (5108, 5108,
/// 5108), plus the six points where the ball meets the axes through its centre, so that the cloud
/// spans exactly 10216 on every axis and maps onto the hull's integer grid without rounding.
inline QVector<QVector3D> IntegerBallCloud(int count, unsigned seed)
{
    const float r = 5108.0f;
    QVector<QVector3D> points{{0, r, r}, {2 * r, r, r}, {r, 0, r}, {r, 2 * r, r}, {r, r, 0}, {r, r, 2 * r}};
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> coordinate(-5108, 5108);
    while (points.size() < count + 6) {
        const int x = coordinate(rng), y = coordinate(rng), z = coordinate(rng);
        if (qint64(x) * x + qint64(y) * y + qint64(z) * z <= qint64(5108) * 5108)
            points.append(QVector3D(float(x), float(y), float(z)) + QVector3D(r, r, r));
    }
    return points;
}

} // namespace ka::testing
