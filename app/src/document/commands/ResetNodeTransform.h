#pragma once

#include "document/commands/DocCmd.h"
#include "document/Document.h"

#include <QVector>

namespace ka {

/// Gives a node (or every node of every model) its original transformation back; undo restores
/// what the reset recorded.
class ResetNodeTransform : public DocCmd
{
public:
    ResetNodeTransform(const QSharedPointer<Document>& document, uint objectId, bool allModels);
    void redo() override;
    void undo() override;

private:
    uint m_objectId;
    QVector<Document::NodeTransformRecord> m_records;
    bool m_allModels;
};

} // namespace ka
