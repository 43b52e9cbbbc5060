#pragma once

#include <QByteArray>

namespace ka {

class FloatImage;

/// \brief Interim: the two in-memory float image codecs the environment map needs (OpenEXR and
/// Radiance HDR through FreeImage), until the full image file unit replaces this file.

/// Decodes Radiance HDR bytes (isHdr) or OpenEXR bytes into out (RGBF: three channels, RGBAF:
/// four); anything else leaves out unchanged. Returns 0.
int LoadFloatImageFromMemory(const QByteArray& data, bool isHdr, FloatImage& out);
/// Encodes the first three channels as OpenEXR (kind 0) or Radiance HDR (1) into out. Returns 0
/// when done, 2 for a null image, 3 when encoding failed, 4 for another kind.
int SaveFloatImageToMemory(const FloatImage& image, int kind, QByteArray& out);

} // namespace ka
