// Label artwork rasterising: an A4 page (CMYK background, 2000 RGB and CMYK curves, a spot ink
// area, text and a 1024 x 1024 RGB image) at 300 dpi, the colour raster alone and with the
// no-ink pass, beside `mutool draw -r 300` of the same page (a whole process writing an
// uncompressed PAM to /dev/null). The mutool process opens and parses the file every time, so its
// pair is the row that opens the file and gets the page inside its timing as well; the rows with
// the document open give the raster alone. Both render on one thread. The page is written by this
// program, so the run needs no files.
//
// Beside them, pages of text as the drawing estimate weighs them: an A4 page of 200,000 glyphs at
// 0.4 pt, one of 100,000 at 8 pt in ten layers and a label of 20,000 at 6 pt, each drawn by the
// library (its display list into one pixmap, the glyph cache emptied first) at 300 and 600 dpi,
// with the estimate of that drawing and the time the page may take as counters (seconds).

#include "BenchTiming.h"
#include "artwork/PdfDocument.h"
#include "artwork/PdfDrawEstimate.h"
#include "artwork/PdfPage.h"
#include "artwork/PdfTestWriter.h" // tests/artwork

#include <benchmark/benchmark.h>

#include <QFile>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

namespace {

const int kDpi = ka::bench::SmokeOr(300, 30); // the smoke run takes 30 dpi

QTemporaryDir& BenchFolder()
{
    static QTemporaryDir dir;
    return dir;
}

QString LabelPath()
{
    return BenchFolder().filePath(QStringLiteral("label.pdf"));
}

QByteArray LabelPage()
{
    ka::testing::PdfTestWriter writer;
    QByteArray pixels(1024 * 1024 * 3, '\0');
    for (int y = 0; y < 1024; ++y) {
        for (int x = 0; x < 1024; ++x) {
            char* p = pixels.data() + (y * 1024 + x) * 3;
            p[0] = char(x / 4);
            p[1] = char(y / 4);
            p[2] = char((x ^ y) & 255);
        }
    }
    const int image = writer.AddStream("/Type /XObject /Subtype /Image /Width 1024 /Height 1024 "
                                       "/ColorSpace /DeviceRGB /BitsPerComponent 8",
                                       pixels);
    const int font = writer.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    QByteArray content = "0.05 0.1 0.3 0 k 0 0 595 842 re f\n";
    content += "q 300 0 0 300 250 450 cm /Im Do Q\n";
    for (int i = 0; i < 2000; ++i) {
        const double a = i * 0.37;
        const double x = 297 + 250 * std::cos(a) * (i % 7) / 7.0;
        const double y = 421 + 380 * std::sin(a * 1.3) * (i % 5) / 5.0;
        content += (i % 2 ? QByteArray::number((i % 10) / 10.0) + " 0.3 0.6 rg " : "0.1 0.7 0.2 0.1 k ");
        content += QByteArray::number(x) + " " + QByteArray::number(y) + " m " + QByteArray::number(x + 20) + " " +
                   QByteArray::number(y + 30) + " " + QByteArray::number(x + 40) + " " + QByteArray::number(y - 10) +
                   " " + QByteArray::number(x + 15) + " " + QByteArray::number(y - 25) + " c f\n";
    }
    content += "/Gold cs 0.8 scn 40 40 515 80 re f\n";
    content += "BT /F1 14 Tf 0 0 0 rg 50 780 Td";
    for (int line = 0; line < 30; ++line)
        content += " (Ingredients: water, sugar, citric acid, natural flavouring, line " + QByteArray::number(line) +
                   ") Tj 0 -18 Td";
    content += " ET\n";
    ka::testing::PdfTestPage page;
    page.mediaBox = "[0 0 595 842]";
    page.content = content;
    page.resources = "<< /XObject << /Im " + QByteArray::number(image) + " 0 R >> /Font << /F1 " +
                     QByteArray::number(font) +
                     " 0 R >> /ColorSpace << /Gold [/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
                     "/C0 [0 0 0 0] /C1 [0 0.2 0.8 0.1] /N 1 >>] >> >>";
    return ka::testing::PdfWithPages(writer, {page});
}

void BM_Rasterise(benchmark::State& state)
{
    const bool noInk = state.range(0) != 0;
    const bool opening = state.range(1) != 0;
    const QLatin1String pass(noInk ? "with the no-ink pass" : "colour only");
    const QLatin1String parse(opening ? ", opened and parsed each time" : "");
    state.SetLabel(QStringLiteral("A4, %1 dpi, %2%3").arg(kDpi).arg(pass).arg(parse).toStdString());
    const auto open = ka::PdfDocument::Open(LabelPath());
    const auto openPage = ka::PdfPage::Get(open, 1);
    for (auto _ : state) {
        const auto doc = opening ? ka::PdfDocument::Open(LabelPath()) : open;
        const auto page = opening ? ka::PdfPage::Get(doc, 1) : openPage;
        const ka::RasterBuffer raster = page->Rasterise(QRectF(), false, false, noInk, kDpi);
        benchmark::DoNotOptimize(raster.ConstData());
        state.counters["pixels"] = double(raster.Width()) * raster.Height();
    }
}

void BM_MutoolDraw(benchmark::State& state)
{
    state.SetLabel(QStringLiteral("mutool draw -r %1, whole process").arg(kDpi).toStdString());
    const QByteArray command =
        "mutool draw -q -r " + QByteArray::number(kDpi) + " -F pam -o /dev/null '" + QFile::encodeName(LabelPath()) +
        "' 1 2>/dev/null";
    for (auto _ : state) {
        if (std::system(command.constData()) != 0) {
            state.SkipWithError("mutool (Debian mupdf-tools) did not run");
            return;
        }
    }
}

struct TextPage
{
    const char* what;
    int count;
    double size;
    int layers;
};

const TextPage kTextPages[] = {
    {"200000 glyphs at 0.4 pt", 200000, 0.4, 0},
    {"100000 glyphs at 8 pt in ten layers", 100000, 8, 10},
    {"20000 glyphs at 6 pt", 20000, 6, 0},
};

void BM_TextDrawAndEstimate(benchmark::State& state)
{
    const TextPage& text = kTextPages[state.range(0)];
    const int dpi = ka::bench::SmokeOr(int(state.range(1)), 30);
    state.SetLabel(QStringLiteral("%1, %2 dpi").arg(QLatin1String(text.what)).arg(dpi).toStdString());
    const QByteArray pdf = ka::testing::PageOfText(ka::bench::SmokeOr(text.count, 200), text.size, text.layers);
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    fz_document* doc = nullptr;
    fz_page* page = nullptr;
    fz_display_list* list = nullptr;
    fz_pixmap* pix = nullptr;
    fz_device* dev = nullptr;
    fz_var(doc);
    fz_var(page);
    fz_var(list);
    fz_var(pix);
    fz_var(dev);
    double estimate = 0, allowed = 0;
    bool failed = false;
    fz_try(ctx)
    {
        fz_register_document_handlers(ctx);
        fz_stream* stream = fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(pdf.constData()), size_t(pdf.size()));
        fz_try(ctx)
        {
            doc = fz_open_document_with_stream(ctx, "application/pdf", stream);
        }
        fz_always(ctx)
        {
            fz_drop_stream(ctx, stream);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
        page = fz_load_page(ctx, doc, 0);
        const fz_matrix ctm = fz_scale(float(dpi / 72.0), float(dpi / 72.0));
        const fz_irect box = fz_round_rect(fz_transform_rect(fz_bound_page(ctx, page), ctm));
        list = fz_new_display_list(ctx, fz_rect_from_irect(box));
        dev = fz_new_list_device(ctx, list);
        fz_run_page(ctx, page, dev, ctm, nullptr);
        fz_close_device(ctx, dev);
        fz_drop_device(ctx, dev);
        dev = nullptr;
        const ka::PdfDrawWork work = ka::MeasurePdfDrawWork(ctx, list, box);
        estimate = work.Seconds();
        // As the renderers allow it (ka::PdfPage's bounds).
        allowed = ka::PdfPage::kMaxDrawSeconds + double(pdf.size()) / (1024.0 * 1024.0) * ka::PdfPage::kDrawSecondsPerContentMegabyte +
                  double(box.x1 - box.x0) * double(box.y1 - box.y0) / 1e6 * ka::PdfPage::kDrawSecondsPerMegapixel;
        pix = fz_new_pixmap_with_bbox(ctx, fz_device_bgr(ctx), box, nullptr, 1);
        for (auto _ : state) {
            fz_purge_glyph_cache(ctx);
            fz_clear_pixmap(ctx, pix);
            dev = fz_new_draw_device(ctx, fz_identity, pix);
            fz_run_display_list(ctx, list, dev, fz_identity, fz_rect_from_irect(box), nullptr);
            fz_close_device(ctx, dev);
            fz_drop_device(ctx, dev);
            dev = nullptr;
        }
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, dev);
        fz_drop_pixmap(ctx, pix);
        fz_drop_display_list(ctx, list);
        fz_drop_page(ctx, page);
        fz_drop_document(ctx, doc);
    }
    fz_catch(ctx)
    {
        failed = true;
    }
    fz_drop_context(ctx);
    if (failed) {
        state.SkipWithError("the PDF library could not draw the page");
        return;
    }
    state.counters["estimate_s"] = estimate;
    state.counters["allowed_s"] = allowed;
}

BENCHMARK(BM_Rasterise)
    ->ArgNames({"no_ink", "opening"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(ka::bench::SmokeOr(5, 1))
    ->UseRealTime();
BENCHMARK(BM_MutoolDraw)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(5, 1))->UseRealTime();
BENCHMARK(BM_TextDrawAndEstimate)
    ->ArgNames({"page", "dpi"})
    ->ArgsProduct({{0, 1, 2}, {300, 600}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(ka::bench::SmokeOr(5, 1))
    ->UseRealTime();

void DiscardPdfBenchMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(DiscardPdfBenchMessages);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QFile file(LabelPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(LabelPage()) < 0)
        return 1;
    file.close();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
