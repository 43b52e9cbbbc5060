#pragma once

#include "editors/points/PointEditorMeshState.h"
#include "editors/points/PointEditorPhysicsNet.h"
#include "editors/points/PointEditorSelectionSet.h"
#include "model/Model.h"

#include "editors/points/MovedPoints.h"

#include <QString>
#include <QUndoCommand>
#include <QVector>
#include <QVector3D>

namespace ka {

class PointEditor;

/// The undo ids of the point editor's commands, in one place so that they never collide.
namespace PointEditorCommandId {
enum : int
{
    TransformPartialVerts = 1,
    TransformMeshVerts = 2,
    TransformModels = 3,
    AddModels = 4,
    AddPrimitive = 5,
    DeleteMesh = 6,
    HideFaces = 7,
};
}

/// \brief The base of the point editor's undo steps: the editor they call back and no merging.
///
/// Each step keeps copies of the data before and after its edit and hands them back to one of
/// the editor's Apply operations, which writes the records, the view and the document.
class PointEditorCommand : public QUndoCommand
{
public:
    PointEditorCommand(const QString& text, PointEditor* editor) : QUndoCommand(text), editor(editor) {}
    bool mergeWith(const QUndoCommand*) override { return false; }

    PointEditor* editor;
};

/// Moved points of one mesh (a drag, typed values, align).
class TransformPartialVertsCmd : public PointEditorCommand
{
public:
    TransformPartialVertsCmd(const QString& text, PointEditor* editor, const MovedPoints& newPositions,
                             const MovedPoints& oldPositions, const PointEditorPhysicsNet& netAfter,
                             const PointEditorPhysicsNet& netBefore, const QVector<int>& points,
                             const QVector<int>& faces, const QVector<int>& edges, const QVector<float>& weights,
                             const QVector3D& curveCentre, int meshIndex, bool updateDocument);
    void undo() override;
    void redo() override;
    int id() const override { return PointEditorCommandId::TransformPartialVerts; }

    MovedPoints oldPositions;
    MovedPoints newPositions;
    QVector<int> points;
    QVector<int> faces;
    QVector<int> edges;
    QVector<float> weights;
    bool updateDocument = true;
    QVector3D translation{0, 0, 0};
    QVector3D scale{0, 0, 0};
    QVector3D rotation{0, 0, 0};
    QVector3D curveCentre;
    PointEditorPhysicsNet netAfter;
    PointEditorPhysicsNet netBefore;
    int meshIndex = 0;
};

/// A whole mesh before and after a topology tool.
class TransformMeshVertsCmd : public PointEditorCommand
{
public:
    using PointEditorCommand::PointEditorCommand;
    void undo() override;
    void redo() override;
    int id() const override { return PointEditorCommandId::TransformMeshVerts; }

    Mesh meshBefore;
    Mesh meshAfter;
    /// What follows the mesh's numbering: its hidden faces and the editor's selection sets.
    QVector<int> hiddenBefore;
    QVector<int> hiddenAfter;
    QVector<PointEditorSelectionSet> setsBefore;
    QVector<PointEditorSelectionSet> setsAfter;
    float depthBefore = 0.0f;
    float depthAfter = 0.0f;
    int meshIndex = 0;
};

/// Models of the document and the record list before and after a merge.
class TransformModelsCmd : public PointEditorCommand
{
public:
    TransformModelsCmd(const QString& text, PointEditor* editor, const QVector<Model>& modelsAfter,
                       const QVector<Model>& modelsBefore, const QVector<int>& modelIndices,
                       const QVector<int>& removedModels, const QVector<PointEditorMeshState>& recordsAfter,
                       const QVector<PointEditorMeshState>& recordsBefore, int currentIndex);
    void undo() override;
    void redo() override;
    int id() const override { return PointEditorCommandId::TransformModels; }

    QVector<Model> modelsAfter;
    QVector<Model> modelsBefore;
    QVector<int> modelIndices;
    QVector<int> removedModels;
    QVector<PointEditorMeshState> recordsAfter;
    QVector<PointEditorMeshState> recordsBefore;
    int currentIndex = 0;
};

/// Models added to the document with their records (detached faces).
class AddModelsCmd : public PointEditorCommand
{
public:
    AddModelsCmd(const QString& text, PointEditor* editor, const QVector<Model>& models,
                 const QVector<int>& modelIndices, const QVector<PointEditorMeshState>& recordsAfter,
                 const QVector<PointEditorMeshState>& recordsBefore, int currentIndex);
    void undo() override;
    void redo() override;
    int id() const override { return PointEditorCommandId::AddModels; }

    QVector<Model> models;
    QVector<int> modelIndices;
    QVector<PointEditorMeshState> recordsAfter;
    QVector<PointEditorMeshState> recordsBefore;
    int currentIndex = 0;
};

/// A primitive model added to the document and the editor; its indices are learnt by the redo.
class AddPrimitiveCmd : public PointEditorCommand
{
public:
    using PointEditorCommand::PointEditorCommand;
    void undo() override;
    void redo() override;
    int id() const override { return PointEditorCommandId::AddPrimitive; }

    int kind = 0;
    float width = 0.0f;
    float height = 0.0f;
    float depth = 0.0f;
    int widthDivisions = 1;
    int heightDivisions = 1;
    int depthDivisions = 1;
    QString outlinePath;
    int recordIndex = -1;
    int modelIndex = -1;
    int previousIndex = 0;
};

/// An edited mesh taken out of the document; the redo keeps the model it came from.
class DeleteMeshCmd : public PointEditorCommand
{
public:
    using PointEditorCommand::PointEditorCommand;
    void undo() override;
    void redo() override;
    int id() const override { return PointEditorCommandId::DeleteMesh; }

    QVector<PointEditorMeshState> records;
    int currentIndex = 0;
    Model savedModel;
    int removedModelIndex = -1;
};

/// Faces hidden or shown again.
class HideFacesCmd : public PointEditorCommand
{
public:
    HideFacesCmd(const QString& text, PointEditor* editor, const QVector<int>& newHidden,
                 const QVector<int>& previousHidden, int meshIndex);
    void undo() override;
    void redo() override;
    int id() const override { return PointEditorCommandId::HideFaces; }

    QVector<int> newHidden;
    QVector<int> previousHidden;
    int meshIndex = 0;
};

} // namespace ka
