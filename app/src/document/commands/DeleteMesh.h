#pragma once

#include "document/commands/DocCmd.h"

#include <QVector>

namespace ka {

/// Takes a mesh out of every node that carries it; undo puts it back at the same place in each
/// node's list. The nodes stay, and with them their key frames.
class DeleteMesh : public DocCmd
{
public:
    DeleteMesh(const QSharedPointer<Document>& document, uint meshId);
    void redo() override;
    void undo() override;

private:
    uint m_meshId;
    QVector<uint> m_nodeIds;
    QVector<int> m_positions;
};

} // namespace ka
