#include "document/ChangeRearSealDirection.h"

#include "document/Document.h"

namespace ka {

ChangeRearSealDirection::ChangeRearSealDirection(const QSharedPointer<Document>& document, uint labelId,
                                                 bool direction)
    : DocCmd(document, nullptr), m_labelId(labelId), m_direction(direction)
{
    setText(UndoText("Change Rear Seal Direction"));
}

void ChangeRearSealDirection::redo()
{
    Run([this] { document->FlipRearSealDirection(m_labelId, m_direction); });
}

void ChangeRearSealDirection::undo()
{
    Run([this] { document->FlipRearSealDirection(m_labelId, !m_direction); });
}

} // namespace ka
