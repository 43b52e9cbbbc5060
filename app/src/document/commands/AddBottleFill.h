#pragma once

#include "document/commands/DocCmd.h"
#include "model/Model.h"

namespace ka {

/// Adds a fill mesh with its material beside a container mesh ("Apply Interior"); undo puts back
/// the model as it was when the command was built. Later redos put back what the first one made,
/// so the fill node keeps its identifier.
class AddBottleFill : public DocCmd
{
public:
    AddBottleFill(const QSharedPointer<Document>& document, int modelIndex, int meshIndex, const Mesh& fill,
                  const Material& material);
    void redo() override;
    void undo() override;

private:
    int m_modelIndex;
    Mesh m_fill;
    Material m_material;
    Model m_saved;
    int m_meshIndex;
    Model m_filled;
    bool m_made = false;
};

} // namespace ka
