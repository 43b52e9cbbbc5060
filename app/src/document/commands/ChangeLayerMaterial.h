#pragma once

#include "document/commands/DocCmd.h"
#include "model/Material.h"

namespace ka {

/// Gives an effect layer its material (the effect-material editor closing); the material it
/// replaces is read at redo.
class ChangeLayerMaterial : public DocCmd
{
public:
    ChangeLayerMaterial(const QSharedPointer<Document>& document, uint layerId, const Material& material);
    void redo() override;
    void undo() override;

private:
    void Changed();
    uint m_layerId;
    Material m_newMaterial;
    Material m_oldMaterial{false, false};
};

} // namespace ka
