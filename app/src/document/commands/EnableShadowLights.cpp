#include "document/commands/EnableShadowLights.h"

#include "document/Document.h"

namespace ka {

EnableShadowLights::EnableShadowLights(const QSharedPointer<Document>& document, bool active)
    : DocCmd(document, nullptr), m_active(active), m_old(document->shadowLightsActive)
{
    setText(UndoText("Toggle shadow lights"));
}

void EnableShadowLights::redo()
{
    Run([this] { Apply(m_active); });
}

void EnableShadowLights::undo()
{
    Run([this] { Apply(m_old); });
}

void EnableShadowLights::Apply(bool active)
{
    document->SetShadowLightsActive(active);
}

} // namespace ka
