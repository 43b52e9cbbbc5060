#pragma once

#include "model/Model.h"
#include "shrink/SleevedShrinkwrap.h"

#include <cmath>

namespace ka::testing {

// A closed cylinder standing on y = 0 round the y axis (or lying along x from -height / 2 when
// alongX), faces wound outwards (lying is a turn of standing): around × rows quads on the side and a fan on each end.
inline ka::Model SleeveCylinder(float radius, float height, int around, int rows, bool alongX = false)
{
    ka::Model model;
    ka::Node node;
    node.name = QStringLiteral("cylinder");
    node.meshes = {0};
    model.nodes = {node};
    model.rootNode = 0;
    ka::Mesh mesh;
    mesh.primitiveTypes = 4;
    auto place = [&](float a, float t, float b) {
        return alongX ? QVector3D(t - height / 2, b, a) : QVector3D(a, t, b);
    };
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i < around; ++i) {
            const double angle = 2.0 * M_PI * i / around;
            mesh.vertices << place(radius * float(std::sin(angle)), height * j / rows, radius * float(std::cos(angle)));
        }
    }
    const uint n = uint(around);
    for (uint j = 0; j < uint(rows); ++j) {
        for (uint i = 0; i < n; ++i) {
            const uint a = j * n + i, b = j * n + (i + 1) % n, c = b + n, e = a + n;
            mesh.faces.AddTriangle(a, b, c);
            mesh.faces.AddTriangle(a, c, e);
        }
    }
    const uint bottom = uint(mesh.vertices.size());
    mesh.vertices << place(0, 0, 0) << place(0, height, 0);
    const uint top = bottom + 1, last = uint(rows) * n;
    for (uint i = 0; i < n; ++i) {
        const uint a = i, b = (i + 1) % n;
        mesh.faces.AddTriangle(bottom, b, a);
        mesh.faces.AddTriangle(top, last + a, last + b);
    }
    model.meshes = {mesh};
    model.RebuildMeshTrees();
    return model;
}

// The radius-30 test pack: about 2k triangles, 40 mm high.
inline ka::Model SleeveTestPack() { return SleeveCylinder(30.0f, 40.0f, 64, 15); }

inline ka::SleevedShrinkwrap SleeveRound(const ka::Model& pack)
{
    return ka::SleevedShrinkwrap({pack}, {0}, {}, 0);
}

} // namespace ka::testing
