#pragma once

#include "document/commands/DocCmd.h"
#include "model/Node.h"

namespace ka {

/// Moves a shared mesh out of its last node into a node of its own; undo puts it back. The new
/// node keeps its identifier through undo and redo, so later edits of it still find it.
class MakeMeshUnique : public DocCmd
{
public:
    MakeMeshUnique(const QSharedPointer<Document>& document, uint meshId);
    void redo() override;
    void undo() override;

private:
    uint m_meshId;
    int m_nodeIndex = -1;
    int m_meshPosition = -1;
    uint m_splitNodeId = 0;
    Node m_splitNode;
};

} // namespace ka
