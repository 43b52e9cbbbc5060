#pragma once

#include "document/commands/DocCmd.h"
#include "scene/ShadowMap.h"

namespace ka {

/// Replaces the whole set of shadow lights (name, lights and valid flag).
class SetShadowLights : public DocCmd
{
public:
    SetShadowLights(const QSharedPointer<Document>& document, const ShadowMap& lights);
    void redo() override;
    void undo() override;

private:
    ShadowMap m_new;
    ShadowMap m_old;
};

} // namespace ka
