// Feeds arbitrary bytes to the PDF layer the way label artwork and die-lines reach it: the
// document from memory, its layers (switching each), every page's boxes, content bounds, spot
// inks and paths (all, and of the first layer), and for the first page a 10 dpi colour raster
// with the no-ink pass, a screen render and a spot mask, then the removal of its spot inks and a
// raster of the result. Any ka::Exception is a clean refusal; anything else is a finding.

#include "artwork/PdfDocument.h"
#include "artwork/PdfPage.h"
#include "model/core/Exception.h"

#include <QGuiApplication>
#include <QImage>
#include <QSet>

#include <cstdint>

namespace {

void QuietPdfFuzz(QtMsgType, const QMessageLogContext&, const QString&) {}

// Pages beyond this many points a side would only measure the disk at 10 dpi.
constexpr double kFuzzLargestSide = 14400;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietPdfFuzz);
    static int argc = 1;
    static char name[] = "fuzz_pdf_document";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Artwork of a few megabytes, as the page budgets are meant to hold for.
    if (size > (8u << 20))
        return 0;
    try {
        const auto doc = ka::PdfDocument::OpenFromMemory(reinterpret_cast<const char*>(data), int(size));
        const QVector<ka::PdfDocument::Layer> layers = doc->GetLayers();
        for (int i = 0; i < layers.size() && i < 16; ++i)
            doc->SetLayerState(i, !layers[i].isOn);
        for (int n = 1; n <= doc->PageCount() && n <= 4; ++n) {
            const auto page = ka::PdfPage::Get(doc, n);
            for (int box = 0; box <= 5; ++box)
                page->GetBox(box);
            const ka::PdfPage::Box bounds = page->GetContentBounds().Intersected(page->GetMediaBox());
            const QVector<ka::PdfPage::SpotColour> spots = page->GetSpotColours();
            ka::PdfPage::ExtractPaths(page, {});
            ka::PdfPage::ExtractPaths(page, {0});
            const ka::PdfPage::Box crop = page->GetBox(ka::PdfPage::CropBox);
            if (n > 1 || crop.width > kFuzzLargestSide || crop.height > kFuzzLargestSide)
                continue;
            page->Rasterise(QRectF(), true, true, true, 10);
            page->Rasterise(bounds.ToRect(), false, false, true, 10);
            QImage image;
            page->RenderToImage(QRectF(), 10, image, false, true);
            page->RenderSeparation(QStringLiteral("Gold"), QRectF(), true, false, 10);
            QSet<QString> inks = {QStringLiteral("Gold")};
            for (const ka::PdfPage::SpotColour& spot : spots)
                inks.insert(spot.name);
            page->RemoveSpotColours(inks);
            page->Rasterise(QRectF(), false, false, false, 10);
            doc->SaveToMemory();
        }
    } catch (const ka::Exception&) {
    }
    return 0;
}
