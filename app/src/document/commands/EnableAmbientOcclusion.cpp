#include "document/commands/EnableAmbientOcclusion.h"

#include "document/Document.h"

namespace ka {

EnableAmbientOcclusion::EnableAmbientOcclusion(const QSharedPointer<Document>& document, bool active)
    : DocCmd(document, nullptr), m_active(active), m_old(document->ambientOcclusion.active)
{
    setText(UndoText("Toggle ambient occlusion"));
}

void EnableAmbientOcclusion::redo()
{
    Run([this] { Apply(m_active); });
}

void EnableAmbientOcclusion::undo()
{
    Run([this] { Apply(m_old); });
}

void EnableAmbientOcclusion::Apply(bool active)
{
    AmbientOcclusion occlusion = document->ambientOcclusion;
    occlusion.active = active;
    document->SetAmbientOcclusion(occlusion);
}

} // namespace ka
