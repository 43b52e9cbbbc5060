#include "document/commands/AddBottleFill.h"

#include "document/Document.h"

namespace ka {

AddBottleFill::AddBottleFill(const QSharedPointer<Document>& document, int modelIndex, int meshIndex,
                             const Mesh& fill, const Material& material)
    : DocCmd(document, nullptr), m_modelIndex(modelIndex), m_fill(fill), m_material(material), m_meshIndex(meshIndex)
{
    setText(UndoText("Apply Interior"));
    if (modelIndex >= 0 && modelIndex < document->models.size())
        m_saved = document->models[modelIndex];
}

void AddBottleFill::redo()
{
    Run([this] {
        if (m_made) {
            document->RestoreModel(m_modelIndex, m_filled);
            return;
        }
        document->AddFill(m_modelIndex, m_meshIndex, m_fill, m_material);
        if (m_modelIndex >= 0 && m_modelIndex < document->models.size()) {
            m_filled = document->models[m_modelIndex];
            m_made = true;
        }
    });
}

void AddBottleFill::undo()
{
    Run([this] { document->RestoreModel(m_modelIndex, m_saved); });
}

} // namespace ka
