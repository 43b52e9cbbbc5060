#pragma once

#include <QSharedPointer>
#include <QVector>

class QUndoStack;

namespace ka {

class Document;

/// Deletes the selected models, nodes, meshes and labels as one undo step, the macro "Delete Model
/// Component(s)" of one delete command per item. What goes with a selected model or node anyway is
/// not deleted on its own; labels and meshes go before the nodes and models that hold them, so
/// the undo puts every one back where it was. The selection is emptied. Nothing selected that
/// still exists pushes nothing.
void DeleteSelection(QUndoStack& stack, const QSharedPointer<Document>& document, const QVector<uint>& ids);

} // namespace ka
