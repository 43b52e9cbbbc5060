#pragma once

#include "model/core/Serialise.h"

#include <QIcon>
#include <QString>
#include <QVector3D>

namespace ka {

/// \brief One block of products on the project's shelf: which product node, how many across,
/// deep and high, the alternate-row shift and the block's offset on the shelf.
///
/// The product node is named by its unique id at run time and stored as its position in the
/// shelf model's node list; ka::ShelfData maps the position back when it reads its items.
class ShelfItemData : public Serialise
{
public:
    ShelfItemData() = default;
    ShelfItemData(int nodeID, int numAcross, int numDeep, int numHigh, const QIcon& icon, const QString& itemName);
    ShelfItemData(const ShelfItemData& other) = default;
    ShelfItemData& operator=(const ShelfItemData& other) = default;

    /// Leaves "nodeID" as the stored node position; every key missing from the file leaves its
    /// field as it was. A file of the older layout gives "interItemSpacing" for the x spacing.
    void Read(DocumentReader& reader) override;
    /// Writes the node as its position in the identifier table (-1 when it is not there).
    void Write(DocumentWriter& writer) const override;

    qint32 nodeID = 0;
    qint32 numAcross = 1;
    qint32 numDeep = 1;
    qint32 numHigh = 1;
    /// Name and picture in the shelf dock's list.
    QString itemName;
    QIcon icon;
    float altRowXOffset = 0.0f;
    float altRowZOffset = 0.0f;
    /// Index of the dock's choice of 0, 90, 180 and 270 degrees.
    qint32 altRowRotation = 0;
    QVector3D itemShelfOffset;
    float interItemSpacingX = 0.0f;
    float interItemSpacingZ = 0.0f;
};

} // namespace ka
