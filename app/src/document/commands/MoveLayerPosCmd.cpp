#include "document/commands/MoveLayerPosCmd.h"

#include "document/Document.h"

namespace ka {

MoveLayerPosCmd::MoveLayerPosCmd(const QSharedPointer<Document>& document, uint layerId, bool up)
    : DocCmd(document, nullptr), m_layerId(layerId), m_direction(up ? 1 : 0)
{
    setText(UndoText("Change layer position"));
}

void MoveLayerPosCmd::redo()
{
    Run([this] { m_moved = document->MoveLayer(m_layerId, m_direction != 0); });
}

void MoveLayerPosCmd::undo()
{
    // A layer already first or last did not move: moving it the other way would be a new edit.
    Run([this] {
        if (m_moved)
            document->MoveLayer(m_layerId, m_direction == 0);
        m_moved = false;
    });
}

} // namespace ka
