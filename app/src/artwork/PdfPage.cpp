#include "artwork/PdfPage.h"

#include "artwork/PdfColour.h"
#include "artwork/PdfColourDevice.h"
#include "artwork/PdfContentWalker.h"
#include "artwork/PdfDrawEstimate.h"
#include "artwork/PdfDocument.h"
#include "artwork/PdfEngine.h"
#include "artwork/PdfException.h"

#include <QImage>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>

namespace ka {

namespace {

// Rasters beyond 2^32 pixels (16 GB of colour) are refused rather than written to disk.
constexpr qint64 kLargestRasterPixels = qint64(1) << 32;
// Rendering goes in bands of rows, so that the library never needs a pixel block above this.
constexpr qint64 kRenderBandBytes = qint64(128) << 20;
constexpr double kNoContent = 100000.0;

pdf_page* LibraryPage(void* page)
{
    return static_cast<pdf_page*>(page);
}

fz_rect PdfPageBox(fz_context* ctx, pdf_obj* page, int type)
{
    fz_rect media = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox)));
    if (fz_is_empty_rect(media))
        media = fz_make_rect(0, 0, 612, 792); // the library's own default, US Letter
    if (type == PdfPage::MediaBox)
        return media;
    fz_rect crop = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(CropBox)));
    if (fz_is_empty_rect(crop))
        crop = media;
    pdf_obj* key = type == PdfPage::BleedBox ? PDF_NAME(BleedBox)
                 : type == PdfPage::TrimBox  ? PDF_NAME(TrimBox)
                 : type == PdfPage::ArtBox   ? PDF_NAME(ArtBox)
                                             : nullptr;
    if (type == PdfPage::CropBox || !key)
        return type == PdfPage::CropBox ? crop : media;
    const fz_rect box = pdf_to_rect(ctx, pdf_dict_get(ctx, page, key));
    return fz_is_empty_rect(box) ? crop : box;
}

PdfPage::Box BoxOf(const fz_rect& r)
{
    return {double(r.x0), double(r.y0), double(r.x1) - double(r.x0), double(r.y1) - double(r.y0)};
}

// Which pixels a page pass delivers: rows y0 .. y0 + rows - 1, n bytes per pixel.
using PdfBandSink = std::function<void(const unsigned char* band, int y0, int rows, int n)>;

int BandRows(int width, int height, int n)
{
    const qint64 rowBytes = qMax<qint64>(1, qint64(width) * n);
    return int(qBound<qint64>(1, kRenderBandBytes / rowBytes, height));
}

// A colour or ink value bounded to 0..1 before it becomes a byte: a page may state any number
// where a fraction belongs (a fill colour of 2e9, a tint function's output), and arithmetic on
// such numbers may give no number at all (NaN, taken as 0).
float UnitFraction(float v)
{
    return v > 0.0f ? std::min(v, 1.0f) : 0.0f;
}

void UnpremultiplyColour(unsigned char* p, qint64 count)
{
    for (qint64 i = 0; i < count; ++i, p += 4) {
        const int a = p[3];
        if (a == 0) {
            p[0] = p[1] = p[2] = 255;
        } else if (a < 255) {
            for (int c = 0; c < 3; ++c)
                p[c] = (unsigned char)qMin(255, (p[c] * 255 + a / 2) / a);
        }
    }
}

} // namespace

struct PdfPage::Render
{
    fz_matrix ctm = fz_identity; // page space to pixels
    int width = 0;
    int height = 0;
    int dpi = 0;
};

PdfPage::Box PdfPage::Box::Intersected(const Box& other) const
{
    const double x0 = qMax(x, other.x);
    const double y0 = qMax(y, other.y);
    const double x1 = qMin(x + width, other.x + other.width);
    const double y1 = qMin(y + height, other.y + other.height);
    if (!(x1 > x0) || !(y1 > y0))
        return {x0, y0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

PdfPage::PdfPage(const QSharedPointer<PdfDocument>& doc, void* page) : m_document(doc), m_page(page) {}

namespace {

// Adds the decoded bytes of stream to total, reading no further than limit + 1 in all.
void AddDecodedBytes(fz_context* ctx, fz_stream* stream, qint64& total, qint64 limit)
{
    fz_try(ctx)
    {
        while (total <= limit) {
            const size_t skipped = fz_skip(ctx, stream, size_t(limit - total + 1));
            if (skipped == 0)
                break;
            total += qint64(skipped);
        }
    }
    fz_always(ctx)
    {
        fz_drop_stream(ctx, stream);
    }
    fz_catch(ctx)
    {
        // Damaged data ends the count here; the pass that reads it reports the damage.
    }
}

// The decoded bytes of stream object ref in a new buffer, counted into total, no further than
// limit + 1 in all; null for damaged data, which ends the count where it begins (the passes read
// such a stream themselves and report the damage), or past the limit. The bytes gather in blocks
// of a fixed size, so that a stream cut at the limit never held more than that in memory.
fz_buffer* DecodeStream(fz_context* ctx, pdf_obj* ref, qint64& total, qint64 limit)
{
    constexpr size_t kBlock = 1 << 20;
    constexpr int kBlocks = int(PdfPage::kMaxContentBytes / kBlock) + 2;
    fz_buffer* blocks[kBlocks] = {};
    int used = 0;
    qint64 size = 0;
    fz_stream* stream = nullptr;
    fz_buffer* buffer = nullptr;
    fz_var(stream);
    fz_var(buffer);
    fz_var(used);
    fz_var(size);
    fz_var(blocks);
    fz_try(ctx)
    {
        stream = pdf_open_stream(ctx, ref);
        while (total <= limit) {
            if (used == 0 || blocks[used - 1]->len == kBlock) {
                if (used == kBlocks)
                    break;
                blocks[used++] = fz_new_buffer(ctx, kBlock);
            }
            fz_buffer* block = blocks[used - 1];
            const size_t n = fz_read(ctx, stream, block->data + block->len,
                                     size_t(qMin<qint64>(qint64(kBlock - block->len), limit - total + 1)));
            if (n == 0)
                break;
            block->len += n;
            size += qint64(n);
            total += qint64(n);
        }
        // A read error (the passes meet it themselves) or the limit leaves the stream as it is.
        if (total <= limit && !stream->error) {
            buffer = fz_new_buffer(ctx, size_t(qMax<qint64>(1, size)));
            for (int i = 0; i < used; ++i)
                fz_append_buffer(ctx, buffer, blocks[i]);
        }
    }
    fz_always(ctx)
    {
        fz_drop_stream(ctx, stream);
        for (int i = 0; i < used; ++i)
            fz_drop_buffer(ctx, blocks[i]);
    }
    fz_catch(ctx)
    {
        fz_drop_buffer(ctx, buffer);
        buffer = nullptr;
    }
    return buffer;
}

// Streams decoded while a page is measured, by object number; they go into the document only
// when the whole page stays within the limit.
using PdfDecodedStreams = QHash<int, PdfInflatedStream>;

void DropDecoded(fz_context* ctx, PdfDecodedStreams& found)
{
    for (PdfInflatedStream& s : found) {
        pdf_drop_obj(ctx, s.stream);
        fz_drop_buffer(ctx, s.decoded);
    }
    found.clear();
}

// Adds the decoded bytes of stream object ref to total (no further than limit + 1 in all); a
// filtered stream is decoded once for the document, here, and kept in found.
void AddStreamBytes(PdfEngine& e, pdf_obj* ref, PdfDecodedStreams& found, qint64& total, qint64 limit)
{
    fz_context* ctx = e.ctx;
    const int number = pdf_to_num(ctx, ref);
    const auto inflated = e.inflated.constFind(number);
    if (inflated != e.inflated.constEnd()) {
        total += qint64(fz_buffer_storage(ctx, inflated->decoded, nullptr));
        return;
    }
    const auto decoded = found.constFind(number);
    if (decoded != found.constEnd()) {
        total += qint64(fz_buffer_storage(ctx, decoded->decoded, nullptr));
        return;
    }
    if (number <= 0 || !pdf_dict_get(ctx, ref, PDF_NAME(Filter))) {
        AddDecodedBytes(ctx, pdf_open_stream(ctx, ref), total, limit);
        return;
    }
    fz_buffer* buffer = DecodeStream(ctx, ref, total, limit);
    if (!buffer)
        return;
    PdfInflatedStream s;
    s.stream = pdf_keep_obj(ctx, ref);
    s.decoded = buffer;
    found.insert(number, s);
}

// The forms a resource dictionary can draw, and theirs, each once, into total.
void AddFormBytes(PdfEngine& e, pdf_obj* resources, QSet<int>& seen, PdfDecodedStreams& found, qint64& total,
                  qint64 limit)
{
    constexpr int kMaxForms = 10000; // more distinct forms than any artwork draws
    fz_context* ctx = e.ctx;
    pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    const int count = pdf_dict_len(ctx, xobjects);
    for (int i = 0; i < count && total <= limit && seen.size() < kMaxForms; ++i) {
        pdf_obj* form = pdf_dict_get_val(ctx, xobjects, i);
        if (!pdf_is_stream(ctx, form) || !pdf_name_eq(ctx, pdf_dict_get(ctx, form, PDF_NAME(Subtype)), PDF_NAME(Form)))
            continue;
        const int number = pdf_to_num(ctx, form);
        if (number <= 0 || seen.contains(number))
            continue;
        seen.insert(number);
        AddStreamBytes(e, form, found, total, limit);
        AddFormBytes(e, pdf_dict_get(ctx, form, PDF_NAME(Resources)), seen, found, total, limit);
    }
}

// Puts a decoded stream into the document in place of its filtered bytes, keeping what saving
// needs to put them back; false (the stream left as it was) when that fails.
bool InstallDecoded(PdfEngine& e, PdfInflatedStream& s)
{
    fz_context* ctx = e.ctx;
    fz_buffer* raw = nullptr;
    pdf_obj* original = nullptr;
    fz_var(raw);
    fz_var(original);
    fz_try(ctx)
    {
        raw = pdf_load_raw_stream(ctx, s.stream);
        original = pdf_copy_dict(ctx, pdf_resolve_indirect(ctx, s.stream));
        pdf_update_stream(ctx, e.doc, s.stream, s.decoded, 0);
    }
    fz_catch(ctx)
    {
        fz_drop_buffer(ctx, raw);
        pdf_drop_obj(ctx, original);
        return false;
    }
    s.raw = raw;
    s.original = original;
    return true;
}

} // namespace

namespace {

// The decoded bytes of everything the page draws, each stream once, into total; the filtered
// streams decoded on the way are kept in found. Call it inside fz_try only (seen and found live
// in the caller, beyond the library's jumps).
void MeasureContentBytes(PdfEngine& e, pdf_page* page, QSet<int>& seen, PdfDecodedStreams& found, qint64& total)
{
    const qint64 limit = PdfPage::kMaxContentBytes;
    fz_context* ctx = e.ctx;
    pdf_obj* contents = pdf_dict_get(ctx, page->obj, PDF_NAME(Contents));
    if (pdf_is_array(ctx, contents)) {
        for (int i = 0, n = pdf_array_len(ctx, contents); i < n && total <= limit; ++i) {
            pdf_obj* part = pdf_array_get(ctx, contents, i);
            if (pdf_is_stream(ctx, part))
                AddStreamBytes(e, part, found, total, limit);
        }
    } else if (pdf_is_stream(ctx, contents)) {
        AddStreamBytes(e, contents, found, total, limit);
    }
    AddFormBytes(e, pdf_page_resources(ctx, page), seen, found, total, limit);
    // The appearances of annotations and form fields are drawn with the page.
    for (int widgets = 0; widgets < 2; ++widgets) {
        for (pdf_annot* annot = widgets ? pdf_first_widget(ctx, page) : pdf_first_annot(ctx, page);
             annot && total <= limit; annot = widgets ? pdf_next_widget(ctx, annot) : pdf_next_annot(ctx, annot)) {
            pdf_obj* ap = pdf_annot_ap(ctx, annot);
            const int number = pdf_to_num(ctx, ap);
            if (!pdf_is_stream(ctx, ap) || number <= 0 || seen.contains(number))
                continue;
            seen.insert(number);
            AddStreamBytes(e, ap, found, total, limit);
            AddFormBytes(e, pdf_dict_get(ctx, ap, PDF_NAME(Resources)), seen, found, total, limit);
        }
    }
}

// The bound a walk over all the page draws passes (a PdfWalkLimit), or PdfWithinLimits.
int MeasureContentWalk(PdfEngine& e, pdf_page* page)
{
    PdfWalkSink sink;
    int overLimit = PdfWithinLimits;
    sink.operatorLimit = PdfPage::kMaxPageOperators;
    sink.stateLimit = PdfPage::kMaxSavedStates;
    sink.drawLimit = PdfPage::kMaxDrawCost;
    sink.stopAtDeepForms = 1;
    sink.overLimit = &overLimit;
    fz_try(e.ctx)
    {
        WalkAllPdfContent(e.ctx, e.doc, page, sink);
    }
    fz_catch(e.ctx)
    {
        // Damaged content is reported by the pass that reads it; a bound is kept in overLimit.
    }
    return overLimit;
}

} // namespace

qint64 PdfPage::ContentBytes() const
{
    const PdfEngine& e = m_document->Engine();
    return e.contentMeasures.value(pdf_to_num(e.ctx, LibraryPage(m_page)->obj)).bytes;
}

void PdfPage::RequireContentWithinLimit() const
{
    PdfEngine& e = m_document->Engine();
    pdf_page* page = LibraryPage(m_page);
    const int number = pdf_to_num(e.ctx, page->obj);
    auto known = e.contentMeasures.constFind(number);
    if (known == e.contentMeasures.constEnd()) {
        PdfContentMeasure measure;
        QSet<int> seen;
        PdfDecodedStreams found;
        fz_try(e.ctx)
        {
            MeasureContentBytes(e, page, seen, found, measure.bytes);
        }
        fz_catch(e.ctx)
        {
            // As above: what could be counted is counted.
        }
        if (measure.bytes <= kMaxContentBytes) {
            for (auto it = found.begin(); it != found.end(); ++it) {
                if (InstallDecoded(e, it.value())) {
                    e.inflated.insert(it.key(), it.value());
                    it.value() = PdfInflatedStream();
                }
            }
        }
        DropDecoded(e.ctx, found);
        if (measure.bytes <= kMaxContentBytes)
            measure.overLimit = MeasureContentWalk(e, page);
        known = e.contentMeasures.insert(number, measure);
    }
    if (known->bytes > kMaxContentBytes)
        throw PdfException(PdfText("The content of the PDF page is larger than %1 MB").arg(kMaxContentBytes / (1024 * 1024)));
    switch (known->overLimit) {
    case PdfTooManyOperators:
        // Forms weigh more than their own operators: say how the count was made, so a page of far
        // fewer operators in its streams is not taken for a miscount.
        throw PdfException(PdfText("The content of the PDF page draws more than %1 operators, counting every form "
                                   "each time it is drawn and each entry into a form as %2")
                               .arg(kMaxPageOperators)
                               .arg(kPdfFormWeight));
    case PdfStatesTooDeep:
        throw PdfException(PdfText("The content of the PDF page saves more than %1 graphics states at once").arg(kMaxSavedStates));
    case PdfFormsTooDeep:
        throw PdfException(PdfText("The content of the PDF page nests forms more than %1 deep").arg(kPdfWalkFormDepth));
    case PdfTooCostlyToDraw:
        throw PdfException(PdfText("The PDF page is too costly to draw at any resolution: it paints more than %1 "
                                   "thousand paths, counting every form each time it is drawn and an image as a path "
                                   "and one more for every %2 of its pixels")
                               .arg(kMaxDrawCost / 1000.0, 0, 'f', 0)
                               .arg(kPdfImagePixelsPerPath, 0, 'f', 0));
    default:
        break;
    }
}

PdfPage::~PdfPage()
{
    fz_drop_page(m_document->Engine().ctx, &LibraryPage(m_page)->super);
}

QSharedPointer<PdfPage> PdfPage::Get(const QSharedPointer<PdfDocument>& doc, int pageNumber)
{
    if (!doc || pageNumber < 1 || pageNumber > doc->PageCount())
        return {};
    PdfEngine& e = doc->Engine();
    pdf_page* page = nullptr;
    fz_var(page);
    fz_try(e.ctx)
    {
        page = pdf_load_page(e.ctx, e.doc, pageNumber - 1);
    }
    fz_catch(e.ctx)
    {
        ThrowPdfError(e.ctx, PdfText("Unable to read page %1 of the PDF document").arg(pageNumber));
    }
    return QSharedPointer<PdfPage>(new PdfPage(doc, page));
}

PdfPage::Box PdfPage::GetMediaBox() const
{
    return GetBox(MediaBox);
}

PdfPage::Box PdfPage::GetBox(int boxType) const
{
    fz_context* ctx = m_document->Engine().ctx;
    fz_rect r = fz_empty_rect;
    fz_var(r);
    fz_try(ctx)
    {
        r = PdfPageBox(ctx, LibraryPage(m_page)->obj, boxType);
    }
    fz_catch(ctx)
    {
        ThrowPdfError(ctx, PdfText("Unable to read the boxes of the PDF page"));
    }
    return BoxOf(r);
}

PdfPage::Box PdfPage::GetContentBounds() const
{
    RequireContentWithinLimit();
    fz_context* ctx = m_document->Engine().ctx;
    pdf_page* page = LibraryPage(m_page);
    fz_rect bounds = fz_empty_rect;
    fz_device* dev = nullptr;
    fz_var(dev);
    fz_var(bounds);
    fz_try(ctx)
    {
        fz_rect media;
        fz_matrix pageCtm;
        pdf_page_transform(ctx, page, &media, &pageCtm);
        // The bounding device follows forms, inline images, clips and layers, in user space.
        dev = fz_new_bbox_device(ctx, &bounds);
        pdf_run_page_contents(ctx, page, dev, fz_invert_matrix(pageCtm), nullptr);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, dev);
    }
    fz_catch(ctx)
    {
        ThrowPdfError(ctx, PdfText("Unable to read the content of the PDF page"));
    }
    if (fz_is_empty_rect(bounds))
        return {kNoContent, kNoContent, -2 * kNoContent, -2 * kNoContent};
    const auto clampValue = [](float v) { return qBound(-kNoContent, double(v), kNoContent); };
    const double x0 = clampValue(bounds.x0);
    const double y0 = clampValue(bounds.y0);
    return {x0, y0, clampValue(bounds.x1) - x0, clampValue(bounds.y1) - y0};
}

PdfPage::Render PdfPage::Prepare(const QRectF& area, int dpi, bool areaTopEdge)
{
    if (dpi <= 0)
        throw PdfException(PdfText("A resolution of %1 dpi is not possible").arg(dpi));
    RequireContentWithinLimit();
    const double s = dpi / 72.0;
    Box clip;
    if (area.width() > 0 && area.height() > 0) {
        clip = {area.x(), areaTopEdge ? area.y() - area.height() : area.y(), area.width(), area.height()};
        if (!std::isfinite(clip.x) || !std::isfinite(clip.y) || !std::isfinite(clip.x + clip.width) ||
            !std::isfinite(clip.y + clip.height))
            throw PdfException(PdfText("The area to render is not a rectangle of the page"));
    } else {
        clip = GetBox(CropBox);
    }
    const double w = std::floor(clip.width * s);
    const double h = std::floor(clip.height * s);
    if (!(w >= 0 && h >= 0 && w <= INT_MAX && h <= INT_MAX && w * h <= double(kLargestRasterPixels)))
        throw PdfException(PdfText("A raster of %1 x %2 points at %3 dpi is too large")
                               .arg(clip.width).arg(clip.height).arg(dpi));
    Render r;
    r.width = int(w);
    r.height = int(h);
    r.dpi = dpi;
    fz_context* ctx = m_document->Engine().ctx;
    pdf_page* page = LibraryPage(m_page);
    const bool setCrop = area.width() > 0 && area.height() > 0;
    fz_matrix ctm = fz_identity;
    fz_var(ctm);
    fz_try(ctx)
    {
        if (setCrop)
            pdf_dict_put_rect(ctx, page->obj, PDF_NAME(CropBox),
                              fz_make_rect(float(clip.x), float(clip.y), float(clip.x + clip.width),
                                           float(clip.y + clip.height)));
        fz_rect media;
        fz_matrix pageCtm;
        pdf_page_transform(ctx, page, &media, &pageCtm);
        // The clip's upper-left corner on pixel (0, 0), one point on s pixels, y down.
        const fz_matrix userToPixel = {float(s), 0, 0, float(-s), float(-clip.x * s), float((clip.y + clip.height) * s)};
        ctm = fz_concat(fz_invert_matrix(pageCtm), userToPixel);
    }
    fz_catch(ctx)
    {
        ThrowPdfError(ctx, PdfText("Unable to prepare the PDF page for rendering"));
    }
    r.ctm = ctm;
    return r;
}

namespace {

// Records the page once (with the layers as they are now) for the passes that follow.
fz_display_list* RecordPdfPage(fz_context* ctx, pdf_page* page, const PdfPage::Render& r)
{
    fz_display_list* list = nullptr;
    fz_device* dev = nullptr;
    fz_var(list);
    fz_var(dev);
    fz_try(ctx)
    {
        list = fz_new_display_list(ctx, fz_make_rect(0, 0, float(r.width), float(r.height)));
        dev = fz_new_list_device(ctx, list);
        fz_run_page(ctx, &page->super, dev, r.ctm, nullptr);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, dev);
    }
    fz_catch(ctx)
    {
        fz_drop_display_list(ctx, list);
        ThrowPdfError(ctx, PdfText("Unable to read the content of the PDF page"));
    }
    return list;
}

// The estimated drawing time of a pass of drawings (each a run of the whole list) at scale times
// the resolution of r, and the time a page of its content may take there.
struct DrawEstimate
{
    double seconds;
    double allowed;
};

DrawEstimate EstimateDraw(fz_context* ctx, fz_display_list* list, const PdfPage::Render& r, double scale, int drawings,
                          qint64 contentBytes)
{
    const int width = int(std::floor(r.width * scale)), height = int(std::floor(r.height * scale));
    PdfDrawWork work;
    fz_var(work);
    fz_try(ctx)
    {
        work = MeasurePdfDrawWork(ctx, list, fz_make_irect(0, 0, width, height), fz_scale(float(scale), float(scale)));
    }
    fz_catch(ctx)
    {
        ThrowPdfError(ctx, PdfText("Unable to read the content of the PDF page"));
    }
    constexpr double kMegabyte = 1024.0 * 1024.0;
    const double megapixels = double(width) * double(height) / 1e6;
    const double allowed =
        drawings * (PdfPage::kMaxDrawSeconds + double(contentBytes) / kMegabyte * PdfPage::kDrawSecondsPerContentMegabyte +
                    work.imageBytes / kMegabyte * PdfPage::kDrawSecondsPerImageMegabyte +
                    megapixels * PdfPage::kDrawSecondsPerMegapixel);
    return {work.Seconds() * drawings, allowed};
}

// Refuses a pass of drawings that would take the library out of all proportion to what the page
// holds, before a pixel is drawn: what each element covers at the pass's resolution and within its
// area is weighed as the library's rasteriser spends its time, against a second for any page, more
// for the bytes of its content and of the images it shows, and a little for every pixel asked for.
// A lower resolution is advised where half the resolution draws in time.
void RequireDrawWithinLimit(fz_context* ctx, fz_display_list* list, const PdfPage::Render& r, int drawings,
                            qint64 contentBytes)
{
    const DrawEstimate estimate = EstimateDraw(ctx, list, r, 1.0, drawings, contentBytes);
    if (estimate.seconds <= estimate.allowed)
        return;
    const int lower = r.dpi / 2;
    bool lowerDraws = false;
    if (lower > 0) {
        const DrawEstimate atLower = EstimateDraw(ctx, list, r, double(lower) / r.dpi, drawings, contentBytes);
        lowerDraws = atLower.seconds <= atLower.allowed;
    }
    const QString refusal = lowerDraws
        ? PdfText("The PDF page is too costly to draw at %1 dpi: an estimated %2 s of drawing, more than the %3 s a "
                  "page of its content may take; a lower resolution or a smaller area draws sooner")
        : PdfText("The PDF page is too costly to draw at %1 dpi: an estimated %2 s of drawing, more than the %3 s a "
                  "page of its content may take; a smaller area draws sooner");
    throw PdfException(refusal.arg(r.dpi).arg(estimate.seconds, 0, 'f', 1).arg(estimate.allowed, 0, 'f', 1));
}

// The colour pass: premultiplied blue, green, red, alpha straight into dst, CMYK through the
// colour profile.
void RenderRgbBands(fz_context* ctx, fz_display_list* list, const PdfPage::Render& r, unsigned char* dst)
{
    const int rows = BandRows(r.width, r.height, 4);
    fz_pixmap* pix = nullptr;
    fz_device* draw = nullptr;
    fz_device* colour = nullptr;
    fz_var(pix);
    fz_var(draw);
    fz_var(colour);
    fz_try(ctx)
    {
        for (int y0 = 0; y0 < r.height; y0 += rows) {
            const fz_irect band = {0, y0, r.width, qMin(r.height, y0 + rows)};
            pix = fz_new_pixmap_with_bbox_and_data(ctx, fz_device_bgr(ctx), band, nullptr, 1,
                                                   dst + qint64(y0) * r.width * 4);
            fz_clear_pixmap(ctx, pix);
            draw = fz_new_draw_device(ctx, fz_identity, pix);
            colour = NewPdfColourDevice(ctx, draw, true, false, band);
            fz_run_display_list(ctx, list, colour, fz_identity, fz_rect_from_irect(band), nullptr);
            fz_close_device(ctx, colour);
            fz_close_device(ctx, draw);
            fz_drop_device(ctx, colour);
            colour = nullptr;
            fz_drop_device(ctx, draw);
            draw = nullptr;
            fz_drop_pixmap(ctx, pix);
            pix = nullptr;
        }
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, colour);
        fz_drop_device(ctx, draw);
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx)
    {
        ThrowPdfError(ctx, PdfText("Unable to render the PDF page"));
    }
}

// The ink pass: cyan, magenta, yellow, black, then one plane per spot ink of seps (null: none),
// then alpha when asked, band after band into sink.
void RenderInkBands(fz_context* ctx, fz_display_list* list, const PdfPage::Render& r, fz_separations* seps,
                    bool alpha, bool overprint, const PdfBandSink& sink)
{
    const int spots = seps ? fz_count_active_separations(ctx, seps) : 0;
    const int n = 4 + spots + (alpha ? 1 : 0);
    const int rows = BandRows(r.width, r.height, n);
    unsigned char* scratch = nullptr;
    fz_pixmap* pix = nullptr;
    fz_device* draw = nullptr;
    fz_device* filter = nullptr;
    fz_var(scratch);
    fz_var(pix);
    fz_var(draw);
    fz_var(filter);
    fz_try(ctx)
    {
        scratch = static_cast<unsigned char*>(fz_malloc(ctx, size_t(r.width) * size_t(n) * size_t(rows)));
        for (int y0 = 0; y0 < r.height; y0 += rows) {
            const fz_irect band = {0, y0, r.width, qMin(r.height, y0 + rows)};
            pix = fz_new_pixmap_with_bbox_and_data(ctx, fz_device_cmyk(ctx), band, seps, alpha ? 1 : 0, scratch);
            fz_clear_pixmap(ctx, pix);
            draw = fz_new_draw_device(ctx, fz_identity, pix);
            filter = NewPdfColourDevice(ctx, draw, false, overprint, band);
            fz_run_display_list(ctx, list, filter, fz_identity, fz_rect_from_irect(band), nullptr);
            fz_close_device(ctx, filter);
            fz_close_device(ctx, draw);
            fz_drop_device(ctx, filter);
            filter = nullptr;
            fz_drop_device(ctx, draw);
            draw = nullptr;
            fz_drop_pixmap(ctx, pix);
            pix = nullptr;
            sink(scratch, y0, band.y1 - band.y0, n);
        }
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, filter);
        fz_drop_device(ctx, draw);
        fz_drop_pixmap(ctx, pix);
        fz_free(ctx, scratch);
    }
    fz_catch(ctx)
    {
        ThrowPdfError(ctx, PdfText("Unable to render the inks of the PDF page"));
    }
}

// The page's spot inks, each in a plane of its own.
fz_separations* PdfSpotInks(fz_context* ctx, pdf_page* page)
{
    fz_separations* seps = nullptr;
    fz_var(seps);
    fz_try(ctx)
    {
        seps = pdf_page_separations(ctx, page);
        const int count = seps ? fz_count_separations(ctx, seps) : 0;
        // A pixel of the library holds at most FZ_MAX_COLORS values: CMYK and alpha come first.
        for (int i = 0; i < count; ++i)
            fz_set_separation_behavior(ctx, seps, i, i < FZ_MAX_COLORS - 5 ? FZ_SEPARATION_SPOT : FZ_SEPARATION_COMPOSITE);
    }
    fz_catch(ctx)
    {
        fz_drop_separations(ctx, seps);
        ThrowPdfError(ctx, PdfText("Unable to read the inks of the PDF page"));
    }
    return seps;
}

struct PdfDisplayList
{
    PdfDisplayList(fz_context* c, fz_display_list* l) : ctx(c), list(l) {}
    ~PdfDisplayList() { fz_drop_display_list(ctx, list); }
    PdfDisplayList(const PdfDisplayList&) = delete;
    PdfDisplayList& operator=(const PdfDisplayList&) = delete;
    fz_context* ctx;
    fz_display_list* list;
};

struct PdfInks
{
    PdfInks(fz_context* c, fz_separations* s) : ctx(c), seps(s) {}
    ~PdfInks() { fz_drop_separations(ctx, seps); }
    PdfInks(const PdfInks&) = delete;
    PdfInks& operator=(const PdfInks&) = delete;
    fz_context* ctx;
    fz_separations* seps;
};

// The CMYK equivalent of spot ink index (apart, so that no loop counter lives across a jump).
void SpotInkEquivalent(fz_context* ctx, fz_separations* seps, int index, float* cmyk)
{
    fz_try(ctx)
    {
        fz_separation_equivalent(ctx, seps, index, fz_device_cmyk(ctx), cmyk, nullptr, fz_default_color_params);
    }
    fz_catch(ctx)
    {
        ThrowPdfError(ctx, PdfText("Unable to read the inks of the PDF page"));
    }
}

// Colour through the ink planes, so that overprinting inks combine: each spot ink is laid over
// the process inks by its CMYK equivalent, then the profile makes RGB.
void RenderOverprintColour(fz_context* ctx, pdf_page* page, fz_display_list* list, const PdfPage::Render& r,
                           unsigned char* dst)
{
    PdfInks inks(ctx, PdfSpotInks(ctx, page));
    std::vector<float> equivalents;
    const int count = inks.seps ? fz_count_separations(ctx, inks.seps) : 0;
    for (int i = 0; i < count; ++i) {
        if (fz_separation_current_behavior(ctx, inks.seps, i) != FZ_SEPARATION_SPOT)
            continue;
        float cmyk[FZ_MAX_COLORS] = {};
        SpotInkEquivalent(ctx, inks.seps, i, cmyk);
        equivalents.insert(equivalents.end(), cmyk, cmyk + 4);
    }
    std::vector<unsigned char> process(size_t(r.width) * 4);
    std::vector<unsigned char> rgb(size_t(r.width) * 3);
    RenderInkBands(ctx, list, r, inks.seps, true, true, [&](const unsigned char* band, int y0, int rows, int n) {
        const int spots = n - 5;
        for (int y = 0; y < rows; ++y) {
            const unsigned char* s = band + qint64(y) * r.width * n;
            for (int x = 0; x < r.width; ++x, s += n) {
                const int a = s[n - 1];
                float ink[4];
                for (int c = 0; c < 4; ++c)
                    ink[c] = a ? float(s[c]) / float(a) : 0.0f;
                for (int k = 0; k < spots; ++k) {
                    const float t = a ? float(s[4 + k]) / float(a) : 0.0f;
                    for (int c = 0; c < 4; ++c)
                        ink[c] = 1.0f - (1.0f - ink[c]) * (1.0f - t * equivalents[size_t(k) * 4 + size_t(c)]);
                }
                for (int c = 0; c < 4; ++c)
                    process[size_t(x) * 4 + size_t(c)] = (unsigned char)std::lround(UnitFraction(ink[c]) * 255.0f);
            }
            PdfCmykBytesToRgb(process.data(), rgb.data(), r.width);
            const unsigned char* alphaRow = band + qint64(y) * r.width * n + (n - 1);
            unsigned char* out = dst + qint64(y0 + y) * r.width * 4;
            for (int x = 0; x < r.width; ++x, out += 4) {
                const int a = alphaRow[qint64(x) * n];
                if (a == 0) {
                    out[0] = out[1] = out[2] = 255;
                } else {
                    out[0] = rgb[size_t(x) * 3 + 2];
                    out[1] = rgb[size_t(x) * 3 + 1];
                    out[2] = rgb[size_t(x) * 3 + 0];
                }
                out[3] = (unsigned char)a;
            }
        }
    });
}

// Colour pixels, not premultiplied, (255, 255, 255, 0) where nothing is drawn.
void RenderColour(fz_context* ctx, pdf_page* page, fz_display_list* list, const PdfPage::Render& r,
                  unsigned char* dst, bool overprint)
{
    if (overprint) {
        RenderOverprintColour(ctx, page, list, r, dst);
        return;
    }
    RenderRgbBands(ctx, list, r, dst);
    UnpremultiplyColour(dst, qint64(r.width) * r.height);
}

} // namespace

RasterBuffer PdfPage::Rasterise(const QRectF& area, bool overprint, bool mirror, bool transparentWhereNoInk, int dpi)
{
    const Render r = Prepare(area, dpi, false);
    if (r.width == 0 || r.height == 0)
        return RasterBuffer();
    fz_context* ctx = m_document->Engine().ctx;
    pdf_page* page = LibraryPage(m_page);
    PdfDisplayList list(ctx, RecordPdfPage(ctx, page, r));
    RequireDrawWithinLimit(ctx, list.list, r, transparentWhereNoInk ? 2 : 1, ContentBytes());
    RasterBuffer raster(r.width, r.height, 4);
    unsigned char* colour = raster.Data();
    RenderColour(ctx, page, list.list, r, colour, overprint);
    if (transparentWhereNoInk) {
        PdfInks inks(ctx, PdfSpotInks(ctx, page));
        RenderInkBands(ctx, list.list, r, inks.seps, false, overprint,
                       [&](const unsigned char* band, int y0, int rows, int n) {
                           for (qint64 i = 0, count = qint64(rows) * r.width; i < count; ++i) {
                               const unsigned char* s = band + i * n;
                               bool ink = false;
                               for (int c = 0; c < n && !ink; ++c)
                                   ink = s[c] != 0;
                               if (!ink)
                                   colour[(qint64(y0) * r.width + i) * 4 + 3] = 0;
                           }
                       });
    }
    if (mirror)
        raster.MirrorHorizontally();
    return raster;
}

void PdfPage::RenderToImage(const QRectF& area, int dpi, QImage& out, bool overprint, bool mirror)
{
    const Render r = Prepare(area, dpi, true);
    if (r.width == 0 || r.height == 0) {
        out = QImage();
        return;
    }
    fz_context* ctx = m_document->Engine().ctx;
    pdf_page* page = LibraryPage(m_page);
    PdfDisplayList list(ctx, RecordPdfPage(ctx, page, r));
    // A refused render leaves the picture the caller shows as it was.
    RequireDrawWithinLimit(ctx, list.list, r, 1, ContentBytes());
    out = QImage();
    QImage image(r.width, r.height, QImage::Format_ARGB32);
    if (image.isNull() || image.bytesPerLine() != qint64(r.width) * 4)
        throw PdfException(PdfText("A picture of %1 x %2 pixels is too large").arg(r.width).arg(r.height));
    image.fill(0x00FFFFFFu);
    RenderColour(ctx, page, list.list, r, image.bits(), overprint);
    out = mirror ? image.mirrored(true, false) : image;
}

RasterBuffer PdfPage::RenderSeparation(const QString& colorant, const QRectF& area, bool overprint, bool mirror, int dpi)
{
    const Render r = Prepare(area, dpi, false);
    if (r.width == 0 || r.height == 0)
        return RasterBuffer();
    RasterBuffer mask(r.width, r.height, 2);
    const unsigned char unused[2] = {0, 255};
    mask.Fill(unused);
    fz_context* ctx = m_document->Engine().ctx;
    pdf_page* page = LibraryPage(m_page);
    PdfInks inks(ctx, PdfSpotInks(ctx, page));
    static const char* const process[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    const QByteArray name = colorant.toUtf8();
    int plane = -1;
    for (int c = 0; c < 4; ++c) {
        if (name == process[c])
            plane = c;
    }
    const int count = inks.seps ? fz_count_separations(ctx, inks.seps) : 0;
    for (int i = 0, spot = 0; i < count && plane < 0; ++i) {
        if (fz_separation_current_behavior(ctx, inks.seps, i) != FZ_SEPARATION_SPOT)
            continue;
        const char* sepName = fz_separation_name(ctx, inks.seps, i);
        if (sepName && name == sepName)
            plane = 4 + spot;
        ++spot;
    }
    if (plane < 0)
        return mask;
    PdfDisplayList list(ctx, RecordPdfPage(ctx, page, r));
    RequireDrawWithinLimit(ctx, list.list, r, 1, ContentBytes());
    unsigned char* out = mask.Data();
    RenderInkBands(ctx, list.list, r, inks.seps, false, overprint, [&](const unsigned char* band, int y0, int rows, int n) {
        for (qint64 i = 0, count = qint64(rows) * r.width; i < count; ++i) {
            const unsigned char v = band[i * n + plane];
            unsigned char* p = out + (qint64(y0) * r.width + i) * 2;
            p[0] = v;
            p[1] = v;
        }
    });
    if (mirror)
        mask.MirrorHorizontally();
    return mask;
}

namespace {

int RgbByte(float v)
{
    return int(UnitFraction(v) * 255.0);
}

QColor RgbColour(const float rgb[3])
{
    return QColor(RgbByte(rgb[0]), RgbByte(rgb[1]), RgbByte(rgb[2]));
}

struct SpotListing
{
    QVector<PdfPage::SpotColour> spots;
};

void ListSpot(void* user, const char* name, const float rgb[3])
{
    auto* listing = static_cast<SpotListing*>(user);
    const QString colorant = QString::fromUtf8(name);
    for (const PdfPage::SpotColour& spot : listing->spots) {
        if (spot.name == colorant)
            return;
    }
    listing->spots.append({colorant, RgbColour(rgb)});
}

struct PathListing
{
    PdfPage::Box crop;
    PdfPage::Box media;
    QVector<PdfPage::ColouredPath> paths;
};

// A rectangle whose end points span the box within 0.1 point on every side. Only the page frame
// itself goes: a die-line shape that merely starts at the box's corner is kept.
bool TracesBox(const float* s, int count, const PdfPage::Box& box)
{
    float minX = s[0], minY = s[1], maxX = s[0], maxY = s[1];
    for (int i = 0; i < count * 2; ++i) {
        minX = qMin(minX, s[2 * i]);
        maxX = qMax(maxX, s[2 * i]);
        minY = qMin(minY, s[2 * i + 1]);
        maxY = qMax(maxY, s[2 * i + 1]);
    }
    return std::abs(minX - box.x) < 0.1 && std::abs(minY - box.y) < 0.1 &&
           std::abs(maxX - (box.x + box.width)) < 0.1 && std::abs(maxY - (box.y + box.height)) < 0.1;
}

void ListPath(void* user, const float* segments, int count, int rectangle, const float rgb[3])
{
    auto* listing = static_cast<PathListing*>(user);
    if (rectangle && count == 4 && (TracesBox(segments, count, listing->crop) || TracesBox(segments, count, listing->media)))
        return;
    // Points to millimetres with 25.4 in single precision, as the die-line readers expect.
    const double mm = double(25.4f) / 72.0;
    const double top = listing->crop.y + listing->crop.height;
    PdfPage::ColouredPath path;
    path.colour = RgbColour(rgb);
    path.lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        const float* p = segments + size_t(i) * 4;
        path.lines.append(QLineF((p[0] - listing->crop.x) * mm, (top - p[1]) * mm, (p[2] - listing->crop.x) * mm,
                                 (top - p[3]) * mm));
    }
    listing->paths.append(path);
}

} // namespace

QVector<PdfPage::SpotColour> PdfPage::GetSpotColours() const
{
    RequireContentWithinLimit();
    PdfEngine& e = m_document->Engine();
    SpotListing listing;
    PdfWalkSink sink;
    sink.user = &listing;
    sink.colorant = ListSpot;
    fz_try(e.ctx)
    {
        WalkPdfContent(e.ctx, e.doc, LibraryPage(m_page), nullptr, sink);
    }
    fz_catch(e.ctx)
    {
        ThrowPdfError(e.ctx, PdfText("Unable to read the spot colours of the PDF page"));
    }
    return listing.spots;
}

namespace {

int IsRemovedSpot(void* user, const char* name)
{
    return static_cast<const QSet<QString>*>(user)->contains(QString::fromUtf8(name)) ? 1 : 0;
}

} // namespace

void PdfPage::RemoveSpotColours(const QSet<QString>& colorants)
{
    RequireContentWithinLimit();
    PdfEngine& e = m_document->Engine();
    e.contentMeasures.remove(pdf_to_num(e.ctx, LibraryPage(m_page)->obj)); // new content follows
    PdfWalkSink sink;
    sink.user = const_cast<QSet<QString>*>(&colorants);
    sink.removed = IsRemovedSpot;
    int overLimit = PdfWithinLimits;
    sink.overLimit = &overLimit;
    fz_try(e.ctx)
    {
        RewritePdfContent(e.ctx, e.doc, LibraryPage(m_page), sink);
    }
    fz_catch(e.ctx)
    {
        if (overLimit == PdfTooManyRewrittenForms)
            throw PdfException(PdfText("Unable to remove spot colours from the PDF page: it draws its forms in more "
                                       "than %1 different ways")
                                   .arg(kPdfRewrittenForms));
        ThrowPdfError(e.ctx, PdfText("Unable to remove spot colours from the PDF page"));
    }
}

QVector<PdfPage::ColouredPath> PdfPage::ExtractPaths(const QSharedPointer<PdfPage>& page, const QVector<int>& layerIndices)
{
    if (!page)
        return {};
    page->RequireContentWithinLimit();
    PdfEngine& e = page->m_document->Engine();
    PathListing listing;
    listing.crop = page->GetBox(CropBox);
    listing.media = page->GetMediaBox();
    PdfWalkSink sink;
    sink.user = &listing;
    sink.path = ListPath;
    int overLimit = 0;
    sink.segmentLimit = kMaxPathSegments;
    sink.overLimit = &overLimit;

    // The chosen layers on, all others off, for this walk only.
    std::vector<int> saved;
    std::vector<int> chosen;
    const char* usage = nullptr;
    int groups = 0;
    // Both are read again after a later jump out of the walk.
    fz_var(usage);
    fz_var(groups);
    fz_try(e.ctx)
    {
        groups = pdf_count_layers(e.ctx, e.doc);
    }
    fz_catch(e.ctx)
    {
        ThrowPdfError(e.ctx, PdfText("Unable to read the layers of the PDF document"));
    }
    if (!layerIndices.isEmpty() && groups > 0) {
        usage = "View";
        for (int group : PdfLayerGroups(e, layerIndices)) {
            if (group >= 0)
                chosen.push_back(group);
        }
        saved.resize(size_t(groups));
    }
    int* states = saved.data();
    const int* on = chosen.data();
    const int onCount = int(chosen.size());
    fz_try(e.ctx)
    {
        if (usage) {
            for (int i = 0; i < groups; ++i) {
                states[i] = pdf_layer_is_enabled(e.ctx, e.doc, i);
                pdf_enable_layer(e.ctx, e.doc, i, 0);
            }
            for (int i = 0; i < onCount; ++i)
                pdf_enable_layer(e.ctx, e.doc, on[i], 1);
        }
        WalkPdfContent(e.ctx, e.doc, LibraryPage(page->m_page), usage, sink);
    }
    fz_always(e.ctx)
    {
        if (usage) {
            for (int i = 0; i < groups; ++i)
                pdf_enable_layer(e.ctx, e.doc, i, states[i]);
        }
    }
    fz_catch(e.ctx)
    {
        if (overLimit)
            throw PdfException(PdfText("The artwork has too many paths to import (%1)").arg(listing.paths.size()));
        ThrowPdfError(e.ctx, PdfText("Unable to read the paths of the PDF page"));
    }
    return listing.paths;
}

} // namespace ka
