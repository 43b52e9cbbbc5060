#include "document/commands/AdjustContrast.h"

#include "document/commands/CommandIds.h"
#include "document/Document.h"

namespace ka {

AdjustContrast::AdjustContrast(const QSharedPointer<Document>& document, int key, float change)
    : DocCmd(document, nullptr), m_change(change), m_id(key | CommandId::AdjustContrast)
{
    setText(UndoText("Adjust Environment Contrast"));
}

void AdjustContrast::redo()
{
    Run([this] {
        m_before = document->environment.contrast;
        document->AdjustContrast(m_change);
    });
}

void AdjustContrast::undo()
{
    Run([this] { document->RestoreContrast(m_before); });
}

int AdjustContrast::id() const
{
    return m_id;
}

bool AdjustContrast::mergeWith(const QUndoCommand* other)
{
    const auto* newer = NewerOfSameClass<AdjustContrast>(other);
    if (!newer)
        return false;
    m_change += newer->m_change;
    return true;
}

} // namespace ka
