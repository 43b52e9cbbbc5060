#include "document/commands/DuplicateModelInPlace.h"

#include "document/Document.h"

namespace ka {

namespace {

// The model that has the identifier as its own or as its root node's; -1 when none has.
int DuplicatedSourceIndex(const Document& document, uint id)
{
    for (int m = 0; m < document.models.size(); ++m) {
        const Model& model = document.models[m];
        if (uint(model.Id()) == id ||
            (model.rootNode >= 0 && model.rootNode < model.nodes.size() && uint(model.nodes[model.rootNode].Id()) == id))
            return m;
    }
    return -1;
}

} // namespace

DuplicateModelInPlace::DuplicateModelInPlace(const QSharedPointer<Document>& document, uint id,
                                             const QVector3D& offset)
    : DocCmd(document, nullptr), m_id(id), m_offset(offset)
{
    setText(UndoText("Duplicate Model"));
}

void DuplicateModelInPlace::redo()
{
    Run([this] {
        if (!m_made) {
            m_copyIndex = -1;
            const int source = DuplicatedSourceIndex(*document, m_id);
            const Model before = source >= 0 ? document->models[source] : Model();
            document->DuplicateModel(m_offset, m_id, &m_copyIndex);
            if (m_copyIndex >= 0) {
                m_made = true;
                m_copyId = uint(document->models[m_copyIndex].Id());
                // A source copied at a transformed root got a new root node above the old one.
                if (document->models[source].nodes.size() != before.nodes.size()) {
                    m_sourceIndex = source;
                    m_sourceBefore = before;
                    m_sourceAfter = document->models[source];
                }
            }
        } else {
            if (m_sourceIndex >= 0)
                document->ReplaceModelAt(m_sourceAfter, m_sourceIndex);
            document->ReinsertModel(m_copy, &m_copyIndex, m_copyKeyFrames, &m_shelves);
        }
        document->NotifyModelChanged();
    });
}

void DuplicateModelInPlace::undo()
{
    Run([this] {
        if (m_copyIndex == -1)
            return;
        document->TakeModel(m_copyId, m_copy, &m_copyIndex, &m_copyKeyFrames, &m_shelves);
        if (m_sourceIndex >= 0)
            document->ReplaceModelAt(m_sourceBefore, m_sourceIndex);
        document->NotifyModelChanged();
        document->selection.clear();
        document->selectionBelow.clear();
        Q_EMIT document->selectionChanged(document->selection, document->selectionBelow);
    });
}

} // namespace ka
