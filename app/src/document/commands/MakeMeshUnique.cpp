#include "document/commands/MakeMeshUnique.h"

#include "document/Document.h"

namespace ka {

MakeMeshUnique::MakeMeshUnique(const QSharedPointer<Document>& document, uint meshId)
    : DocCmd(document, nullptr), m_meshId(meshId)
{
    setText(UndoText("Make Mesh Unique"));
}

void MakeMeshUnique::redo()
{
    Run([this] {
        document->MakeMeshUnique(m_meshId, &m_nodeIndex, &m_meshPosition, &m_splitNodeId, false, &m_splitNode);
    });
}

void MakeMeshUnique::undo()
{
    Run([this] {
        // Nothing was split when no node carried the mesh.
        if (m_splitNodeId != 0)
            document->MakeMeshUnique(m_meshId, &m_nodeIndex, &m_meshPosition, &m_splitNodeId, true, &m_splitNode);
    });
}

} // namespace ka
