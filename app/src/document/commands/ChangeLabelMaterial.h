#pragma once

#include "document/commands/DocCmd.h"
#include "model/Material.h"

namespace ka {

/// Gives a label a front or back material; the material it replaces is learnt at redo.
class ChangeLabelMaterial : public DocCmd
{
public:
    ChangeLabelMaterial(const QSharedPointer<Document>& document, uint labelId, const Material& material, bool front);
    void redo() override;
    void undo() override;

private:
    uint m_labelId;
    Material m_newMaterial;
    Material m_oldMaterial{false, false};
    bool m_front;
};

} // namespace ka
