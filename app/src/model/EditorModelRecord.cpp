/*
 * Serialises the outline of a model, and lists of such outlines, for an artwork editor. Meshes and
 * layers share one pair of templates, materials and labels one pair of name helpers, and every
 * count read goes through GetModelRecordCount before memory is set aside for it. Indices are
 * carried as plain numbers and are not compared with the lists they point into, so a user of a
 * received record has to check them.
 */
#include "model/EditorModelRecord.h"

#include "model/ByteBuffer.h"

#include <utility>

namespace ka {

namespace {

// An empty string: its length alone.
constexpr quint32 kModelRecordMinString = 4;
// Name and four empty counts.
constexpr quint32 kModelRecordMinBytes = kModelRecordMinString + 4 * 4;

// A signed count whose entries of at least minBytesEach bytes each fit the rest of the message.
bool GetModelRecordCount(ByteBuffer& buffer, quint32 minBytesEach, qint32& count)
{
    // The product is formed in 64 bits because 32 would wrap: 536870912 entries of 8 bytes make
    // 2^32, which would become 0 and pass. The sign is tested first, since a negative count would
    // turn into a huge unsigned one.
    qint32 n = 0;
    if (!buffer.GetInt32(n) || n < 0 || quint64(n) * minBytesEach > buffer.Remaining())
        return false;
    count = n;
    return true;
}

bool GetModelRecordNames(ByteBuffer& buffer, std::vector<std::string>& names)
{
    qint32 count = 0;
    if (!GetModelRecordCount(buffer, kModelRecordMinString, count))
        return false;
    // The accepted count is at most a quarter of the bytes left, so a short message cannot cause a
    // large allocation.
    names.resize(size_t(count));
    for (std::string& name : names)
        if (!buffer.GetString(name))
            return false;
    return true;
}

void PutModelRecordNames(ByteBuffer& buffer, const std::vector<std::string>& names)
{
    buffer.PutInt32(qint32(names.size()));
    for (const std::string& name : names)
        buffer.PutString(name);
}

// Named entries with an index each: the count, all names, then all indices.
template <typename Entry>
bool GetModelRecordEntries(ByteBuffer& buffer, std::vector<Entry>& entries, quint32 Entry::*index)
{
    // An entry needs 4 bytes for an empty name and 4 for its index, so 24 remaining bytes admit at
    // most 3 entries.
    qint32 count = 0;
    if (!GetModelRecordCount(buffer, kModelRecordMinString + 4, count))
        return false;
    entries.resize(size_t(count));
    for (Entry& entry : entries)
        if (!buffer.GetString(entry.name))
            return false;
    // The indices form a block of their own behind the names, hence the second pass; reading name
    // and index in pairs would mix them up.
    for (Entry& entry : entries)
        if (!buffer.GetUInt32(entry.*index))
            return false;
    return true;
}

// The member pointer chooses which index is sent, material for meshes and label for layers.
template <typename Entry>
void PutModelRecordEntries(ByteBuffer& buffer, const std::vector<Entry>& entries, quint32 Entry::*index)
{
    buffer.PutInt32(qint32(entries.size()));
    for (const Entry& entry : entries)
        buffer.PutString(entry.name);
    for (const Entry& entry : entries)
        buffer.PutUInt32(entry.*index);
}

} // namespace

bool EditorModelRecord::Read(ByteBuffer& buffer)
{
    // The names and entries read before a failure stay in this local record and vanish with it.
    EditorModelRecord read;
    if (!buffer.GetString(read.name) || !GetModelRecordEntries(buffer, read.meshes, &MeshEntry::material)
        || !GetModelRecordNames(buffer, read.materialNames) || !GetModelRecordNames(buffer, read.labelNames)
        || !GetModelRecordEntries(buffer, read.layers, &LayerEntry::label))
        return false;
    *this = std::move(read);
    return true;
}

bool EditorModelRecord::Write(ByteBuffer& buffer) const
{
    buffer.PutString(name);
    PutModelRecordEntries(buffer, meshes, &MeshEntry::material);
    PutModelRecordNames(buffer, materialNames);
    PutModelRecordNames(buffer, labelNames);
    PutModelRecordEntries(buffer, layers, &LayerEntry::label);
    return true;
}

bool EditorModelRecord::ReadList(ByteBuffer& buffer, std::vector<EditorModelRecord>& records)
{
    // Written as a uint32 count and read as a signed one: a count of 2^31 or more is a lie too.
    qint32 count = 0;
    // The smallest record is an empty name and four empty counts, 20 bytes, so 100 remaining bytes
    // admit at most 5 records.
    if (!GetModelRecordCount(buffer, kModelRecordMinBytes, count))
        return false;
    for (qint32 i = 0; i < count; ++i) {
        EditorModelRecord record;
        if (!record.Read(buffer))
            return false;
        // Records go behind those the caller already has; the list is not cleared first.
        records.push_back(std::move(record));
    }
    return true;
}

bool EditorModelRecord::WriteList(ByteBuffer& buffer, const std::vector<EditorModelRecord>& records)
{
    buffer.PutUInt32(quint32(records.size()));
    for (const EditorModelRecord& record : records)
        record.Write(buffer);
    return true;
}

// Order counts: the same meshes or names in another sequence make the records unequal.
bool EditorModelRecord::operator==(const EditorModelRecord& other) const
{
    return name == other.name && meshes == other.meshes && materialNames == other.materialNames
        && labelNames == other.labelNames && layers == other.layers;
}

} // namespace ka
