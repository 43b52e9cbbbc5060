#pragma once

#include "document/commands/DocCmd.h"
#include "model/Model.h"
#include "scene/ShelfData.h"

#include <QVector>

namespace ka {

/// Puts a model onto a shelf model as a new item ("Insert Model"). The first redo merges it in
/// (the shelf dock then adds the item record); undo gives back the shelf model and the shelf list
/// of before, keeping count changes of the other items; a redo after an undo puts back the shelf
/// model as the undo found it, the same identifiers included, and the item record with the
/// counts it had then.
class AddModelToModel : public DocCmd
{
public:
    AddModelToModel(const QSharedPointer<Document>& document, uint targetModelId, const Model& model, int itemIndex,
                    bool convertLabels, bool placeOnShelf);
    void redo() override;
    void undo() override;

private:
    /// Puts the inserted item's record back into the document's shelf list.
    void RestoreItemRecord(uint previousItemNodeId);

    uint m_targetId;
    Model m_model;
    Model m_previousModel;
    QVector<ShelfData> m_shelfSnapshot;
    QVector<ShelfData> m_previousShelves;
    bool m_undone = false;
    uint m_itemNodeId = 0xFFFFFFFFu;
    int m_itemIndex;
    bool m_convertLabels;
    bool m_placeOnShelf;
    /// The shelf model with the item, as the last undo found it (first: as the first redo made it).
    Model m_madeModel;
    bool m_made = false;
};

} // namespace ka
