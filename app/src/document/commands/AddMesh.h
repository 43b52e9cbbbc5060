#pragma once

#include "document/commands/DocCmd.h"
#include "model/Mesh.h"

#include <QVector>

namespace ka {

/// Appends a mesh to a model, inside the macro of the edit that makes it (no text of its own).
/// Undo takes it out of any node that has come to carry it and, while none does, out of the
/// model; a redo puts it back with the same identifier.
class AddMesh : public DocCmd
{
public:
    AddMesh(const QSharedPointer<Document>& document, uint modelId, const Mesh& mesh);
    void redo() override;
    void undo() override;

private:
    uint m_modelId;
    Mesh m_mesh;
    QVector<uint> m_nodeIds;
    QVector<int> m_positions;
    bool m_undone = false;
};

} // namespace ka
