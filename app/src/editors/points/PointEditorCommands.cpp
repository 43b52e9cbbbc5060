#include "editors/points/PointEditorCommands.h"

#include "editors/points/PointEditor.h"
#include "editors/points/PointEditorOps.h"
#include "editors/points/PointEditorPreview.h"

namespace ka {
TransformPartialVertsCmd::TransformPartialVertsCmd(const QString& text, PointEditor* editor,
                                                   const MovedPoints& newPositions,
                                                   const MovedPoints& oldPositions,
                                                   const PointEditorPhysicsNet& netAfter,
                                                   const PointEditorPhysicsNet& netBefore, const QVector<int>& points,
                                                   const QVector<int>& faces, const QVector<int>& edges,
                                                   const QVector<float>& weights, const QVector3D& curveCentre,
                                                   int meshIndex, bool updateDocument)
    : PointEditorCommand(text, editor), oldPositions(oldPositions), newPositions(newPositions), points(points),
      faces(faces), edges(edges), weights(weights), updateDocument(updateDocument), curveCentre(curveCentre),
      netAfter(netAfter), netBefore(netBefore), meshIndex(meshIndex)
{
    // The values shown before the drag, taken once: a later drag must not change what this
    // step's undo shows.
    if (updateDocument) {
        translation = editor->dragStartTranslation;
        scale = editor->dragStartScale;
        rotation = editor->dragStartRotation;
    }
}

void TransformPartialVertsCmd::undo()
{
    editor->Preview()->curveCentre = curveCentre;
    editor->ApplyPartialVertexTransform(oldPositions, netBefore, points, faces, edges, weights, meshIndex,
                                        updateDocument);
    if (!updateDocument)
        return;
    editor->shownTranslation = translation;
    editor->shownScale = scale;
    editor->shownRotation = rotation;
    const int mode = editor->Preview()->transformMode;
    const QVector3D shown = mode <= 2 ? translation
                            : mode == 4
                                ? scale
                                : QVector3D(PointEditorOps::OneTurn(rotation.x()), PointEditorOps::OneTurn(rotation.y()), PointEditorOps::OneTurn(rotation.z()));
    editor->updatingControls = true;
    editor->transformXSpinBox->SetMetricValue(double(shown.x()));
    editor->transformYSpinBox->SetMetricValue(double(shown.y()));
    editor->transformZSpinBox->SetMetricValue(double(shown.z()));
    editor->updatingControls = false;
}

void TransformPartialVertsCmd::redo()
{
    editor->ApplyPartialVertexTransform(newPositions, netAfter, points, faces, edges, weights, meshIndex,
                                        updateDocument);
}

void TransformMeshVertsCmd::undo()
{
    editor->ApplyMeshVertexTransform(meshBefore, hiddenBefore, setsBefore, meshIndex, depthBefore);
}

void TransformMeshVertsCmd::redo()
{
    editor->ApplyMeshVertexTransform(meshAfter, hiddenAfter, setsAfter, meshIndex, depthAfter);
}

TransformModelsCmd::TransformModelsCmd(const QString& text, PointEditor* editor, const QVector<Model>& modelsAfter,
                                       const QVector<Model>& modelsBefore, const QVector<int>& modelIndices,
                                       const QVector<int>& removedModels,
                                       const QVector<PointEditorMeshState>& recordsAfter,
                                       const QVector<PointEditorMeshState>& recordsBefore, int currentIndex)
    : PointEditorCommand(text, editor), modelsAfter(modelsAfter), modelsBefore(modelsBefore),
      modelIndices(modelIndices), removedModels(removedModels), recordsAfter(recordsAfter),
      recordsBefore(recordsBefore), currentIndex(currentIndex)
{
}

void TransformModelsCmd::undo()
{
    editor->RestoreMeshList(modelsBefore, modelIndices, removedModels, recordsBefore, currentIndex, true);
}

void TransformModelsCmd::redo()
{
    editor->RestoreMeshList(modelsAfter, modelIndices, removedModels, recordsAfter, currentIndex, false);
}

AddModelsCmd::AddModelsCmd(const QString& text, PointEditor* editor, const QVector<Model>& models,
                           const QVector<int>& modelIndices, const QVector<PointEditorMeshState>& recordsAfter,
                           const QVector<PointEditorMeshState>& recordsBefore, int currentIndex)
    : PointEditorCommand(text, editor), models(models), modelIndices(modelIndices), recordsAfter(recordsAfter),
      recordsBefore(recordsBefore), currentIndex(currentIndex)
{
}

void AddModelsCmd::undo()
{
    editor->ApplyAddModels(models, modelIndices, recordsBefore, currentIndex, true);
}

void AddModelsCmd::redo()
{
    editor->ApplyAddModels(models, modelIndices, recordsAfter, currentIndex, false);
}

void AddPrimitiveCmd::undo()
{
    editor->ApplyAddPrimitive(kind, width, height, depth, widthDivisions, heightDivisions, depthDivisions,
                              outlinePath, &recordIndex, &modelIndex, previousIndex, true);
}

void AddPrimitiveCmd::redo()
{
    editor->ApplyAddPrimitive(kind, width, height, depth, widthDivisions, heightDivisions, depthDivisions,
                              outlinePath, &recordIndex, &modelIndex, previousIndex, false);
}

void DeleteMeshCmd::undo()
{
    editor->ApplyDeleteMesh(records, currentIndex, &savedModel, &removedModelIndex, true);
}

void DeleteMeshCmd::redo()
{
    editor->ApplyDeleteMesh(records, currentIndex, &savedModel, &removedModelIndex, false);
}

HideFacesCmd::HideFacesCmd(const QString& text, PointEditor* editor, const QVector<int>& newHidden,
                           const QVector<int>& previousHidden, int meshIndex)
    : PointEditorCommand(text, editor), newHidden(newHidden), previousHidden(previousHidden), meshIndex(meshIndex)
{
}

void HideFacesCmd::undo()
{
    editor->ApplyHiddenFaces(newHidden, previousHidden, meshIndex, true);
}

void HideFacesCmd::redo()
{
    editor->ApplyHiddenFaces(newHidden, previousHidden, meshIndex, false);
}

} // namespace ka
