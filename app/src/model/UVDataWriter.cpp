#include "model/UVDataWriter.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

namespace ka {

void UVDataWriter::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("m_uvs"), m_uvs);
}

void UVDataWriter::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("m_uvs"), m_uvs);
}

} // namespace ka
