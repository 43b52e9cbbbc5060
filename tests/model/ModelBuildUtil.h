#pragma once

// Small hand-built models for the model's editing and clean-up tests.

#include "model/Model.h"

#include <QString>
#include <QStringList>
#include <QVector3D>

namespace ka::testing {

/// An axis-aligned box of the given side centred at centre, faces wound outward.
inline Mesh BuildBoxMesh(float side, const QVector3D& centre = QVector3D())
{
    Mesh mesh;
    mesh.name = QStringLiteral("cube");
    mesh.primitiveTypes = 4;
    const float h = side / 2;
    for (int i = 0; i < 8; ++i)
        mesh.vertices.append(centre + QVector3D(i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h));
    const uint quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        mesh.faces.AddTriangle(q[0], q[1], q[2]);
        mesh.faces.AddTriangle(q[0], q[2], q[3]);
    }
    mesh.normals = mesh.vertices;
    return mesh;
}

/// Appends a node under parent (or as the root when parent is -1) and returns its position.
inline int AppendNode(Model& model, const QString& name, int parent, const QVector<quint32>& meshes = {})
{
    Node node;
    node.name = name;
    node.parent = parent;
    node.meshes = meshes;
    model.nodes.append(node);
    const int position = model.nodes.size() - 1;
    if (parent >= 0)
        model.nodes[parent].children.append(quint32(position));
    else
        model.rootNode = position;
    return position;
}

/// A model with count cube meshes and one material, no nodes.
inline Model CubesModel(int count)
{
    Model model;
    for (int i = 0; i < count; ++i)
        model.meshes.append(BuildBoxMesh(2, QVector3D(float(i) * 10, 0, 0)));
    model.materials.append(Material());
    return model;
}

/// A flexible model: a root carrying a cube of side 2 at the origin whose alternative is the same
/// cube at animCentre, shown at that interpolation.
inline Model FlexibleCubeModel(float interpolation, const QVector3D& animCentre)
{
    Model model;
    model.metadata.modelType = ModelMetaData::Flexible;
    model.metadata.interpolation = interpolation;
    model.meshes = {BuildBoxMesh(2)};
    model.animMeshes = {BuildBoxMesh(2, animCentre)};
    AppendNode(model, QStringLiteral("root"), -1, {0});
    return model;
}

/// Names of the nodes in position order.
inline QStringList NodeNames(const Model& model)
{
    QStringList names;
    for (const Node& node : model.nodes)
        names.append(node.name);
    return names;
}

} // namespace ka::testing
