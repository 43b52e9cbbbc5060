#include "document/commands/ChangeMaterialIndependantOfModel.h"

#include "document/Document.h"

namespace ka {

ChangeMaterialIndependantOfModel::ChangeMaterialIndependantOfModel(const QSharedPointer<Document>& document,
                                                                   int modelIndex, int materialIndex,
                                                                   const Material& material, bool flag)
    : DocCmd(document, nullptr), m_materialIndex(materialIndex), m_modelIndex(modelIndex), m_material(material),
      m_flag(flag)
{
    setText(UndoText("Change Material"));
}

void ChangeMaterialIndependantOfModel::redo()
{
    Run([this] {
        if (const Material* current = document->GetMaterial(m_modelIndex, m_materialIndex))
            m_oldMaterial = *current;
        document->SetMaterial(m_modelIndex, m_materialIndex, m_material);
    });
}

void ChangeMaterialIndependantOfModel::undo()
{
    Run([this] { document->SetMaterial(m_modelIndex, m_materialIndex, m_oldMaterial); });
}

} // namespace ka
