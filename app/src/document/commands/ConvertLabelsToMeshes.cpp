#include "document/commands/ConvertLabelsToMeshes.h"

#include "document/Document.h"

namespace ka {

ConvertLabelsToMeshes::ConvertLabelsToMeshes(const QSharedPointer<Document>& document, int modelIndex)
    : DocCmd(document, nullptr), m_modelIndex(modelIndex)
{
    setText(UndoText("Convert Labels To Meshes"));
}

void ConvertLabelsToMeshes::redo()
{
    Run([this] {
        if (m_modelIndex < 0 || m_modelIndex >= document->models.size())
            return;
        if (m_made) {
            m_saved = document->models[m_modelIndex];
            document->RestoreConvertedModel(m_modelIndex, m_converted);
            return;
        }
        document->ConvertLabelsToMeshes(m_modelIndex, m_saved);
        m_converted = document->models[m_modelIndex];
        m_made = true;
    });
}

void ConvertLabelsToMeshes::undo()
{
    Run([this] { document->RestoreConvertedModel(m_modelIndex, m_saved); });
}

} // namespace ka
