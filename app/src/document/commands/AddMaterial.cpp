#include "document/commands/AddMaterial.h"

#include "document/Document.h"

namespace ka {

AddMaterial::AddMaterial(const QSharedPointer<Document>& document, uint modelId, const Material& material)
    : DocCmd(document, nullptr), m_modelId(modelId), m_material(material)
{
}

void AddMaterial::redo()
{
    Run([this] {
        int modelIndex = -1;
        document->ModelIndexById(m_modelId, &modelIndex);
        m_position = -1;
        if (modelIndex < 0)
            return;
        m_position = document->models[modelIndex].materials.size();
        document->AddMaterial(modelIndex, m_material);
    });
}

void AddMaterial::undo()
{
    Run([this] {
        int modelIndex = -1;
        document->ModelIndexById(m_modelId, &modelIndex);
        if (modelIndex < 0 || m_position < 0)
            return;
        document->RemoveMaterial(modelIndex, m_position);
        m_position = -1;
    });
}

} // namespace ka
