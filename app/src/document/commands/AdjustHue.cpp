#include "document/commands/AdjustHue.h"

#include "document/commands/CommandIds.h"
#include "document/Document.h"

namespace ka {

AdjustHue::AdjustHue(const QSharedPointer<Document>& document, int key, float change)
    : DocCmd(document, nullptr), m_change(change), m_id(key | CommandId::AdjustHue)
{
    setText(UndoText("Adjust Raytracer Hue"));
}

void AdjustHue::redo()
{
    Run([this] {
        m_before = document->environment.hue;
        document->AdjustHue(m_change);
    });
}

void AdjustHue::undo()
{
    Run([this] { document->RestoreHue(m_before); });
}

int AdjustHue::id() const
{
    return m_id;
}

bool AdjustHue::mergeWith(const QUndoCommand* other)
{
    const auto* newer = NewerOfSameClass<AdjustHue>(other);
    if (!newer)
        return false;
    m_change += newer->m_change;
    return true;
}

} // namespace ka
