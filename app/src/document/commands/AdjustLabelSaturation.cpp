#include "document/commands/AdjustLabelSaturation.h"

#include "document/commands/CommandIds.h"
#include "document/Document.h"

namespace ka {

AdjustLabelSaturation::AdjustLabelSaturation(const QSharedPointer<Document>& document, uint labelId, int key, float change)
    : DocCmd(document, nullptr), m_change(change), m_id(key | CommandId::AdjustLabelSaturation), m_labelId(labelId)
{
    setText(UndoText("Adjust Label Saturation"));
}

void AdjustLabelSaturation::redo()
{
    Run([this] {
        if (const Label* label = document->LabelById(m_labelId))
            m_before = label->saturation;
        document->AdjustLabelSaturation(m_labelId, m_change);
    });
}

void AdjustLabelSaturation::undo()
{
    Run([this] { document->RestoreLabelSaturation(m_labelId, m_before); });
}

int AdjustLabelSaturation::id() const
{
    return m_id;
}

bool AdjustLabelSaturation::mergeWith(const QUndoCommand* other)
{
    const auto* newer = NewerOfSameClass<AdjustLabelSaturation>(other);
    if (!newer || newer->m_labelId != m_labelId)
        return false;
    m_change += newer->m_change;
    return true;
}

} // namespace ka
