#pragma once

// A device of the PDF library that sits in front of another one: it converts CMYK colours,
// images and shadings to RGB through ka::PdfCmykToRgb, and drops the overprint flags of the
// content when overprint simulation is off.

#include "artwork/PdfEngine.h"

namespace ka {

/// area: the pixels the target draws (shadings are rasterised within it).
fz_device* NewPdfColourDevice(fz_context* ctx, fz_device* target, bool convertCmyk, bool keepOverprint, fz_irect area);

} // namespace ka
