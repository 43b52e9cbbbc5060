/*
 * Builds small PDFs in memory with PdfTestWriter and checks three things PdfPage does with them:
 * listing spot inks, extracting paths with their colours, and removing spot inks. Expected values
 * come from tables in the tests or from an independent source: lcms2 for ink preview colours, and
 * the mutool and qpdf checks for geometry, pixels and validity. The removal tests share
 * RemovalFixture, which returns a page together with its document, because removal rewrites the
 * document that is later rendered or saved. Object references such as "1 0 R" in the literals rely
 * on the order in which objects are added to the writer, so new objects must go after those
 * referred to by number.
 */
#include "artwork/PdfDocument.h"
#include "artwork/PdfPage.h"
#include "artwork/PdfTestWriter.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTransform>
#include <QXmlStreamReader>

#include <lcms2.h>

#include <cstring>

#include <gtest/gtest.h>

namespace ka::testing {
namespace {

// A Separation space whose function runs linearly from no ink at tint 0 to C1 at tint 1. At tint
// 0.5, Gold is 0, 0.1, 0.4, 0.05 in CMYK. C1 is repeated as plain numbers in ExpectedSpotColour,
// and the two must change together.
const QByteArray kGold = "[/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
                         "/C1 [0 0.2 0.8 0.1] /N 1 >>]";
const QByteArray kSilver = "[/Separation /Silver /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
                           "/C1 [0.3 0.3 0.3 0] /N 1 >>]";

// The preview colour of a tint of Gold or Silver: the alternate CMYK through the profile, each
// channel x 255 truncated.
QColor ExpectedSpotColour(const QString& name, float tint)
{
    // These must match the C1 arrays of kGold and kSilver. A name other than "Gold" is taken as
    // Silver, so a third ink needs its own branch.
    const float gold[4] = {0, 0.2f, 0.8f, 0.1f};
    const float silver[4] = {0.3f, 0.3f, 0.3f, 0};
    const float* ink = name == "Gold" ? gold : silver;
    // The expected colours hold only if the renderer uses this same profile, so the tests need it
    // installed at this path.
    cmsHPROFILE cmyk = cmsOpenProfileFromFile("/usr/share/color/icc/ghostscript/default_cmyk.icc", "r");
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmsCreateTransform(cmyk, TYPE_CMYK_FLT, srgb, TYPE_RGB_FLT, INTENT_RELATIVE_COLORIMETRIC, 0);
    float in[4];
    // lcms2 takes float CMYK in percent but gives float RGB in 0..1, hence the factor of 100 on
    // the way in only. Gold at tint 0.5 goes in as 0, 10, 40, 5.
    for (int i = 0; i < 4; ++i)
        in[i] = ink[i] * tint * 100.0f;
    float rgb[3];
    cmsDoTransform(t, in, rgb, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(srgb);
    cmsCloseProfile(cmyk);
    // Each channel is clamped before the cast, as a float transform can give values slightly
    // outside 0..1. The cast truncates, so 0.5 becomes 127 and not 128.
    return QColor(int(qBound(0.0f, rgb[0], 1.0f) * 255.0), int(qBound(0.0f, rgb[1], 1.0f) * 255.0),
                  int(qBound(0.0f, rgb[2], 1.0f) * 255.0));
}

// Draws one content stream per case on a page with the same resources and checks the names, order
// and preview colours of the listed inks. An ink appears once, at the tint of its first use, so
// 0.4 followed by 1 is listed as 0.4.
TEST(PdfSpotColours, ListingFollowsFirstUseFormsLayersAndImages)
{
    // The DeviceN space takes object 1 as its tint function, which is why the PostScript function
    // is the first object added below.
    const QByteArray spaces = "/ColorSpace << /Gold " + kGold + " /Silver " + kSilver +
                              " /Both [/DeviceN [/Gold /Silver] /DeviceCMYK 1 0 R] >>";
    struct Case
    {
        const char* what;
        QByteArray content;
        QVector<QPair<QString, float>> expected; // ink and the tint of its first use
    };
    // The less obvious results: a shading counts as a use at full tint, so the later 0.3 does not
    // replace it; B lists the stroke ink before the fill ink; a DeviceN space lists nothing; a
    // switched-off layer still counts; and an image counts as a use of the current fill ink even
    // though its samples are RGB.
    const Case cases[] = {
        {"two tints of one ink", "/Gold cs 0.4 scn 0 0 10 10 re f 1 scn 20 0 10 10 re f", {{"Gold", 0.4f}}},
        {"shading first, then a path", "/Sh sh /Gold cs 0.3 scn 0 0 10 10 re f", {{"Gold", 1.0f}}},
        {"stroke before fill", "/Gold cs 0.5 scn /Silver CS 0.7 SCN 0 0 10 10 re B", {{"Silver", 0.7f}, {"Gold", 0.5f}}},
        {"DeviceN of two inks", "/Both cs 1 1 scn 0 0 10 10 re f", {}},
        {"a hidden layer", "/OC /Off BDC /Silver cs 0.6 scn 0 0 10 10 re f EMC", {{"Silver", 0.6f}}},
        {"inside a form only", "/Fm Do", {{"Gold", 0.9f}}},
        {"an RGB image under a spot fill space", "/Silver cs 0.5 scn q 10 0 0 10 0 0 cm /Im Do Q", {{"Silver", 0.5f}}},
        {"text in an ink", "BT /Gold cs 0.2 scn /F1 12 Tf 10 10 Td (Ink) Tj ET", {{"Gold", 0.2f}}},
        {"no spot ink", "0 0 1 rg 0 0 10 10 re f", {}},
    };
    for (const Case& c : cases) {
        PdfTestWriter writer;
        // The order of these first two calls is fixed: the function must become object 1 (used by
        // /Both) and the layer object 2 (used by /Off and by /OCProperties). The later objects are
        // referred to through the numbers that the writer returns.
        writer.AddStream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1]", "{ pop pop 0 0 0 1 }");
        writer.Add("<< /Type /OCG /Name (Hidden) >>");
        const int form = writer.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << " +
                                              spaces + " >>",
                                          "/Gold cs 0.9 scn 0 0 5 5 re f");
        const int image = writer.AddStream(
            "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
            QByteArray("\x10\x20\x30", 3));
        const int font = writer.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        // The function maps the axis to tints 0 to 1 of Gold, so the shading itself spans the
        // whole range while the listing is expected to report 1.
        const int shade = writer.Add("<< /ShadingType 2 /ColorSpace " + kGold +
                                     " /Coords [0 0 100 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] "
                                     "/C1 [1] /N 1 >> >>");
        PdfTestPage page;
        page.content = c.content;
        page.resources = "<< " + spaces + " /Properties << /Off 2 0 R >> /XObject << /Fm " +
                         QByteArray::number(form) + " 0 R /Im " + QByteArray::number(image) + " 0 R >> /Font << /F1 " +
                         QByteArray::number(font) + " 0 R >> /Shading << /Sh " + QByteArray::number(shade) +
                         " 0 R >> >>";
        const QByteArray pdf =
            PdfWithPages(writer, {page}, "/OCProperties << /OCGs [2 0 R] /D << /Order [2 0 R] /OFF [2 0 R] >> >>");
        const QVector<PdfPage::SpotColour> spots = CheckedFirstPage(pdf)->GetSpotColours();
        // A fatal check, because the loop below indexes the expected list by the position of the
        // listed ink.
        ASSERT_EQ(spots.size(), c.expected.size()) << c.what;
        for (int i = 0; i < spots.size(); ++i) {
            EXPECT_EQ(spots[i].name, c.expected[i].first) << c.what;
            const QColor want = ExpectedSpotColour(c.expected[i].first, c.expected[i].second);
            // One step of tolerance per channel covers rounding on either side of the truncation.
            // Alpha is a constant and has to match exactly.
            EXPECT_NEAR(spots[i].colour.red(), want.red(), 1) << c.what;
            EXPECT_NEAR(spots[i].colour.green(), want.green(), 1) << c.what;
            EXPECT_NEAR(spots[i].colour.blue(), want.blue(), 1) << c.what;
            EXPECT_EQ(spots[i].colour.alpha(), 255) << c.what;
        }
    }
}

// Millimetres per point. The inch is a float widened to double, so it differs from 25.4 by less
// than one part in ten million, far below the tolerances used here. 144 points come to 50.8 mm.
constexpr double kMm = double(25.4f) / 72.0;

// Checks which paths ExtractPaths returns, how many segments each has, and where the first one
// lies. Results are in millimetres with y running down from the top of the page, so on this 144
// point page a PDF y of -5 becomes (144 + 5) * kMm.
TEST(PdfPaths, FramesLinesCurvesFormsAndLayers)
{
    struct Case
    {
        const char* what;
        QByteArray content;
        // An empty list means that no record is expected, whereas {0} means one record without
        // segments, as a lone move-to gives.
        QVector<int> segments; // per record
        // A default QLineF is null and turns the position check off for that case, as for the
        // cubic, where only the count is tested.
        QLineF first;          // the first segment of the first record, in mm (when any)
    };
    // A rectangle made with re that matches the page box is dropped as a page frame; the same
    // outline drawn as four lines is kept. The match has a small tolerance: edges 0.05 point off
    // still count as the frame, 0.2 point off do not. A kept rectangle starts at its lower left
    // corner and goes up the left side first, so "0 0 50 50 re" begins with (0, 144) to (0, 94) in
    // points. A path both filled and stroked gives one record, not two.
    const Case cases[] = {
        {"crop-box rectangle operator", "0 0 144 144 re S", {}, {}},
        {"the same frame as four lines", "0 0 m 0 144 l 144 144 l 144 0 l h S", {4}, QLineF(0, 144 * kMm, 0, 0)},
        {"smaller rectangle down and left", "-5 -5 100 100 re S", {4}, QLineF(-5 * kMm, 149 * kMm, -5 * kMm, 49 * kMm)},
        {"a square at the crop box's corner", "0 0 50 50 re f", {4}, QLineF(0, 144 * kMm, 0, 94 * kMm)},
        {"the frame within a twentieth of a point", "0.05 -0.05 143.9 144.08 re S", {}, {}},
        {"a frame off by a fifth of a point", "0.2 0 143.8 144 re S", {4}, QLineF(0.2 * kMm, 144 * kMm, 0.2 * kMm, 0)},
        {"larger rectangle", "-5 -5 150 150 re f", {4}, QLineF(-5 * kMm, 149 * kMm, -5 * kMm, -1 * kMm)},
        {"a point line", "0 0 m 72 0 l S", {1}, QLineF(0, 50.8, 25.4, 50.8)},
        {"a cubic", "0 0 m 10 20 30 40 50 0 c S", {31}, {}},
        {"a lone move-to", "10 10 m S", {0}, {}},
        {"a form with its matrix", "/Fm Do", {1}, QLineF(10 * kMm, 124 * kMm, 82 * kMm, 124 * kMm)},
        {"filled and stroked at once", "1 0 0 RG 0 0 m 10 0 l 10 10 l b", {3}, QLineF(0, 144 * kMm, 10 * kMm, 144 * kMm)},
    };
    for (const Case& c : cases) {
        PdfTestWriter writer;
        // The matrix moves the form by (10, 20), so its line from (0, 0) to (72, 0) ends up at y =
        // 20, which is 124 points from the top, running from x = 10 to x = 82.
        const int form = writer.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 144 144] /Matrix [1 0 0 1 10 20]",
                                          "0 0 m 72 0 l S");
        PdfTestPage page;
        page.mediaBox = "[0 0 144 144]";
        page.content = c.content;
        page.resources = "<< /XObject << /Fm " + QByteArray::number(form) + " 0 R >> >>";
        const auto p = CheckedFirstPage(PdfWithPages(writer, {page}));
        const QVector<PdfPage::ColouredPath> paths = PdfPage::ExtractPaths(p, {});
        ASSERT_EQ(paths.size(), c.segments.size()) << c.what;
        for (int i = 0; i < paths.size(); ++i)
            EXPECT_EQ(paths[i].lines.size(), c.segments[i]) << c.what;
        // The last two tests guard the indexing below: a case may expect no record at all, or a
        // record with no segments.
        if (!c.first.isNull() && !paths.isEmpty() && !paths[0].lines.isEmpty()) {
            const QLineF got = paths[0].lines[0];
            EXPECT_NEAR(got.x1(), c.first.x1(), 1e-4) << c.what;
            EXPECT_NEAR(got.y1(), c.first.y1(), 1e-4) << c.what;
            EXPECT_NEAR(got.x2(), c.first.x2(), 1e-4) << c.what;
            EXPECT_NEAR(got.y2(), c.first.y2(), 1e-4) << c.what;
        }
    }
}

// Pins down which colour a record carries when a path is filled, stroked, both or neither, and
// that rectangles equal to the media box or the crop box are both dropped.
TEST(PdfPaths, FilledOnlyPathsTakeTheFillColourAndTheMediaFrameGoes)
{
    PdfTestPage page;
    page.mediaBox = "[0 0 144 144]";
    // The crop box is inset by 10 points so that the two frames differ. The last two rectangles in
    // the content trace one box each, and neither may appear among the five records.
    page.extra = "/CropBox [10 10 134 134]";
    // Fill only (f, re f), stroke only, both (B), and a path that paints nothing (n).
    page.content = "0 1 0 RG 1 0 0 rg 20 20 m 30 20 l 30 30 l h f 0 0 1 rg 40 40 10 10 re f 20 60 m 30 60 l S "
                   "1 1 0 rg 20 70 m 30 70 l 30 80 l B 20 90 m 30 90 l n 0 0 144 144 re S 10 10 124 124 re S";
    PdfTestWriter writer;
    const QVector<PdfPage::ColouredPath> paths = PdfPage::ExtractPaths(CheckedFirstPage(PdfWithPages(writer, {page})), {});
    ASSERT_EQ(paths.size(), 5) << "both page frames, media and crop box, are left out";
    const QColor green(0, 255, 0);
    EXPECT_EQ(paths[0].colour, QColor(255, 0, 0));
    EXPECT_EQ(paths[1].colour, QColor(0, 0, 255));
    EXPECT_EQ(paths[2].colour, green);
    EXPECT_EQ(paths[3].colour, green) << "filled and stroked: the stroke colour";
    EXPECT_EQ(paths[4].colour, green) << "painted neither way: the stroke colour";
}

// Colour values a page states past 0..1 (its own operands, or what a spot ink's tint function
// gives) become the ends of the byte range on both roads that list colours: the paths and the
// spot inks.
TEST(PdfPaths, ColourValuesPastTheRangeAreHeldToItsEnds)
{
    // Each value is used twice on the page: as a direct rg operand and as the full-tint result of
    // the ink's function. Clamping has to come before the conversion to a byte, since 2e9 * 255
    // does not fit in an int. Within the range the result is truncated: 0.5 * 255 = 127.5 gives
    // 127.
    const struct
    {
        const char* what;
        QByteArray value;
        int byte;
    } cases[] = {
        {"2e9", "2000000000", 255},
        {"-2e9", "-2000000000", 0},
        {"just past one", "1.5", 255},
        {"within the range", "0.5", 127},
    };
    for (const auto& c : cases) {
        PdfTestPage page;
        page.mediaBox = "[0 0 144 144]";
        page.content = c.value + " 0 0 rg 10 10 50 50 re f /Ink cs 1 scn 70 70 50 50 re f";
        page.resources = "<< /ColorSpace << /Ink [/Separation /Ink /DeviceRGB << /FunctionType 2 /Domain [0 1] "
                         "/C0 [0 0 0] /C1 [" + c.value + " 0 0] /N 1 >>] >> >>";
        PdfTestWriter writer;
        const auto p = CheckedFirstPage(PdfWithPages(writer, {page}));
        const QVector<PdfPage::ColouredPath> paths = PdfPage::ExtractPaths(p, {});
        ASSERT_EQ(paths.size(), 2) << c.what;
        EXPECT_EQ(paths[0].colour, QColor(c.byte, 0, 0)) << c.what;
        EXPECT_EQ(paths[1].colour, QColor(c.byte, 0, 0)) << c.what;
        const QVector<PdfPage::SpotColour> spots = p->GetSpotColours();
        ASSERT_EQ(spots.size(), 1) << c.what;
        EXPECT_EQ(spots[0].colour, QColor(c.byte, 0, 0)) << c.what;
    }
}

// Extracts with several layer selections and then checks that neither the layer states nor the
// rendering have changed. This matters because extraction reaches hidden layers, so any visibility
// it alters on the way must be put back.
TEST(PdfPaths, StrokeColourAndLayerSelectionLeaveTheDocumentAsItWas)
{
    PdfTestWriter writer;
    // Cut and Crease must be the first two objects, as the resources and /OCProperties call them 1
    // 0 R and 2 0 R. In the selections below they have the indexes 0 and 1.
    writer.Add("<< /Type /OCG /Name (Cut) >>");
    writer.Add("<< /Type /OCG /Name (Crease) >>");
    PdfTestPage page;
    page.mediaBox = "[0 0 144 144]";
    page.resources = "<< /Properties << /A 1 0 R /B 2 0 R >> >>";
    page.content = "/OC /A BDC 1 0 0 RG 0 0 m 10 0 l S EMC /OC /B BDC 0 0 1 RG 0 0 m 0 10 l 0 20 l S EMC "
                   "0.5 G 5 5 m 6 6 l S";
    const QByteArray pdf = PdfWithPages(writer, {page},
                                        "/OCProperties << /OCGs [1 0 R 2 0 R] /D << /Order [1 0 R 2 0 R] /OFF [2 0 R] >> >>");
    ASSERT_TRUE(QpdfAccepts(pdf));
    // The document is opened explicitly because its layer list is read after the extractions,
    // through the same object that the page came from.
    const auto doc = PdfDocument::OpenFromMemory(pdf.constData(), pdf.size());
    const auto p = PdfPage::Get(doc, 1);

    const QVector<PdfPage::ColouredPath> all = PdfPage::ExtractPaths(p, {});
    ASSERT_EQ(all.size(), 3) << "no selection: every path, hidden layers too";
    EXPECT_EQ(all[0].colour, QColor(255, 0, 0));
    EXPECT_EQ(all[1].colour, QColor(0, 0, 255));
    EXPECT_EQ(all[2].colour, QColor(127, 127, 127));

    // A non-empty selection keeps the chosen layers and whatever lies outside any layer. Crease
    // gives one path of two segments, plus the grey line.
    const QVector<PdfPage::ColouredPath> crease = PdfPage::ExtractPaths(p, {1});
    ASSERT_EQ(crease.size(), 2) << "the Crease layer and the path outside layers";
    EXPECT_EQ(crease[0].lines.size(), 2);
    EXPECT_EQ(PdfPage::ExtractPaths(p, {0}).size(), 2);
    EXPECT_EQ(PdfPage::ExtractPaths(p, {7}).size(), 1) << "an index that names no layer selects none";

    const QVector<PdfDocument::Layer> layers = doc->GetLayers();
    EXPECT_TRUE(layers[0].isOn);
    EXPECT_FALSE(layers[1].isOn) << "layer states stay as they were";
    // At 72 dpi one pixel is one point. Row 144 - 15 = 129 crosses the Crease line, which runs up
    // the left edge from y = 0 to 20, and the other two lines do not reach that row. The + 3 picks
    // the alpha byte, which stays 0 only if nothing was painted there.
    const RasterBuffer raster = p->Rasterise(QRectF(0, 0, 144, 144), false, false, false, 72);
    EXPECT_EQ(raster.ConstData()[(qint64(144 - 15) * 144 + 0) * 4 + 3], 0) << "Crease still hidden";
}

// The operators and points of `mutool trace`, mapped by their transform to the page's top-down
// frame in points: one list of end points per path.
QVector<QVector<QPointF>> MutoolTrace(const QByteArray& pdf)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("trace.pdf"));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The file is closed before mutool starts so that buffered data is on disk when the other
    // process reads it.
    file.write(pdf);
    file.close();
    QProcess mutool;
    mutool.start("mutool", {"trace", file.fileName(), "1"});
    if (!mutool.waitForFinished(30000))
        return {};
    QXmlStreamReader xml(mutool.readAllStandardOutput());
    QVector<QVector<QPointF>> paths;
    QTransform transform;
    bool painted = false; // clip paths (a form's box) are no paths of the page
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("stroke_path") || xml.name() == QLatin1String("fill_path")) {
            const QStringList m = a.value("transform").toString().split(' ');
            // The trace gives points in the path's own coordinates, with the mapping to the page
            // on the enclosing element. The transform is therefore kept until the next painted
            // path replaces it.
            transform = QTransform(m[0].toDouble(), m[1].toDouble(), m[2].toDouble(), m[3].toDouble(), m[4].toDouble(),
                                   m[5].toDouble());
            paths.append(QVector<QPointF>());
            painted = true;
        } else if (xml.name() == QLatin1String("clip_path")) {
            // Drops the points that follow until the next stroke or fill. Without this, a form's
            // box would add its corners to the path before it.
            painted = false;
        } else if (!painted) {
            continue;
        } else if (xml.name() == QLatin1String("moveto") || xml.name() == QLatin1String("lineto")) {
            paths.last().append(transform.map(QPointF(a.value("x").toDouble(), a.value("y").toDouble())));
        } else if (xml.name() == QLatin1String("curveto")) {
            // Only the end point of a curve is kept; the control points x1, y1 and x2, y2 do not
            // lie on the extracted segments. Closing a path adds no point.
            paths.last().append(transform.map(QPointF(a.value("x3").toDouble(), a.value("y3").toDouble())));
        }
    }
    return paths;
}

// Compares extracted end points with mutool's for a plain line, a curve under a scaled matrix and
// a form turned by 90 degrees, so an error in combining matrices shows up against an independent
// reader.
TEST(PdfPaths, PointsAgreeWithMutoolTrace)
{
    PdfTestWriter writer;
    // The matrix sends (x, y) to (100 - y, x + 10): the first point (5, 5) lands on (95, 15), or
    // (95, 129) counted from the top.
    const int form = writer.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 144 144] /Matrix [0 1 -1 0 100 10]",
                                      "5 5 m 40 5 l 40 30 l S");
    PdfTestPage page;
    page.mediaBox = "[0 0 144 144]";
    page.resources = "<< /XObject << /Fm " + QByteArray::number(form) + " 0 R >> >>";
    page.content = "0 0 m 72 0 l S\nq 2 0 0 2 10 10 cm 10 10 m 20 40 50 40 60 10 c 5 5 l S Q\n/Fm Do";
    const QByteArray pdf = PdfWithPages(writer, {page});
    const QVector<QVector<QPointF>> trace = MutoolTrace(pdf);
    const QVector<PdfPage::ColouredPath> paths = PdfPage::ExtractPaths(CheckedFirstPage(pdf), {});
    ASSERT_EQ(trace.size(), 3);
    ASSERT_EQ(paths.size(), trace.size());
    for (int i = 0; i < paths.size(); ++i) {
        // Our end points: the start of the first segment, then the end of each operator's last
        // segment (a curve is 31 segments).
        QVector<QPointF> ours = {paths[i].lines.first().p1() / kMm};
        for (int s = 0; s < paths[i].lines.size(); ++s) {
            // Only path 1 holds a curve, and it comes first: segments 0 to 30 are its pieces, so
            // just the end of segment 30 counts. Segment 31 is the straight line after it. With
            // the start point this gives three points, the same as mutool's move, curve and line.
            const bool curveEnd = i == 1 && s < 31 ? s == 30 : true;
            if (curveEnd)
                ours.append(paths[i].lines[s].p2() / kMm);
        }
        ASSERT_EQ(ours.size(), trace[i].size()) << i;
        for (int k = 0; k < ours.size(); ++k) {
            EXPECT_NEAR(ours[k].x(), trace[i][k].x(), 1e-3) << i << " " << k;
            EXPECT_NEAR(ours[k].y(), trace[i][k].y(), 1e-3) << i << " " << k;
        }
    }
}

} // namespace
} // namespace ka::testing

namespace ka::testing {
namespace {

// Keeps the document next to its page, since a test may change the page and then save the
// document.
struct RemovalPage
{
    QSharedPointer<PdfDocument> doc;
    QSharedPointer<PdfPage> page;
};

// Builds a page with the given content and a fixed set of resources: Gold, three graphics states,
// an image and two forms. Validity is checked with EXPECT_TRUE, as the fatal ASSERT macros can
// only be used in functions that return void.
RemovalPage RemovalFixture(const QByteArray& content)
{
    PdfTestWriter writer;
    const int image = writer.AddStream(
        "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
        QByteArray("\xff\x00\x00", 3));
    const int opaque = writer.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 200 200]", "1 0 0 rg 50 50 100 100 re f");
    // The form has its own resources and calls the ink's space /G2, so removal can't rely on the
    // page's resource name; it has to go by the ink name inside the Separation array and to reach
    // into forms.
    const int spotForm = writer.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /ColorSpace << "
                                          "/G2 " + kGold + " >> >>",
                                          "/G2 cs 1 scn 50 50 100 100 re f");
    PdfTestPage page;
    page.content = content;
    // /OP turns on overprint in mode 1, where a zero CMYK component leaves the one beneath it
    // alone. That is what separates the overprinting case from the knockout case once the tint is
    // 0.
    page.resources = "<< /ColorSpace << /Gold " + kGold + " >> /ExtGState << /OP << /OP true /op true /OPM 1 >> "
                     "/Mul << /BM /Multiply >> /Half << /ca 0.5 >> >> /XObject << /Im " + QByteArray::number(image) +
                     " 0 R /Fm " + QByteArray::number(opaque) + " 0 R /Fm2 " + QByteArray::number(spotForm) + " 0 R >> >>";
    const QByteArray pdf = PdfWithPages(writer, {page});
    EXPECT_TRUE(QpdfAccepts(pdf));
    RemovalPage r;
    r.doc = PdfDocument::OpenFromMemory(pdf.constData(), pdf.size());
    r.page = PdfPage::Get(r.doc, 1);
    return r;
}

struct Rgba
{
    int r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// Pixels are four bytes in the order blue, green, red, alpha, with rows packed without padding and
// y counted from the top. The coordinates are not checked against the raster size.
Rgba At(const RasterBuffer& raster, int x, int y)
{
    const uchar* p = raster.ConstData() + (qint64(y) * raster.Width() + x) * 4;
    return {p[2], p[1], p[0], p[3]};
}

// The mask holds two bytes per pixel, and the first of each pair is the coverage. A result of 0
// means that the ink marks no pixel; an empty mask also gives 0.
int MaxCoverage(const RasterBuffer& mask)
{
    int most = 0;
    for (qint64 i = 0; i < mask.Size(); i += 2)
        most = qMax(most, int(mask.ConstData()[i]));
    return most;
}

const QByteArray kCyanBackground = "1 0 0 0 k 0 0 200 200 re f\n";

// Renders before and after removal and compares the centre of the painted square with a pixel near
// the corner that only the background covers. What remains at the centre depends on how the ink
// was painted, not just on its being gone.
TEST(PdfSpotRemoval, RemovedInksPaintNothingAndTheRestStays)
{
    const QSet<QString> gold = {"Gold"};
    struct Case
    {
        const char* what;
        QByteArray content;
        QSet<QString> remove;
        // White: the object still paints, at tint 0, and covers the background. Below: the
        // background shows through. Same: the centre looks as it did before removal.
        enum { White, Below, Same } centreAfter;
    };
    // An opaque fill at tint 0 still knocks out the cyan, while overprint and multiply let it
    // through. The image drawn with Gold as the fill colour disappears, in line with the listing
    // that counts it as a use of the ink; the last case draws the same image without Gold and
    // keeps it. In the stroke case the 20 point line covers only 40 to 60 from the edges, so the
    // blue centre must stay.
    const Case cases[] = {
        {"knockout fill", kCyanBackground + "/Gold cs 1 scn 50 50 100 100 re f", gold, Case::White},
        {"overprinting fill", kCyanBackground + "/OP gs /Gold cs 1 scn 50 50 100 100 re f", gold, Case::Below},
        {"multiply at tint 0", kCyanBackground + "/Mul gs /Gold cs 1 scn 50 50 100 100 re f", gold, Case::Below},
        {"RGB image under a spot fill space", kCyanBackground + "/Gold cs 1 scn q 100 0 0 100 50 50 cm /Im Do Q", gold,
         Case::Below},
        {"spot fill inside a form", kCyanBackground + "/Fm2 Do", gold, Case::White},
        {"stroke in the ink, clipped fill kept", kCyanBackground + "/Gold CS 1 SCN 20 w 0 0 1 rg 50 50 100 100 re W B",
         gold, Case::Same},
        {"other inks stay", kCyanBackground + "q 100 0 0 100 50 50 cm /Im Do Q", gold, Case::Same},
    };
    for (const Case& c : cases) {
        const RemovalPage p = RemovalFixture(c.content);
        // The first rendering has to come before RemoveSpotColours, which changes the page in
        // place.
        const RasterBuffer before = p.page->Rasterise(QRectF(), false, false, false, 72);
        p.page->RemoveSpotColours(c.remove);
        const RasterBuffer after = p.page->Rasterise(QRectF(), false, false, false, 72);
        const Rgba centre = At(after, 100, 100);
        const Rgba below = At(after, 10, 10);
        EXPECT_EQ(below, At(before, 10, 10)) << c.what << ": pixels away from the inks are unchanged";
        switch (c.centreAfter) {
        case Case::White:
            // Tint 0 is the profile's paper white.
            EXPECT_GE(qMin(centre.r, qMin(centre.g, centre.b)), 253) << c.what;
            EXPECT_EQ(centre.a, 255) << c.what;
            break;
        case Case::Below: EXPECT_EQ(centre, below) << c.what; break;
        case Case::Same: EXPECT_EQ(centre, At(before, 100, 100)) << c.what; break;
        }
        // Beyond the colours on screen, the Gold plate itself must be blank, whichever way the
        // objects were removed.
        EXPECT_EQ(MaxCoverage(p.page->RenderSeparation("Gold", QRectF(), false, false, 72)), 0) << c.what;
    }
}

TEST(PdfSpotRemoval, TranslucentFormIsDrawnOnceAndAnEmptySetChangesNothing)
{
    // There is no background, so the alpha at the centre comes from the form alone: 0.5 * 255 is
    // about 128. Drawing the form twice would give 0.75 * 255, about 191, well outside the
    // tolerance of 2.
    const RemovalPage p = RemovalFixture("/Half gs /Fm Do\n/Gold cs 0.5 scn 0 0 20 20 re f\n0 0 1 RG 3 w 10 190 m 190 150 l S");
    const RasterBuffer before = p.page->Rasterise(QRectF(), false, false, false, 72);
    EXPECT_NEAR(At(before, 100, 100).a, 128, 2);
    p.page->RemoveSpotColours({});
    const RasterBuffer after = p.page->Rasterise(QRectF(), false, false, false, 72);
    EXPECT_NEAR(At(after, 100, 100).a, 128, 2) << "the opaque path at 0.5, once";
    // The loop below reads both buffers by the same index, so they must be equally long.
    ASSERT_EQ(after.Size(), before.Size());
    int worst = 0;
    for (qint64 i = 0; i < after.Size(); ++i)
        worst = qMax(worst, qAbs(int(after.ConstData()[i]) - int(before.ConstData()[i])));
    EXPECT_LE(worst, 1) << "an empty set renders the same page";
}

// Saves the page after removal and checks the result three ways: qpdf accepts it, mutool draws it
// within 2 levels per channel, and reopening it renders the same bytes as the document still in
// memory.
TEST(PdfSpotRemoval, RewrittenDocumentIsValidAndMutoolDrawsItAsWeDo)
{
    // An RGB background: mutool converts CMYK by its plain formula, so the comparison keeps to
    // what both draw alike (the removed inks leave tint 0, white, or nothing).
    const RemovalPage p = RemovalFixture("0.2 0.8 0.3 rg 0 0 200 200 re f /Gold cs 1 scn 50 50 100 100 re f /OP gs /Gold cs 1 scn "
                                         "20 120 60 60 re f q 30 0 0 30 150 10 cm /Im Do Q /Fm2 Do");
    p.page->RemoveSpotColours({"Gold"});
    const QByteArray saved = p.doc->SaveToMemory();
    QString report;
    EXPECT_TRUE(QpdfAccepts(saved, &report)) << report.toStdString();

    QTemporaryDir dir;
    QFile file(dir.filePath("removed.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(saved);
    file.close();
    const QString png = dir.filePath("removed.png");
    QProcess mutool;
    // 72 dpi matches the resolution passed to Rasterise, so pixels of the two images correspond
    // one to one.
    mutool.start("mutool", {"draw", "-q", "-r", "72", "-o", png, file.fileName(), "1"});
    ASSERT_TRUE(mutool.waitForFinished(30000));
    ASSERT_EQ(mutool.exitCode(), 0);
    // One fixed format makes the pixel reads independent of how the PNG was stored. An image that
    // fails to load has size 0 x 0 and is caught by the size check before a pixel is read.
    const QImage reference = QImage(png).convertToFormat(QImage::Format_RGB32);
    const auto reopened = PdfDocument::OpenFromMemory(saved.constData(), saved.size());
    const RasterBuffer ours = PdfPage::Get(reopened, 1)->Rasterise(QRectF(), false, false, false, 72);
    ASSERT_EQ(reference.size(), QSize(ours.Width(), ours.Height()));
    int worst = 0;
    for (int y = 0; y < reference.height(); ++y) {
        for (int x = 0; x < reference.width(); ++x) {
            const Rgba o = At(ours, x, y);
            const QRgb m = reference.pixel(x, y);
            // Takes the largest difference over red, green and blue; alpha is not compared.
            worst = qMax(worst, qMax(qAbs(o.r - qRed(m)), qMax(qAbs(o.g - qGreen(m)), qAbs(o.b - qBlue(m)))));
        }
    }
    EXPECT_LE(worst, 2);
    const RasterBuffer inMemory = p.page->Rasterise(QRectF(), false, false, false, 72);
    EXPECT_EQ(std::memcmp(inMemory.ConstData(), ours.ConstData(), size_t(ours.Size())), 0)
        << "the saved document renders as the rewritten one in memory";
}

} // namespace
} // namespace ka::testing
