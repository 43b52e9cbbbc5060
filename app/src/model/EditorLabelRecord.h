#pragma once

#include "model/EditorLayerRecord.h"
#include "model/EditorPdfRecord.h"

#include <QtGlobal>

#include <map>
#include <string>
#include <vector>

namespace ka {

class ByteBuffer;

/// \brief One label as the artwork-editor link carries it: size, layers, guides, spot colours,
/// the editors' own documents of its two sides and what the PDF editor knows of its artwork.
///
/// The wire form depends on the version both ends of the link agreed on: the visibility code
/// from version 2 on, the PDF fields from version 3 on. Texts are UTF-8.
class EditorLabelRecord
{
public:
    /// Components 0 to 255.
    struct SpotColour
    {
        float red = 0.0f;
        float green = 0.0f;
        float blue = 0.0f;

        bool operator==(const SpotColour& other) const
        {
            return red == other.red && green == other.green && blue == other.blue;
        }
    };

    /// Reads the record in that version. False, with the record unchanged, when the message is
    /// short or a count is more than it holds. Fields of later versions than that take their defaults.
    bool Read(ByteBuffer& buffer, int version);
    bool Write(ByteBuffer& buffer, int version) const;

    /// Name, size, id, layers, base artwork, double-sidedness, isBack and the bend fields.
    bool operator==(const EditorLabelRecord& other) const;
    bool operator!=(const EditorLabelRecord& other) const { return !(*this == other); }

    /// The fewest bytes a record of that version takes in a message.
    static quint32 MinWireBytes(int version);

    std::string name;
    float width = 0.0f;
    float height = 0.0f;
    qint32 labelId = 65535;
    /// The label's flag 8.
    bool doubleSided = false;
    /// The label's flag 1.
    bool baseArtwork = false;
    std::vector<EditorLayerRecord> layers;
    std::vector<float> horizGuides;
    std::vector<float> vertGuides;
    std::vector<float> cartonGuides;
    std::vector<float> shrinkGuides;
    /// By name; a name repeated in a message keeps its first colour.
    std::map<std::string, SpotColour> spotColours;
    /// The outside editors' documents of the front and back.
    std::vector<char> frontArtFile;
    std::vector<char> backArtFile;
    float artFileVersion = 0.0f;
    // A byte the link reserves follows the file version: written 0, skipped on reading.
    /// The record describes only the label's back (the PDF editor sends one record per side); the
    /// document sends whole labels, so false.
    bool isBack = false;
    float bendAmount = 0.0f;
    float bendNudge = 0.0f;
    float originalWidth = 0.0f;
    float originalHeight = 0.0f;
    /// 1 for the label's visibility 2, 2 for visibility 3, else 0.
    quint32 visibilityCode = 0;

    /// What the PDF editor knows of the label's artwork (from version 3 on); a cut layer index of
    /// -1 travels as 0xFFFFFFFF.
    EditorPdfRecord pdf;
};

} // namespace ka
