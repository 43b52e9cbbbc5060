#include "document/commands/AddModelToModel.h"

#include "document/Document.h"

#include <algorithm>

namespace ka {

AddModelToModel::AddModelToModel(const QSharedPointer<Document>& document, uint targetModelId, const Model& model,
                                 int itemIndex, bool convertLabels, bool placeOnShelf)
    : DocCmd(document, nullptr), m_targetId(targetModelId), m_model(model), m_itemIndex(itemIndex),
      m_convertLabels(convertLabels), m_placeOnShelf(placeOnShelf)
{
    setText(UndoText("Insert Model"));
}

void AddModelToModel::redo()
{
    Run([this] {
        const uint remembered = m_itemNodeId;
        if (!m_made) {
            // The insertion prepares its source in place: it gets a copy, so the command's model
            // stays as it was given.
            Model source = m_model;
            document->InsertModelIntoModel(m_targetId, source, m_previousModel, m_previousShelves, &m_itemNodeId,
                                           m_itemIndex, m_convertLabels, m_placeOnShelf);
            if (const Model* target = document->ModelById(m_targetId)) {
                m_madeModel = *target;
                m_made = true;
            }
        } else {
            if (!document->ModelById(m_targetId))
                return;
            document->RestoreModelAndShelfData(m_targetId, m_madeModel, document->shelfData);
        }
        if (!m_undone)
            return;
        RestoreItemRecord(remembered);
    });
}

void AddModelToModel::RestoreItemRecord(uint previousItemNodeId)
{
    int shelf = -1;
    int position = -1;
    ShelfItemData item;
    for (int s = 0; s < m_shelfSnapshot.size() && shelf < 0; ++s) {
        const QVector<ShelfItemData>& items = m_shelfSnapshot[s].shelfItems;
        for (int i = 0; i < items.size(); ++i) {
            if (uint(items[i].nodeID) == previousItemNodeId) {
                item = items[i];
                shelf = s;
                position = i;
                break;
            }
        }
    }
    m_shelfSnapshot = document->shelfData;
    // An item that had no record before the undo (none was added, or it was taken away) gets none
    // now; one that had comes back whole, where it was.
    if (shelf >= 0 && shelf < m_shelfSnapshot.size()) {
        item.nodeID = qint32(m_itemNodeId);
        QVector<ShelfItemData>& items = m_shelfSnapshot[shelf].shelfItems;
        items.insert(std::min(position, int(items.size())), item);
        document->shelfData = m_shelfSnapshot;
    }
    Q_EMIT document->updateShelfData();
    Q_EMIT document->updateShelfDuplication(m_itemNodeId);
}

void AddModelToModel::undo()
{
    Run([this] {
        // A redo that found no shelf model changed nothing.
        const Model* target = document->ModelById(m_targetId);
        if (!m_made || !target)
            return;
        m_shelfSnapshot = document->shelfData;
        m_undone = true;
        m_madeModel = *target;
        document->RestoreModelAndShelfData(m_targetId, m_previousModel, m_previousShelves);
        for (ShelfData& shelf : m_previousShelves) {
            for (ShelfItemData& item : shelf.shelfItems) {
                for (const ShelfData& later : qAsConst(m_shelfSnapshot)) {
                    for (const ShelfItemData& laterItem : later.shelfItems) {
                        if (laterItem.nodeID == item.nodeID) {
                            item.numAcross = laterItem.numAcross;
                            item.numDeep = laterItem.numDeep;
                            item.numHigh = laterItem.numHigh;
                        }
                    }
                }
            }
        }
        document->shelfData = m_previousShelves;
        Q_EMIT document->updateShelfData();
        Q_EMIT document->updateShelfDuplication(0xFFFFFFFFu);
    });
}

} // namespace ka
