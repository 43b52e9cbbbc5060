#pragma once

// Cartons of the fold dock's tests, built in code: a folded carton with three folds and a curved
// carton whose one curved face has two edge groups.

#include "carton/records/PCurveFaceData.h"
#include "carton/records/PFoldData.h"
#include "geometry/primitives/AABoundingBox.h"
#include "model/Model.h"
#include "model/NodeModifier.h"
#include "model/ModelBuildUtil.h"

namespace ka::testing {

inline Mesh CartonPanel(float x0, float y0, float x1, float y1, int flags, float z)
{
    Mesh mesh(flags);
    mesh.primitiveTypes = 4;
    mesh.vertices = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
    mesh.normals = QVector<QVector3D>(4, QVector3D(0, 0, 1));
    const uint triangles[] = {0, 1, 2, 0, 2, 3};
    mesh.faces.SetTriangles(triangles, 2);
    return mesh;
}

/// A part node with its front (flag 0x4) and back (0x8) panel nodes below it, folding on edge
/// about the hinge through point along axis; edge -1 is the fixed part.
inline int AddCartonPart(Model& model, int parent, const QString& name, quint32 edge, const QVector3D& point,
                         const QVector3D& axis, const QRectF& panel)
{
    const int part = AppendNode(model, name, parent);
    for (int side = 0; side < 2; ++side) {
        const int node = AppendNode(model, name + (side ? QStringLiteral("-Back") : QStringLiteral("-Front")), part);
        model.meshes.append(CartonPanel(float(panel.left()), float(panel.top()), float(panel.right()),
                                        float(panel.bottom()), side ? 0x8 : 0x4, side ? -0.25f : 0.25f));
        model.nodes[node].meshes.append(quint32(model.meshes.size() - 1));
    }
    NodeModifier fold(NodeModifier::Fold);
    fold.enabled = true;
    fold.edgeid = edge;
    fold.pointonfold = point;
    fold.foldvec = axis;
    fold.aabb = AABoundingBox(QVector3D(float(panel.left()), float(panel.top()), -0.25f),
                              QVector3D(float(panel.right()), float(panel.bottom()), 0.25f));
    model.nodes[part].modifiers.append(fold);
    return part;
}

/// "Box": base 0..10 × 0..10 and three flaps on it: "Top" (edge 7, at 30°), "Bottom" (edge 8)
/// and "Side" (edge 9).
inline Model FoldedCartonModel()
{
    Model model;
    model.metadata.name = QStringLiteral("Box");
    model.metadata.modelType = ModelMetaData::FoldedCarton;
    model.materials = {Material(false, false), Material(false, false)};
    AppendNode(model, QStringLiteral("Carton"), -1);
    const int base = AddCartonPart(model, 0, QStringLiteral("Base"), 0xFFFFFFFFu, {}, {1, 0, 0}, QRectF(0, 0, 10, 10));
    const int top = AddCartonPart(model, base, QStringLiteral("Top"), 7, {0, 10, 0}, {1, 0, 0}, QRectF(0, 10, 10, 10));
    AddCartonPart(model, base, QStringLiteral("Bottom"), 8, {0, 0, 0}, {-1, 0, 0}, QRectF(0, -10, 10, 10));
    AddCartonPart(model, base, QStringLiteral("Side"), 9, {10, 0, 0}, {0, 1, 0}, QRectF(10, 0, 10, 10));
    model.nodes[top].FindModifier(NodeModifier::Fold)->foldangle = 30.0f;
    return model;
}

/// "Curve": a curved carton with folds "Bend A" (edge 11), "Bend B" (edge 12) and "Lid" (edge 13);
/// its curved face drives edge 11 (master group) and edge 12 (second group), at 10° and 20°.
inline Model CurvedCartonModel()
{
    Model model = FoldedCartonModel();
    model.metadata.name = QStringLiteral("Curve");
    model.metadata.modelType = ModelMetaData::CurvedCarton;
    const QStringList names{QStringLiteral("Bend A"), QStringLiteral("Bend B"), QStringLiteral("Lid")};
    int k = 0;
    for (Node& node : model.nodes) {
        NodeModifier* fold = node.FindModifier(NodeModifier::Fold);
        if (!fold || fold->edgeid == 0xFFFFFFFFu)
            continue;
        node.name = names[k];
        fold->edgeid = quint32(11 + k);
        PFoldData record;
        record.edgeID = 11 + k;
        record.angle = 10.0f * float(k + 1);
        model.physicalFoldData.folds.append(record);
        ++k;
    }
    PCurveFaceData face;
    face.masterEdgeIndex = 0;
    face.angles = {10.0f, 20.0f};
    face.edgeIDs = {{11}, {12}};
    face.edgeIndexes = {{0}, {1}};
    face.edgeLines = {{QLineF(0, 0, 0, 10)}, {QLineF(1, 0, 1, 10)}};
    model.curvedFaceData = {face};
    return model;
}

} // namespace ka::testing
