#pragma once

#include "document/commands/DocCmd.h"
#include "model/Material.h"

namespace ka {

/// Replaces one entry of a model's material list, whichever meshes use it; undo puts the former
/// entry back.
class ChangeMaterialIndependantOfModel : public DocCmd
{
public:
    ChangeMaterialIndependantOfModel(const QSharedPointer<Document>& document, int modelIndex, int materialIndex,
                                     const Material& material, bool flag);
    void redo() override;
    void undo() override;

private:
    int m_materialIndex;
    int m_modelIndex;
    Material m_material;
    Material m_oldMaterial;
    // Handed on to the document operation, which does not use it.
    bool m_flag;
};

} // namespace ka
