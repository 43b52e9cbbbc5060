#pragma once

#include "document/commands/DocCmd.h"
#include "document/Document.h"

#include <QVector>

namespace ka {

/// Makes a node's (or every node's of every model) current transformation its original one, with
/// zero translation and rotation and unit scaling; undo restores what the bake recorded.
class BakeNodeTransform : public DocCmd
{
public:
    BakeNodeTransform(const QSharedPointer<Document>& document, uint objectId, bool allModels);
    void redo() override;
    void undo() override;

private:
    uint m_objectId;
    QVector<Document::NodeTransformRecord> m_records;
    bool m_allModels;
};

} // namespace ka
