#include "document/commands/AdjustLabelContrast.h"

#include "document/commands/CommandIds.h"
#include "document/Document.h"

namespace ka {

AdjustLabelContrast::AdjustLabelContrast(const QSharedPointer<Document>& document, uint labelId, int key, float change)
    : DocCmd(document, nullptr), m_change(change), m_id(key | CommandId::AdjustLabelContrast), m_labelId(labelId)
{
    setText(UndoText("Adjust Label Contrast"));
}

void AdjustLabelContrast::redo()
{
    Run([this] {
        if (const Label* label = document->LabelById(m_labelId))
            m_before = label->contrast;
        document->AdjustLabelContrast(m_labelId, m_change);
    });
}

void AdjustLabelContrast::undo()
{
    Run([this] { document->RestoreLabelContrast(m_labelId, m_before); });
}

int AdjustLabelContrast::id() const
{
    return m_id;
}

bool AdjustLabelContrast::mergeWith(const QUndoCommand* other)
{
    const auto* newer = NewerOfSameClass<AdjustLabelContrast>(other);
    if (!newer || newer->m_labelId != m_labelId)
        return false;
    m_change += newer->m_change;
    return true;
}

} // namespace ka
