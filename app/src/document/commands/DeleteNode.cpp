#include "document/commands/DeleteNode.h"

#include "document/Document.h"

namespace ka {

DeleteNode::DeleteNode(const QSharedPointer<Document>& document, uint nodeId)
    : DocCmd(document, nullptr), m_nodeId(nodeId)
{
    setText(UndoText("Delete Node"));
}

void DeleteNode::redo()
{
    Run([this] {
        m_timeLineBefore = document->timeLine.Elements();
        document->DetachNode(m_nodeId, &m_childPosition, &m_wasRoot, &m_keyFrames);
        document->NotifyModelChanged();
    });
}

void DeleteNode::undo()
{
    Run([this] {
        // The key frames go back as the list was: adding them again would put them behind others
        // of the same time and split key frames that animated several objects.
        document->ReattachNode(m_nodeId, &m_childPosition, m_wasRoot, {});
        document->RestoreTimeLineElements(m_timeLineBefore);
        document->NotifyModelChanged();
    });
}

} // namespace ka
