#include "document/commands/OverwriteMesh.h"

#include "document/Document.h"

namespace ka {

OverwriteMesh::OverwriteMesh(const QSharedPointer<Document>& document, uint modelId, int meshId, const Mesh& mesh)
    : DocCmd(document, nullptr), m_modelId(modelId), m_meshId(meshId), m_newMesh(mesh)
{
    if (const Model* model = document->ModelById(modelId)) {
        const int meshIndex = model->MeshIndexFromId(meshId);
        if (meshIndex >= 0)
            m_oldMesh = model->meshes[meshIndex];
    }
}

void OverwriteMesh::Write(const Mesh& mesh)
{
    int modelIndex = -1;
    document->ModelIndexById(m_modelId, &modelIndex);
    if (modelIndex < 0)
        return;
    const int meshIndex = document->models[modelIndex].MeshIndexFromId(m_meshId);
    if (meshIndex >= 0)
        document->OverwriteMesh(modelIndex, meshIndex, mesh);
}

void OverwriteMesh::redo()
{
    Run([this] { Write(m_newMesh); });
}

void OverwriteMesh::undo()
{
    Run([this] { Write(m_oldMesh); });
}

} // namespace ka
