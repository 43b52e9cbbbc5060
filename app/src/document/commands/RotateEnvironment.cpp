#include "document/commands/RotateEnvironment.h"

#include "document/commands/CommandIds.h"
#include "document/Document.h"

namespace ka {

RotateEnvironment::RotateEnvironment(const QSharedPointer<Document>& document, bool merge, float pitchChange,
                                     float yawChange)
    : DocCmd(document, nullptr),
      m_merge(merge),
      m_pitchChange(pitchChange),
      m_yawChange(yawChange),
      m_oldPitch(document->environment.pitch),
      m_oldYaw(document->environment.yaw)
{
    setText(UndoText("Rotate Environment"));
}

void RotateEnvironment::redo()
{
    Run([this] { document->RotateEnvironment(m_pitchChange, m_yawChange); });
}

void RotateEnvironment::undo()
{
    Run([this] { document->SetEnvironmentRotation(m_oldPitch, m_oldYaw); });
}

int RotateEnvironment::id() const
{
    return CommandId::RotateEnvironment;
}

bool RotateEnvironment::mergeWith(const QUndoCommand* other)
{
    const auto* newer = NewerOfSameClass<RotateEnvironment>(other);
    if (!newer || !m_merge)
        return false;
    m_pitchChange += newer->m_pitchChange;
    m_yawChange += newer->m_yawChange;
    return true;
}

} // namespace ka
