#include "document/commands/SetNodeModifier.h"

#include "document/commands/CommandIds.h"
#include "document/Document.h"

namespace ka {

SetNodeModifier::SetNodeModifier(const QSharedPointer<Document>& document, uint modelId, uint nodeId,
                                 const NodeModifier& modifier, bool merge)
    : DocCmd(document, nullptr), m_newModifier(modifier), m_modelId(modelId), m_nodeId(nodeId), m_merge(merge)
{
    setText(UndoText("Set Special Effect"));
    if (const NodeModifier* current = document->NodeModifierOf(modelId, nodeId))
        m_old.emplace(*current);
}

void SetNodeModifier::KeepDone()
{
    m_done.reset();
    if (const NodeModifier* done = document->NodeModifierOf(m_modelId, m_nodeId))
        m_done.emplace(*done);
}

void SetNodeModifier::redo()
{
    Run([this] {
        if (m_done) {
            document->SetNodeModifier(m_modelId, m_nodeId, *m_done, true);
            return;
        }
        document->SetNodeModifier(m_modelId, m_nodeId, m_newModifier);
        KeepDone();
    });
}

void SetNodeModifier::undo()
{
    Run([this] {
        if (m_old)
            document->SetNodeModifier(m_modelId, m_nodeId, *m_old, true);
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
    // The newer step has run: the node holds the run's end.
    KeepDone();
    return true;
}

} // namespace ka
