#pragma once

#include "document/commands/DocCmd.h"
#include "model/Model.h"

#include <QVector>

namespace ka {

/// Puts the merge of meshes across models in place ("Merge Multiple Meshes"); undo puts the
/// changed models back from the before list and re-inserts the removed ones at their positions.
/// Both lists are indexed like the model list before the merge (Document::MergeMeshSelection).
class MergeMultipleMeshes : public DocCmd
{
public:
    MergeMultipleMeshes(const QSharedPointer<Document>& document, const QVector<Model>& after,
                        const QVector<Model>& before, const QVector<int>& changed, const QVector<int>& removed);
    void redo() override;
    void undo() override;

private:
    QVector<Model> m_after;
    QVector<Model> m_before;
    QVector<int> m_changed;
    QVector<int> m_removed;
};

} // namespace ka
