/*
 * Puts the UV editor's changes on an undo stack, either as whole meshes or as lists of moved
 * points. Each command stores both states and hands one of them to the same UVEditor method for
 * undo and redo, so the two directions differ only in the state passed.
 */
#include "editors/uv/UVEditorCommands.h"

#include "editors/uv/UVEditor.h"

namespace ka {

TransformMeshUVsCmd::TransformMeshUVsCmd(const QString& text, UVEditor* editor, const Mesh& before, const Mesh& after)
    : QUndoCommand(text), editor(editor), meshBefore(before), meshAfter(after)
{
}

void TransformMeshUVsCmd::undo()
{
    if (editor)
        editor->ApplyMesh(meshBefore);
}

void TransformMeshUVsCmd::redo()
{
    if (editor)
        editor->ApplyMesh(meshAfter);
}

// The parameters take after ahead of before, and both have the same type: a swapped call still
// compiles and exchanges undo with redo.
TransformPartialUVsCmd::TransformPartialUVsCmd(const QString& text, UVEditor* editor,
                                               const QVector<UVPointRecord>& after,
                                               const QVector<UVPointRecord>& before, const QVector<int>& selection,
                                               const QVector<int>& faces, const QVector<float>& weights, bool final)
    : QUndoCommand(text), editor(editor), before(before), after(after), selection(selection), faces(faces),
      weights(weights), final(final)
{
}

void TransformPartialUVsCmd::undo()
{
    if (editor)
        editor->ApplyPositions(before, selection, faces, weights, final);
}

void TransformPartialUVsCmd::redo()
{
    if (editor)
        editor->ApplyPositions(after, selection, faces, weights, final);
}

} // namespace ka
