#include "document/commands/SetNodeModifier.h"

#include "document/commands/CommandIds.h"
#include "document/Document.h"

namespace ka {

SetNodeModifier::SetNodeModifier(const QSharedPointer<Document>& document, uint modelId, uint nodeId,
                                 const NodeModifier& modifier, bool merge)
    : DocCmd(document, nullptr), m_newModifier(modifier), m_modelId(modelId), m_nodeId(nodeId), m_merge(merge)
{
    setText(UndoText("Set Special Effect"));
    if (const NodeModifier* current = document->NodeModifierOf(modelId, nodeId)) {
        m_oldModifier = *current;
        m_hadModifier = true;
    }
}

void SetNodeModifier::redo()
{
    Run([this] { document->SetNodeModifier(m_modelId, m_nodeId, m_newModifier); });
}

void SetNodeModifier::undo()
{
    Run([this] {
        if (m_hadModifier)
            document->SetNodeModifier(m_modelId, m_nodeId, m_oldModifier);
        else
            document->ClearNodeModifier(m_modelId, m_nodeId);
    });
}

int SetNodeModifier::id() const
{
    return CommandId::SetNodeModifier;
}

bool SetNodeModifier::mergeWith(const QUndoCommand* other)
{
    const auto* newer = NewerOfSameClass<SetNodeModifier>(other);
    // The older command's flag decides: a check-box click after a drag joins the drag.
    if (!newer || newer->m_modelId != m_modelId || newer->m_nodeId != m_nodeId || !m_merge)
        return false;
    m_newModifier = newer->m_newModifier;
    return true;
}

} // namespace ka
