#pragma once

#include "editors/uv/UVPointRecord.h"
#include "model/Mesh.h"

#include <QString>
#include <QUndoCommand>
#include <QVector>

namespace ka {

class UVEditor;

/// The undo ids of the UV editor's commands.
namespace UVEditorCommandId {
enum : int
{
    TransformPartialUVs = 1,
    TransformMeshUVs = 2,
};
}

/// \brief A whole-mesh UV change (re-mapping, weld, break, grid, import): the mesh before and after.
///
/// The two meshes are plain copies, so every array the change left alone stays shared between
/// them and with the editor's working mesh; only the arrays the change wrote are held twice.
class TransformMeshUVsCmd : public QUndoCommand
{
public:
    TransformMeshUVsCmd(const QString& text, UVEditor* editor, const Mesh& before, const Mesh& after);
    ~TransformMeshUVsCmd() override = default;
    void undo() override;
    void redo() override;
    int id() const override { return UVEditorCommandId::TransformMeshUVs; }
    bool mergeWith(const QUndoCommand*) override { return false; }

    UVEditor* editor;
    Mesh meshBefore;
    Mesh meshAfter;
};

/// \brief Moved UV points: their positions before and after, with the selection they were made on.
class TransformPartialUVsCmd : public QUndoCommand
{
public:
    TransformPartialUVsCmd(const QString& text, UVEditor* editor, const QVector<UVPointRecord>& after,
                           const QVector<UVPointRecord>& before, const QVector<int>& selection,
                           const QVector<int>& faces, const QVector<float>& weights, bool final);
    ~TransformPartialUVsCmd() override = default;
    void undo() override;
    void redo() override;
    int id() const override { return UVEditorCommandId::TransformPartialUVs; }
    bool mergeWith(const QUndoCommand*) override { return false; }

    UVEditor* editor;
    QVector<UVPointRecord> before;
    QVector<UVPointRecord> after;
    QVector<int> selection;
    QVector<int> faces;
    QVector<float> weights;
    bool final;
};

} // namespace ka
