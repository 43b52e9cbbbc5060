#pragma once

#include "document/commands/DocCmd.h"
#include "model/NodeModifier.h"

namespace ka {

/// Gives one node of a model its special effect. While the command at the top of the stack was
/// built with the merge flag (a slider held down), every later change of the same node merges
/// into it, so one undo gives back the effect from before the whole run.
class SetNodeModifier : public DocCmd
{
public:
    SetNodeModifier(const QSharedPointer<Document>& document, uint modelId, uint nodeId, const NodeModifier& modifier,
                    bool merge);
    void redo() override;
    void undo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

private:
    NodeModifier m_newModifier;
    NodeModifier m_oldModifier;
    uint m_modelId;
    uint m_nodeId;
    bool m_merge;
    /// The node had no effect at all before: undo takes the one the redo gave it away again.
    bool m_hadModifier = false;
};

} // namespace ka
