#pragma once

// CMYK to RGB for PDF artwork through a CMYK profile of the system (the PDF library is built
// without colour management). Without the profile the library's own conversion is used.

#include <QString>

namespace ka {

/// The CMYK profile used for artwork; its file name is also shown in diagnostics.
QString PdfCmykProfilePath();

/// True when the profile was found and the conversion is managed.
bool PdfCmykIsManaged();

/// Ink amounts 0..1 to RGB 0..1 (relative colorimetric, no black point compensation).
void PdfCmykToRgb(const float cmyk[4], float rgb[3]);

/// count pixels of 4 ink bytes to 3 RGB bytes.
void PdfCmykBytesToRgb(const unsigned char* cmyk, unsigned char* rgb, int count);

} // namespace ka
