#pragma once

#include "model/EditorLabelRecord.h"

#include <QtGlobal>

#include <vector>

namespace ka {

class ByteBuffer;

/// \brief The block of labels the document sends an artwork editor and reads back from it.
///
/// The version is not part of the bytes: both ends build their packet with the version they
/// agreed on, and it decides which optional fields the packet and its records carry. The document
/// uses version 5.0.
class EditorLabelPacket
{
public:
    EditorLabelPacket(int version, int minorVersion);

    /// Appends the records of the message to records. False when a tag is wrong (the first two
    /// before anything else is read), when the message is short or a count is more than it holds
    /// (reading stops there), or when the end tag is missing; the records read whole stay.
    bool Read(ByteBuffer& buffer);
    bool Write(ByteBuffer& buffer) const;

    static constexpr qint32 kTag = 0x5A554E4F;
    static constexpr qint32 kLabelTag = 0x4C41424C;
    static constexpr qint32 kEndTag = 0x44454E44;

    std::vector<EditorLabelRecord> records;
    /// The document's texture size preference.
    quint32 textureSize = 1024;
    /// Carried as it is.
    bool flag = false;
    int version;
    int minorVersion;
    /// The document's unit preference (from version 4 on).
    quint32 systemUnits = 0;
    /// A flag of the document (from version 5 on).
    bool documentFlag = false;
};

} // namespace ka
