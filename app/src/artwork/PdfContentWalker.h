#pragma once

// A walk over a page's content with the library's interpreter: it keeps the graphics state the
// PDF layer needs (transformation, stroke and fill colour spaces and colours), enters forms with
// their matrix, and reports painted paths and the colour spaces of paths, text, images and
// shadings. Reports go out through plain functions, so that no C++ object lives on the library's
// error frames.

#include "artwork/PdfEngine.h"

namespace ka {

struct PdfWalkSink
{
    void* user = nullptr;
    /// A painted path (also one that is only clipped or ended with n): count segments
    /// x0 y0 x1 y1 in user space; rectangle when a rectangle operator built it; the stroke colour.
    void (*path)(void* user, const float* segments, int count, int rectangle, const float strokeRgb[3]) = nullptr;
    /// A spot ink in use (a Separation space), with the RGB its use paints.
    void (*colorant)(void* user, const char* name, const float rgb[3]) = nullptr;
};

/// usage null: every layer counts; "View": the document's current layer states.
void WalkPdfContent(fz_context* ctx, pdf_document* doc, pdf_page* page, const char* usage, const PdfWalkSink& sink);

} // namespace ka
