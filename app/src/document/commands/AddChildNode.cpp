#include "document/commands/AddChildNode.h"

#include "document/Document.h"

namespace ka {

AddChildNode::AddChildNode(const QSharedPointer<Document>& document, uint parentNodeId, int childNodeId)
    : DocCmd(document, nullptr), m_parentNodeId(parentNodeId), m_childNodeId(childNodeId)
{
}

bool AddChildNode::Resolve(int* modelIndex, int* parentIndex, int* childIndex) const
{
    document->NodeIndexById(m_parentNodeId, parentIndex, modelIndex);
    if (*modelIndex < 0 || *parentIndex < 0)
        return false;
    *childIndex = document->models[*modelIndex].NodeIndexFromId(m_childNodeId);
    return *childIndex >= 0;
}

void AddChildNode::redo()
{
    Run([this] {
        int modelIndex = -1;
        int parentIndex = -1;
        int childIndex = -1;
        if (Resolve(&modelIndex, &parentIndex, &childIndex))
            document->AddChildNode(modelIndex, parentIndex, childIndex);
    });
}

void AddChildNode::undo()
{
    Run([this] {
        int modelIndex = -1;
        int parentIndex = -1;
        int childIndex = -1;
        if (Resolve(&modelIndex, &parentIndex, &childIndex))
            document->RemoveChildNode(modelIndex, parentIndex, childIndex);
    });
}

} // namespace ka
