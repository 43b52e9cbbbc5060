#pragma once

#include "document/commands/DocCmd.h"

namespace ka {

/// Links a node as the last child of another node of the same model; undo takes that link away.
/// No undo text of its own.
class AddChildNode : public DocCmd
{
public:
    AddChildNode(const QSharedPointer<Document>& document, uint parentNodeId, int childNodeId);
    void redo() override;
    void undo() override;

private:
    /// False when the parent or the child (in the parent's model) is gone.
    bool Resolve(int* modelIndex, int* parentIndex, int* childIndex) const;

    uint m_parentNodeId;
    int m_childNodeId;
};

} // namespace ka
