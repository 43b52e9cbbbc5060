#pragma once

#include "document/commands/DocCmd.h"
#include "model/Model.h"

namespace ka {

/// Merges an interior wall into a container mesh ("Apply Interior"); undo puts back the model as
/// it was when the command was built.
class AddBottleInterior : public DocCmd
{
public:
    AddBottleInterior(const QSharedPointer<Document>& document, int modelIndex, int meshIndex, const Mesh& interior,
                      int previousIndex, const Mesh& previousMesh);
    void redo() override;
    void undo() override;

private:
    int m_modelIndex;
    int m_meshIndex;
    Mesh m_interior;
    Model m_saved;
    int m_previousIndex;
    Mesh m_previousMesh;
};

} // namespace ka
