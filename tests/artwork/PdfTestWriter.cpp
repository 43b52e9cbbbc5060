/*
 * Builds whole PDF files in memory from numbered object bodies and generates the pages that the
 * tests draw. A page maker first gives its images, fonts or patterns to a PdfTestWriter, writes
 * the returned numbers into a PdfTestPage as references, and passes both to PdfWithPages, which
 * adds the page objects, page tree and catalog and calls Finish. Object numbers are positions in
 * the writer's list, so objects are added but never removed. The pseudo-random parts start from
 * fixed seeds and repeat exactly from run to run. QpdfAccepts and CheckedFirstPage take finished
 * bytes and check them with the external qpdf program.
 */
#include "artwork/PdfTestWriter.h"
#include "artwork/PdfDocument.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace ka::testing {

// The placeholder is PDF's null object, so the number can be referenced before its body is known.
// The list size after the append is the number: the first call returns 1, because object 0 belongs
// to the cross-reference table's free list.
int PdfTestWriter::Reserve()
{
    m_bodies.append(QByteArray("null"));
    return m_bodies.size();
}

int PdfTestWriter::Add(const QByteArray& body)
{
    m_bodies.append(body);
    return m_bodies.size();
}

void PdfTestWriter::Set(int number, const QByteArray& body)
{
    // Numbers count from 1 and the list from 0. The number must come from an earlier Reserve or
    // Add on this same writer.
    m_bodies[number - 1] = body;
}

int PdfTestWriter::AddStream(const QByteArray& entries, const QByteArray& data)
{
    // The length counts the data alone. The line break before endstream lies outside it, so binary
    // data passes through unchanged, and entries must not bring a /Length of its own.
    return Add("<< " + entries + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
               "\nendstream");
}

QByteArray PdfTestWriter::Finish(int root) const
{
    // The comment line of bytes above 127 marks the file as binary for tools that would otherwise
    // treat it as text. The header is 15 bytes long, so object 1 starts at offset 15.
    QByteArray out("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    QVector<int> offsets;
    for (int i = 0; i < m_bodies.size(); ++i) {
        // Taken before the object's text is appended, so that the offset points at the first digit
        // of its "N 0 obj" line.
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + m_bodies[i] + "\nendobj\n";
    }
    const int xref = out.size();
    // The table has one entry more than there are objects, for entry 0, the head of the free list.
    // Each entry must be exactly 20 bytes, which is why the offsets are padded to ten digits and a
    // space stands before the line break: object 1 gives "0000000015 00000 n ".
    out += "xref\n0 " + QByteArray::number(m_bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (int offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(m_bodies.size() + 1) + " /Root " + QByteArray::number(root) +
           " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QByteArray PdfWithPages(PdfTestWriter& writer, const QVector<PdfTestPage>& pages, const QByteArray& catalogExtra)
{
    // Both are reserved ahead because each page names the tree as its parent, while the tree's
    // list of kids is complete only after the loop. In a fresh writer they become objects 1 and 2.
    const int root = writer.Reserve();
    const int tree = writer.Reserve();
    QByteArray kids;
    for (const PdfTestPage& page : pages) {
        // The content stream goes in before the page that refers to it. With a fresh writer and
        // one page, the content is object 3 and the page object 4, so kids becomes "4 0 R ".
        const int content = writer.AddStream(page.contentEntries, page.content);
        const int number = writer.Add("<< /Type /Page /Parent " + QByteArray::number(tree) + " 0 R /MediaBox " +
                                      page.mediaBox + " /Resources " + page.resources + " /Contents " +
                                      QByteArray::number(content) + " 0 R " + page.extra + " >>");
        kids += QByteArray::number(number) + " 0 R ";
    }
    writer.Set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>");
    writer.Set(root, "<< /Type /Catalog /Pages " + QByteArray::number(tree) + " 0 R " + catalogExtra + " >>");
    return writer.Finish(root);
}

QByteArray OnePagePdf(const QByteArray& content, const QByteArray& resources, const QByteArray& mediaBox)
{
    // The writer is created here, so resources has to be written out inline: a caller has no way
    // to add objects for it to refer to.
    PdfTestWriter writer;
    PdfTestPage page;
    page.content = content;
    page.resources = resources;
    page.mediaBox = mediaBox;
    return PdfWithPages(writer, {page});
}

bool QpdfAccepts(const QByteArray& pdf, QString* output)
{
    // Declared before the process, so it is destroyed after it: on a time-out the process is
    // killed first and its input file removed afterwards.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("check.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return false;
    // Closing flushes what QFile still buffers; without it qpdf could read a shortened file.
    file.close();
    QProcess qpdf;
    qpdf.setProcessChannelMode(QProcess::MergedChannels);
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    // Also false when qpdf could not be started, for instance because it is not installed. In that
    // case, as after 30 seconds without an end, output keeps its old value.
    if (!qpdf.waitForFinished(30000))
        return false;
    if (output)
        *output = QString::fromLocal8Bit(qpdf.readAll());
    // Only exit code 0 passes. qpdf ends with 3 for a file that it merely warns about, so warnings
    // count as a rejection.
    return qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0;
}

QSharedPointer<PdfPage> CheckedFirstPage(const QByteArray& pdf)
{
    QString report;
    // An EXPECT, since the ASSERT macros cannot be used in a function that returns a value. After
    // a failure the page is still opened, and the test goes on with qpdf's report in the log.
    EXPECT_TRUE(QpdfAccepts(pdf, &report)) << report.toStdString();
    return PdfPage::Get(PdfDocument::OpenFromMemory(pdf.constData(), pdf.size()), 1);
}

QByteArray PageOfLines(int count, const QByteArray& width)
{
    PdfTestWriter writer;
    PdfTestPage page;
    page.mediaBox = "[0 0 612 792]";
    page.content = width + " w\n";
    // The longest line, such as "0 791 m 612 791 l S", takes 20 bytes with its line break.
    page.content.reserve(count * 20);
    for (int i = 0; i < count; ++i)
        page.content += "0 " + QByteArray::number(i % 792) + " m 612 " + QByteArray::number((i * 7) % 792) + " l S\n";
    return PdfWithPages(writer, {page});
}

QByteArray PageOfGlyphShapes(int count)
{
    PdfTestWriter writer;
    PdfTestPage page;
    page.mediaBox = "[0 0 612 792]";
    page.content = "0 g\n";
    page.content.reserve(count * 60);
    const int perRow = 187;
    for (int i = 0; i < count; ++i) {
        // The last shape of a row starts at 6 + 186 * 3.2 = 601.2 and the lowest row at 780 - 194
        // * 4 = 4, so all stay on the page. After 187 * 195 = 36,465 shapes the rows start again
        // at the top, over the earlier ones.
        const double x = 6 + (i % perRow) * 3.2, y = 780 - ((i / perRow) % 195) * 4;
        const double corners[8] = {x, y, x + 2.4, y + 0.3, x + 2.2, y + 3.4, x + 0.2, y + 3.1};
        // Odd entries are y values and close a pair: the first pair becomes the move, the others
        // lines. The first shape reads "6.0 780.0 m 8.4 780.3 l 8.2 783.4 l 6.2 783.1 l h f".
        for (int k = 0; k < 8; ++k)
            page.content += QByteArray::number(corners[k], 'f', 1) + (k == 1 ? " m " : k % 2 ? " l " : " ");
        page.content += "h f\n";
    }
    return PdfWithPages(writer, {page});
}

namespace {

const QByteArray kA3MediaBox = "[0 0 841.89 1190.55]";

// Smooth light and colour with fine grain over it, as a camera gives, encoded as a photographer's
// JPEG: what decoding and scaling a real photograph costs.
const QByteArray& PhotoJpeg()
{
    // Encoding 24 million pixels is slow, so it happens once, on first use, and later callers get
    // the same bytes. The static lives until the program ends, which keeps the returned reference
    // valid.
    static const QByteArray jpeg = [] {
        QImage image(6000, 4000, QImage::Format_RGB32);
        quint32 seed = 12345;
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                // The top five bits give 0 to 31, scaled to 0 to 23 and shifted to -12 to 11. High
                // bits are used because the low bits of such a generator repeat after short
                // periods. The one value goes to all three channels, so the grain changes
                // brightness more than hue.
                const int grain = int(seed >> 27) * 3 / 4 - 12;
                const double u = x / 6000.0, v = y / 4000.0;
                const int r = int(128 + 90 * std::sin(6.0 * u + 2.0 * v)) + grain;
                const int g = int(120 + 80 * std::sin(4.0 * v - 3.0 * u + 1.0)) + grain;
                const int b = int(110 + 70 * std::cos(5.0 * u * v + 9.0 * v)) + grain;
                row[x] = qRgb(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255));
            }
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 90);
        return bytes;
    }();
    return jpeg;
}

int AddPhoto(PdfTestWriter& writer)
{
    // DCTDecode takes JPEG bytes as they are. Width and height here must match the image made in
    // PhotoJpeg. Each call puts another copy of the data into its writer.
    return writer.AddStream("/Type /XObject /Subtype /Image /Width 6000 /Height 4000 /ColorSpace /DeviceRGB "
                            "/BitsPerComponent 8 /Filter /DCTDecode",
                            PhotoJpeg());
}

} // namespace

QByteArray PageOfPhoto()
{
    PdfTestWriter writer;
    const int photo = AddPhoto(writer);
    PdfTestPage page;
    page.mediaBox = kA3MediaBox;
    page.resources = "<< /XObject << /Im0 " + QByteArray::number(photo) + " 0 R >> >>";
    // An image fills the unit square, so the matrix stretches it to the page size. 6000 pixels
    // over 841.89 points are about 513 per inch across, and 4000 over 1190.55 about 242 down.
    page.content = "q 841.89 0 0 1190.55 0 0 cm /Im0 Do Q\n";
    return PdfWithPages(writer, {page});
}

QByteArray PageOfMixedArtwork()
{
    PdfTestWriter writer;
    const int photo = AddPhoto(writer);
    const int font = writer.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // The axis runs from the left page edge to the right one, and exponent 1 makes the blend
    // linear: halfway across, the colour is (0.5, 0.25, 0.5).
    const int shading = writer.Add("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 841.89 0] /Extend [true true] "
                                   "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0.2 0] /C1 [0 0.3 1] /N 1 >> >>");
    PdfTestPage page;
    page.mediaBox = kA3MediaBox;
    page.resources = "<< /XObject << /Im0 " + QByteArray::number(photo) + " 0 R >> /Font << /F1 " +
                     QByteArray::number(font) + " 0 R >> /Shading << /Sh0 " + QByteArray::number(shading) +
                     " 0 R >> >>";
    QByteArray& c = page.content;
    c = "q 841.89 0 0 1190.55 0 0 cm /Im0 Do Q\n";
    // The sh operator paints the whole clip area, so the band from 900 to 1020 is set as a clip
    // first. The q and Q around it keep that clip from cutting off what follows.
    c += "q 0 900 841.89 120 re W n /Sh0 sh Q\n";
    c.reserve(600000);
    for (int i = 0; i < 8000; ++i) {
        // A hundred shapes a row, 8 points apart, in rows 10 points apart; 8,000 of them end at y
        // = 850, below the shading band. The colour cycles of 7, 11 and 13 steps share no factor,
        // so a colour returns only after 1,001 shapes.
        const double x = 20 + (i % 100) * 8.0, y = 60 + (i / 100) * 10.0;
        const auto n = [](double v) { return QByteArray::number(v, 'f', 2); };
        c += n((i % 7) / 6.0) + " " + n((i % 11) / 10.0) + " " + n((i % 13) / 12.0) + " rg " + n(x) + " " + n(y) +
             " m " + n(x + 2) + " " + n(y + 6) + " " + n(x + 5) + " " + n(y + 6) + " " + n(x + 7) + " " + n(y) +
             " c " + n(x + 4) + " " + n(y - 3) + " " + n(x + 1) + " " + n(y - 2) + " " + n(x) + " " + n(y) + " c f\n";
    }
    // The ' operator moves down by the leading before it shows its text, so the first line stands
    // at 1143 and the sixtieth at 730, across the band and the upper curves.
    c += "0 g BT /F1 6 Tf 7 TL 20 1150 Td\n";
    const QByteArray line = QByteArray("Ingredients: water, sugar, citric acid, natural flavouring, colour (E160a). ")
                                .repeated(3);
    for (int i = 0; i < 60; ++i)
        c += "(" + line + ") '\n";
    c += "ET\n";
    return PdfWithPages(writer, {page});
}

QByteArray PageOfText(int count, double size, int layers, int renderMode)
{
    PdfTestWriter writer;
    const int font = writer.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // The same groups are listed twice: properties gives them the names that the page's BDC
    // operators use, and groups lists them for the catalog.
    QByteArray properties, groups;
    for (int l = 0; l < layers; ++l) {
        const int group = writer.Add("<< /Type /OCG /Name (Layer " + QByteArray::number(l + 1) + ") >>");
        properties += "/L" + QByteArray::number(l) + " " + QByteArray::number(group) + " 0 R ";
        groups += QByteArray::number(group) + " 0 R ";
    }
    PdfTestPage page;
    page.mediaBox = "[0 0 595.28 841.89]";
    page.resources = "<< /Font << /F1 " + QByteArray::number(font) + " 0 R >> /Properties << " + properties + ">> >>";
    QByteArray& c = page.content;
    c = "1 g 0 0 595.28 841.89 re f 0 g 0 G 0.2 w\n";
    const QByteArray mode = " " + QByteArray::number(renderMode) + " Tr";
    c.reserve(count + count / 50 * 40 + 1000);
    const QByteArray sentence = "Ingredients: water, sugar, citric acid, natural flavouring, colour E160a, 0123456789. ";
    const double lead = size * 1.2;
    // Helvetica's glyphs are half an em wide on average.
    const int perRow = std::max(1, int(575 / (size * 0.5)));
    // The lower bounds matter for very large sizes: zero glyphs a row would keep the loop below
    // from ending, and zero rows would divide by zero. At size 6 there are 191 glyphs a row and
    // 114 rows.
    const int rows = std::max(1, int((841.89 - 20) / lead));
    const int parts = std::max(1, layers);
    for (int l = 0, shown = 0; l < parts; ++l) {
        if (layers > 0)
            c += "/OC /L" + QByteArray::number(l) + " BDC\n";
        // The running total that this layer has to reach. The last layer reaches count exactly
        // whatever the rounding: 10 glyphs over 3 layers end at 3, 6 and 10. The 64-bit product
        // keeps large counts from overflowing.
        const int upTo = int(qint64(count) * (l + 1) / parts);
        for (int row = 0; shown < upTo; ++row) {
            const int n = std::min(perRow, upTo - shown);
            QByteArray text(n, ' ');
            // Rows cut the sentence at arbitrary places, so it must hold no brackets or
            // backslashes, which would then need escaping in a PDF string.
            for (int k = 0; k < n; ++k)
                text[k] = sentence[(shown + k) % sentence.size()];
            shown += n;
            // Each layer restarts at the top but sits a fraction of a line lower, and 0.37 points
            // further right, so that layers do not coincide. At size 6 with two layers, the first
            // rows stand at 825.89 and 822.29.
            const double y = 841.89 - 10 - size - (row % rows) * lead - l * lead / parts;
            // A text object a row, as a layout program writes them (the library grows a text object's
            // glyphs a few dozen at a time).
            c += "BT /F1 " + QByteArray::number(size) + " Tf" + mode + " 1 0 0 1 " + QByteArray::number(10 + l * 0.37, 'f', 2) + " " +
                 QByteArray::number(y, 'f', 2) + " Tm (" + text + ") Tj ET\n";
        }
        if (layers > 0)
            c += "EMC\n";
    }
    return PdfWithPages(writer, {page},
                        layers > 0 ? "/OCProperties << /OCGs [" + groups + "] /D << /Order [" + groups + "] >> >>"
                                   : QByteArray());
}

QByteArray PageOfTilingPattern(double step)
{
    PdfTestWriter writer;
    // The square takes half the step each way and so a quarter of its cell: a step of 4 gives
    // squares of 2 x 2. Steps equal to the bounding box let the cells meet without gaps or
    // overlap.
    const QByteArray s = QByteArray::number(step, 'g', 6), half = QByteArray::number(step / 2, 'g', 6);
    const int pattern = writer.AddStream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 " + s +
                                             " " + s + "] /XStep " + s + " /YStep " + s + " /Resources << >>",
                                         "0 0 1 rg 0 0 " + half + " " + half + " re f");
    PdfTestPage page;
    page.mediaBox = kA3MediaBox;
    page.resources = "<< /Pattern << /P0 " + QByteArray::number(pattern) + " 0 R >> >>";
    page.content = "/Pattern cs /P0 scn 0 0 841.89 1190.55 re f";
    return PdfWithPages(writer, {page});
}

namespace {

// A page of text in a Type 3 font whose glyphs (codes from 65 on) draw charProcs, its objects after
// those of writer; rows of perRow
// glyphs at size points, lead points apart, from the top of mediaBox, cycling through the glyphs.
QByteArray PageOfType3Text(PdfTestWriter& writer, const QVector<QByteArray>& charProcs, const QByteArray& fontResources,
                           int count, double size, double lead, int perRow, const QByteArray& mediaBox, double pageHeight,
                           const QByteArray& background = {})
{
    // perRow must be at least 1, or the row loop makes no progress, and charProcs must not be
    // empty, because the codes are taken modulo its size. A width of 1000 times the font matrix's
    // 0.001 makes each glyph advance by exactly size points.
    QByteArray procs, widths, names;
    for (int i = 0; i < charProcs.size(); ++i) {
        const QByteArray name = "/g" + QByteArray::number(i);
        procs += name + " " + QByteArray::number(writer.AddStream({}, charProcs[i])) + " 0 R ";
        names += name + " ";
        widths += "1000 ";
    }
    const int font = writer.Add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 "
                                "0] /CharProcs << " + procs + ">> /Encoding << /Type /Encoding /Differences [65 " +
                                names + "] >> /FirstChar 65 /LastChar " + QByteArray::number(64 + charProcs.size()) +
                                " /Widths [" + widths + "] /Resources " + fontResources + " >>");
    PdfTestPage page;
    page.mediaBox = mediaBox;
    page.resources = "<< /Font << /T3 " + QByteArray::number(font) + " 0 R >> >>";
    QByteArray& c = page.content;
    // The background has to come before BT, as paths cannot be painted inside a text object.
    c = background + "BT /T3 " + QByteArray::number(size) + " Tf\n";
    const int rows = std::max(1, int((pageHeight - 20) / lead));
    for (int shown = 0, row = 0; shown < count; ++row) {
        QByteArray text;
        for (int k = 0; k < perRow && shown < count; ++k, ++shown) {
            // With 52 glyphs the codes run from 65 to 116, which includes the backslash (92).
            // Unescaped, it would change the meaning of the character after it.
            const char code = char(65 + shown % charProcs.size());
            text += code == '(' || code == ')' || code == '\\' ? QByteArray("\\") + code : QByteArray(1, code);
        }
        c += "1 0 0 1 10 " + QByteArray::number(pageHeight - 10 - size - (row % rows) * lead, 'f', 2) + " Tm (" + text +
             ") Tj\n";
    }
    c += "ET";
    return PdfWithPages(writer, {page});
}

} // namespace

QByteArray PageOfPatternGlyphs(int count, double size)
{
    PdfTestWriter writer;
    const int pattern = writer.AddStream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] "
                                         "/XStep 1 /YStep 1 /Resources << >>",
                                         "0 g 0 0 0.5 0.5 re f");
    return PageOfType3Text(writer, {"1000 0 0 0 1000 1000 d1 /Pattern cs /P scn 0 0 1000 1000 re f"},
                           "<< /Pattern << /P " + QByteArray::number(pattern) + " 0 R >> >>", count, size, size * 1.2,
                           int(592 / size), "[0 0 612 792]", 792);
}

QByteArray PageOfBitmapGlyphs(int count)
{
    QVector<QByteArray> procs;
    quint32 seed = 2024;
    for (int g = 0; g < 52; ++g) {
        // A letter-like blob: rows of ink of varying extent, 48 x 64 bits.
        QByteArray bits;
        for (int y = 0; y < 64; ++y) {
            seed = seed * 1664525u + 1013904223u;
            // The left edge falls between 4 and 19 and the right edge between 29 and 44, so each
            // row has a run at least ten pixels wide. Every ninth diagonal pixel is left out of
            // it, shifted by the glyph's index, so the glyphs differ in that pattern too.
            const int from = 4 + int(seed >> 28), to = 44 - int((seed >> 24) & 15);
            for (int byte = 0; byte < 6; ++byte) {
                unsigned char b = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int x = byte * 8 + bit;
                    if (x >= from && x < to && ((x + y + g) % 9 != 0))
                        b |= 0x80 >> bit;
                }
                bits += char(b);
            }
        }
        // The unfiltered data is exactly 6 * 64 = 384 bytes, and W and H must agree with the loops
        // for a reader to find EI after it. The decode array makes set bits the painted ones, and
        // 800 by 1067 keeps the 3:4 shape of the bitmap.
        procs += "1000 0 0 0 800 1067 d1\nq 800 0 0 1067 0 0 cm\nBI /W 48 /H 64 /IM true /BPC 1 /D [1 0] ID " + bits +
                 "\nEI Q";
    }
    PdfTestWriter writer;
    // On white paper, as print artwork is: the page's content covers it.
    return PageOfType3Text(writer, procs, "<< >>", count, 10, 12, 80, kA3MediaBox, 1190.55,
                           "1 g 0 0 841.89 1190.55 re f 0 g\n");
}

QByteArray PageOfKnockoutFills(int count)
{
    PdfTestWriter writer;
    QByteArray fills;
    // Square 100 lands at (700 % 600, 1300 % 780) = (100, 520). The positions repeat after 600
    // squares, so larger counts paint over earlier squares, which in a knockout group replaces
    // them instead of compositing with them.
    for (int i = 0; i < count; ++i)
        fills += QByteArray::number((i * 7) % 600) + " " + QByteArray::number((i * 13) % 780) + " 1 1 re f\n";
    const int form = writer.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /K "
                                      "true >> /Resources << >>",
                                      fills);
    PdfTestPage page;
    page.mediaBox = "[0 0 612 792]";
    page.resources = "<< /XObject << /F " + QByteArray::number(form) + " 0 R >> >>";
    page.content = "/F Do";
    return PdfWithPages(writer, {page});
}

} // namespace ka::testing
