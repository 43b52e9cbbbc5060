#include "document/commands/AdjustDiffuseBrightness.h"

#include "document/commands/CommandIds.h"
#include "document/Document.h"

namespace ka {

AdjustDiffuseBrightness::AdjustDiffuseBrightness(const QSharedPointer<Document>& document, int key, float change)
    : DocCmd(document, nullptr), m_change(change), m_id(key | CommandId::AdjustDiffuseBrightness)
{
    setText(UndoText("Adjust Diffuse Brightness"));
}

void AdjustDiffuseBrightness::redo()
{
    Run([this] {
        m_before = document->environment.diffusebrightness;
        document->AdjustDiffuseBrightness(m_change);
    });
}

void AdjustDiffuseBrightness::undo()
{
    Run([this] { document->RestoreDiffuseBrightness(m_before); });
}

int AdjustDiffuseBrightness::id() const
{
    return m_id;
}

bool AdjustDiffuseBrightness::mergeWith(const QUndoCommand* other)
{
    const auto* newer = NewerOfSameClass<AdjustDiffuseBrightness>(other);
    if (!newer)
        return false;
    m_change += newer->m_change;
    return true;
}

} // namespace ka
