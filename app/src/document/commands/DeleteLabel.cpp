#include "document/commands/DeleteLabel.h"

#include "document/Document.h"

namespace ka {

DeleteLabel::DeleteLabel(const QSharedPointer<Document>& document, uint labelId)
    : DocCmd(document, nullptr), m_labelId(labelId)
{
    setText(UndoText("Remove Label"));
}

void DeleteLabel::redo()
{
    Run([this] {
        document->LabelIndexById(m_labelId, &m_labelIndex, &m_modelIndex);
        if (m_labelIndex < 0 || m_modelIndex < 0) {
            m_modelIndex = -1;
            return;
        }
        m_removed = document->models[m_modelIndex].labels[m_labelIndex];
        m_showingNodes = document->NodesShowingLabel(m_labelId);
        document->RemoveLabel(m_labelId, m_modelIndex);
    });
}

void DeleteLabel::undo()
{
    Run([this] {
        if (m_modelIndex >= 0)
            document->InsertLabelAt(m_removed, m_labelIndex, m_modelIndex, &m_showingNodes);
    });
}

} // namespace ka
