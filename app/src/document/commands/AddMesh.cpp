#include "document/commands/AddMesh.h"

#include "document/Document.h"

namespace ka {

AddMesh::AddMesh(const QSharedPointer<Document>& document, uint modelId, const Mesh& mesh)
    : DocCmd(document, nullptr), m_modelId(modelId), m_mesh(mesh)
{
}

void AddMesh::redo()
{
    Run([this] {
        document->AddMeshToModel(m_modelId, m_mesh);
        // After an undo: back into the nodes that carried it, and no longer marked deleted.
        if (m_undone)
            document->ReattachMesh(uint(m_mesh.Id()), m_nodeIds, m_positions);
    });
}

void AddMesh::undo()
{
    Run([this] {
        document->TakeMesh(uint(m_mesh.Id()), &m_nodeIds, &m_positions);
        m_undone = true;
        // A mesh no node carries leaves the model again, so the list is as it was before.
        if (m_nodeIds.isEmpty())
            document->RemoveAddedMesh(m_modelId, uint(m_mesh.Id()));
    });
}

} // namespace ka
