#pragma once

// A device of the PDF library that sits in front of another one: it converts CMYK colours,
// images and shadings to RGB through ka::PdfCmykToRgb, and drops the overprint flags of the
// content when overprint simulation is off.

#include "artwork/PdfEngine.h"

namespace ka {

/// RGB (0..1) of a colour: CMYK-based spaces through the colour profile, others by the library.
void PdfColourToRgb(fz_context* ctx, fz_colorspace* cs, const float* colour, float rgb[3]);

/// area: the pixels the target draws (shadings are rasterised within it).
fz_device* NewPdfColourDevice(fz_context* ctx, fz_device* target, bool convertCmyk, bool keepOverprint, fz_irect area);

} // namespace ka
