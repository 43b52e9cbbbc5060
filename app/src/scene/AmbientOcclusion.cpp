#include "scene/AmbientOcclusion.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

namespace ka {

void AmbientOcclusion::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("active"), active);
    reader.ReadValue(QStringLiteral("opacity"), opacity);
}

void AmbientOcclusion::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("active"), active);
    writer.WriteValue(QStringLiteral("opacity"), opacity);
}

} // namespace ka
