#include "document/commands/DeleteMesh.h"

#include "document/Document.h"

namespace ka {

DeleteMesh::DeleteMesh(const QSharedPointer<Document>& document, uint meshId)
    : DocCmd(document, nullptr), m_meshId(meshId)
{
    setText(UndoText("Delete Mesh"));
}

void DeleteMesh::redo()
{
    Run([this] {
        m_nodeIds.clear();
        m_positions.clear();
        document->TakeMesh(m_meshId, &m_nodeIds, &m_positions);
        document->NotifyModelChanged();
    });
}

void DeleteMesh::undo()
{
    Run([this] {
        document->ReattachMesh(m_meshId, m_nodeIds, m_positions);
        document->NotifyModelChanged();
    });
}

} // namespace ka
