#include "document/commands/AddNode.h"

#include "document/Document.h"

namespace ka {

AddNode::AddNode(const QSharedPointer<Document>& document, uint modelId, const Node& node)
    : DocCmd(document, nullptr), m_modelId(modelId), m_node(node)
{
}

void AddNode::redo()
{
    Run([this] {
        int modelIndex = -1;
        document->ModelIndexById(m_modelId, &modelIndex);
        if (modelIndex >= 0)
            document->AddNode(modelIndex, m_node);
    });
}

void AddNode::undo()
{
    Run([this] {
        int modelIndex = -1;
        document->ModelIndexById(m_modelId, &modelIndex);
        if (modelIndex < 0)
            return;
        const QVector<Node>& nodes = document->models[modelIndex].nodes;
        // The last node with the identifier: the copy this redo appended.
        for (int n = nodes.size() - 1; n >= 0; --n) {
            if (nodes[n].Id() == m_node.Id()) {
                document->RemoveNode(modelIndex, n);
                return;
            }
        }
    });
}

} // namespace ka
