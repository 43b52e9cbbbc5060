#include "document/commands/SetAmbientOcclusionOpacity.h"

#include "document/commands/CommandIds.h"
#include "document/Document.h"

namespace ka {

SetAmbientOcclusionOpacity::SetAmbientOcclusionOpacity(const QSharedPointer<Document>& document, float opacity)
    : DocCmd(document, nullptr), m_new(opacity)
{
    setText(UndoText("Set ambient occlusion opacity"));
    m_old = document->ambientOcclusion.opacity;
}

void SetAmbientOcclusionOpacity::redo()
{
    Run([this] { Apply(m_new); });
}

void SetAmbientOcclusionOpacity::undo()
{
    Run([this] { Apply(m_old); });
}

int SetAmbientOcclusionOpacity::id() const
{
    return CommandId::SceneEffectValue;
}

bool SetAmbientOcclusionOpacity::mergeWith(const QUndoCommand* other)
{
    const auto* newer = NewerOfSameClass<SetAmbientOcclusionOpacity>(other);
    if (!newer)
        return false;
    m_new = newer->m_new;
    return true;
}

void SetAmbientOcclusionOpacity::Apply(float value)
{
    auto changed = document->ambientOcclusion;
    changed.opacity = value;
    document->SetAmbientOcclusion(changed);
}

} // namespace ka
