#include "document/commands/ChangeMaterial.h"

#include "document/Document.h"

namespace ka {

ChangeMaterial::ChangeMaterial(const QSharedPointer<Document>& document, const QVector<uint>& meshIds,
                               const Material& material, bool flag)
    : DocCmd(document, nullptr), m_meshIds(meshIds), m_material(material), m_flag(flag)
{
    setText(UndoText("Change Material"));
}

void ChangeMaterial::redo()
{
    Run([this] {
        m_previous.clear();
        for (uint id : qAsConst(m_meshIds)) {
            PreviousMaterial previous;
            previous.meshId = id;
            document->MeshIndexById(id, &previous.meshIndex, &previous.modelIndex);
            if (previous.meshIndex < 0 || previous.modelIndex < 0)
                continue;
            const Model& model = document->models[previous.modelIndex];
            const int used = int(model.meshes[previous.meshIndex].materialIndex);
            if (used >= 0 && used < model.materials.size())
                previous.material = model.materials[used];
            previous.state = document->MaterialStateOf(previous.modelIndex);
            m_previous.append(previous);
            document->SetMeshMaterial(previous.modelIndex, previous.meshIndex, m_material);
        }
    });
}

void ChangeMaterial::undo()
{
    Run([this] {
        // Latest first: each record holds its model's list from before its own step.
        for (auto previous = m_previous.crbegin(); previous != m_previous.crend(); ++previous)
            document->RestoreMeshMaterials(previous->modelIndex, previous->meshIndex, previous->state);
    });
}

} // namespace ka
