#include "document/commands/ConvertCartonToMesh.h"

#include "document/Document.h"

namespace ka {

ConvertCartonToMesh::ConvertCartonToMesh(const QSharedPointer<Document>& document, int modelIndex)
    : DocCmd(document, nullptr), m_modelIndex(modelIndex)
{
    setText(UndoText("Convert Carton to Mesh"));
    if (modelIndex >= 0 && modelIndex < document->models.size())
        m_saved = document->models[modelIndex];
}

void ConvertCartonToMesh::redo()
{
    Run([this] {
        if (m_modelIndex < 0 || m_modelIndex >= document->models.size())
            return;
        if (m_made) {
            // The conversion makes nodes with fresh identifiers; later commands name the first ones.
            document->ReplaceModelAt(m_converted, m_modelIndex);
            return;
        }
        document->ConvertCartonToMesh(m_modelIndex);
        m_converted = document->models[m_modelIndex];
        m_made = true;
    });
}

void ConvertCartonToMesh::undo()
{
    Run([this] { document->ReplaceModelAt(m_saved, m_modelIndex); });
}

} // namespace ka
