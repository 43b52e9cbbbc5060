#pragma once

#include <QtGlobal>

#include <vector>

namespace ka {

/// \brief One raster of a layer face as its producers hand it over (the artwork-editor link, the
/// label's own rendering of its artwork and cut-out): compressed pixels, their layout, where they
/// sit on the label and which rendition they are. ka::Layer::SetArtwork turns it into a
/// ka::LayerArtwork.
struct EditorArtworkRecord
{
    /// The pixels as a zlib stream, numColors bytes per pixel before compression.
    std::vector<char> artwork;
    qint32 numColors = 0;
    qint32 rasterWidth = 0;
    qint32 rasterHeight = 0;
    /// Bounds on the label face in the label's millimetres.
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    qint32 type = 0;
    qint32 renderType = 2;
};

} // namespace ka
