#pragma once

// The PDF library behind ka::PdfDocument and ka::PdfPage. Only the files of the PDF layer include
// this header (and the benchmark that sets the drawing estimate beside the library's own drawing):
// no type of the library leaves the layer.

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

namespace ka {

/// A content stream or form of an open document whose decoded bytes stand in the document in
/// place of its filtered ones, so that the passes over a page read them without inflating them
/// again; the filtered form comes back for saving.
struct PdfInflatedStream
{
    pdf_obj* stream = nullptr;   // the indirect reference
    pdf_obj* original = nullptr; // a copy of the stream's dictionary as read
    fz_buffer* raw = nullptr;
    fz_buffer* decoded = nullptr;
};

/// What a page's content costs to read, measured once for an open document: the decoded bytes of
/// its content and forms (each counted once, capped a little past the limit), and the bound of a
/// walk over all it draws that it passes (a ka::PdfWalkLimit; bytes past the limit: none walked).
struct PdfContentMeasure
{
    qint64 bytes = 0;
    int overLimit = 0;
};

/// One open document of the library: its context, the document and the bytes it reads from.
struct PdfEngine
{
    PdfEngine();
    ~PdfEngine();
    PdfEngine(const PdfEngine&) = delete;
    PdfEngine& operator=(const PdfEngine&) = delete;

    fz_context* ctx = nullptr;
    pdf_document* doc = nullptr;
    QByteArray bytes;
    /// The library's last error or warning text, for messages.
    char lastMessage[256] = {};
    /// The measure of each page's content, by the page's object number: a page's passes never
    /// inflate a compression bomb or walk a form bomb again to find out.
    QHash<int, PdfContentMeasure> contentMeasures;
    /// The filtered streams of the pages within the limit, decoded while measured, by object
    /// number; kept while the document is open.
    QHash<int, PdfInflatedStream> inflated;
};

/// Puts the filtered bytes and dictionaries of the engine's inflated streams back into the
/// document (filtered) or their decoded bytes (not filtered). Call it inside fz_try only.
void PdfShowFilteredStreams(PdfEngine& engine, bool filtered);

/// Throws ka::PdfException "<what>: <the library's message>". Call it inside fz_catch only.
[[noreturn]] void ThrowPdfError(fz_context* ctx, const QString& what);

/// For each layer index of ka::PdfDocument::GetLayers, the position of its layer in the
/// document's group list, or -1 when that entry is no layer; one walk of the layer list.
QVector<int> PdfLayerGroups(PdfEngine& engine, const QVector<int>& layerIndices);

/// Translated text of the PDF layer.
QString PdfText(const char* text);

} // namespace ka
