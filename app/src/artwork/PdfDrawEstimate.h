#pragma once

// What drawing a recorded page costs the library in one pass: every element of the display list,
// at the pass's resolution and within its pixels, is charged for what the library's rasteriser
// does with it (a path for each of its edges, the scan lines its box spans and the pixels of that
// box; a glyph for painting its picture at each use and for drawing the picture whenever the
// library's glyph cache does not hold it, a Type 3 glyph's picture for what its procedure paints;
// a stroked glyph, or one too large for the cache, for drawing its outline at each use; an image
// for decoding and for the pixels it covers; shadings and groups for theirs, a mesh shading also
// for each of its triangles and their pixels, an element of a knockout group also for the group's;
// a tiling pattern for every cell it paints), weighted by what each costs on this kind of machine.

#include "artwork/PdfEngine.h"

namespace ka {

/// The work of one drawing of a page, summed over its elements (pixels are device pixels of the
/// pass, clipped to its area and to the clips in force).
struct PdfDrawWork
{
    double paths = 0;        // filled, stroked or clipped paths
    double edges = 0;        // their straight edges once flattened (dashes included)
    double rows = 0;         // the scan lines the boxes of fills and clips span
    double pixels = 0;       // the pixels of those boxes
    double strokeRows = 0;   // the scan lines the boxes of strokes span
    double strokePixels = 0; // the pixels of those boxes
    double glyphs = 0;       // glyphs of text painted from their pictures
    double glyphPixels = 0;  // the pixels of their boxes
    double glyphPictures = 0; // the pictures of glyphs drawn (each once while the glyph cache keeps it)
    double glyphPicturePixels = 0; // the pixels of those pictures
    double outlinedGlyphs = 0; // glyphs drawn from their outlines at each use: stroked, or too large
    double outlinedGlyphPixels = 0; // the pixels of their boxes
    double images = 0;       // images and image masks
    double imageSamples = 0; // the samples decoded for them
    double imagePixels = 0;  // the pixels they cover
    double shadePixels = 0;  // the pixels shadings cover
    double meshTriangles = 0; // the triangles of mesh shadings (patches as the library divides them)
    double meshPixels = 0;   // the pixels of their boxes
    double groupPixels = 0;  // the pixels of transparency groups, soft masks and pattern cells
    double knockoutPixels = 0; // the pixels copied for each element of a knockout group
    double tileCells = 0;    // the cells a tiling pattern is painted in, each a copy of its cell
    double tilePixels = 0;   // the pixels of those copies
    double imageBytes = 0;   // what the images drawn hold: their stored bytes, at most 4 a pixel shown

    /// The library's drawing time, in seconds of one core of this kind of machine.
    double Seconds() const;
};

/// Runs list, transformed by ctm (a scale measures it at another resolution), through a device
/// that only measures, within the pixels of area.
PdfDrawWork MeasurePdfDrawWork(fz_context* ctx, fz_display_list* list, fz_irect area, fz_matrix ctm = fz_identity);

} // namespace ka
