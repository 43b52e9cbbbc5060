#pragma once

#include "document/commands/DocCmd.h"
#include "document/Document.h"
#include "model/Material.h"

#include <QVector>

namespace ka {

/// Gives meshes one material; undo gives each mesh back the material it used before and its
/// model the material list it had.
class ChangeMaterial : public DocCmd
{
public:
    struct PreviousMaterial
    {
        uint meshId = 0;
        int meshIndex = -1;
        int modelIndex = -1;
        Material material;
        // Giving a mesh a material may append it to the model's list and drop entries no mesh
        // uses any more; undo puts the list back as it was, entry for entry.
        Document::MaterialState state;
    };

    ChangeMaterial(const QSharedPointer<Document>& document, const QVector<uint>& meshIds, const Material& material,
                   bool flag);
    void redo() override;
    void undo() override;

private:
    QVector<uint> m_meshIds;
    Material m_material;
    // Handed on to the document operation, which does not use it.
    bool m_flag;
    QVector<PreviousMaterial> m_previous;
};

} // namespace ka
