#pragma once

#include "document/commands/DocCmd.h"

#include <QString>

namespace ka {

/// Renames a model, node or mesh; undo gives back the names read at construction. A node showing
/// one mesh renames that mesh too, so undo gives the mesh its own former name back as well.
class RenameModel : public DocCmd
{
public:
    RenameModel(const QSharedPointer<Document>& document, uint objectId, const QString& newName);
    void redo() override;
    void undo() override;

private:
    QString m_oldName;
    QString m_newName;
    uint m_objectId;
    uint m_meshId = 0;
    QString m_oldMeshName;
};

} // namespace ka
