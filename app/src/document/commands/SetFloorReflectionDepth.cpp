#include "document/commands/SetFloorReflectionDepth.h"

#include "document/commands/CommandIds.h"
#include "document/Document.h"

namespace ka {

SetFloorReflectionDepth::SetFloorReflectionDepth(const QSharedPointer<Document>& document, float depth)
    : DocCmd(document, nullptr), m_new(depth)
{
    setText(UndoText("Set floor reflection depth"));
    m_old = document->floorReflections.depth;
}

void SetFloorReflectionDepth::redo()
{
    Run([this] { Apply(m_new); });
}

void SetFloorReflectionDepth::undo()
{
    Run([this] { Apply(m_old); });
}

int SetFloorReflectionDepth::id() const
{
    return CommandId::SceneEffectValue;
}

bool SetFloorReflectionDepth::mergeWith(const QUndoCommand* other)
{
    const auto* newer = NewerOfSameClass<SetFloorReflectionDepth>(other);
    if (!newer)
        return false;
    m_new = newer->m_new;
    return true;
}

void SetFloorReflectionDepth::Apply(float value)
{
    auto changed = document->floorReflections;
    changed.depth = value;
    document->SetFloorReflections(changed);
}

} // namespace ka
