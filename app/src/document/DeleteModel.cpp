#include "document/DeleteModel.h"

#include "document/Document.h"

namespace ka {

DeleteModel::DeleteModel(const QSharedPointer<Document>& document, uint modelId)
    : DocCmd(document, nullptr), m_modelId(modelId)
{
    setText(UndoText("Delete Model"));
}

void DeleteModel::redo()
{
    Run([this] {
        m_keyFrames.clear();
        m_index = -1;
        document->TakeModel(m_modelId, m_removed, &m_index, &m_keyFrames);
        document->NotifyModelChanged();
    });
}

void DeleteModel::undo()
{
    Run([this] {
        // Nothing was taken when no model had the identifier.
        if (m_index >= 0)
            document->ReinsertModel(m_removed, &m_index, m_keyFrames);
        document->NotifyModelChanged();
    });
}

} // namespace ka
