#include "model/core/Serialise.h"

#include "model/core/ArchiveFormat.h"
#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/core/Exception.h"

#include <QDataStream>

namespace ka {

QDataStream& operator<<(QDataStream& stream, const Serialise& record)
{
    DocumentWriter* writer = DocumentWriter::ForDevice(stream.device());
    if (!writer)
        throw Exception(archive::Tr("Writer closed"), 2);
    record.Write(*writer);
    return stream;
}

QDataStream& operator>>(QDataStream& stream, Serialise& record)
{
    DocumentReader* reader = DocumentReader::ForDevice(stream.device());
    if (!reader)
        throw Exception(archive::Tr("Writer closed"), 3);
    // The first element of an entered field (or a single record) indexes the field's children;
    // the later elements of a list share that index and read their own occurrences of each key.
    if (reader->m_occurrences.last() == 0) {
        reader->SeekPayload(reader->m_fieldPos);
        reader->BuildIndex(reader->m_metaOnly ? "meta" : nullptr);
    }
    record.Read(*reader);
    if (reader->m_occurrences.last() == reader->m_counts.last() - 1)
        reader->PopIndex();
    return stream;
}

} // namespace ka
