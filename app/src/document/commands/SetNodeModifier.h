#pragma once

#include "document/commands/DocCmd.h"
#include "model/NodeModifier.h"

#include <optional>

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
    void KeepDone();

    NodeModifier m_newModifier;
    /// Copies, every field (the effect's assignment keeps the fields of other kinds the node had):
    /// the node's effect before, none when it had none (undo takes the one the redo gave it away
    /// again), and as the first redo and the steps merged into it left it, for the later redos.
    std::optional<NodeModifier> m_old;
    std::optional<NodeModifier> m_done;
    uint m_modelId;
    uint m_nodeId;
    bool m_merge;
};

} // namespace ka
