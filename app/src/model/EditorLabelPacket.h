#pragma once

#include "model/EditorLabelRecord.h"
#include "model/EditorMessageCodes.h"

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


    std::vector<EditorLabelRecord> records;
    /// The document's texture size preference.
    quint32 textureSize = 1024;
    /// True in the first packet the document sends after it added a label the editor asked for.
    bool afterNewLabel = false;
    int version;
    int minorVersion;
    /// The document's unit preference (from version 4 on).
    quint32 systemUnits = 0;
    /// The document's handleCMYK0WhiteAsTransparent (from version 5 on).
    bool handleCMYK0WhiteAsTransparent = false;
};

} // namespace ka
