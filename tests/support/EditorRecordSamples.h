#pragma once

// Small records of the artwork-editor link that the link and document tests send.

#include "model/EditorLayerRecord.h"

#include <string>

namespace ka::testing {

/// A layer record as an editor sends it: its identifier (0 asks for a match by name and type),
/// name and type, with one 1 x 1 front raster of 10 x 10 label units.
inline EditorLayerRecord LayerWithFrontRaster(qint32 id, const std::string& name = {}, quint32 type = 0)
{
    EditorLayerRecord layer;
    layer.id = id;
    layer.name = name;
    layer.type = type;
    EditorArtworkRecord raster;
    raster.artwork = {'x', 'y'};
    raster.numColors = 4;
    raster.rasterWidth = 1;
    raster.rasterHeight = 1;
    raster.width = 10;
    raster.height = 10;
    layer.frontRasters.push_back(raster);
    return layer;
}

} // namespace ka::testing
