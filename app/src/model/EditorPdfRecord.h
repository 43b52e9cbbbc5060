#pragma once

#include <QtGlobal>

#include <string>
#include <vector>

namespace ka {

/// \brief What the artwork editors (the program's PDF editor and the outside editors' link) know
/// of a label's PDF artwork, in plain types: its optional-content layers, the overprint and mirror
/// switches, where the front and back pages sit and which layer holds the cut line.
///
/// The label converts its PDF metadata to and from this record (ka::Label::PdfMetaDataForEditor,
/// ka::Label::SetPdfMetaDataFromEditor); the link carries it inside its label records.
struct EditorPdfRecord
{
    /// One optional-content layer of the PDF.
    struct Layer
    {
        /// UTF-8 text.
        std::string name;
        bool isOn = false;

        bool operator==(const Layer& other) const { return name == other.name && isOn == other.isOn; }
    };

    std::vector<Layer> pdfLayers;
    bool overprintIsActive = false;
    bool mirrorOutput = false;
    float xPos = 0.0f;
    float yPos = 0.0f;
    float xBackPos = 0.0f;
    float yBackPos = 0.0f;
    /// Index into pdfLayers of the layer with the cut line; -1 none.
    qint32 cutLayerIndex = -1;
    bool hasPdfMetaData = false;

    bool operator==(const EditorPdfRecord& other) const
    {
        return pdfLayers == other.pdfLayers && overprintIsActive == other.overprintIsActive
            && mirrorOutput == other.mirrorOutput && xPos == other.xPos && yPos == other.yPos
            && xBackPos == other.xBackPos && yBackPos == other.yBackPos && cutLayerIndex == other.cutLayerIndex
            && hasPdfMetaData == other.hasPdfMetaData;
    }
    bool operator!=(const EditorPdfRecord& other) const { return !(*this == other); }
};

} // namespace ka
