#include "document/commands/SetFloorReflectionOpacity.h"

#include "document/commands/CommandIds.h"
#include "document/Document.h"

namespace ka {

SetFloorReflectionOpacity::SetFloorReflectionOpacity(const QSharedPointer<Document>& document, float opacity)
    : DocCmd(document, nullptr), m_new(opacity)
{
    setText(UndoText("Set floor reflection opacity"));
    m_old = document->floorReflections.opacity;
}

void SetFloorReflectionOpacity::redo()
{
    Run([this] { Apply(m_new); });
}

void SetFloorReflectionOpacity::undo()
{
    Run([this] { Apply(m_old); });
}

int SetFloorReflectionOpacity::id() const
{
    return CommandId::SceneEffectValue;
}

bool SetFloorReflectionOpacity::mergeWith(const QUndoCommand* other)
{
    const auto* newer = NewerOfSameClass<SetFloorReflectionOpacity>(other);
    if (!newer)
        return false;
    m_new = newer->m_new;
    return true;
}

void SetFloorReflectionOpacity::Apply(float value)
{
    auto changed = document->floorReflections;
    changed.opacity = value;
    document->SetFloorReflections(changed);
}

} // namespace ka
