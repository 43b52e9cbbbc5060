#pragma once

#include "document/commands/DocCmd.h"
#include "model/Mesh.h"

namespace ka {

/// Replaces a mesh's geometry (displacement, merged displacement meshes); undo writes back the
/// geometry it had when the command was built. No undo text of its own.
class OverwriteMesh : public DocCmd
{
public:
    OverwriteMesh(const QSharedPointer<Document>& document, uint modelId, int meshId, const Mesh& mesh);
    void redo() override;
    void undo() override;

private:
    void Write(const Mesh& mesh);

    uint m_modelId;
    int m_meshId;
    Mesh m_oldMesh;
    Mesh m_newMesh;
};

} // namespace ka
