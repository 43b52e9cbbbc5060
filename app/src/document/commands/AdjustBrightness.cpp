#include "document/commands/AdjustBrightness.h"

#include "document/commands/CommandIds.h"
#include "document/Document.h"

namespace ka {

AdjustBrightness::AdjustBrightness(const QSharedPointer<Document>& document, int key, float change)
    : DocCmd(document, nullptr), m_change(change), m_id(key | CommandId::AdjustBrightness)
{
    setText(UndoText("Adjust Environment Brightness"));
}

void AdjustBrightness::redo()
{
    Run([this] {
        m_before = document->environment.brightness;
        document->AdjustBrightness(m_change);
    });
}

void AdjustBrightness::undo()
{
    Run([this] { document->RestoreBrightness(m_before); });
}

int AdjustBrightness::id() const
{
    return m_id;
}

bool AdjustBrightness::mergeWith(const QUndoCommand* other)
{
    const auto* newer = NewerOfSameClass<AdjustBrightness>(other);
    if (!newer)
        return false;
    m_change += newer->m_change;
    return true;
}

} // namespace ka
