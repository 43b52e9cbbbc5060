#pragma once

#include "model/core/Serialise.h"

#include <QRectF>
#include <QVector>

namespace ka {

/// \brief The raster of one face of a layer: its pixel bytes as a zlib stream, their layout, its
/// bounds on the label and which rendition it is.
///
/// The label view, the texture baker and the ray tracer pick a raster by its render type (the ray
/// tracer draws an artwork layer from rendition 2 and an effect layer from rendition 0).
class LayerArtwork : public Serialise
{
public:
    LayerArtwork() = default;
    LayerArtwork(const LayerArtwork& other) = default;
    LayerArtwork& operator=(const LayerArtwork& other) = default;
    ~LayerArtwork() override = default;

    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    /// The pixels as a zlib stream (numcolors bytes per pixel before compression).
    QVector<char> artwork;
    /// Bytes per pixel (4 for the rasters the program renders itself).
    qint32 numcolors = 0;
    quint32 rasterWidth = 0;
    quint32 rasterHeight = 0;
    /// Position and size on the label face, in the label's millimetres.
    QRectF artBounds;
    /// Kind of raster, set by its producer.
    qint32 type = 0;
    /// Which rendition the raster is (0, 1 or 2).
    qint32 renderType = 2;
};

} // namespace ka
