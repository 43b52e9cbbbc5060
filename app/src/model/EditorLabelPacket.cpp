/*
 * Turns a block of labels into a tagged byte message and back. Both directions walk the same
 * sequence: two opening tags, a counted list of records, the packet's own settings and an end tag.
 * The constructor's version is handed to each record and decides whether the last two settings
 * travel, so reader and writer must be built with the same one.
 */
#include "model/EditorLabelPacket.h"

#include "model/ByteBuffer.h"

#include <utility>

namespace ka {

EditorLabelPacket::EditorLabelPacket(int version, int minorVersion)
    : version(version)
    , minorVersion(minorVersion)
{
}

bool EditorLabelPacket::Read(ByteBuffer& buffer)
{
    qint32 tag = 0;
    if (!buffer.GetInt32(tag) || tag != EditorCode::kZuno)
        return false;
    if (!buffer.GetInt32(tag) || tag != EditorCode::kLabl)
        return false;
    quint32 count = 0;
    // At version 5 a record takes at least 103 bytes, so a count of 10 needs 1030 more.
    if (!buffer.GetCount(count, EditorLabelRecord::MinWireBytes(version)))
        return false;
    for (quint32 i = 0; i < count; ++i) {
        EditorLabelRecord record;
        if (!record.Read(buffer, version))
            return false;
        records.push_back(std::move(record));
    }
    // These settings land directly in the members, so a later failure leaves the ones already read
    // in place.
    if (!buffer.GetUInt32(textureSize) || !buffer.GetBool(afterNewLabel))
        return false;
    if (version > 3 && !buffer.GetUInt32(systemUnits))
        return false;
    if (version > 4 && !buffer.GetBool(handleCMYK0WhiteAsTransparent))
        return false;
    return buffer.GetInt32(tag) && tag == EditorCode::kDend;
}

bool EditorLabelPacket::Write(ByteBuffer& buffer) const
{
    buffer.PutInt32(EditorCode::kZuno);
    buffer.PutInt32(EditorCode::kLabl);
    buffer.PutUInt32(quint32(records.size()));
    for (const EditorLabelRecord& record : records)
        record.Write(buffer, version);
    buffer.PutUInt32(textureSize);
    buffer.PutBool(afterNewLabel);
    if (version > 3)
        buffer.PutUInt32(systemUnits);
    if (version > 4)
        buffer.PutBool(handleCMYK0WhiteAsTransparent);
    buffer.PutInt32(EditorCode::kDend);
    return true;
}

} // namespace ka
