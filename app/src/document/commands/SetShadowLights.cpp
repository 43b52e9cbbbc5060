#include "document/commands/SetShadowLights.h"

#include "document/Document.h"

namespace ka {

SetShadowLights::SetShadowLights(const QSharedPointer<Document>& document, const ShadowMap& lights)
    : DocCmd(document, nullptr), m_new(lights)
{
    setText(UndoText("Set Shadow Lights"));
    m_old = document->shadowLights;
}

void SetShadowLights::redo()
{
    Run([this] { document->SetShadowLights(m_new); });
}

void SetShadowLights::undo()
{
    Run([this] { document->SetShadowLights(m_old); });
}

} // namespace ka
