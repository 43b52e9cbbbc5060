#include "document/commands/DeleteAnimationCmd.h"

#include "document/Document.h"

namespace ka {

DeleteAnimationCmd::DeleteAnimationCmd(const QSharedPointer<Document>& document, uint objectId)
    : DocCmd(document, nullptr), m_objectId(objectId)
{
    setText(UndoText("Delete Animation"));
}

void DeleteAnimationCmd::redo()
{
    Run([this] {
        m_removed.clear();
        m_before = document->timeLine.Elements();
        document->TakeAnimation(m_objectId, m_removed);
    });
}

void DeleteAnimationCmd::undo()
{
    Run([this] {
        // The list as it was: adding the removed key frames again would put them behind others
        // of the same time and split key frames that animated several objects.
        if (!m_removed.isEmpty())
            document->RestoreTimeLineElements(m_before);
    });
}

} // namespace ka
