#include "document/commands/AddLayer.h"

#include "document/Document.h"

namespace ka {

AddLayer::AddLayer(const QSharedPointer<Document>& document, uint labelId, const Layer& layer)
    : DocCmd(document, nullptr), m_labelId(labelId), m_layer(layer)
{
    setText(UndoText("Add Layer"));
}

void AddLayer::redo()
{
    Run([this] { document->AddLayer(m_labelId, m_layer); });
}

void AddLayer::undo()
{
    // By identifier: other layers of the same name and type stay where they are.
    Run([this] { document->RemoveLayerById(m_labelId, m_layer.id, nullptr); });
}

} // namespace ka
