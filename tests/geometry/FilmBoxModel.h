#pragma once

#include "model/Model.h"

namespace ka::testing {

// A closed box centred on centre, each face a grid of n × n quads, faces wound outwards.
inline ka::Model FilmBoxModel(const QVector3D& centre, const QVector3D& half, int n = 4)
{
    ka::Model model;
    ka::Node node;
    node.name = QStringLiteral("box");
    node.meshes = {0};
    model.nodes = {node};
    model.rootNode = 0;
    ka::Mesh mesh;
    mesh.primitiveTypes = 4;
    for (int axis = 0; axis < 3; ++axis) {
        for (int side : {-1, 1}) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const int base = mesh.vertices.size();
            for (int j = 0; j <= n; ++j) {
                for (int i = 0; i <= n; ++i) {
                    QVector3D p;
                    p[axis] = side * half[axis];
                    p[u] = half[u] * (2.0f * i / n - 1.0f);
                    p[v] = half[v] * (2.0f * j / n - 1.0f);
                    mesh.vertices << centre + p;
                }
            }
            for (int j = 0; j < n; ++j) {
                for (int i = 0; i < n; ++i) {
                    const uint a = uint(base + j * (n + 1) + i), b = a + 1, c = a + uint(n + 1) + 1, d = a + uint(n + 1);
                    // (u, v) runs counter-clockwise seen from +axis.
                    if (side > 0) {
                        mesh.faces.AddTriangle(a, b, c);
                        mesh.faces.AddTriangle(a, c, d);
                    } else {
                        mesh.faces.AddTriangle(a, c, b);
                        mesh.faces.AddTriangle(a, d, c);
                    }
                }
            }
        }
    }
    model.meshes = {mesh};
    model.RebuildMeshTrees();
    return model;
}

} // namespace ka::testing
