#pragma once

#include "document/commands/DocCmd.h"
#include "model/Material.h"

namespace ka {

/// Appends a material to a model; undo removes the entry its redo appended (materials appended
/// later without a command stay). No undo text of its own.
class AddMaterial : public DocCmd
{
public:
    AddMaterial(const QSharedPointer<Document>& document, uint modelId, const Material& material);
    void redo() override;
    void undo() override;

private:
    uint m_modelId;
    Material m_material;
    int m_position = -1;
};

} // namespace ka
