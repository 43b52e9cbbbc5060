/*
 * Stores and restores one block of products. The two directions are not symmetrical: Write turns
 * the node id into a table position, while Read leaves that position in nodeID, because an item
 * does not know its model. ShelfData::Read completes the mapping, so an item read on its own is
 * not yet usable with run-time ids.
 */
#include "scene/ShelfItemData.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/core/SerialiseIdTable.h"

namespace ka {

// The alternate-row shift, the shelf offset and both spacings keep their zero defaults until they
// are set separately.
ShelfItemData::ShelfItemData(int nodeID, int numAcross, int numDeep, int numHigh, const QIcon& icon,
                             const QString& itemName)
    : nodeID(nodeID), numAcross(numAcross), numDeep(numDeep), numHigh(numHigh), itemName(itemName), icon(icon)
{
}

void ShelfItemData::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("nodeID"), nodeID);
    reader.ReadValue(QStringLiteral("numAcross"), numAcross);
    reader.ReadValue(QStringLiteral("numDeep"), numDeep);
    reader.ReadValue(QStringLiteral("numHigh"), numHigh);
    reader.ReadValue(QStringLiteral("icon"), icon);
    reader.ReadValue(QStringLiteral("itemName"), itemName);
    reader.ReadValue(QStringLiteral("altRowXOffset"), altRowXOffset);
    reader.ReadValue(QStringLiteral("altRowZOffset"), altRowZOffset);
    reader.ReadValue(QStringLiteral("altRowRotation"), altRowRotation);
    reader.ReadValue(QStringLiteral("itemShelfOffset"), itemShelfOffset);
    // Older files had one spacing; the x spacing of newer ones wins.
    reader.ReadValue(QStringLiteral("interItemSpacing"), interItemSpacingX);
    // Must come after the older key, since both fill the same field. With 5 under the older key
    // and 7 here the result is 7; with the older key alone it stays 5.
    reader.ReadValue(QStringLiteral("interItemSpacingX"), interItemSpacingX);
    // The older key does not feed this field, so such a file leaves z at its earlier value, 0 in a
    // new item.
    reader.ReadValue(QStringLiteral("interItemSpacingZ"), interItemSpacingZ);
}

void ShelfItemData::Write(DocumentWriter& writer) const
{
    // NodeIndex needs no model, because the id is already unique.
    writer.WriteValue(QStringLiteral("nodeID"), qint32(SerialiseIdTable::Instance().NodeIndex(nodeID)));
    writer.WriteValue(QStringLiteral("numAcross"), numAcross);
    writer.WriteValue(QStringLiteral("numDeep"), numDeep);
    writer.WriteValue(QStringLiteral("numHigh"), numHigh);
    writer.WriteValue(QStringLiteral("icon"), icon);
    writer.WriteValue(QStringLiteral("itemName"), itemName);
    writer.WriteValue(QStringLiteral("altRowXOffset"), altRowXOffset);
    writer.WriteValue(QStringLiteral("altRowZOffset"), altRowZOffset);
    writer.WriteValue(QStringLiteral("altRowRotation"), altRowRotation);
    writer.WriteValue(QStringLiteral("itemShelfOffset"), itemShelfOffset);
    writer.WriteValue(QStringLiteral("interItemSpacingX"), interItemSpacingX);
    writer.WriteValue(QStringLiteral("interItemSpacingZ"), interItemSpacingZ);
}

} // namespace ka
