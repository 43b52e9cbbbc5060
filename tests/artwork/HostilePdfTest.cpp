// Small PDF files made to cost minutes or gigabytes in path extraction and in the layer list:
// each must end quickly, with little memory, in a clear refusal or the right result.

#include "artwork/PdfDocument.h"
#include "artwork/PdfException.h"
#include "artwork/PdfPage.h"
#include "artwork/PdfTestWriter.h"
#include "formats/io/Compression.h"
#include "support/HostileInput.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QStringList>

#include <zlib.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include <functional>

namespace {

// Bytes zlib has inflated in this process, the PDF library's decoding included: zlib's own
// inflate stands behind this one.
std::atomic<qint64> g_inflatedBytes{0};

} // namespace

extern "C" int inflate(z_streamp stream, int flush)
{
    using Inflate = int (*)(z_streamp, int);
    static const auto zlibInflate = reinterpret_cast<Inflate>(dlsym(RTLD_NEXT, "inflate"));
    const uLong before = stream->total_out;
    const int result = zlibInflate(stream, flush);
    g_inflatedBytes += qint64(stream->total_out - before);
    return result;
}

namespace ka::testing {
namespace {

// A page that draws form level `levels`, each level drawing the one below `repeats` times (the
// bottom one draws leaf): a file of a few kilobytes that draws leaf repeats^levels times.
QByteArray NestedForms(const QByteArray& leaf, int levels, int repeats, const QByteArray& padding = {})
{
    PdfTestWriter writer;
    int below = writer.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 144 144]", leaf + padding);
    for (int level = 1; level <= levels; ++level) {
        QByteArray content;
        for (int i = 0; i < repeats; ++i)
            content += "/F Do\n";
        below = writer.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 144 144] /Resources << /XObject << /F "
                                     + QByteArray::number(below) + " 0 R >> >>",
                                 content + padding);
    }
    PdfTestPage page;
    page.mediaBox = "[0 0 144 144]";
    page.content = "/F Do";
    page.resources = "<< /XObject << /F " + QByteArray::number(below) + " 0 R >> >>";
    return PdfWithPages(writer, {page});
}

QString PathsOutcome(const QSharedPointer<PdfPage>& page)
{
    try {
        const QVector<PdfPage::ColouredPath> paths = PdfPage::ExtractPaths(page, {});
        int lines = 0;
        for (const PdfPage::ColouredPath& path : paths)
            lines += path.lines.size();
        return QStringLiteral("%1 paths, %2 lines").arg(paths.size()).arg(lines);
    } catch (const ka::Exception& e) {
        return e.Message();
    }
}

// What a page of too many operators says: how they were counted, forms weighing more than their own.
const char* const kTooManyOperators = "The content of the PDF page draws more than 4000000 operators, counting every "
                                      "form each time it is drawn and each entry into a form as 200";
// How a page too costly to draw at its resolution ends its refusal: advising a lower resolution where
// one draws in time, else only a smaller area.
const char* const kLowerAdvised = "; a lower resolution or a smaller area draws sooner";
const char* const kNoLowerAdvised = "may take; a smaller area draws sooner";
// What a page too costly to draw at any resolution says.
const char* const kTooCostlyToDraw = "The PDF page is too costly to draw at any resolution: it paints more than 500 "
                                     "thousand paths, counting every form each time it is drawn and an image as a "
                                     "path and one more for every 1200 of its pixels";

TEST(HostilePdfTest, PathExtractionEndsQuicklyWithLittleMemory)
{
    // A curve in a 20-cycle padding of comments makes the 139 KB of the case measured.
    const QByteArray comments = QByteArray("% padding\n").repeated(700);
    struct Case
    {
        const char* what;
        QByteArray pdf;
        const char* outcome; // its beginning
    };
    const Case cases[] = {
        {"curves drawn a hundred thousand times through nested forms",
         NestedForms("0 0 m 10 20 30 40 50 0 c S\n", 5, 10, comments),
         kTooManyOperators},
        {"forty thousand curves through nested forms",
         NestedForms(QByteArray("0 0 m 10 20 30 40 50 0 c S\n").repeated(40), 3, 10, comments),
         "The artwork has too many paths to import ("},
        {"saves and restores drawn ten million times",
         NestedForms(QByteArray("q Q\n").repeated(100), 5, 10),
         kTooManyOperators},
        {"a thousand curves within the limits", NestedForms("0 0 m 10 20 30 40 50 0 c S\n", 3, 10),
         "1000 paths, 31000 lines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QSharedPointer<PdfPage> page = CheckedFirstPage(c.pdf);
        ASSERT_TRUE(page);
        QString outcome;
        const Cost cost = Measure([&] { outcome = PathsOutcome(page); });
        EXPECT_TRUE(outcome.startsWith(QLatin1String(c.outcome))) << outcome.toStdString();
        EXPECT_LT(cost.ms, 2000);
        EXPECT_GE(cost.peakKb, 0) << "peak memory cannot be measured here";
        EXPECT_LT(cost.peakKb, 256 * 1024);
    }
}

// count copies of unit, then tail, read as a device that never holds them.
class RepeatedBytes : public QIODevice
{
public:
    RepeatedBytes(const QByteArray& unit, qint64 count, const QByteArray& tail = {})
        : m_unit(unit), m_count(count), m_tail(tail)
    {
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return m_count * m_unit.size() + m_tail.size(); }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 n = std::min(max, size() - pos()), repeated = m_count * m_unit.size();
        for (qint64 i = 0; i < n;) {
            const qint64 at = pos() + i;
            if (at >= repeated) {
                data[i++] = m_tail[int(at - repeated)];
                continue;
            }
            if (m_unit.size() == 1) {
                const qint64 run = std::min(n - i, repeated - at);
                std::memset(data + i, m_unit[0], size_t(run));
                i += run;
                continue;
            }
            const int offset = int(at % m_unit.size());
            const qint64 run = std::min({n - i, qint64(m_unit.size() - offset), repeated - at});
            std::memcpy(data + i, m_unit.constData() + offset, size_t(run));
            i += run;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_unit;
    qint64 m_count;
    QByteArray m_tail;
};

QByteArray Deflated(QIODevice& in)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(CompressDevice(&in, &out));
    return out.data();
}

// count spaces, compressed twice with zlib: 256 MB become about a kilobyte (the content of a
// compression bomb, read with /Filter [/FlateDecode /FlateDecode]).
QByteArray TwiceDeflatedSpaces(qint64 count, const QByteArray& tail)
{
    RepeatedBytes spaces(" ", count, tail);
    QBuffer once;
    once.setData(Deflated(spaces));
    once.open(QIODevice::ReadOnly);
    return Deflated(once);
}

// "ok", or the message of the ka::Exception step throws.
QString OutcomeOf(const std::function<void()>& step)
{
    try {
        step();
        return QStringLiteral("ok");
    } catch (const ka::Exception& e) {
        return e.Message();
    }
}

// The passes a PDF label runs over a page, each with its outcome ("ok" or the message): bounds,
// spot inks, paths, raster, and with all the screen's picture and an ink's mask.
QStringList PassOutcomes(const QSharedPointer<PdfPage>& page, bool all = false)
{
    QStringList outcomes = {OutcomeOf([&] { page->GetContentBounds(); }), OutcomeOf([&] { page->GetSpotColours(); }),
                            OutcomeOf([&] { PdfPage::ExtractPaths(page, {}); }),
                            OutcomeOf([&] { page->Rasterise(QRectF(), false, false, false, 10); })};
    if (all) {
        outcomes << OutcomeOf([&] {
            QImage image;
            page->RenderToImage(QRectF(), 72, image, true, false);
        }) << OutcomeOf([&] { page->RenderSeparation(QStringLiteral("Gold"), QRectF(), true, false, 72); });
    }
    return outcomes;
}

TEST(HostilePdfTest, CompressionBombsAreInflatedOnceAndRefused)
{
    const QByteArray filters = "/Filter [/FlateDecode /FlateDecode]";
    const QByteArray bomb = TwiceDeflatedSpaces(256LL * 1024 * 1024, "0 0 m 10 10 l S");
    EXPECT_LT(bomb.size(), 4096);
    PdfTestPage onPage;
    onPage.content = bomb;
    onPage.contentEntries = filters;
    PdfTestWriter formWriter;
    const int form = formWriter.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 144 144] " + filters, bomb);
    PdfTestPage inForm;
    inForm.content = "/F Do";
    inForm.resources = "<< /XObject << /F " + QByteArray::number(form) + " 0 R >> >>";
    const qint64 within = 8 * 1024 * 1024;
    const QByteArray withinBomb = TwiceDeflatedSpaces(within, "0 0 m 10 10 l S");
    PdfTestPage withinLimit;
    withinLimit.content = withinBomb;
    withinLimit.contentEntries = filters;
    // The same content in a form the page draws three times.
    PdfTestWriter drawnWriter;
    const int drawn = drawnWriter.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 144 144] " + filters, withinBomb);
    PdfTestPage drawnThrice;
    drawnThrice.content = "/F Do /F Do /F Do";
    drawnThrice.resources = "<< /XObject << /F " + QByteArray::number(drawn) + " 0 R >> >>";
    // Compressed content cut short in its middle, and how much of it zlib can decode.
    QByteArray cut;
    qint64 decodable = 0;
    {
        QBuffer plain;
        plain.setData(QByteArray("0 0 m 10 10 l S\n").repeated(20000));
        plain.open(QIODevice::ReadOnly);
        QBuffer deflated;
        deflated.open(QIODevice::WriteOnly);
        EXPECT_TRUE(CompressDevice(&plain, &deflated));
        cut = deflated.data().left(deflated.data().size() / 2);
        z_stream z = {};
        ASSERT_EQ(inflateInit(&z), Z_OK);
        QByteArray out(int(plain.size()), '\0');
        z.next_in = reinterpret_cast<Bytef*>(cut.data());
        z.avail_in = uInt(cut.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        EXPECT_EQ(inflate(&z, Z_SYNC_FLUSH), Z_OK);
        decodable = qint64(z.total_out);
        inflateEnd(&z);
    }
    PdfTestPage damaged;
    damaged.content = cut;
    damaged.contentEntries = "/Filter /FlateDecode";
    PdfTestWriter a, c, d;
    const QString tooLarge = QStringLiteral("The content of the PDF page is larger than 64 MB");
    const QStringList ok = {"ok", "ok", "ok", "ok"};
    const struct
    {
        const char* what;
        QByteArray pdf;
        QStringList outcomes;
        qint64 content; // decoded bytes of what the page draws, each stream once
    } cases[] = {
        {"256 MB of page content in a kilobyte", PdfWithPages(a, {onPage}), {tooLarge, tooLarge, tooLarge, tooLarge},
         PdfPage::kMaxContentBytes},
        {"the same drawn as a form", PdfWithPages(formWriter, {inForm}), {tooLarge, tooLarge, tooLarge, tooLarge},
         PdfPage::kMaxContentBytes},
        {"8 MB of content", PdfWithPages(c, {withinLimit}), ok, within},
        {"8 MB of content in a form drawn three times", PdfWithPages(drawnWriter, {drawnThrice}), ok, within},
        {"compressed content cut short", PdfWithPages(d, {damaged}), ok, decodable},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const auto doc = PdfDocument::OpenFromMemory(row.pdf.constData(), row.pdf.size());
        ASSERT_TRUE(doc);
        const QByteArray saved = doc->SaveToMemory();
        const QSharedPointer<PdfPage> page = PdfPage::Get(doc, 1);
        ASSERT_TRUE(page);
        QStringList outcomes;
        const qint64 inflatedBefore = g_inflatedBytes;
        const Cost cost = Measure([&] { outcomes = PassOutcomes(page); });
        const qint64 inflated = g_inflatedBytes - inflatedBefore;
        EXPECT_EQ(outcomes, row.outcomes);
        std::printf("%s: %lld ms, %lld KB, %lld bytes inflated\n", row.what, qint64(cost.ms), qint64(cost.peakKb),
                    inflated);
        // Once: the inner layer of the double compression adds a thousandth.
        EXPECT_GE(inflated, row.content);
        EXPECT_LT(inflated, row.content + row.content / 8);
        EXPECT_LT(cost.ms, 2000);
        EXPECT_GE(cost.peakKb, 0) << "peak memory cannot be measured here";
        EXPECT_LT(cost.peakKb, 256 * 1024);
        // The passes leave the document as it was read, and it is not inflated again to be saved.
        EXPECT_TRUE(doc->SaveToMemory() == saved);
        EXPECT_EQ(PassOutcomes(page), row.outcomes);
        EXPECT_LT(g_inflatedBytes - inflatedBefore, row.content + row.content / 8);
    }
}

TEST(HostilePdfTest, EveryPassOfAPageEndsQuicklyInTheSameMessage)
{
    QString failure;
    const QString fixtures =
        MakeScriptFixtures(SourceDir() + QStringLiteral("/tests/artwork/hostile_pdfs.py"), QStringLiteral("pdfs"), &failure);
    ASSERT_FALSE(fixtures.isEmpty()) << failure.toStdString();
    // Their forms draw paths millions of times, through entries into forms that are past the
    // operator bound before their paths are past the drawing bound.
    const QString costly = QString::fromUtf8(kTooManyOperators);
    const struct
    {
        const char* file;
        QString outcome; // of every pass; empty: each pass reads the page
    } cases[] = {
        {"forms.pdf", costly},
        {"annots.pdf", costly},
        {"glyphs.pdf", costly},
        {"uncached.pdf", costly},
        {"pattern.pdf", costly},
        {"saves.pdf", QStringLiteral("The content of the PDF page saves more than 256 graphics states at once")},
        {"deep.pdf", QStringLiteral("The content of the PDF page nests forms more than 32 deep")},
        {"ok.pdf", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const PrivateTemporaryFolder temporary;
        const QByteArray pdf = ReadFileBytes(fixtures + QLatin1Char('/') + QLatin1String(c.file));
        ASSERT_FALSE(pdf.isEmpty());
        QStringList outcomes;
        QVector<PdfPage::ColouredPath> paths;
        QVector<PdfPage::SpotColour> spots;
        const Cost cost = Measure([&] {
            const auto doc = PdfDocument::OpenFromMemory(pdf.constData(), pdf.size());
            const QSharedPointer<PdfPage> page = PdfPage::Get(doc, 1);
            ASSERT_TRUE(page);
            outcomes = PassOutcomes(page, true);
            if (c.outcome.isEmpty()) {
                paths = PdfPage::ExtractPaths(page, {});
                spots = page->GetSpotColours();
            }
        });
        const QStringList expected(QVector<QString>(6, c.outcome.isEmpty() ? QStringLiteral("ok") : c.outcome).toList());
        EXPECT_EQ(outcomes.join(QLatin1String(" | ")).toStdString(), expected.join(QLatin1String(" | ")).toStdString());
        if (c.outcome.isEmpty()) {
            EXPECT_EQ(paths.size(), 100);
            ASSERT_EQ(spots.size(), 1);
            EXPECT_EQ(spots[0].name, QStringLiteral("Gold"));
        }
        ExpectHostileInputBounds(cost, QString::fromUtf8(c.file));
        EXPECT_EQ(temporary.Entries(), QString());
    }
}

// A document of count layers, every third one off in the default configuration.
QByteArray ManyLayers(int count)
{
    PdfTestWriter writer;
    QByteArray refs, off;
    for (int i = 0; i < count; ++i) {
        const QByteArray ref = QByteArray::number(writer.Add("<< /Type /OCG /Name (Layer " + QByteArray::number(i) + ") >>"))
                               + " 0 R ";
        refs += ref;
        if (i % 3 == 0)
            off += ref;
    }
    PdfTestPage page;
    page.content = "0 0 m 10 0 l S";
    return PdfWithPages(writer, {page}, "/OCProperties << /OCGs [" + refs + "] /D << /Order [" + refs + "] /OFF [" + off + "] >> >>");
}

TEST(HostilePdfTest, LongLayerListsAreReadAndSetInLinearTime)
{
    {
        SCOPED_TRACE("16000 layers listed");
        const QByteArray pdf = ManyLayers(16000);
        const auto doc = PdfDocument::OpenFromMemory(pdf.constData(), pdf.size());
        QVector<PdfDocument::Layer> layers;
        const Cost cost = Measure([&] { layers = doc->GetLayers(); });
        ASSERT_EQ(layers.size(), 16000);
        EXPECT_EQ(layers[15999].name.toStdString(), "Layer 15999");
        EXPECT_FALSE(layers[15999].isOn);
        EXPECT_TRUE(layers[15998].isOn);
        EXPECT_LT(cost.ms, 2000);
        EXPECT_GE(cost.peakKb, 0) << "peak memory cannot be measured here";
        EXPECT_LT(cost.peakKb, 256 * 1024);
    }
    {
        SCOPED_TRACE("500 layers set as the PDF editor does, then listed");
        const QByteArray pdf = ManyLayers(500);
        QString report;
        EXPECT_TRUE(QpdfAccepts(pdf, &report)) << report.toStdString();
        const auto doc = PdfDocument::OpenFromMemory(pdf.constData(), pdf.size());
        QVector<QPair<int, bool>> states;
        for (int i = 0; i < 500; ++i)
            states.append({i, i % 2 == 0});
        states.append({600, true}); // no such entry
        QVector<PdfDocument::Layer> layers;
        int switched = 0;
        const Cost cost = Measure([&] {
            switched = doc->SetLayerStates(states);
            layers = doc->GetLayers();
        });
        EXPECT_EQ(switched, 500);
        ASSERT_EQ(layers.size(), 500);
        for (int i = 0; i < 500; ++i)
            EXPECT_EQ(layers[i].isOn, i % 2 == 0) << i;
        EXPECT_LT(cost.ms, 2000);
        EXPECT_GE(cost.peakKb, 0) << "peak memory cannot be measured here";
        EXPECT_LT(cost.peakKb, 256 * 1024);
    }
}

} // namespace
} // namespace ka::testing

namespace ka::testing {
namespace {

// One triangle of a free-form mesh as PageOfMesh reads it: three vertices, each a flag byte (a new
// triangle), 16 bit coordinates over the page and an RGB colour.
QByteArray MeshTriangle(int x, int y, int side, int shade)
{
    QByteArray t;
    for (const auto& [dx, dy] : {std::pair<int, int>{0, 0}, {side, 0}, {0, side}}) {
        const int vx = std::min(65535, x + dx), vy = std::min(65535, y + dy);
        t += char(0);
        t += char(vx >> 8);
        t += char(vx & 255);
        t += char(vy >> 8);
        t += char(vy & 255);
        t += char(shade & 255);
        t += char(128);
        t += char(255 - (shade & 255));
    }
    return t;
}

// A letter page painting one free-form triangle mesh (a shading of type 4) of the deflated triangles.
QByteArray PageOfMesh(const QByteArray& deflated)
{
    PdfTestWriter writer;
    const int shading = writer.AddStream("/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 "
                                         "/BitsPerFlag 8 /Decode [0 612 0 792 0 1 0 1 0 1] /Filter /FlateDecode",
                                         deflated);
    PdfTestPage page;
    page.mediaBox = "[0 0 612 792]";
    page.resources = "<< /Shading << /S " + QByteArray::number(shading) + " 0 R >> >>";
    page.content = "/S sh";
    return PdfWithPages(writer, {page});
}

// The work of drawing a page is weighed at the resolution and within the area of each pass, before
// a pixel is drawn: 110,000 glyph-sized shapes of fine print (6.5 MB; refused at any resolution
// before, though the library draws them in a fifth of a second) are read by every pass and drawn
// at the resolutions the PDF editor places pages at, and so are two hundred fills of the whole
// page; 1000 page-wide lines draw at 72 dpi and are refused at the 386 dpi of the PDF editor's
// whole-page render (3.5 to 8.6 s of drawing there before), as 100,000 are at 10 dpi. A refusal
// and every pass over the 100,000 lines within the bounds of a hostile input; the passes that read
// and draw ordinary artwork within the bounds of artwork, however detailed the page. Type 3 glyphs
// weigh what their procedures paint: 5,000 glyphs at 6 pt, each filling its em with a tiling
// pattern of a million cells (7 KB; 12 s of drawing at 10 dpi, where every picture of the glyph
// paints 67 million cells), are refused at 10 dpi and drawn at 72 and 600; 300 of them at 72 pt,
// too large for the glyph cache at 600 dpi (18 s there), are refused at 600 dpi; 3,000 glyphs of a
// bitmap font draw as artwork. Each element of a knockout group is drawn over a copy of the
// group's pixels: 10,000 small fills in a page-wide one (10 s of drawing at 72 dpi before) draw at
// 10 dpi and are refused at 72, while 20 draw at 300 dpi. A mesh shading is painted triangle by
// triangle from its stream at each drawing: 10,000 overlapping triangles a sixth of the page each
// (125 KB; 14 s at 300 dpi before) draw at 10 dpi and are refused at 300, and five million small
// ones (120 MB of mesh in 293 KB; 1.9 s at 10 dpi before) are refused at 10 dpi. Text weighs what
// the library does with it, a glyph's picture drawn once while the glyph cache keeps it: an A4 page
// of 200,000 glyphs at 0.4 pt (refused at 300 dpi before, though drawn at 600) draws at 300 and 600
// dpi, 100,000 at 8 pt in ten layers (refused at 600 dpi before; half a second of drawing there)
// and a label of 20,000 at 6 pt at 600, filled or as a clip (stroked at 300), as do 500 at 80 pt,
// too large for the cache and drawn from their outlines; the library strokes each stroked glyph
// anew, 30 microseconds at the least, and 100,000 at 2 pt (3 s of drawing at 300 dpi; drawn there
// before) are refused at 300 dpi. A refusal advises a lower resolution only where half the
// resolution draws: 100,000 lines draw at 5 dpi; 1000 lines are refused at 193 dpi too, and a
// tiling pattern of 0.005 point cells at every resolution, so their refusals advise a smaller area
// alone.
TEST(HostilePdfTest, PagesAreDrawnOrRefusedByWhatDrawingThemCostsAtTheirResolution)
{
    QByteArray fills;
    for (int i = 0; i < 200; ++i)
        fills += "0." + QByteArray::number(i % 10) + " g 0 0 612 792 re f\n";
    PdfTestWriter writer;
    PdfTestPage page;
    page.mediaBox = "[0 0 612 792]";
    page.content = fills;
    const QByteArray glyphs = PageOfGlyphShapes(110000), lines = PageOfLines(1000, "1");
    const QByteArray manyLines = PageOfLines(100000, "1"), pageFills = PdfWithPages(writer, {page});
    const QByteArray smallPatternGlyphs = PageOfPatternGlyphs(5000, 6), largePatternGlyphs = PageOfPatternGlyphs(300, 72);
    const QByteArray bitmapGlyphs = PageOfBitmapGlyphs(3000);
    const QByteArray knockout = PageOfKnockoutFills(10000), smallKnockout = PageOfKnockoutFills(20);
    QBuffer overlapping;
    overlapping.open(QIODevice::ReadWrite);
    for (int i = 0; i < 10000; ++i)
        overlapping.write(MeshTriangle((i * 37) % 60000, (i * 91) % 60000, 20000, i));
    overlapping.seek(0);
    const QByteArray largeTriangles = PageOfMesh(Deflated(overlapping));
    RepeatedBytes tiny(MeshTriangle(30000, 30000, 30, 0), 5000000);
    const QByteArray manyTriangles = PageOfMesh(Deflated(tiny));
    const QByteArray finePrint = PageOfText(200000, 0.4), layeredText = PageOfText(100000, 8, 10);
    const QByteArray labelText = PageOfText(20000, 6), fineTiles = PageOfTilingPattern(0.005);
    const QByteArray strokedLabel = PageOfText(20000, 6, 0, 1), clippingLabel = PageOfText(20000, 6, 0, 7);
    const QByteArray strokedPrint = PageOfText(100000, 2, 0, 1), largeText = PageOfText(500, 80);
    const auto costly = [](int dpi) {
        return QStringLiteral("The PDF page is too costly to draw at %1 dpi: an estimated ").arg(dpi);
    };
    const struct
    {
        const char* what;
        const QByteArray& pdf;
        int dpi;
        QString outcome; // of the render, its beginning
        bool artwork; // ordinary artwork, read by the bounds of artwork; else of a hostile input
        const char* ending = nullptr; // of a refusal, where it matters
    } cases[] = {
        {"110000 glyph-sized shapes", glyphs, 10, QStringLiteral("ok"), true},
        {"110000 glyph-sized shapes", glyphs, 72, QStringLiteral("ok"), true},
        {"110000 glyph-sized shapes", glyphs, 150, QStringLiteral("ok"), true},
        {"1000 page-wide lines", lines, 72, QStringLiteral("ok"), true},
        {"1000 page-wide lines", lines, 386, costly(386), true, kNoLowerAdvised},
        {"100000 page-wide lines", manyLines, 10, costly(10), false, kLowerAdvised},
        {"200 page fills", pageFills, 72, QStringLiteral("ok"), true},
        {"5000 pattern glyphs at 6 pt", smallPatternGlyphs, 10, costly(10), false},
        {"5000 pattern glyphs at 6 pt", smallPatternGlyphs, 72, QStringLiteral("ok"), false},
        {"5000 pattern glyphs at 6 pt", smallPatternGlyphs, 600, QStringLiteral("ok"), false},
        {"300 pattern glyphs at 72 pt", largePatternGlyphs, 72, QStringLiteral("ok"), false},
        {"300 pattern glyphs at 72 pt", largePatternGlyphs, 600, costly(600), false},
        {"3000 bitmap glyphs", bitmapGlyphs, 72, QStringLiteral("ok"), true},
        {"3000 bitmap glyphs", bitmapGlyphs, 300, QStringLiteral("ok"), true},
        {"10000 fills in a knockout group", knockout, 10, QStringLiteral("ok"), false},
        {"10000 fills in a knockout group", knockout, 72, costly(72), false},
        {"20 fills in a knockout group", smallKnockout, 300, QStringLiteral("ok"), true},
        {"10000 overlapping triangles of a mesh", largeTriangles, 10, QStringLiteral("ok"), false},
        {"10000 overlapping triangles of a mesh", largeTriangles, 300, costly(300), false},
        {"5000000 triangles of a mesh", manyTriangles, 10, costly(10), false},
        {"200000 glyphs of 0.4 pt text", finePrint, 300, QStringLiteral("ok"), true},
        {"200000 glyphs of 0.4 pt text", finePrint, 600, QStringLiteral("ok"), true},
        {"100000 glyphs of 8 pt text in ten layers", layeredText, 600, QStringLiteral("ok"), true},
        {"20000 glyphs of 6 pt text", labelText, 600, QStringLiteral("ok"), true},
        {"20000 glyphs of 6 pt text stroked", strokedLabel, 300, QStringLiteral("ok"), true},
        {"20000 glyphs of 6 pt text as a clip", clippingLabel, 600, QStringLiteral("ok"), true},
        {"500 glyphs of 80 pt text", largeText, 600, QStringLiteral("ok"), true},
        {"100000 glyphs of 2 pt text stroked", strokedPrint, 300, costly(300), false},
        {"a tiling pattern of 0.005 point cells", fineTiles, 300, costly(300), false, kNoLowerAdvised},
        {"a tiling pattern of 0.005 point cells", fineTiles, 10, costly(10), false, kNoLowerAdvised},
    };
    for (const auto& c : cases) {
        const QString what = QStringLiteral("%1 (%2 KB) at %3 dpi").arg(QLatin1String(c.what)).arg(c.pdf.size() / 1024).arg(c.dpi);
        SCOPED_TRACE(what.toStdString());
        const auto doc = PdfDocument::OpenFromMemory(c.pdf.constData(), c.pdf.size());
        const QSharedPointer<PdfPage> p = PdfPage::Get(doc, 1);
        ASSERT_TRUE(p);
        QStringList outcomes;
        const auto expectBounds = c.artwork ? ExpectArtworkBounds : ExpectHostileInputBounds;
        expectBounds(Measure([&] { outcomes = PassOutcomes(p).mid(0, 2); }), what + QStringLiteral(", read"));
        EXPECT_EQ(outcomes.join(QLatin1String(" | ")).toStdString(), "ok | ok");
        QString outcome;
        const Cost cost = Measure([&] {
            outcome = OutcomeOf([&] {
                QImage image;
                p->RenderToImage(QRectF(), c.dpi, image, false, false);
                if (image.width() != int(p->GetMediaBox().width * c.dpi / 72))
                    throw PdfException(QStringLiteral("a picture %1 pixels wide").arg(image.width()));
            });
        });
        EXPECT_TRUE(outcome.startsWith(c.outcome)) << outcome.toStdString();
        // A refusal comes before a pixel is drawn: within a hostile input's bounds, whatever the page.
        (c.outcome == QLatin1String("ok") ? expectBounds : ExpectHostileInputBounds)(cost, what);
        if (c.ending)
            EXPECT_TRUE(outcome.endsWith(QLatin1String(c.ending))) << outcome.toStdString();
        if (c.outcome == QLatin1String("ok"))
            continue;
        // A lower resolution is advised where one draws: half the resolution.
        const QString lower = OutcomeOf([&] {
            QImage image;
            p->RenderToImage(QRectF(), c.dpi / 2, image, false, false);
        });
        EXPECT_EQ(outcome.endsWith(QLatin1String(kLowerAdvised)), lower == QLatin1String("ok"))
            << outcome.toStdString() << "; at " << c.dpi / 2 << " dpi: " << lower.toStdString();
    }
    // Past the paths any resolution can draw in time, every pass says so at once.
    PdfTestPage dots;
    dots.mediaBox = "[0 0 612 792]";
    dots.content = QByteArray("1 1 m 2 2 l S\n").repeated(510000);
    PdfTestWriter dotsWriter;
    const QByteArray dotsPdf = PdfWithPages(dotsWriter, {dots});
    QStringList outcomes;
    const Cost cost = Measure([&] {
        const auto doc = PdfDocument::OpenFromMemory(dotsPdf.constData(), dotsPdf.size());
        outcomes = PassOutcomes(PdfPage::Get(doc, 1));
    });
    EXPECT_EQ(outcomes.join(QLatin1String(" | ")).toStdString(),
              QStringList(QVector<QString>(4, QString::fromUtf8(kTooCostlyToDraw)).toList()).join(QLatin1String(" | ")).toStdString());
    ExpectHostileInputBounds(cost, QStringLiteral("510000 dots"));
}

} // namespace
} // namespace ka::testing

namespace ka::testing {
namespace {

// A page that draws one small form count times, its fill in the spot ink at one of tints
// different tints: taking the ink out changes the form's painting to tint 0 and back to the tint
// it was drawn with, so that each tint makes a form of its own.
QByteArray FormInTints(int count, int tints)
{
    PdfTestWriter writer;
    const int form = writer.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 144 144]", "0 0 10 10 re f");
    PdfTestPage page;
    page.mediaBox = "[0 0 144 144]";
    for (int i = 0; i < count; ++i)
        page.content += "/Gold cs " + QByteArray::number(double(1 + i % tints) / tints, 'f', 6) + " scn /F Do\n";
    page.resources = "<< /ColorSpace << /Gold [/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 "
                     "0 0] /C1 [0 0.2 0.8 0.1] /N 1 >>] >> /XObject << /F " + QByteArray::number(form) + " 0 R >> >>";
    return PdfWithPages(writer, {page});
}

// Taking inks out writes the forms a page draws again: a form drawn again in the same state is
// written once, not once per drawing. Ten thousand drawings through nested forms (and the file the
// fuzz target found, of two kilobytes: a minute to rewrite and save) made as many objects, each
// holding every name added before; a page whose forms come out different thousands of times is
// refused in a message that says so, and the rest of the document is saved as before.
TEST(HostilePdfTest, InksComeOutOfFormsDrawnManyTimesWithinTheBounds)
{
    const QString tooMany = QStringLiteral("Unable to remove spot colours from the PDF page: it draws its forms in "
                                           "more than 2048 different ways");
    const struct
    {
        const char* what;
        QByteArray pdf;
        QString outcome; // of the removal
        int mostObjects; // in the document saved after it
        bool changes;    // the page draws differently without the ink (a refused page keeps its content)
    } cases[] = {
        {"a form drawn ten thousand times through nested forms", NestedForms("0 0 m 10 10 l S\n", 4, 10), "ok", 40, false},
        {"the fuzz target's form bomb with a broken link",
         ReadFileBytes(SourceDir() + QStringLiteral("/fuzz/regressions/pdf/pdf-save-timeout.pdf")), "ok", 40, false},
        {"a form drawn 5000 times in 50 tints of the ink", FormInTints(5000, 50), "ok", 60, true},
        {"a form drawn in 5000 tints of the ink", FormInTints(5000, 5000), tooMany, 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.pdf.isEmpty());
        const auto doc = PdfDocument::OpenFromMemory(c.pdf.constData(), c.pdf.size());
        const QSharedPointer<PdfPage> page = PdfPage::Get(doc, 1);
        ASSERT_TRUE(page);
        const RasterBuffer original = page->Rasterise(QRectF(), false, false, false, 10);
        QString outcome, saving;
        QByteArray saved;
        const Cost cost = Measure([&] {
            outcome = OutcomeOf([&] { page->RemoveSpotColours({QStringLiteral("Gold")}); });
            saving = OutcomeOf([&] { saved = doc->SaveToMemory(); });
        });
        EXPECT_EQ(outcome.toStdString(), c.outcome.toStdString());
        ExpectHostileInputBounds(cost, QString::fromUtf8(c.what));
        ASSERT_EQ(saving.toStdString(), "ok");
        const int objects = saved.count(" 0 obj");
        EXPECT_LE(objects, c.mostObjects);
        QString report;
        EXPECT_TRUE(QpdfAccepts(saved, &report)) << report.toStdString();
        // What was rewritten draws as the rewritten page does.
        const RasterBuffer before = page->Rasterise(QRectF(), false, false, false, 10);
        const auto reopened = PdfDocument::OpenFromMemory(saved.constData(), saved.size());
        const RasterBuffer after = PdfPage::Get(reopened, 1)->Rasterise(QRectF(), false, false, false, 10);
        ASSERT_EQ(after.Size(), before.Size());
        EXPECT_EQ(std::memcmp(after.ConstData(), before.ConstData(), size_t(after.Size())), 0);
        ASSERT_EQ(original.Size(), before.Size());
        EXPECT_EQ(std::memcmp(original.ConstData(), before.ConstData(), size_t(after.Size())) != 0, c.changes);
    }
}

} // namespace
} // namespace ka::testing
