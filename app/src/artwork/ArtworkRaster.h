#pragma once

#include "model/EditorArtworkRecord.h"

#include <QtGlobal>

namespace ka {

class RasterBuffer;

/// A label raster must stay below this many bytes (4 per pixel); larger pages render coarser.
constexpr qint64 kArtworkRasterByteLimit = qint64(1) << 31;

/// Resolution of a label's rasters for the texture quality setting: 1024 fits the label width
/// into 1024 pixels (at most 600 dpi), 2048 is 300 dpi, anything else 600 dpi.
float ArtworkDpi(int textureSize, float labelWidthMm);

/// Lowers dpi in steps of 10 until a colour raster of the area (points) stays below byteLimit.
float LimitArtworkDpi(float dpi, double widthPoints, double heightPoints, qint64 byteLimit = kArtworkRasterByteLimit);

/// A raster record of the pixels, compressed at the fastest level: colour rasters (4 bytes per
/// pixel, blue green red alpha from the renderer) are stored alpha red green blue.
EditorArtworkRecord ArtworkRecordFromRaster(const RasterBuffer& raster, int type, int renderType);

} // namespace ka
