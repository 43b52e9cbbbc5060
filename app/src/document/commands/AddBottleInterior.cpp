#include "document/commands/AddBottleInterior.h"

#include "document/Document.h"

namespace ka {

AddBottleInterior::AddBottleInterior(const QSharedPointer<Document>& document, int modelIndex, int meshIndex,
                                     const Mesh& interior, int previousIndex, const Mesh& previousMesh)
    : DocCmd(document, nullptr), m_modelIndex(modelIndex), m_meshIndex(meshIndex), m_interior(interior),
      m_previousIndex(previousIndex), m_previousMesh(previousMesh)
{
    setText(UndoText("Apply Interior"));
    if (modelIndex >= 0 && modelIndex < document->models.size())
        m_saved = document->models[modelIndex];
}

void AddBottleInterior::redo()
{
    Run([this] { document->ApplyInterior(m_modelIndex, m_meshIndex, m_interior, m_previousIndex, m_previousMesh); });
}

void AddBottleInterior::undo()
{
    Run([this] { document->RestoreModel(m_modelIndex, m_saved); });
}

} // namespace ka
