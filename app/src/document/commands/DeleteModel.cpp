#include "document/commands/DeleteModel.h"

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
        m_timeLineBefore = document->timeLine.Elements();
        document->TakeModel(m_modelId, m_removed, &m_index, &m_keyFrames, &m_shelves);
        document->NotifyModelChanged();
    });
}

void DeleteModel::undo()
{
    Run([this] {
        // Nothing was taken when no model had the identifier. The key frames go back as the list
        // was: adding them again would put them behind others of the same time and split key
        // frames that animated several objects.
        if (m_index >= 0) {
            document->ReinsertModel(m_removed, &m_index, {}, &m_shelves);
            document->RestoreTimeLineElements(m_timeLineBefore);
        }
        document->NotifyModelChanged();
    });
}

} // namespace ka
