#include "model/ShrinkMembraneDetails.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/core/SerialiseIdTable.h"

namespace ka {

namespace {

// A stored position of 65535 cannot be told from an absent key.
constexpr qint32 kAbsentMembranePosition = 65535;

} // namespace

ShrinkMembraneDetails::ShrinkMembraneDetails(int labelId, int nodeId) : label(labelId), node(nodeId) {}

void ShrinkMembraneDetails::Read(DocumentReader& reader)
{
    const SerialiseIdTable& table = SerialiseIdTable::Instance();
    qint32 position = kAbsentMembranePosition;
    reader.ReadValue(QStringLiteral("label"), position);
    if (position != kAbsentMembranePosition)
        label = table.CurrentModelLabelId(position);
    position = kAbsentMembranePosition;
    reader.ReadValue(QStringLiteral("node"), position);
    if (position != kAbsentMembranePosition)
        node = table.CurrentModelNodeId(position);
}

void ShrinkMembraneDetails::Write(DocumentWriter& writer) const
{
    const SerialiseIdTable& table = SerialiseIdTable::Instance();
    writer.WriteValue(QStringLiteral("label"), qint32(table.LabelIndex(label)));
    writer.WriteValue(QStringLiteral("node"), qint32(table.NodeIndex(node)));
}

} // namespace ka
