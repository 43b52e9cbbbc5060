#pragma once

// Small PDF files for the tests of the PDF layer, written by hand as PDF text with a correct
// cross-reference table, so that every fixture passes `qpdf --check`.

#include "artwork/PdfPage.h"

#include <QByteArray>
#include <QSharedPointer>
#include <QString>
#include <QVector>

namespace ka::testing {

class PdfTestWriter
{
public:
    /// A new object number whose body is set later.
    int Reserve();
    /// A new object with body (a dictionary, array, ...); returns its number.
    int Add(const QByteArray& body);
    void Set(int number, const QByteArray& body);
    /// A stream object: dictionary entries without the brackets, then the data.
    int AddStream(const QByteArray& entries, const QByteArray& data);
    /// The whole file with the catalog object root.
    QByteArray Finish(int root) const;

private:
    QVector<QByteArray> m_bodies;
};

/// One page of a document in the making.
struct PdfTestPage
{
    QByteArray content;
    QByteArray contentEntries; // of the content stream, e.g. "/Filter /FlateDecode"
    QByteArray resources = "<< >>";
    QByteArray mediaBox = "[0 0 200 200]";
    QByteArray extra; // more page dictionary entries, e.g. "/CropBox [...]"
};

/// A document of the pages; catalogExtra goes into the catalog (e.g. "/OCProperties << ... >>"),
/// and objects the caller added beforehand to writer may be referenced from everything.
QByteArray PdfWithPages(PdfTestWriter& writer, const QVector<PdfTestPage>& pages, const QByteArray& catalogExtra = {});
QByteArray OnePagePdf(const QByteArray& content, const QByteArray& resources = "<< >>",
                      const QByteArray& mediaBox = "[0 0 200 200]");

/// A letter page of count page-wide lines of the given width, one stroked path each.
QByteArray PageOfLines(int count, const QByteArray& width);
/// A letter page of count glyph-sized filled shapes (about 2.4 x 3.4 points, four corners each) in
/// rows of fine print, as outlined text is drawn: 6.5 MB for 110,000.
QByteArray PageOfGlyphShapes(int count);

/// An A3 page (841.89 x 1190.55 points) covered by a photograph of 6000 x 4000 pixels, a JPEG
/// of 7.2 MB: print artwork at its usual resolution.
QByteArray PageOfPhoto();
/// The same photograph under a band of an axial shading, 8,000 filled curves in many colours and
/// 60 lines of 6 point text: 8.2 MB.
QByteArray PageOfMixedArtwork();
/// An A4 page on white paper of count glyphs of Helvetica at size points in rows of text (the
/// rows start again at the top when they reach the bottom), split over layers optional content
/// groups drawn one over another (0: none), as label text is: 200 KB for 200,000 glyphs. The text
/// is shown in renderMode (the PDF's Tr: 0 filled, 1 stroked 0.2 points wide, 7 a clip).
QByteArray PageOfText(int count, double size, int layers = 0, int renderMode = 0);
/// An A3 page filled with a tiling pattern whose cells step by step points, each cell a small
/// square: under a kilobyte however fine the step.
QByteArray PageOfTilingPattern(double step);

/// A letter page of count glyphs of a Type 3 font at size points, in rows of text: the one glyph of
/// the font fills its em with a tiling pattern of cells a thousandth of the em wide (a million cells
/// a glyph): 7.4 KB for 5,000 glyphs.
QByteArray PageOfPatternGlyphs(int count, double size);
/// An A3 page, filled white, of count glyphs of a Type 3 bitmap font at 10 points, as TeX's bitmap
/// fonts are written: 52 glyphs, each a 1 bit image mask of 48 x 64 pixels (600 dpi), in rows of
/// text: 34 KB for 3,000 glyphs.
QByteArray PageOfBitmapGlyphs(int count);

/// A letter page drawing a form that is a knockout group as large as the page, holding count
/// squares of one point in rows: 170 KB for 10,000.
QByteArray PageOfKnockoutFills(int count);

/// Runs `qpdf --check` on the bytes; its output in output.
bool QpdfAccepts(const QByteArray& pdf, QString* output = nullptr);

/// The first page of the document, after a check that qpdf accepts the bytes.
QSharedPointer<PdfPage> CheckedFirstPage(const QByteArray& pdf);

} // namespace ka::testing
