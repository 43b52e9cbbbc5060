#pragma once

// Small projects of the object dock's tests, built in code: a standard model, a folded carton, a
// hidden model, a model with labels and a shelf with copies.

#include "model/Model.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QVector>

namespace ka::testing {

inline Material NamedMaterial(const QString& name, const QColor& iconColour = QColor())
{
    Material material(false, false);
    material.SetName(name);
    if (iconColour.isValid()) {
        QPixmap swatch(16, 16);
        swatch.fill(iconColour);
        material.SetIcon(QIcon(swatch));
    }
    return material;
}

inline Mesh NamedMesh(const QString& name, quint32 materialIndex, qint32 flags = 0)
{
    Mesh mesh;
    mesh.name = name;
    mesh.materialIndex = materialIndex;
    mesh.flags = flags;
    mesh.primitiveTypes = 4;
    mesh.vertices = {QVector3D(0, 0, 0), QVector3D(10, 0, 0), QVector3D(0, 10, 0)};
    mesh.normals = QVector<QVector3D>(3, QVector3D(0, 0, 1));
    const uint triangle[] = {0, 1, 2};
    mesh.faces.SetTriangles(triangle, 1);
    return mesh;
}

/// A label named name. A label takes its identifier after the counter moved on, so the next object
/// made would share it; one identifier is spent here to keep every identifier apart.
inline Label NamedLabel(const QString& name, qint32 flags = 0)
{
    Label label;
    label.name = name;
    label.flags = flags;
    const Node spare;
    return label;
}

inline Node TreeNode(const QString& name, int parent, const QVector<quint32>& children, const QVector<quint32>& meshes)
{
    Node node;
    node.name = name;
    node.parent = parent;
    node.children = children;
    node.meshes = meshes;
    return node;
}

/// "Bottle": materials "Glass" (the root's two meshes "Body" and "Neck") and "Cap" (the child's
/// unnamed mesh); a third material no mesh uses and a deleted mesh show no row.
inline Model BottleModel()
{
    Model model;
    model.metadata.name = QStringLiteral("Bottle");
    model.materials = {NamedMaterial(QStringLiteral("Glass")), NamedMaterial(QStringLiteral("Cap")),
                       NamedMaterial(QStringLiteral("Unused"))};
    model.meshes = {NamedMesh(QStringLiteral("Body"), 0), NamedMesh(QStringLiteral("Neck"), 0), NamedMesh(QString(), 1),
                    NamedMesh(QStringLiteral("Gone"), 1, 0x01)};
    model.nodes = {TreeNode(QStringLiteral("Bottle root"), -1, {1}, {0, 1}),
                   TreeNode(QStringLiteral("Cap node"), 0, {}, {2, 3})};
    model.rootNode = 0;
    return model;
}

/// "Carton" (a folded carton): three folds, each with a face node below it; only front faces
/// (flags 4 within 0x27) of material 0 without a zero first weight give face rows. The third fold
/// is unnamed.
inline Model CartonModel()
{
    Model model;
    model.metadata.name = QStringLiteral("Carton");
    model.metadata.modelType = ModelMetaData::FoldedCarton;
    model.materials = {NamedMaterial(QStringLiteral("Board Print")), NamedMaterial(QStringLiteral("Kraft")),
                       NamedMaterial(QStringLiteral("Edge")), NamedMaterial(QStringLiteral("Varnish"))};
    Mesh zeroWeight = NamedMesh(QStringLiteral("Zero"), 0, 0x04);
    zeroWeight.weights = {0.0f, 1.0f};
    model.meshes = {NamedMesh(QStringLiteral("A"), 0, 0x04), NamedMesh(QStringLiteral("B"), 0, 0x04),
                    NamedMesh(QStringLiteral("C"), 0, 0x04), NamedMesh(QStringLiteral("Back"), 0, 0x24),
                    NamedMesh(QStringLiteral("Other"), 1, 0x04), zeroWeight};
    model.nodes = {TreeNode(QStringLiteral("Carton root"), -1, {1, 2, 3}, {}),
                   TreeNode(QStringLiteral("Fold A"), 0, {4}, {}),
                   TreeNode(QStringLiteral("Fold B"), 0, {5}, {}),
                   TreeNode(QString(), 0, {6}, {}),
                   TreeNode(QStringLiteral("Face A"), 1, {}, {0, 5}),
                   TreeNode(QStringLiteral("Face B"), 2, {}, {1, 3}),
                   TreeNode(QStringLiteral("Face C"), 3, {}, {2, 4})};
    model.rootNode = 0;
    return model;
}

/// "Hidden": hidden (flags bit 0), one mesh and a label.
inline Model HiddenModel()
{
    Model model;
    model.metadata.name = QStringLiteral("Hidden");
    model.flags = 0x01;
    model.materials = {NamedMaterial(QStringLiteral("Paint"))};
    model.meshes = {NamedMesh(QStringLiteral("Shell"), 0)};
    model.nodes = {TreeNode(QStringLiteral("Hidden root"), -1, {}, {0})};
    model.rootNode = 0;
    model.labels = {NamedLabel(QStringLiteral("Hidden Label"))};
    model.labels[0].validNodes = {quint32(model.nodes[0].Id())};
    return model;
}

/// "Labelled": a double-sided label "Front Label" (front "Gold" with its own icon, back "Silver"),
/// a base-artwork label "Base Art" and an invisible label "Ghost".
inline Model LabelledModel()
{
    Model model;
    model.metadata.name = QStringLiteral("Labelled");
    model.materials = {NamedMaterial(QStringLiteral("Plastic"))};
    model.meshes = {NamedMesh(QStringLiteral("Tube"), 0)};
    model.nodes = {TreeNode(QStringLiteral("Tube root"), -1, {}, {0})};
    model.rootNode = 0;
    Label front = NamedLabel(QStringLiteral("Front Label"), 0x08);
    front.labelFrontMaterial = NamedMaterial(QStringLiteral("Gold"), QColor(230, 190, 40));
    front.labelBackMaterial = NamedMaterial(QStringLiteral("Silver"));
    const Label base = NamedLabel(QStringLiteral("Base Art"), 0x01);
    Label ghost = NamedLabel(QStringLiteral("Ghost"));
    ghost.visibility = 0;
    ghost.labelFrontMaterial = NamedMaterial(QStringLiteral("Matte"));
    model.labels = {front, base, ghost};
    // A label must lie on some node to be kept when a project file is read.
    for (Label& label : model.labels)
        label.validNodes = {quint32(model.nodes[0].Id())};
    return model;
}

/// "Shelf" (flags bit 1): a board, and below "ShelfBaseZ14G" one item "Item0" holding the pack and
/// a "DupeNode" with two copies of it.
inline Model ShelfModel()
{
    Model model;
    model.metadata.name = QStringLiteral("Shelf");
    model.flags = 0x02;
    model.materials = {NamedMaterial(QStringLiteral("Wood")), NamedMaterial(QStringLiteral("Pack Print"))};
    model.meshes = {NamedMesh(QStringLiteral("Board"), 0), NamedMesh(QStringLiteral("Pack"), 1),
                    NamedMesh(QStringLiteral("Pack copy"), 1), NamedMesh(QStringLiteral("Pack copy"), 1)};
    model.nodes = {TreeNode(QStringLiteral("Shelf root"), -1, {1, 2}, {}),
                   TreeNode(QStringLiteral("Board"), 0, {}, {0}),
                   TreeNode(QStringLiteral("ShelfBaseZ14G"), 0, {3}, {}),
                   TreeNode(QStringLiteral("Item0"), 2, {4, 5}, {}),
                   TreeNode(QStringLiteral("Pack"), 3, {}, {1}),
                   TreeNode(QStringLiteral("DupeNode"), 3, {6, 8}, {}),
                   TreeNode(QStringLiteral("DupeSubNode"), 5, {7}, {}),
                   TreeNode(QStringLiteral("Pack"), 6, {}, {2}),
                   TreeNode(QStringLiteral("DupeSubNode"), 5, {9}, {}),
                   TreeNode(QStringLiteral("Pack"), 8, {}, {3})};
    model.rootNode = 0;
    return model;
}

/// The five fixtures in this order: Bottle, Carton, Hidden, Labelled, Shelf.
inline QVector<Model> FixtureProject()
{
    return {BottleModel(), CartonModel(), HiddenModel(), LabelledModel(), ShelfModel()};
}

} // namespace ka::testing
