#include "document/commands/MergeMultipleMeshes.h"

#include "document/Document.h"

namespace ka {

MergeMultipleMeshes::MergeMultipleMeshes(const QSharedPointer<Document>& document, const QVector<Model>& after,
                                         const QVector<Model>& before, const QVector<int>& changed,
                                         const QVector<int>& removed)
    : DocCmd(document, nullptr), m_after(after), m_before(before), m_changed(changed), m_removed(removed)
{
    setText(UndoText("Merge Multiple Meshes"));
}

void MergeMultipleMeshes::redo()
{
    Run([this] { document->ApplyModelChanges(m_after, m_changed, m_removed, false); });
}

void MergeMultipleMeshes::undo()
{
    Run([this] { document->ApplyModelChanges(m_before, m_changed, m_removed, true); });
}

} // namespace ka
