#include "scene/FloorReflections.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

namespace ka {

void FloorReflections::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("active"), active);
    reader.ReadValue(QStringLiteral("opacity"), opacity);
    reader.ReadValue(QStringLiteral("depth"), depth);
    reader.ReadValue(QStringLiteral("offset"), offset);
}

void FloorReflections::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("active"), active);
    writer.WriteValue(QStringLiteral("opacity"), opacity);
    writer.WriteValue(QStringLiteral("depth"), depth);
    writer.WriteValue(QStringLiteral("offset"), offset);
}

} // namespace ka
