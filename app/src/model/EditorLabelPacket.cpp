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
    if (!buffer.GetInt32(tag) || tag != kTag)
        return false;
    if (!buffer.GetInt32(tag) || tag != kLabelTag)
        return false;
    quint32 count = 0;
    if (!buffer.GetCount(count, EditorLabelRecord::MinWireBytes(version)))
        return false;
    for (quint32 i = 0; i < count; ++i) {
        EditorLabelRecord record;
        if (!record.Read(buffer, version))
            return false;
        records.push_back(std::move(record));
    }
    if (!buffer.GetUInt32(textureSize) || !buffer.GetBool(flag))
        return false;
    if (version > 3 && !buffer.GetUInt32(systemUnits))
        return false;
    if (version > 4 && !buffer.GetBool(documentFlag))
        return false;
    return buffer.GetInt32(tag) && tag == kEndTag;
}

bool EditorLabelPacket::Write(ByteBuffer& buffer) const
{
    buffer.PutInt32(kTag);
    buffer.PutInt32(kLabelTag);
    buffer.PutUInt32(quint32(records.size()));
    for (const EditorLabelRecord& record : records)
        record.Write(buffer, version);
    buffer.PutUInt32(textureSize);
    buffer.PutBool(flag);
    if (version > 3)
        buffer.PutUInt32(systemUnits);
    if (version > 4)
        buffer.PutBool(documentFlag);
    buffer.PutInt32(kEndTag);
    return true;
}

} // namespace ka
