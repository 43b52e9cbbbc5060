#pragma once

#include "model/core/Serialise.h"
#include "scene/ShelfItemData.h"

#include <QVector>
#include <QVector3D>

namespace ka {

/// \brief The project's retail shelf: which model is the shelf and how its products are laid out
/// in blocks.
///
/// The document holds one under "shelfData", rebuilds the shelf geometry from it and copies it
/// into its undo commands; the shelf layout dock edits it. The shelf model and its nodes are named
/// by unique id at run time and stored as positions through ka::SerialiseIdTable, so the record is
/// written and read after the models.
class ShelfData : public Serialise
{
public:
    enum Alignment { AlignCentre = 0, AlignLeft = 1, AlignRight = 2 };

    ShelfData() = default;
    ShelfData(int modelID, int shelfNodeID);
    ShelfData(const ShelfData& other) = default;
    ShelfData& operator=(const ShelfData& other) = default;

    /// A key missing from the file leaves its field as it was; the model, its base node and the
    /// items' nodes are then mapped from stored positions to the identifiers of the models read
    /// so far (-1 where nothing matches).
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    /// Sets the counts and spacings of every item of that product node.
    void SetItemLayout(int nodeID, int numAcross, int numDeep, int numHigh, float interItemSpacingX,
                       float interItemSpacingZ);
    /// Sets the alternate-row shift and rotation of every item of that product node.
    void SetItemAlternateRow(int nodeID, float altRowXOffset, float altRowZOffset, int altRowRotation);

    /// Unique id of the shelf model; 0 when the project has no shelf.
    qint32 modelID = 0;
    /// Unique id of the shelf's base node in that model; -1 none.
    qint32 shelfNodeID = -1;
    QVector<ShelfItemData> shelfItems;
    float itemSeparation = 10.0f;
    float shelfWidth = -1.0f;
    /// Offsets of the arrangement, stepped by the dock's plus and minus buttons.
    QVector3D shelfOffsets;
    qint32 shelfAlignment = AlignCentre;
};

} // namespace ka
