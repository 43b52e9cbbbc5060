#pragma once

#include "document/commands/DocCmd.h"
#include "model/Label.h"

#include <QVector>

namespace ka {

/// Removes a label from its model; undo puts it back at its former place with its identifier,
/// layers and materials, shown again by the nodes that showed it.
class DeleteLabel : public DocCmd
{
public:
    DeleteLabel(const QSharedPointer<Document>& document, uint labelId);
    void redo() override;
    void undo() override;

private:
    Label m_removed;
    uint m_labelId;
    int m_labelIndex = -1;
    int m_modelIndex = -1;
    QVector<uint> m_showingNodes;
};

} // namespace ka
