#include "document/commands/AdjustSaturation.h"

#include "document/commands/CommandIds.h"
#include "document/Document.h"

namespace ka {

AdjustSaturation::AdjustSaturation(const QSharedPointer<Document>& document, int key, float change)
    : DocCmd(document, nullptr), m_change(change), m_id(key | CommandId::AdjustSaturation)
{
    setText(UndoText("Adjust Raytracer Saturation"));
}

void AdjustSaturation::redo()
{
    Run([this] {
        m_before = document->environment.saturation;
        document->AdjustSaturation(m_change);
    });
}

void AdjustSaturation::undo()
{
    Run([this] { document->RestoreSaturation(m_before); });
}

int AdjustSaturation::id() const
{
    return m_id;
}

bool AdjustSaturation::mergeWith(const QUndoCommand* other)
{
    const auto* newer = NewerOfSameClass<AdjustSaturation>(other);
    if (!newer)
        return false;
    m_change += newer->m_change;
    return true;
}

} // namespace ka
