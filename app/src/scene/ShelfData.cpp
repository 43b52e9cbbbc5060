/*
 * Keeps the shelf record and converts it between run-time ids and stored positions. Write turns
 * the model and shelf node ids into positions through SerialiseIdTable, and Read turns positions
 * back into ids, those of the items included, so the models must be in the table first. The two
 * setters change matching items in place and do not refresh the geometry themselves.
 */
#include "scene/ShelfData.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/core/SerialiseIdTable.h"

namespace ka {

ShelfData::ShelfData(int modelID, int shelfNodeID) : modelID(modelID), shelfNodeID(shelfNodeID)
{
}

void ShelfData::Read(DocumentReader& reader)
{
    const SerialiseIdTable& table = SerialiseIdTable::Instance();
    qint32 modelPosition = modelID;
    reader.ReadValue(QStringLiteral("modelID"), modelPosition);
    // The model has to be resolved before anything below: NodeId takes its run-time id, since a
    // node position has a meaning only within one model.
    modelID = table.ModelId(modelPosition);

    qint32 nodePosition = shelfNodeID;
    reader.ReadValue(QStringLiteral("shelfNodeID"), nodePosition);
    shelfNodeID = table.NodeId(modelID, nodePosition);

    reader.ReadValue(QStringLiteral("shelfItems"), shelfItems);
    // The items arrive with a stored position in nodeID, because ShelfItemData::Read leaves it
    // unmapped. The mapping must run once per read, as a second pass would take the new ids for
    // positions.
    for (ShelfItemData& item : shelfItems)
        item.nodeID = table.NodeId(modelID, item.nodeID);

    reader.ReadValue(QStringLiteral("shelfWidth"), shelfWidth);
    reader.ReadValue(QStringLiteral("itemSeparation"), itemSeparation);
    reader.ReadValue(QStringLiteral("shelfOffsets"), shelfOffsets);
    reader.ReadValue(QStringLiteral("shelfAlignment"), shelfAlignment);
}

void ShelfData::Write(DocumentWriter& writer) const
{
    const SerialiseIdTable& table = SerialiseIdTable::Instance();
    writer.WriteValue(QStringLiteral("modelID"), qint32(table.ModelIndex(modelID)));
    writer.WriteValue(QStringLiteral("shelfNodeID"), qint32(table.NodeIndex(shelfNodeID)));
    writer.WriteValue(QStringLiteral("shelfItems"), shelfItems);
    writer.WriteValue(QStringLiteral("shelfWidth"), shelfWidth);
    writer.WriteValue(QStringLiteral("itemSeparation"), itemSeparation);
    writer.WriteValue(QStringLiteral("shelfOffsets"), shelfOffsets);
    writer.WriteValue(QStringLiteral("shelfAlignment"), shelfAlignment);
}

void ShelfData::SetItemLayout(int nodeID, int numAcross, int numDeep, int numHigh, float interItemSpacingX,
                              float interItemSpacingZ)
{
    // The loop goes on after a match, so several blocks of one product change together. A node id
    // that no item has leaves the list as it was.
    for (ShelfItemData& item : shelfItems) {
        if (item.nodeID != nodeID)
            continue;
        item.numAcross = numAcross;
        item.numDeep = numDeep;
        item.numHigh = numHigh;
        item.interItemSpacingX = interItemSpacingX;
        item.interItemSpacingZ = interItemSpacingZ;
    }
}

void ShelfData::SetItemAlternateRow(int nodeID, float altRowXOffset, float altRowZOffset, int altRowRotation)
{
    for (ShelfItemData& item : shelfItems) {
        if (item.nodeID != nodeID)
            continue;
        item.altRowXOffset = altRowXOffset;
        item.altRowZOffset = altRowZOffset;
        item.altRowRotation = altRowRotation;
    }
}

} // namespace ka
