#include "formats/pdf/PdfWriter.h"
#include "formats/pdf/PdfWriterPage.h"
#include "formats/pdf/PdfCameraReference.h"

#include "common/StatusMessages.h"
#include "formats/u3d/U3dExporter.h"
#include "model/Progress.h"
#include "support/FileSizeLimit.h"
#include "support/PdfObjects.h"
#include "support/CancelOnLabel.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMatrix4x4>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cmath>

namespace {

using ka::PdfWriter;
using ka::PdfWriterPage;
using ka::testing::RunProgram;

QString RunTool(const QString& program, const QStringList& arguments, int* code = nullptr)
{
    QString output;
    const int result = RunProgram(program, arguments, &output);
    if (code)
        *code = result;
    return output;
}

void ExpectQpdfCheck(const QString& path)
{
    int code = -1;
    const QString output = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &code);
    EXPECT_EQ(code, 0) << output.toStdString();
}

QString PageText(const QString& path)
{
    return RunTool(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-F"), QStringLiteral("txt"),
                                          QStringLiteral("-o"), QStringLiteral("-"), path});
}

using ka::testing::PdfDictionary;
using ka::testing::PdfHeaderVersion;
using ka::testing::PdfObjects;
using ka::testing::PdfResolve;

QList<QJsonObject> ObjectsOfType(const QJsonObject& objects, const QString& key, const QString& type)
{
    QList<QJsonObject> found;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const QJsonObject dict = PdfDictionary(objects, it.key().mid(4));
        if (dict.value(key).toString() == type)
            found.append(dict);
    }
    return found;
}

QImage Gradient(int width, int height, QImage::Format format)
{
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 255 / width, y * 255 / height, 128, (x + y) % 256));
    return image;
}

class SetTemporaryFolder
{
public:
    explicit SetTemporaryFolder(const QString& folder)
        : m_previous(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", folder.toUtf8());
    }
    ~SetTemporaryFolder() { qputenv("TMPDIR", m_previous); }

private:
    QByteArray m_previous;
};

class ChunkRecorder : public QBuffer
{
public:
    QVector<qint64> chunks;

protected:
    qint64 writeData(const char* data, qint64 length) override
    {
        chunks.append(length);
        return QBuffer::writeData(data, length);
    }
};

class PdfWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ka::testing::HaveTool(QStringLiteral("qpdf")));
        ASSERT_TRUE(ka::testing::HaveTool(QStringLiteral("mutool")));
        m_folder = ka::testing::MakeTempFolder(QStringLiteral("pdf"));
    }

    QString Path(const QString& name) const { return m_folder + QLatin1Char('/') + name; }

    QString m_folder;
};

TEST_F(PdfWriterTest, PageSizesReachTheFileAndUnknownIndicesReportMinusOne)
{
    auto writer = PdfWriter::Create(0);
    auto a4 = writer->AddPage(3, 1);
    EXPECT_DOUBLE_EQ(a4->Size().width(), double(841.89f));
    EXPECT_DOUBLE_EQ(a4->Size().height(), double(595.276f));
    auto unknown = writer->AddPage(12, 0);
    EXPECT_EQ(unknown->Size(), QSizeF(-1.0, -1.0));
    EXPECT_EQ(unknown->PageSize(), 12);
    // The table of paper sizes, one page each, read back from the file's media boxes.
    const double table[12][2] = {{612, 792},         {612, 1008},    {841.89, 1190.551}, {595.276, 841.89},
                                 {419.528, 595.276}, {708.661, 1000.63}, {498.898, 708.661}, {522, 756},
                                 {288, 432},         {288, 576},     {360, 504},         {297, 684}};
    for (int i = 0; i < 12; ++i)
        writer->AddPage(i, 0);
    EXPECT_EQ(writer->PageCount(), 14);
    ASSERT_TRUE(writer->Save(Path("sizes.pdf")));
    ExpectQpdfCheck(Path("sizes.pdf"));

    const QString info = RunTool(QStringLiteral("mutool"), {QStringLiteral("info"), QStringLiteral("-M"), Path("sizes.pdf")});
    QMap<int, QVector<double>> boxes;
    const QRegularExpression line(QStringLiteral("^\\s*(\\d+)\\s+\\(\\d+ 0 R\\):\\s*\\[\\s*([-\\d. ]+)\\]"),
                                  QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(info); it.hasNext();) {
        const auto match = it.next();
        QVector<double> numbers;
        for (const QString& n : match.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            numbers.append(n.toDouble());
        boxes.insert(match.captured(1).toInt(), numbers);
    }
    ASSERT_EQ(boxes.size(), 14) << info.toStdString();
    EXPECT_NEAR(boxes[1][2], 841.89, 0.01);
    EXPECT_NEAR(boxes[1][3], 595.276, 0.01);
    // An unknown index leaves libharu's default page (handed on, libharu reads past its table).
    EXPECT_EQ(boxes[2], (QVector<double>{0, 0, 595, 841}));
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(boxes[i + 3][2], table[i][0], 0.01);
        EXPECT_NEAR(boxes[i + 3][3], table[i][1], 0.01);
        EXPECT_EQ(PdfWriterPage::PaperSize(i), QSizeF(double(float(table[i][0])), double(float(table[i][1]))));
    }
}

TEST_F(PdfWriterTest, PicturesAndLatinTextPrintAsWritten)
{
    QStringList status;
    ka::SetStatusMessageHandler([&status](const QString& text, int) { status.append(text); });
    auto writer = PdfWriter::Create(0);
    EXPECT_EQ(writer->LanguageFont(), qMakePair(QStringLiteral("Helvetica"), QStringLiteral("WinAnsiEncoding")));
    auto page = writer->AddPage();
    EXPECT_EQ(page->Size(), QSizeF(double(595.276f), double(841.89f)));
    EXPECT_TRUE(page->DrawImage(Gradient(64, 32, QImage::Format_RGB32), {50, 600}, {200, 100}));
    EXPECT_TRUE(page->DrawImage(Gradient(40, 20, QImage::Format_ARGB32), {50, 400}, {200, 100}));
    EXPECT_FALSE(page->DrawImage(Gradient(16, 16, QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8),
                                 {50, 300}, {20, 20}));
    ASSERT_TRUE(page->SetFont(writer->LanguageFont().first, writer->LanguageFont().second, 12.0f));
    const QString latin = QStringLiteral("Façade Größe 12 €");
    EXPECT_EQ(page->EncodeText(latin), QByteArray("Fa\xe7" "ade Gr\xf6\xdf" "e 12 \x80"));
    EXPECT_GT(page->TextWidth(latin), 50.0f);
    EXPECT_TRUE(page->ShowText(latin, {50, 200}));
    EXPECT_TRUE(status.isEmpty());
    EXPECT_GT(page->TextWidth(QStringLiteral("Ω-Box")), 0.0f);
    EXPECT_TRUE(page->ShowText(QStringLiteral("Ω-Box"), {50, 150}));
    EXPECT_EQ(status.size(), 1); // one line for the text shown
    ka::SetStatusMessageHandler({});
    ASSERT_TRUE(writer->Save(Path("picture.pdf")));
    ka::testing::KeepArtifact(Path("picture.pdf"));
    ExpectQpdfCheck(Path("picture.pdf"));

    const QString text = PageText(Path("picture.pdf"));
    EXPECT_TRUE(text.contains(latin)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("?-Box"))) << text.toStdString();

    const QJsonObject objects = PdfObjects(Path("picture.pdf"));
    const QList<QJsonObject> images = ObjectsOfType(objects, QStringLiteral("/Subtype"), QStringLiteral("/Image"));
    ASSERT_EQ(images.size(), 3); // the JPEG, the PNG and the PNG's mask
    int masked = 0;
    for (const QJsonObject& image : images) {
        if (!image.contains(QStringLiteral("/SMask")))
            continue;
        ++masked;
        EXPECT_EQ(image.value(QStringLiteral("/Width")).toInt(), 40);
        const QJsonObject mask = PdfResolve(objects, image.value(QStringLiteral("/SMask"))).toObject();
        EXPECT_EQ(mask.value(QStringLiteral("/ColorSpace")).toString(), QStringLiteral("/DeviceGray"));
    }
    EXPECT_EQ(masked, 1);
}

TEST_F(PdfWriterTest, CjkLanguagesUseTheirFontsAndEncodings)
{
    struct Case
    {
        int language;
        QString font;
        QString encoding;
        QString text;
    };
    const Case cases[] = {
        {6, QStringLiteral("SimSun"), QStringLiteral("GB-EUC-H"), QStringLiteral("包装设计")},
        {5, QStringLiteral("MS-Mincyo"), QStringLiteral("EUC-H"), QStringLiteral("パッケージ")}, // libharu: MS-Mincho
        {7, QStringLiteral("MingLiU"), QStringLiteral("ETen-B5-H"), QStringLiteral("包裝設計")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        auto writer = PdfWriter::Create(c.language);
        EXPECT_EQ(writer->LanguageFont(), qMakePair(c.font, c.encoding));
        auto page = writer->AddPage();
        ASSERT_TRUE(page->SetFont(c.font, c.encoding, 18.0f));
        EXPECT_EQ(page->Encoding(), c.encoding);
        EXPECT_TRUE(page->ShowText(c.text, {60, 700}));
        const QString path = Path(QStringLiteral("cjk%1.pdf").arg(c.language));
        ASSERT_TRUE(writer->Save(path));
        ka::testing::KeepArtifact(path);
        ExpectQpdfCheck(path);
        const QString fonts = RunTool(QStringLiteral("mutool"), {QStringLiteral("info"), QStringLiteral("-F"), path});
        const QString written = c.language == 5 ? QStringLiteral("MS-Mincho") : c.font;
        EXPECT_TRUE(fonts.contains(written)) << fonts.toStdString();
        EXPECT_TRUE(fonts.contains(c.encoding)) << fonts.toStdString();
        const QString text = PageText(path);
        EXPECT_TRUE(text.contains(c.text)) << text.toStdString();

        // A Latin font afterwards takes the Latin encoding again.
        ASSERT_TRUE(page->SetFont(QStringLiteral("Helvetica"), 12.0f));
        EXPECT_EQ(page->Encoding(), QStringLiteral("WinAnsiEncoding"));
        EXPECT_EQ(page->EncodeText(QStringLiteral("é€")), QByteArray("\xe9\x80"));
    }
}

TEST_F(PdfWriterTest, ThreeDPagesCarryTheU3dStreamViewAndAnnotation)
{
    // The writer embeds the U3D file byte for byte without reading past its signature.
    QByteArray u3d("U3D\0", 4);
    for (int i = 0; i < 5000; ++i)
        u3d.append(char(QRandomGenerator::global()->bounded(256)));
    const QString u3dPath = ka::testing::WriteTempFile(QStringLiteral("scene.u3d"), u3d);

    auto writer = PdfWriter::Create(0);
    writer->SetPageLayout(0);
    EXPECT_EQ(writer->PageLayout(), 0);
    // Right, up and viewing direction of a camera looking along -y with z up.
    const QVector<QVector3D> axes{{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
    const QVector<QVector3D> positions{{0, -300, 20}, {10, -250, 5}, {-5, -200, 40}};
    for (int frame = 0; frame < 3; ++frame) {
        auto page = writer->AddPage(3, frame == 1 ? 1 : 0);
        EXPECT_TRUE(page->AddU3DFile(u3dPath, QColor(255, 128, 0), frame == 0, axes, positions[frame],
                                     ka::DefaultProgress()));
    }
    EXPECT_FALSE(writer->Pages()[0]->AddU3DFile(Path("missing.u3d"), Qt::white, false, axes, positions[0],
                                                ka::DefaultProgress()));
    const QString path = Path("three.pdf");
    ASSERT_TRUE(writer->Save(path));
    ExpectQpdfCheck(path);
    // 3D annotations came with PDF 1.6.
    EXPECT_EQ(PdfHeaderVersion(path), QByteArray("1.6"));
    const QString pdfinfo = RunTool(QStringLiteral("mutool"), {QStringLiteral("info"), path});
    EXPECT_TRUE(pdfinfo.contains(QStringLiteral("Pages: 3"))) << pdfinfo.toStdString();
    const QString show = RunTool(QStringLiteral("mutool"), {QStringLiteral("show"), path, QStringLiteral("trailer/Root")});
    EXPECT_TRUE(show.contains(QStringLiteral("/PageLayout /SinglePage"))) << show.toStdString();

    const QJsonObject objects = PdfObjects(path);
    const QList<QJsonObject> annotations = ObjectsOfType(objects, QStringLiteral("/Subtype"), QStringLiteral("/3D"));
    ASSERT_EQ(annotations.size(), 3);
    int toolbars = 0;
    int landscape = 0;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject& annotation = annotations[i];
        const QJsonArray rect = annotation.value(QStringLiteral("/Rect")).toArray();
        ASSERT_EQ(rect.size(), 4);
        EXPECT_EQ(rect[0].toDouble(), 0.0);
        EXPECT_EQ(rect[1].toDouble(), 0.0);
        const bool wide = rect[2].toDouble() > rect[3].toDouble();
        landscape += wide ? 1 : 0;
        EXPECT_NEAR(rect[2].toDouble(), wide ? 841.89 : 595.276, 0.01);
        EXPECT_NEAR(rect[3].toDouble(), wide ? 595.276 : 841.89, 0.01);

        const QJsonObject activation = PdfResolve(objects, annotation.value(QStringLiteral("/3DA"))).toObject();
        toolbars += activation.value(QStringLiteral("/TB")).toBool() ? 1 : 0;
        EXPECT_EQ(activation.value(QStringLiteral("/NP")), QJsonValue(false));

        const QString streamRef = annotation.value(QStringLiteral("/3DD")).toString();
        const QJsonObject stream = objects.value(QStringLiteral("obj:") + streamRef).toObject()
                                       .value(QStringLiteral("stream")).toObject();
        EXPECT_EQ(stream.value(QStringLiteral("dict")).toObject().value(QStringLiteral("/Subtype")).toString(),
                  QStringLiteral("/U3D"));
        EXPECT_EQ(QByteArray::fromBase64(stream.value(QStringLiteral("data")).toString().toLatin1()), u3d);

        // The stream lists the view and opens on it.
        const QJsonObject streamDict = stream.value(QStringLiteral("dict")).toObject();
        EXPECT_EQ(streamDict.value(QStringLiteral("/VA")).toArray(),
                  QJsonArray{annotation.value(QStringLiteral("/3DV"))});
        EXPECT_EQ(streamDict.value(QStringLiteral("/DV")), QJsonValue(0));

        const QJsonObject view = PdfResolve(objects, annotation.value(QStringLiteral("/3DV"))).toObject();
        // Every key as the standard spells it.
        EXPECT_EQ(view.value(QStringLiteral("/Type")).toString(), QStringLiteral("/3DView"));
        EXPECT_FALSE(view.contains(QStringLiteral("/TYPE")));
        EXPECT_EQ(view.value(QStringLiteral("/XN")).toString(), QStringLiteral("u:Default"));
        EXPECT_EQ(view.value(QStringLiteral("/IN")).toString(), QStringLiteral("u:Default"));
        const QJsonObject backdrop = PdfResolve(objects, view.value(QStringLiteral("/BG"))).toObject();
        EXPECT_EQ(backdrop.value(QStringLiteral("/Type")).toString(), QStringLiteral("/3DBG"));
        const QJsonArray colour = backdrop.value(QStringLiteral("/C")).toArray();
        ASSERT_EQ(colour.size(), 3);
        EXPECT_NEAR(colour[0].toDouble(), 1.0, 1e-3);
        EXPECT_NEAR(colour[1].toDouble(), 128.0 / 255.0, 1e-3);
        EXPECT_NEAR(colour[2].toDouble(), 0.0, 1e-3);
        const QJsonArray c2w = view.value(QStringLiteral("/C2W")).toArray();
        ASSERT_EQ(c2w.size(), 12);
        // Which frame this is: the camera position names it.
        int frame = -1;
        for (int f = 0; f < 3; ++f)
            if (std::abs(c2w[9].toDouble() - positions[f].x()) < 1e-3 && std::abs(c2w[11].toDouble() - positions[f].z()) < 1e-3)
                frame = f;
        ASSERT_GE(frame, 0);
        // libharu's own camera helper for the same orbit: a rotation looking along the third axis.
        const float orbit = std::abs(QVector3D::dotProduct(positions[frame], axes[2]));
        const auto expected = ka::testing::LibharuCameraToWorld(positions[frame] + orbit * axes[2], -axes[2], orbit);
        std::array<double, 12> written{};
        for (int k = 0; k < 12; ++k) {
            written[size_t(k)] = c2w[k].toDouble();
            EXPECT_NEAR(written[size_t(k)], expected[size_t(k)], 1e-3) << k;
        }
        EXPECT_NEAR(ka::testing::CameraToWorldDeterminant(written), 1.0, 1e-4);
        EXPECT_NEAR(view.value(QStringLiteral("/CO")).toDouble(), std::abs(positions[frame].y()), 1e-3);
        EXPECT_EQ(view.value(QStringLiteral("/MS")).toString(), QStringLiteral("/M"));
        const QJsonObject projection = PdfResolve(objects, view.value(QStringLiteral("/P"))).toObject();
        EXPECT_EQ(projection.value(QStringLiteral("/Subtype")).toString(), QStringLiteral("/P"));
        EXPECT_EQ(projection.value(QStringLiteral("/FOV")).toDouble(), 45.0);

        // Without a poster the appearance is an empty form, which readers accept as a stream.
        const QJsonObject appearance = PdfResolve(objects, annotation.value(QStringLiteral("/AP"))).toObject();
        const QJsonObject form = PdfDictionary(objects, appearance.value(QStringLiteral("/N")).toString());
        EXPECT_EQ(form.value(QStringLiteral("/Subtype")).toString(), QStringLiteral("/Form"));
        EXPECT_EQ(form.value(QStringLiteral("/BBox")).toArray().size(), 4);
    }
    EXPECT_EQ(toolbars, 1);
    EXPECT_EQ(landscape, 1);
}

TEST_F(PdfWriterTest, ThreeDPagesPrintTheirPosterAndPlainFilesKeepTheirVersion)
{
    const QString plain = Path("plain.pdf");
    {
        auto writer = PdfWriter::Create(0);
        writer->AddPage()->ShowText(QStringLiteral("no 3D here"), {50, 50});
        ASSERT_TRUE(writer->Save(plain));
    }
    EXPECT_EQ(PdfHeaderVersion(plain), QByteArray("1.3"));

    const QString u3d = ka::testing::WriteTempFile(QStringLiteral("poster.u3d"), QByteArray("U3D\0 scene", 11));
    // Twice the page's size in pixels: left half orange, right half blue, a green band at the foot.
    QImage poster(1684, 1191, QImage::Format_RGB32);
    poster.fill(QColor(255, 128, 0));
    for (int y = 0; y < poster.height(); ++y)
        for (int x = 0; x < poster.width(); ++x)
            if (y >= 1100)
                poster.setPixel(x, y, qRgb(0, 160, 0));
            else if (x >= 842)
                poster.setPixel(x, y, qRgb(20, 40, 200));
    auto writer = PdfWriter::Create(0);
    auto page = writer->AddPage(3, 1);
    // Right, up and viewing direction of a camera looking along -y with z up.
    const QVector<QVector3D> axes{{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
    ASSERT_TRUE(page->AddU3DFile(u3d, Qt::white, false, axes, {0, -10, 0}, ka::DefaultProgress(), poster));
    const QString path = Path("poster.pdf");
    ASSERT_TRUE(writer->Save(path));
    ExpectQpdfCheck(path);
    EXPECT_EQ(PdfHeaderVersion(path), QByteArray("1.6"));

    const QJsonObject objects = PdfObjects(path);
    const QList<QJsonObject> annotations = ObjectsOfType(objects, QStringLiteral("/Subtype"), QStringLiteral("/3D"));
    ASSERT_EQ(annotations.size(), 1);
    // Printed with the page.
    EXPECT_EQ(annotations[0].value(QStringLiteral("/F")).toInt() & 4, 4);
    const QJsonObject appearance = PdfResolve(objects, annotations[0].value(QStringLiteral("/AP"))).toObject();
    const QJsonObject form = PdfDictionary(objects, appearance.value(QStringLiteral("/N")).toString());
    EXPECT_EQ(form.value(QStringLiteral("/Type")).toString(), QStringLiteral("/XObject"));
    EXPECT_EQ(form.value(QStringLiteral("/Subtype")).toString(), QStringLiteral("/Form"));
    const QJsonArray box = form.value(QStringLiteral("/BBox")).toArray();
    ASSERT_EQ(box.size(), 4);
    EXPECT_NEAR(box[2].toDouble(), 841.89, 0.01);
    EXPECT_NEAR(box[3].toDouble(), 595.276, 0.01);

    // The page as a reader without 3D draws it: the poster over the whole page.
    const QString png = Path("poster.png");
    RunTool(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-r"), QStringLiteral("144"),
                                       QStringLiteral("-o"), png, path, QStringLiteral("1")});
    const QImage drawn(png);
    ASSERT_FALSE(drawn.isNull());
    EXPECT_NEAR(drawn.width(), poster.width(), 1);
    EXPECT_NEAR(drawn.height(), poster.height(), 1);
    const struct
    {
        QPoint at;
        QColor colour;
    } probes[] = {{{200, 200}, QColor(255, 128, 0)}, {{1400, 600}, QColor(20, 40, 200)}, {{800, 1150}, QColor(0, 160, 0)}};
    for (const auto& probe : probes) {
        const QColor colour = drawn.pixelColor(probe.at);
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(probe.at.x()).arg(probe.at.y()).toStdString());
        EXPECT_NEAR(colour.red(), probe.colour.red(), 4);
        EXPECT_NEAR(colour.green(), probe.colour.green(), 4);
        EXPECT_NEAR(colour.blue(), probe.colour.blue(), 4);
    }
}

TEST_F(PdfWriterTest, CancelledOrFailedThreeDScenesAddNoAnnotationAndNoTemporaryFile)
{
    const QString temporary = ka::testing::MakeTempFolder(QStringLiteral("tmp"));
    const SetTemporaryFolder useIt(temporary);
    auto writer = PdfWriter::Create(0);
    auto page = writer->AddPage();
    // Right, up and viewing direction of a camera looking along -y with z up.
    const QVector<QVector3D> axes{{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
    const QString u3d = ka::testing::WriteTempFile(QStringLiteral("scene.u3d"), QByteArray("U3D\0 scene", 11));
    // Cancelled at each step of the section: no annotation.
    for (const QString& step : {QStringLiteral("Exporting 3D scene"), QStringLiteral("Add 3D scene to PDF Dict"),
                                QStringLiteral("Add Dict to PDF Dict")}) {
        ka::testing::CancelOnLabel cancel(step);
        EXPECT_FALSE(page->AddU3DFile(u3d, Qt::white, true, axes, {0, -10, 0}, cancel)) << step.toStdString();
        EXPECT_TRUE(cancel.Sections().size() <= 1) << step.toStdString();
        ka::testing::CancelOnLabel exporting(step);
        EXPECT_FALSE(page->AddU3D(ka::U3dExporter(), Qt::white, true, axes, {0, -10, 0}, exporting));
    }
    // An exporter without a scene writes nothing, so nothing is embedded.
    EXPECT_FALSE(page->AddU3D(ka::U3dExporter(), Qt::white, true, axes, {0, -10, 0}, ka::DefaultProgress()));
    // The one call that runs through.
    auto second = writer->AddPage();
    EXPECT_TRUE(second->AddU3DFile(u3d, Qt::white, true, axes, {0, -10, 0}, ka::DefaultProgress()));
    EXPECT_TRUE(QDir(temporary).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    ASSERT_TRUE(writer->Save(Path("cancelled.pdf")));
    ExpectQpdfCheck(Path("cancelled.pdf"));
    EXPECT_EQ(ObjectsOfType(PdfObjects(Path("cancelled.pdf")), QStringLiteral("/Subtype"), QStringLiteral("/3D")).size(),
              1);
    EXPECT_TRUE(QDir(temporary).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(PdfWriterTest, SavesCopyInChunksAndFailuresKeepTheOlderFile)
{
    const QString temporary = ka::testing::MakeTempFolder(QStringLiteral("tmp"));
    const SetTemporaryFolder useIt(temporary);
    auto writer = PdfWriter::Create(0);
    auto page = writer->AddPage();
    // Noise does not compress: about 200 kB of JPEG.
    QImage noise(590, 590, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, QRandomGenerator::global()->generate() | 0xff000000u);
    ASSERT_TRUE(page->DrawImage(noise, {0, 0}, {500, 500}));

    ChunkRecorder device;
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    ASSERT_TRUE(writer->Save(&device));
    const qint64 size = device.data().size();
    ASSERT_GT(size, 3 * 65535) << "the fixture should need four chunks";
    ASSERT_LE(size, 4 * 65535);
    EXPECT_EQ(device.chunks, (QVector<qint64>{65535, 65535, 65535, size - 3 * 65535}));
    EXPECT_TRUE(device.data().startsWith("%PDF-"));

    const QString target = Path("older.pdf");
    const QByteArray older("an older file the user keeps");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(older);
    }
    {
        // The disk fills up while libharu writes its temporary file.
        const ka::testing::FileSizeLimit full(4096);
        EXPECT_FALSE(writer->Save(target));
    }
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), older);
    EXPECT_TRUE(QDir(temporary).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files), QStringList{QStringLiteral("older.pdf")});

    // The document is still whole after the failures.
    ASSERT_TRUE(writer->Save(target));
    ExpectQpdfCheck(target);
}

} // namespace
