#pragma once

#include "document/commands/DocCmd.h"
#include "document/Document.h"

#include <QColor>
#include <QMap>
#include <QString>
#include <QVector>

namespace ka {

/// Removes the layers of a label with a name and type; undo puts every one back at its index with
/// its identifier and cached images, and the label's spot colours as they were.
class RemoveLayer : public DocCmd
{
public:
    RemoveLayer(const QSharedPointer<Document>& document, uint labelId, const QString& name, int type);
    /// Removes exactly the layer with that identifier: a name may be shared, an identifier is not.
    RemoveLayer(const QSharedPointer<Document>& document, uint labelId, uint layerId);
    void redo() override;
    void undo() override;

private:
    uint m_labelId;
    QString m_name;
    int m_type = 0;
    // Not 0 when one layer is removed by identifier.
    uint m_layerId = 0;
    QVector<Document::RemovedLayer> m_removed;
    // The label's spot colours before the removal.
    QMap<QString, QColor> m_spotsBefore;
};

} // namespace ka
