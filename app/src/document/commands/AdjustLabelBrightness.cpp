#include "document/commands/AdjustLabelBrightness.h"

#include "document/commands/CommandIds.h"
#include "document/Document.h"

namespace ka {

AdjustLabelBrightness::AdjustLabelBrightness(const QSharedPointer<Document>& document, uint labelId, int key, float change)
    : DocCmd(document, nullptr), m_change(change), m_id(key | CommandId::AdjustLabelBrightness), m_labelId(labelId)
{
    setText(UndoText("Adjust Label Brightness"));
}

void AdjustLabelBrightness::redo()
{
    Run([this] {
        if (const Label* label = document->LabelById(m_labelId))
            m_before = label->brightness;
        document->AdjustLabelBrightness(m_labelId, m_change);
    });
}

void AdjustLabelBrightness::undo()
{
    Run([this] { document->RestoreLabelBrightness(m_labelId, m_before); });
}

int AdjustLabelBrightness::id() const
{
    return m_id;
}

bool AdjustLabelBrightness::mergeWith(const QUndoCommand* other)
{
    const auto* newer = NewerOfSameClass<AdjustLabelBrightness>(other);
    if (!newer || newer->m_labelId != m_labelId)
        return false;
    m_change += newer->m_change;
    return true;
}

} // namespace ka
