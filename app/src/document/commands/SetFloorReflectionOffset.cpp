#include "document/commands/SetFloorReflectionOffset.h"

#include "document/commands/CommandIds.h"
#include "document/Document.h"

namespace ka {

namespace {

// The floor cannot sink below the packs; a negative or not-a-number offset is 0.
float AtLeastZero(float value)
{
    return value > 0.0f ? value : 0.0f;
}

} // namespace

SetFloorReflectionOffset::SetFloorReflectionOffset(const QSharedPointer<Document>& document, float offset)
    : DocCmd(document, nullptr), m_new(offset)
{
    setText(UndoText("Set floor reflection offset"));
    m_old = document->floorReflections.offset;
}

void SetFloorReflectionOffset::redo()
{
    Run([this] { Apply(m_new); });
}

void SetFloorReflectionOffset::undo()
{
    Run([this] { Apply(m_old); });
}

int SetFloorReflectionOffset::id() const
{
    return CommandId::SceneEffectValue;
}

bool SetFloorReflectionOffset::mergeWith(const QUndoCommand* other)
{
    const auto* newer = NewerOfSameClass<SetFloorReflectionOffset>(other);
    if (!newer)
        return false;
    m_new = newer->m_new;
    return true;
}

void SetFloorReflectionOffset::Apply(float value)
{
    auto changed = document->floorReflections;
    changed.offset = AtLeastZero(value);
    document->SetFloorReflections(changed);
}

} // namespace ka
