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
    /// x0 y0 x1 y1 in user space; rectangle when a rectangle operator built it; its colour: the
    /// fill colour of a path that is filled and not stroked, the stroke colour otherwise.
    void (*path)(void* user, const float* segments, int count, int rectangle, const float rgb[3]) = nullptr;
    /// A spot ink in use (a Separation space), with the RGB its use paints.
    void (*colorant)(void* user, const char* name, const float rgb[3]) = nullptr;
    /// For rewriting: true for a spot ink to take out of the content.
    int (*removed)(void* user, const char* name) = nullptr;
    /// Bounds of one walk, forms counted each time they are drawn (0: none): content operators,
    /// path segments and saved graphics states (q and forms) at once. Past one, the walk stops
    /// with the library's abort error and overLimit (when given) is set to the bound's
    /// ka::PdfWalkLimit.
    long long operatorLimit = 0;
    long long segmentLimit = 0;
    int stateLimit = 0;
    /// Bound of the drawing work at any resolution (0: none), in paths: each painted path costs
    /// kPdfPathCost, an image kPdfPathCost and one more for every kPdfImagePixelsPerPath of its
    /// pixels (what a pass spends on them at its own resolution is that pass's to weigh). Past it
    /// the walk stops (PdfTooCostlyToDraw).
    double drawLimit = 0;
    /// Forms nested deeper than the walk enters: skipped (0), or a stop (1).
    int stopAtDeepForms = 0;
    int* overLimit = nullptr;
};

/// Which bound stopped a walk.
enum PdfWalkLimit {
    PdfWithinLimits = 0,
    PdfTooManyOperators,
    PdfTooManySegments,
    PdfStatesTooDeep,
    PdfFormsTooDeep,
    PdfTooCostlyToDraw,
    PdfTooManyRewrittenForms
};

/// What painting one path costs (PdfWalkSink::drawLimit), and how many pixels of an image cost as
/// much to decode.
constexpr double kPdfPathCost = 1.0;
constexpr double kPdfImagePixelsPerPath = 1200.0;

/// Entering a form opens and reads its stream again: it counts as this many operators.
constexpr int kPdfFormWeight = 200;

/// How deep a walk enters forms within forms.
constexpr int kPdfWalkFormDepth = 32;

/// How many new forms a rewrite writes at most (a form drawn again in the same state is written
/// once): past it, RewritePdfContent stops (PdfTooManyRewrittenForms).
constexpr int kPdfRewrittenForms = 2048;

/// usage null: every layer counts; "View": the document's current layer states.
void WalkPdfContent(fz_context* ctx, pdf_document* doc, pdf_page* page, const char* usage, const PdfWalkSink& sink);

/// Walks everything the page draws when it is rendered, layers hidden or not: its content, then
/// the appearances of its annotations and form fields, and before the content of each resource
/// dictionary the glyph procedures of its Type 3 fonts as forms (each font once, as the library
/// runs them once when it loads the font), and a glyph's procedure again at each use of a glyph
/// the library cannot keep as a picture (`fz_glyph_cacheable`); for the bounds of sink.
void WalkAllPdfContent(fz_context* ctx, pdf_document* doc, pdf_page* page, const PdfWalkSink& sink);

/// Writes the page's content again without the inks sink.removed names: a fill or stroke in such
/// an ink paints tint 0 (no ink) or, where it overprints, nothing (opacity 0); images and shadings
/// in such an ink, or drawn while the fill space is one, are not drawn. Forms are rewritten as new
/// forms (their graphics state inherited as before), one for each different way a form is drawn,
/// up to kPdfRewrittenForms. The page gets the new content stream.
void RewritePdfContent(fz_context* ctx, pdf_document* doc, pdf_page* page, const PdfWalkSink& sink);

} // namespace ka
