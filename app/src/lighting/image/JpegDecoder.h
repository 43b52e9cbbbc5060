#pragma once

#include "lighting/image/ImageFileChecks.h"

#include <QtGlobal>

namespace ka {

/// \brief Where a JPEG decoder hands its picture: the size once, then every row top-down as 8-bit
/// red, green and blue bytes.
class JpegRows
{
public:
    virtual ~JpegRows() = default;
    /// Called once before the first row; false stops the decoding.
    virtual bool Start(int width, int height) = 0;
    virtual void Row(int y, const uchar* rgb) = 0;
};

/// Decodes JPEG bytes that ImageFileChecks::JpegScansFit found whole, with frame as it found it,
/// through libjpeg directly, so the decoder runs under its own limits: its memory at most what
/// four full-resolution components of the frame take (twice the picture as 32-bit pixels), no
/// scan beyond the count the markers gave, and a frame of exactly the size they gave. Grey, YCbCr
/// and RGB pictures come out as they are, CMYK ones (stored inverted, as Adobe's writers do)
/// multiplied by their black. Warnings (a file cut short, bytes between markers) are not errors,
/// as in the library's own reading; returns false when the library stopped with an error.
bool DecodeJpeg(const uchar* data, qint64 size, const ImageFileChecks::JpegFrame& frame, JpegRows& rows);

} // namespace ka
