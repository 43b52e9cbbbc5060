#include "document/commands/AdjustLabelHue.h"

#include "document/commands/CommandIds.h"
#include "document/Document.h"

namespace ka {

AdjustLabelHue::AdjustLabelHue(const QSharedPointer<Document>& document, uint labelId, int key, float change)
    : DocCmd(document, nullptr), m_change(change), m_id(key | CommandId::AdjustLabelHue), m_labelId(labelId)
{
    setText(UndoText("Adjust Label Hue"));
}

void AdjustLabelHue::redo()
{
    Run([this] {
        if (const Label* label = document->LabelById(m_labelId))
            m_before = label->hue;
        document->AdjustLabelHue(m_labelId, m_change);
    });
}

void AdjustLabelHue::undo()
{
    Run([this] { document->RestoreLabelHue(m_labelId, m_before); });
}

int AdjustLabelHue::id() const
{
    return m_id;
}

bool AdjustLabelHue::mergeWith(const QUndoCommand* other)
{
    const auto* newer = NewerOfSameClass<AdjustLabelHue>(other);
    if (!newer || newer->m_labelId != m_labelId)
        return false;
    m_change += newer->m_change;
    return true;
}

} // namespace ka
