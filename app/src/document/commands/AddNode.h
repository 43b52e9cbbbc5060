#pragma once

#include "document/commands/DocCmd.h"
#include "model/Node.h"

namespace ka {

/// Appends a node (with its links as given) to a model; undo removes that node, found by its
/// identifier. No undo text of its own.
class AddNode : public DocCmd
{
public:
    AddNode(const QSharedPointer<Document>& document, uint modelId, const Node& node);
    void redo() override;
    void undo() override;

private:
    uint m_modelId;
    Node m_node;
};

} // namespace ka
