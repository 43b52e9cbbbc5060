#include "document/commands/ChangeRearSealDirection.h"

#include "document/Document.h"

namespace ka {

ChangeRearSealDirection::ChangeRearSealDirection(const QSharedPointer<Document>& document, uint labelId,
                                                 bool direction)
    : DocCmd(document, nullptr), m_labelId(labelId), m_direction(direction)
{
    setText(UndoText("Change Rear Seal Direction"));
}

int ChangeRearSealDirection::SealType() const
{
    const Label* label = static_cast<const Document&>(*document).LabelById(m_labelId);
    return label ? label->artLayoutDetails.rearFlapType : -1;
}

void ChangeRearSealDirection::redo()
{
    Run([this] {
        const int before = SealType();
        document->FlipRearSealDirection(m_labelId, m_direction);
        m_turned = SealType() != before;
    });
}

void ChangeRearSealDirection::undo()
{
    // A type the redo left as it was (a seal already turned that way) must not be turned the
    // other way: the pairs map back exactly only what the redo mapped.
    Run([this] {
        if (m_turned)
            document->FlipRearSealDirection(m_labelId, !m_direction);
        m_turned = false;
    });
}

} // namespace ka
