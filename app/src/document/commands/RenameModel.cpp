#include "document/commands/RenameModel.h"

#include "document/Document.h"

namespace ka {

RenameModel::RenameModel(const QSharedPointer<Document>& document, uint objectId, const QString& newName)
    : DocCmd(document, nullptr), m_oldName(document->ObjectName(objectId)), m_newName(newName), m_objectId(objectId)
{
    setText(UndoText("Rename Model Object"));
    if (document->ModelById(objectId))
        return;
    int nodeIndex = -1;
    int modelIndex = -1;
    document->NodeIndexById(objectId, &nodeIndex, &modelIndex);
    if (modelIndex < 0 || nodeIndex < 0)
        return;
    const Model& model = document->models[modelIndex];
    const Node& node = model.nodes[nodeIndex];
    if (node.meshes.size() == 1 && int(node.meshes.first()) < model.meshes.size()) {
        const Mesh& mesh = model.meshes[int(node.meshes.first())];
        m_meshId = uint(mesh.Id());
        m_oldMeshName = mesh.name;
    }
}

void RenameModel::redo()
{
    Run([this] { document->RenameObject(m_objectId, m_newName); });
}

void RenameModel::undo()
{
    Run([this] {
        document->RenameObject(m_objectId, m_oldName);
        if (m_meshId != 0)
            document->RenameObject(m_meshId, m_oldMeshName);
        document->NotifyModelChanged();
    });
}

} // namespace ka
