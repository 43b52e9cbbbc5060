/*
 * Reads and writes the author under the key "author", which both directions must spell alike to
 * round-trip.
 */
#include "document/DocumentMetaData.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

namespace ka {

void DocumentMetaData::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("author"), author);
}

void DocumentMetaData::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("author"), author);
}

} // namespace ka
