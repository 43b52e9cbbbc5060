#pragma once

#include "artwork/RasterBuffer.h"

#include <QColor>
#include <QLineF>
#include <QRectF>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class QImage;

namespace ka {

class PdfDocument;

/// \brief One page of an open ka::PdfDocument, held through a QSharedPointer; it keeps its
/// document open. Geometry is in PDF points of the page's user space (origin lower left, y up).
///
/// The three renderers set the page's crop box to the area they are given (an empty area stands
/// for the whole crop box) and leave it set, so later box queries report the last rendered area.
/// Every failure throws ka::PdfException.
class PdfPage
{
public:
    /// A rectangle of the page: first corner (x, y), width and height, in points.
    struct Box
    {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;

        bool IsEmpty() const { return !(width > 0) || !(height > 0); }
        /// The common part of both boxes; a box of zero size when they do not meet, also for
        /// the reversed box that `GetContentBounds` gives for a page without content.
        Box Intersected(const Box& other) const;
        QRectF ToRect() const { return QRectF(x, y, width, height); }
    };

    /// A spot ink of the page with the colour of its first use.
    struct SpotColour
    {
        QString name;
        QColor colour;
    };

    /// One path of the page as straight segments in millimetres, x from the crop box's left
    /// edge to the right, y from its top edge down; colour is the stroke colour, or the fill
    /// colour of a path that is filled and not stroked.
    struct ColouredPath
    {
        QColor colour;
        QVector<QLineF> lines;
    };

    /// Page boxes in the order callers pass them to `GetBox`.
    enum BoxType { MediaBox = 0, CropBox = 1, BleedBox = 2, TrimBox = 3, ArtBox = 4 };

    /// Page numbers count from 1; null for a null document or a number outside 1..page count.
    static QSharedPointer<PdfPage> Get(const QSharedPointer<PdfDocument>& doc, int pageNumber);

    ~PdfPage();
    PdfPage(const PdfPage&) = delete;
    PdfPage& operator=(const PdfPage&) = delete;

    Box GetMediaBox() const;
    /// A box of `BoxType`; a missing crop box is the media box, a missing bleed, trim or art box
    /// the crop box.
    Box GetBox(int boxType) const;
    /// Bounds of what the page's content draws, forms and inline images included; for a page
    /// that draws nothing (x, y) = (100000, 100000) with width and height -200000.
    Box GetContentBounds() const;

    /// Colour raster of the area (x, y, width, height) at dpi: 4 bytes per pixel in the order
    /// blue, green, red, alpha (QImage::Format_ARGB32 in memory), not premultiplied; where
    /// nothing is drawn the pixels are (255, 255, 255, 0). transparentWhereNoInk makes every
    /// pixel that puts no ink on paper transparent, white fills included.
    RasterBuffer Rasterise(const QRectF& area, bool overprint, bool mirror, bool transparentWhereNoInk, int dpi);
    /// The same pixels into a new Format_ARGB32 image for the screen; here y names the upper
    /// edge of the area, which spans y - height to y.
    void RenderToImage(const QRectF& area, int dpi, QImage& out, bool overprint, bool mirror);
    /// Mask of one ink (a spot colour, or Cyan, Magenta, Yellow, Black): 2 bytes per pixel,
    /// both the ink's coverage (0 none to 255 full); (0, 255) everywhere when the page does not
    /// use the ink.
    RasterBuffer RenderSeparation(const QString& colorant, const QRectF& area, bool overprint, bool mirror, int dpi);

    /// The spot inks (Separation colour spaces) that paths, text, images and shadings use, forms
    /// and hidden layers included, in order of first use.
    QVector<SpotColour> GetSpotColours() const;

    /// Takes the named spot inks out of the page for good (in the open document): a fill or
    /// stroke in such an ink paints no ink where it knocks out and nothing where it overprints;
    /// images and shadings in such an ink, or drawn while the fill space is one, disappear. The
    /// page always gets new content, also for an empty set; a page whose forms would have to be
    /// written in more than kPdfRewrittenForms different ways keeps its content and throws.
    void RemoveSpotColours(const QSet<QString>& colorants);

    /// The page's paths in content order, curves as 31 segments each, forms in place with their
    /// matrix; a rectangle operator that traces the crop box or the media box within 0.1 point
    /// (the page frame) is left out.
    /// layerIndices (positions of ka::PdfDocument::GetLayers) picks the layers whose paths count;
    /// empty: every path. The document's layer states are the same afterwards.
    /// Past kMaxPathSegments segments (forms counted each time they are drawn) it throws
    /// ka::PdfException "The artwork has too many paths to import (N)", N the paths found until
    /// then.
    static QVector<ColouredPath> ExtractPaths(const QSharedPointer<PdfPage>& page, const QVector<int>& layerIndices);

    /// Bounds of a page beyond which no pass reads it (bounds, spot inks, rasters, renders,
    /// paths), measured once per open document and said in the pass's ka::PdfException:
    /// decoded bytes of the content streams and of the forms and appearances they can draw
    /// (each counted once), "The content of the PDF page is larger than %1 MB"; content
    /// operators of everything the page draws, forms counted each time they are drawn (entering
    /// one as 200) and the glyph procedures of each Type 3 font once (each as a form; a glyph the
    /// library cannot keep as a picture again at each use) and a tiling pattern's content at each
    /// painting with it (as a form), "The content of the PDF page draws more than %1 operators, counting every form each
    /// time it is drawn and each entry into a form as %2";
    /// graphics states saved at once (q, forms, appearances), "The content of the PDF page
    /// saves more than %1 graphics states at once"; forms within forms, "The content of the PDF
    /// page nests forms more than %1 deep"; the work of drawing it at any resolution
    /// (PdfWalkSink::drawLimit: its paths, and its images by their pixels), "The PDF page is too
    /// costly to draw at any resolution: it paints more than %1 thousand paths, counting every
    /// form each time it is drawn and an image as a path and one more for every %2 of its pixels"
    /// (the library spends 2 to 4 microseconds on the smallest path here).
    /// Each renderer also weighs the drawing it is asked for, at its resolution and within its
    /// area (ka::PdfDrawWork, every cell of a tiling pattern counted, the picture of a glyph drawn
    /// once while the library's glyph cache keeps it and painted at each use, and what the
    /// procedure of a Type 3 glyph paints each time the library draws the glyph's picture), before a pixel is drawn,
    /// against what the page holds: kMaxDrawSeconds of the library's time on this kind of
    /// machine for any page, kDrawSecondsPerContentMegabyte more for every megabyte of its decoded
    /// content, kDrawSecondsPerImageMegabyte for every megabyte of the images it shows (their
    /// stored bytes, at most 4 for each pixel they cover), and kDrawSecondsPerMegapixel for every
    /// million pixels asked for: "The PDF page is
    /// too costly to draw at %1 dpi: an estimated %2 s of drawing, more than the %3 s a page of
    /// its content may take; a lower resolution or a smaller area draws sooner", where the page
    /// draws within its time at half the resolution, else "...; a smaller area draws sooner". Print artwork
    /// (an A3 photograph, or one under shadings, curves and text) draws at 600 dpi with room to
    /// spare; a few kilobytes that cost seconds are refused.
    static constexpr long long kMaxContentBytes = 64LL * 1024 * 1024;
    static constexpr long long kMaxPageOperators = 4000000;
    static constexpr int kMaxSavedStates = 256;
    static constexpr long long kMaxPathSegments = 1000000;
    static constexpr double kMaxDrawCost = 500000;
    static constexpr double kMaxDrawSeconds = 1.0;
    static constexpr double kDrawSecondsPerContentMegabyte = 0.25;
    static constexpr double kDrawSecondsPerImageMegabyte = 1.0;
    static constexpr double kDrawSecondsPerMegapixel = 0.02;

    struct Render;

private:
    PdfPage(const QSharedPointer<PdfDocument>& doc, void* page);

    Render Prepare(const QRectF& area, int dpi, bool areaTopEdge);
    /// Measures the page's content against the bounds above once per open document and throws
    /// the message of the first it passes. The measure decodes the page's filtered content
    /// streams and forms, and within the limit they stay decoded in the open document: no later
    /// pass inflates them.
    void RequireContentWithinLimit() const;
    /// The decoded bytes of the content that RequireContentWithinLimit measured.
    qint64 ContentBytes() const;

    QSharedPointer<PdfDocument> m_document;
    void* m_page = nullptr; // the library's page
};

} // namespace ka
