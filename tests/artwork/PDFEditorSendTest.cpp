/*
 * Sends label PDFs through the PDF editor and checks the rasters, spot colours and settings that
 * result. SendSetup puts the PDF bytes into a label, writes the document's labels to a buffer and
 * reads them back as the packet from which the editor makes its tabs. ReceiveLabels then renders
 * the PDF and stores compressed rasters on the label's layers in the document. Two helpers read
 * these: one inflates the raw stream with python, the other decodes it and picks the pixel over a
 * page point.
 */
#include "artwork/ArtworkRaster.h"
#include "artwork/PDFEditor.h"
#include "artwork/PdfDocument.h"
#include "artwork/PdfTestWriter.h"
#include "common/AppGlobals.h"
#include "document/Document.h"
#include "formats/RasterBytes.h"
#include "model/ByteBuffer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>

#include <memory>

namespace ka::testing {
namespace {

// A 200 x 100 pt page: on the layer "Art" a red process square (20..80 pt), Gold and Silver spot
// squares and a pure white spot "Paper"; on the layer "Cut" a thin blue rule. Together they span
// x 20..190 and y 20..80.
QByteArray SendFixturePdf()
{
    PdfTestWriter writer;
    // The layers become objects 1 and 2 in the order they are added. /Properties, /OCGs and /Order
    // refer to them by number, so another Add before these two would break the links.
    writer.Add("<< /Type /OCG /Name (Art) >>");
    writer.Add("<< /Type /OCG /Name (Cut) >>");
    PdfTestPage page;
    page.mediaBox = "[0 0 200 100]";
    page.resources =
        "<< /Properties << /A 1 0 R /C 2 0 R >> /ColorSpace << "
        "/Gold [/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.2 0.8 0.1] /N 1 >>] "
        "/Silver [/Separation /Silver /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0 0 0.3] /N 1 >>] "
        "/Paper [/Separation /Paper /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 1 1] /N 1 >>] "
        ">> >>";
    // The operand 1 of scn paints a spot at full tint, which gives its /C1 colour; /Paper has
    // white at both ends and stays white at any tint. The rule on /C covers x 20 to 190 and y 20
    // to 22.
    page.content = "/OC /A BDC 1 0 0 rg 20 20 60 60 re f\n"
                   "/Gold cs 1 scn 100 40 30 30 re f\n"
                   "/Silver cs 1 scn 140 40 30 30 re f\n"
                   "/Paper cs 1 scn 180 40 10 10 re f EMC\n"
                   "/OC /C BDC 0 0 1 rg 20 20 170 2 re f EMC";
    return PdfWithPages(writer, {page}, "/OCProperties << /OCGs [1 0 R 2 0 R] /D << /Order [1 0 R 2 0 R] >> >>");
}

QByteArray SendEmptyPagePdf()
{
    return OnePagePdf("");
}

struct SendSetup
{
    QSharedPointer<Document> document = QSharedPointer<Document>::create(false);
    std::unique_ptr<EditorLabelPacket> packet;
    uint id = 0;

    SendSetup(const QByteArray& front, const QByteArray& back, bool withSpotLayers, bool doubleSided = false)
    {
        Model model;
        Label label(QStringLiteral("Front"), doubleSided ? 8 : 0, 100, 50);
        if (withSpotLayers) {
            for (const char* spot : {"Silver", "Gold"}) {
                Layer layer(QString::fromLatin1(spot) + QStringLiteral(" layer"), Layer::EffectLayer);
                // This name ties the layer to its ink. The layer's own name, such as "Gold layer",
                // differs from it, so a match by layer name would find nothing.
                layer.spotMaskName = QString::fromLatin1(spot);
                label.AddLayer(layer);
            }
        }
        label.frontAIFile = QVector<unsigned char>(front.begin(), front.end());
        label.backAIFile = QVector<unsigned char>(back.begin(), back.end());
        model.labels.append(label);
        document->models.append(model);
        // The id is taken from the label inside the document, because LabelLayer looks the label
        // up there.
        id = document->models[0].labels[0].id;
        packet = std::make_unique<EditorLabelPacket>(5, 0);
        ByteBuffer buffer;
        document->WriteLabelDataSet(buffer, false);
        buffer.Rewind();
        EXPECT_TRUE(packet->Read(buffer));
    }
    // The reference points into the document's own layers. An unknown name is reported as a
    // failure and yields the first layer, so the label needs at least one.
    const Layer& LabelLayer(const QString& name) const
    {
        for (const Layer& layer : document->LabelById(id)->layers)
            if (layer.name == name)
                return layer;
        ADD_FAILURE() << name.toStdString();
        return document->LabelById(id)->layers[0];
    }
};

// Inflates the stored raster with python3's zlib: "<inflated length> <stream ended> <4 bytes at offset>".
QString SendInflateWithPython(const LayerArtwork& art, qint64 offset)
{
    const QString path = MakeTempFolder(QStringLiteral("send")) + QStringLiteral("/raster.z");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(art.artwork.constData(), art.artwork.size());
    file.close();
    QProcess python;
    // A decompressobj accepts a stream without a final block and reports that through eof, where
    // zlib.decompress would raise an error. It also keeps this check independent of the project's
    // own decoder.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys,zlib\n"
                                 "d=zlib.decompressobj(); out=d.decompress(open(sys.argv[1],'rb').read())\n"
                                 "o=int(sys.argv[2]); print(len(out), d.eof, ' '.join(str(b) for b in out[o:o+4]))"),
                  path, QString::number(offset)});
    EXPECT_TRUE(python.waitForFinished(30000));
    return QString::fromLatin1(python.readAllStandardOutput()).trimmed();
}

// The pixel of a colour raster over the page point (x, y), decoded as the views decode it.
QRgb SendPixelAt(const LayerArtwork& art, double xPt, double yPt)
{
    QImage image(int(art.rasterWidth), int(art.rasterHeight), QImage::Format_ARGB32);
    EXPECT_TRUE(FillImageFromBytes(QByteArray::fromRawData(art.artwork.constData(), art.artwork.size()), image, true));
    const double k = 72.0 / 25.4;
    // Here k is points per millimetre. For x = 115 in the fixture, (115 - 20) / 170 is about 0.56
    // of the width. PDF counts y upwards on the 100 pt page, hence 100 - y: y = 55 becomes 45, and
    // (45 - 20) / 60 is about 0.42 of the height.
    const double px = (xPt / k - art.artBounds.x()) / art.artBounds.width() * image.width();
    const double py = ((100.0 - yPt) / k - art.artBounds.y()) / art.artBounds.height() * image.height();
    return image.pixel(int(px), int(py));
}

class PDFEditorSend : public EmptySettingsTest
{
};

TEST_F(PDFEditorSend, LayersGetColourSeparationAndCutRastersInOrder)
{
    ASSERT_TRUE(QpdfAccepts(SendFixturePdf()));
    SendSetup setup(SendFixturePdf(), {}, true);
    // These settings must be in the packet before the editor is built from it. Index 1 makes "Cut"
    // the cut layer although it is switched off: its raster must still show the rule, and the
    // layer must be off afterwards.
    EditorLabelRecord& record = setup.packet->records[0];
    record.pdf.hasPdfMetaData = true;
    record.pdf.pdfLayers = {{"Art", true}, {"Cut", false}};
    record.pdf.cutLayerIndex = 1;
    PDFEditor editor(setup.document, *setup.packet, nullptr);
    ASSERT_EQ(editor.Tabs().size(), 1);
    // Compared byte for byte after sending, so that a change made for rendering, such as a layer's
    // visibility, cannot stay in the PDF unnoticed.
    const QByteArray before = editor.Tabs()[0].pdf->SaveToMemory();

    editor.ReceiveLabels(*setup.packet, 0);
    const PDFEditor::LabelTab& tab = editor.Tabs()[0];
    EXPECT_EQ(tab.pdf->SaveToMemory(), before) << "the editor's own PDF is unchanged";
    ASSERT_EQ(tab.pdf->GetLayers().size(), 2);
    EXPECT_TRUE(tab.pdf->GetLayers()[0].isOn);
    EXPECT_FALSE(tab.pdf->GetLayers()[1].isOn);

    const Layer& artwork = setup.LabelLayer(QStringLiteral("Artwork"));
    // Entry 0 is the render with the spot inks, entry 1 the one without them and entry 2 the cut
    // raster. The spot layers hold their separation and the cut raster, the cutout layer just the
    // latter.
    ASSERT_EQ(artwork.frontLayerArt.size(), 3);
    EXPECT_EQ(artwork.frontLayerArt[0].renderType, 2);
    EXPECT_EQ(artwork.frontLayerArt[1].renderType, 1);
    for (const char* name : {"Gold layer", "Silver layer"}) {
        const Layer& spot = setup.LabelLayer(QString::fromLatin1(name));
        ASSERT_EQ(spot.frontLayerArt.size(), 2) << name;
        EXPECT_EQ(spot.frontLayerArt[0].type, 4) << name;
        EXPECT_EQ(spot.frontLayerArt[0].numcolors, 2) << name;
        EXPECT_EQ(spot.frontLayerArt[0].renderType, 0) << name;
    }
    const Layer& cutout = setup.LabelLayer(QStringLiteral("Cutout"));
    ASSERT_EQ(cutout.frontLayerArt.size(), 1);
    const LayerArtwork& cut = cutout.frontLayerArt[0];
    EXPECT_EQ(artwork.frontLayerArt[2].artwork, cut.artwork) << "the cut raster comes last on every layer";

    // Bounds in millimetres; 1024 and 100 mm make 260 dpi.
    const LayerArtwork& colour = artwork.frontLayerArt[0];
    const double k = 72.0 / 25.4;
    EXPECT_NEAR(colour.artBounds.x(), 20 / k, 1e-3);
    EXPECT_NEAR(colour.artBounds.y(), 20 / k, 1e-3);
    EXPECT_NEAR(colour.artBounds.width(), 170 / k, 1e-3);
    EXPECT_NEAR(colour.artBounds.height(), 60 / k, 1e-3);
    EXPECT_NEAR(double(colour.rasterWidth), 170 * 260 / 72.0, 1.0);
    EXPECT_EQ(colour.type, 2);
    EXPECT_EQ(colour.numcolors, 4);

    // Pixel bytes are A R G B, sync-flushed without final block, width x height x bytes.
    const qint64 redPixel = (qint64(colour.rasterHeight) / 2 * colour.rasterWidth + colour.rasterWidth / 10) * 4;
    const QString inflated = SendInflateWithPython(colour, redPixel);
    EXPECT_EQ(inflated, QStringLiteral("%1 False 255 255 0 0").arg(colour.rasterWidth * colour.rasterHeight * 4));
    const LayerArtwork& gold = setup.LabelLayer(QStringLiteral("Gold layer")).frontLayerArt[0];
    EXPECT_TRUE(SendInflateWithPython(gold, 0).startsWith(QString::number(gold.rasterWidth * gold.rasterHeight * 2)
                                                          + QStringLiteral(" False")));

    // Render type 1 lacks both inks; type 2 has them; the cut raster shows only the rule.
    const QRgb goldIn2 = SendPixelAt(artwork.frontLayerArt[0], 115, 55);
    const QRgb silverIn2 = SendPixelAt(artwork.frontLayerArt[0], 155, 55);
    EXPECT_GT(qAlpha(goldIn2), 200);
    EXPECT_LT(qBlue(goldIn2), 150);
    EXPECT_GT(qAlpha(silverIn2), 200);
    for (double x : {115.0, 155.0}) {
        const QRgb without = SendPixelAt(artwork.frontLayerArt[1], x, 55);
        // Without the inks the spot may be transparent or nearly white; either counts as empty.
        EXPECT_TRUE(qAlpha(without) == 0 || (qRed(without) > 250 && qGreen(without) > 250 && qBlue(without) > 250))
            << x << " " << std::hex << without;
    }
    EXPECT_EQ(SendPixelAt(artwork.frontLayerArt[1], 50, 50), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(SendPixelAt(cut, 50, 50)), 0);
    EXPECT_EQ(qBlue(SendPixelAt(cut, 100, 21)), 255);

    // Spot colours: pure white "Paper" is left out.
    EditorLabelRecord spots;
    PDFEditor::CollectSpotColours(tab, spots);
    ASSERT_EQ(spots.spotColours.size(), 2u);
    EXPECT_EQ(spots.spotColours.count("Gold"), 1u);
    EXPECT_EQ(spots.spotColours.count("Silver"), 1u);
    EXPECT_EQ(spots.spotColours.count("Paper"), 0u);
}

TEST_F(PDFEditorSend, ResolutionFollowsTextureSizeAndTheByteLimit)
{
    struct Case
    {
        int textureSize;
        float width;
        int dpi;
    };
    // The texture size is divided by the width in inches: 1024 / (100 / 25.4) is about 260 and is
    // kept. 1024 at 40 mm gives 650 and 4096 at 100 mm gives 1040, both cut to 600; 2048 gives 520
    // and drops to 300.
    for (const Case& c : {Case{1024, 100, 260}, Case{1024, 40, 600}, Case{2048, 100, 300}, Case{4096, 100, 600}})
        EXPECT_EQ(int(ArtworkDpi(c.textureSize, c.width)), c.dpi) << c.textureSize << " " << c.width;
    EXPECT_EQ(LimitArtworkDpi(600, 200, 100), 600.0f);
    // 600 dpi makes 5 551 112 bytes of 200 x 100 pt; under 5 000 000 it steps down to 560.
    EXPECT_EQ(LimitArtworkDpi(600, 200, 100, 5000000), 560.0f);
    // At 570 dpi the page is 1583 x 791 pixels of 4 bytes, 5 008 612 in all. That is over 5 000
    // 000, which forces the further step to 560 above, but one byte under this limit.
    EXPECT_EQ(LimitArtworkDpi(600, 200, 100, 5008613), 570.0f);
}

TEST_F(PDFEditorSend, SidesShareSpotNamesAndTheFrontKeepsThePdfSettings)
{
    EditorLabelPacket set(5, 0);
    EditorLabelRecord front;
    front.labelId = 7;
    front.doubleSided = true;
    front.spotColours["Gold"] = {0.9f, 0.7f, 0.1f};
    EditorLabelRecord back = front;
    back.isBack = true;
    // Gold differs from the front's, so the checks can tell adding a missing name from overwriting
    // an existing one. The two sides belong together by labelId 7; the record with 8 gets nothing.
    back.spotColours = {{"Silver", {0.5f, 0.5f, 0.5f}}, {"Gold", {0.0f, 0.0f, 0.0f}}};
    EditorLabelRecord single;
    single.labelId = 8;
    single.spotColours["Blue"] = {0, 0, 1};
    set.records = {front, back, single};
    PDFEditor::ShareSpotColours(set);
    for (const EditorLabelRecord& r : {set.records[0], set.records[1]}) {
        ASSERT_EQ(r.spotColours.size(), 2u);
        EXPECT_EQ(r.spotColours.count("Silver"), 1u);
    }
    EXPECT_EQ(set.records[0].spotColours.at("Gold").red, 0.9f) << "a side keeps its own colour of a name";
    EXPECT_EQ(set.records[2].spotColours.size(), 1u);

    // A double-sided label with PDFs on both sides, sent by a hidden editor.
    PdfTestWriter writer;
    writer.Add("<< /Type /OCG /Name (L1) >>");
    PdfTestPage page;
    page.resources = "<< /Properties << /P1 1 0 R >> >>";
    page.content = "/OC /P1 BDC 1 0 0 rg 10 10 50 50 re f EMC";
    // /Order holds a text label and then a nested array, so one real layer gives two entries in
    // the stored list.
    const QByteArray grouped =
        PdfWithPages(writer, {page}, "/OCProperties << /OCGs [1 0 R] /D << /Order [(group) [1 0 R]] >> >>");
    SendSetup setup(grouped, SendFixturePdf(), false, true);
    setup.packet->records[0].pdf.overprintIsActive = true;
    setup.packet->records[0].pdf.xBackPos = 12;
    setup.packet->records[0].pdf.yBackPos = 3;
    PDFEditor editor(setup.document, *setup.packet, nullptr);
    ASSERT_EQ(editor.Tabs().size(), 2);
    ASSERT_TRUE(editor.Tabs()[1].isBack);
    EditorLabelPacket stored(5, 0);
    for (const PDFEditor::LabelTab& tab : editor.Tabs())
        stored.records.push_back(tab.record);
    // This clears the copy in the packet, not the editor's own record. The 99 is a stale value
    // that StorePdfSettings must replace with the 12 the editor was built with.
    stored.records[0].pdf = EditorPdfRecord();
    stored.records[0].pdf.xBackPos = 99;
    editor.StorePdfSettings(stored);
    const EditorPdfRecord& settings = stored.records[0].pdf;
    EXPECT_TRUE(settings.hasPdfMetaData);
    EXPECT_TRUE(settings.overprintIsActive);
    ASSERT_EQ(settings.pdfLayers.size(), 2u) << "group label and layer, no unknown entries";
    for (const EditorPdfRecord::Layer& layer : settings.pdfLayers)
        EXPECT_NE(layer.name, "unknown");
    EXPECT_EQ(settings.xBackPos, 12.0f);
    EXPECT_EQ(settings.yBackPos, 3.0f);
}

TEST_F(PDFEditorSend, EmptyPageGetsNoRasterAndSaysSo)
{
    SendSetup setup(SendEmptyPagePdf(), {}, false);
    PDFEditor editor(setup.document, *setup.packet, nullptr);
    // Listening starts after the editor is built, so messages from its construction do not count.
    // The last one is checked, as others may come before it.
    QSignalSpy status(setup.document.data(), &Document::updateStatus);
    editor.ReceiveLabels(*setup.packet, 0);
    EXPECT_TRUE(setup.LabelLayer(QStringLiteral("Artwork")).frontLayerArt.isEmpty());
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last()[0].toString(), QStringLiteral("No artwork on page"));
    EXPECT_TRUE(editor.IsSaved());
}

} // namespace
} // namespace ka::testing
