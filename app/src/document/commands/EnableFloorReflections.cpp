#include "document/commands/EnableFloorReflections.h"

#include "document/Document.h"

namespace ka {

EnableFloorReflections::EnableFloorReflections(const QSharedPointer<Document>& document, bool active)
    : DocCmd(document, nullptr), m_active(active), m_old(document->floorReflections.active)
{
    setText(UndoText("Toggle floor reflections"));
}

void EnableFloorReflections::redo()
{
    Run([this] { Apply(m_active); });
}

void EnableFloorReflections::undo()
{
    Run([this] { Apply(m_old); });
}

void EnableFloorReflections::Apply(bool active)
{
    FloorReflections reflections = document->floorReflections;
    reflections.active = active;
    document->SetFloorReflections(reflections);
}

} // namespace ka
