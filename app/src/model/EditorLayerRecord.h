#pragma once

#include "model/EditorArtworkRecord.h"

#include <QtGlobal>

#include <array>
#include <string>
#include <vector>

class QColor;

namespace ka {

class ByteBuffer;

/// \brief One layer of a label as the artwork-editor link carries it: its description and the
/// rasters of its front and back artwork. Texts are UTF-8.
class EditorLayerRecord
{
public:
    /// Empty name, type 0, id 65535, flags false, black, no rasters.
    EditorLayerRecord() = default;
    /// colour's components become 0 to 1; the flags stay false and the rasters empty.
    EditorLayerRecord(const std::string& name, quint32 type, qint32 id, bool isBaseArtworkLayer,
                      const std::string& spotMaskName, const QColor& colour, bool transparent);

    /// False, with the record unchanged, when the message is short or a count is more than it holds.
    bool Read(ByteBuffer& buffer);
    bool Write(ByteBuffer& buffer) const;

    /// Name, type, id, base-artwork flag, spot mask and flags C and D; the rasters, flags A and B
    /// and transparency are not compared.
    bool operator==(const EditorLayerRecord& other) const;
    bool operator!=(const EditorLayerRecord& other) const { return !(*this == other); }

    /// The fewest bytes a layer takes in a message.
    static constexpr quint32 kMinWireBytes = 42;

    std::string name;
    quint32 type = 0;
    qint32 id = 65535;
    // Flags A to D mean what the link and the editors agree on; they are carried as they are.
    bool reservedA = false;
    bool reservedB = false;
    bool isBaseArtworkLayer = false;
    std::string spotMaskName;
    /// Red, green and blue from 0 to 1.
    std::array<float, 3> spotMaskColor{};
    /// An effect layer whose material is not opaque.
    bool transparent = false;
    bool clearFront = false;
    bool clearBack = false;
    std::vector<EditorArtworkRecord> frontRasters;
    std::vector<EditorArtworkRecord> backRasters;
};

} // namespace ka
