/*
 * Checks how a document exchanges labels with an artwork editor, both the bytes it writes and the
 * changes it makes from packets it receives. The fixture puts three labels on one model, and the
 * tests write records into a packet, take out the bytes, load them into a new buffer and pass that
 * to the document. What happened is read back from the document's labels and from a log of the
 * signals raised. The written bytes are compared with those of a separate Python script.
 * Distortion grids and visibility values are tested on the same fixture.
 */
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "model/SurfaceTestModels.h"
#include "model/ByteBuffer.h"
#include "model/EditorLabelPacket.h"

#include "support/EditorRecordSamples.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using ka::ByteBuffer;
using ka::Document;
using ka::EditorLabelPacket;
using ka::EditorLabelRecord;
using ka::EditorLayerRecord;
using ka::Label;
using ka::Layer;
using ka::testing::SignalLog;

// Uses the buffer's position as the length, so call it straight after writing, before anything
// moves the position. QByteArray copies the data, so the result stays valid when the buffer goes
// out of scope.
QByteArray BufferBytes(const ByteBuffer& buffer)
{
    return QByteArray(buffer.Data(), int(buffer.Position()));
}

void LoadBytes(ByteBuffer& buffer, const QByteArray& bytes)
{
    buffer.SetData(bytes.constData(), uint(bytes.size()));
}

// Builds its document in the constructor, so each test starts with the same three labels: index 0
// carries nearly every kind of data, index 1 is hidden, index 2 is bent.
class DocumentLabelExchange : public ka::testing::EmptySettingsTest
{
protected:
    DocumentLabelExchange() : document(ka::testing::DocumentWith({ka::testing::FileModel(QStringLiteral("pack"))}))
    {
        ka::Model& model = document->models[0];
        Label a(QStringLiteral("Front \u00e9"), Label::BaseArtwork | Label::DoubleSided, 120.5f, 60.25f);
        a.layers[0].spotMaskColor = QColor(255, 255, 255);
        // This layer depends on the spot colour "Gold" by name, and the same name is a key of
        // spotList below. An update that drops that key therefore takes the layer away. The
        // layer's own colour differs from the one in the list, so mixing up the two would show in
        // the bytes.
        Layer effect(QStringLiteral("Lack \u00e9"), Layer::EffectLayer);
        effect.spotMaskName = QStringLiteral("Gold");
        effect.spotMaskColor = QColor(255, 128, 0);
        // This is a local copy of the source; the new opacity reaches the material only through
        // SetSource.
        ka::Material::ColourSource opacity = effect.effectMaterial.Source(ka::Material::Opacity);
        opacity.SetValue(0.5f);
        effect.effectMaterial.SetSource(ka::Material::Opacity, opacity);
        a.layers.append(effect);
        a.horizGuides = {10.0f};
        a.vertGuides = {20.0f, 30.0f};
        a.shrinkGuides = {5.5f};
        a.spotList = {{QStringLiteral("Gold"), QColor(212, 175, 55)}, {QStringLiteral("Blue"), QColor(0, 0, 255)}};
        a.frontAIFile = {'a', 'b', 'c'};
        a.aiFileVersion = 24.0f;
        a.visibility = 2;
        a.pdfMetaData.hasPdfMetaData = true;
        a.pdfMetaData.pdflayers = {Label::LabelPDFLayerInfo(), Label::LabelPDFLayerInfo()};
        a.pdfMetaData.pdflayers[0].name = QStringLiteral("Cut");
        a.pdfMetaData.pdflayers[0].isOn = true;
        a.pdfMetaData.pdflayers[1].name = QStringLiteral("Text");
        a.pdfMetaData.overprintIsActive = true;
        a.pdfMetaData.xPos = 1;
        a.pdfMetaData.yPos = 2;
        a.pdfMetaData.xBackPos = 3;
        a.pdfMetaData.yBackPos = 4;
        a.pdfMetaData.cutLayerIndex = 0;
        Label hidden(QStringLiteral("Hidden"), 0, 10, 10);
        // Visibility 0 keeps this label out of VisibleLabelCount, which gives 2 for the three
        // labels; the values 2 and 3 of the others both count as visible.
        hidden.visibility = 0;
        Label c(QStringLiteral("Back"), 0, 35, 25);
        for (Layer& layer : c.layers)
            layer.spotMaskColor = QColor(255, 255, 255);
        // For a bent label, width and height hold the size after bending, here 40 x 30, while the
        // original fields keep the flat 35 x 25.
        c.width = 40;
        c.height = 30;
        c.originalWidth = 35;
        c.originalHeight = 25;
        c.bendAmount = 50;
        c.bendNudge = 2;
        c.backAIFile = {1, 2};
        c.visibility = 3;
        model.labels = {a, hidden, c};
    }

    // Returns a reference into the document's list, so calling it again after an update reads the
    // current state.
    const Label& LabelAt(int index) const { return document->models[0].labels[index]; }

    // A packet of one record for the label, read back by the document.
    QByteArray UpdatePacket(const EditorLabelRecord& record) const
    {
        EditorLabelPacket packet(5, 0);
        packet.records.push_back(record);
        ByteBuffer buffer;
        packet.Write(buffer);
        return BufferBytes(buffer);
    }
    // Sends one record along the whole path: written to a packet, loaded into a new buffer and
    // applied by the document. The sender's name given here appears in the status text when
    // nothing was applied, and the 2 ends up in the label's artSource.
    void Apply(const EditorLabelRecord& record, bool silent = false)
    {
        ByteBuffer buffer;
        LoadBytes(buffer, UpdatePacket(record));
        document->UpdateArtworkFromEditor(buffer, QStringLiteral("PackZ"), 2, silent);
    }
    QSharedPointer<Document> document;
};

// The expected bytes come from a second implementation in Python, so an error shared by the C++
// writer and reader would still be found. Five major versions with two flag values make ten
// comparisons.
TEST_F(DocumentLabelExchange, SentSetsEqualAnIndependentWriter)
{
    if (!ka::testing::HaveTool(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 is missing";
    // The script receives neither these preferences nor the CMYK switch as arguments, so changing
    // a value here that reaches the bytes means changing the script as well.
    Set(QStringLiteral("Preferences/textureSize"), 2048);
    Set(QStringLiteral("Preferences/systemUnits"), 3);
    document->handleCMYK0WhiteAsTransparent = true;
    const Label& a = LabelAt(0);
    const Label& c = LabelAt(2);
    const QString script = ka::testing::SourceDir() + QStringLiteral("/tests/document/label_exchange.py");
    for (const uint major : {1u, 2u, 3u, 4u, 5u}) {
        for (const bool flag : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "major " << major << " flag " << flag);
            // The version is a field of the document and not an argument of WriteLabelDataSet, so
            // it has to be set before each write.
            document->editorVersionMajor = major;
            ByteBuffer buffer;
            ASSERT_TRUE(document->WriteLabelDataSet(buffer, flag));
            QString output;
            // The fixture does not choose the identifiers, so the script must be told them. They
            // are positional: each label's identifier is followed by those of its two layers. The
            // hidden label is not passed.
            const QStringList arguments{script,
                                        QString::number(major),
                                        flag ? QStringLiteral("1") : QStringLiteral("0"),
                                        QString::number(a.id),
                                        QString::number(a.layers[0].id),
                                        QString::number(a.layers[1].id),
                                        QString::number(c.id),
                                        QString::number(c.layers[0].id),
                                        QString::number(c.layers[1].id)};
            ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("/usr/bin/python3"), arguments, &output), 0)
                << output.toStdString();
            // Both sides are compared as text. toHex gives lower-case digits without separators,
            // and the script has to print the same form; trimmed only takes off white space at the
            // ends, such as a final newline.
            EXPECT_EQ(BufferBytes(buffer).toHex().toStdString(), output.trimmed().toStdString());
        }
    }
    EXPECT_EQ(document->VisibleLabelCount(), 2);
}

// The steps build on one another: each update starts from the state the one before left, so their
// order matters.
TEST_F(DocumentLabelExchange, UpdatesApplyArtworkFilesSpotsAndPdfData)
{
    const Label& a = LabelAt(0);
    SignalLog log(document.data());
    // By identifier, and (identifier 0) by name and type; an unknown name changes no layer but is
    // artwork all the same.
    EditorLabelRecord record;
    record.labelId = qint32(a.id);
    record.layers.push_back(ka::testing::LayerWithFrontRaster(qint32(a.layers[0].id), "ignored", 9));
    record.layers.push_back(ka::testing::LayerWithFrontRaster(0, "Lack \xc3\xa9", 2));
    record.frontArtFile = {'n', 'e', 'w'};
    record.backArtFile = {'b'};
    record.artFileVersion = 25.0f;
    // 0.5 x 255 is 127.5 and is cut to 127, 1.0 becomes 255, and 255.0 is held at 255 instead of
    // being scaled to 65025.
    record.spotColours["Gold"] = {0.5f, 1.0f, 255.0f};
    record.pdf.hasPdfMetaData = true;
    record.pdf.xPos = 7;
    record.pdf.pdfLayers = {{"Only", true}};
    Apply(record);
    EXPECT_EQ(LabelAt(0).layers[0].frontLayerArt.size(), 1);
    EXPECT_EQ(LabelAt(0).layers[1].frontLayerArt.size(), 1);
    EXPECT_EQ(LabelAt(0).frontAIFile, (QVector<unsigned char>{'n', 'e', 'w'}));
    EXPECT_EQ(LabelAt(0).backAIFile, QVector<unsigned char>{'b'});
    EXPECT_FLOAT_EQ(LabelAt(0).aiFileVersion, 25.0f);
    EXPECT_EQ(LabelAt(0).artSource, 2);
    // 0 to 1 back to 0 to 255, an echoed 255 held at 255; without the keep flag the list is replaced.
    EXPECT_EQ(LabelAt(0).spotList, (QMap<QString, QColor>{{QStringLiteral("Gold"), QColor(127, 255, 255)}}));
    EXPECT_FLOAT_EQ(LabelAt(0).pdfMetaData.xPos, 7.0f);
    // The one PDF layer sent replaces the fixture's two. The size is asserted because the next
    // line indexes the list.
    ASSERT_EQ(LabelAt(0).pdfMetaData.pdflayers.size(), 1);
    EXPECT_EQ(LabelAt(0).pdfMetaData.pdflayers[0].name, QStringLiteral("Only"));
    // The layer operations announce their own changes; the update ends with these three.
    QStringList names = log.names();
    names.removeAll(QStringLiteral("artworkChanged"));
    EXPECT_EQ(names, (QStringList{"updateStatus", "allLabelMaterialsChanged", "aISaveDataUpdated"}));
    EXPECT_EQ(log.spy("updateStatus").at(0).at(0).toString(), QStringLiteral("Artwork updated successfully"));
    EXPECT_EQ(log.spy("updateStatus").at(0).at(1).toInt(), 3000);

    // An unknown layer name with identifier 0 still counts as artwork.
    log.clear();
    EditorLabelRecord unknown;
    unknown.labelId = qint32(a.id);
    unknown.layers.push_back(ka::testing::LayerWithFrontRaster(0, "Nothing", 1));
    // Keep merges the spot colours; the PDF data stays with keep set.
    unknown.isBack = true;
    // isBack is the field that acts as the keep flag. With it set, Gold stays and New joins it,
    // which makes two entries, and the xPos of 99 is not taken over. 0.2 x 255 gives the 51
    // expected below.
    unknown.spotColours["New"] = {0.0f, 0.2f, 1.0f};
    unknown.pdf.hasPdfMetaData = true;
    unknown.pdf.xPos = 99;
    Apply(unknown);
    EXPECT_EQ(log.spy("updateStatus").at(0).at(0).toString(), QStringLiteral("Artwork updated successfully"));
    EXPECT_EQ(LabelAt(0).spotList.size(), 2);
    EXPECT_EQ(LabelAt(0).spotList.value(QStringLiteral("New")), QColor(0, 51, 255));
    EXPECT_FLOAT_EQ(LabelAt(0).pdfMetaData.xPos, 7.0f);

    // A silent update that changes nothing says nothing but still tells the docks.
    log.clear();
    EditorLabelRecord quiet;
    quiet.labelId = qint32(a.id);
    // Needed for an update without changes: if it were unset, this record's empty spot list would
    // replace the label's list and take the effect layer along, as the next step does.
    quiet.isBack = true;
    Apply(quiet, true);
    EXPECT_EQ(log.names(), (QStringList{"allLabelMaterialsChanged", "aISaveDataUpdated"}));

    // Cleared sides go; a list replaced by none takes the effect layer of the gone colour with it,
    // which the user is told once.
    EditorLabelRecord clear;
    clear.labelId = qint32(a.id);
    EditorLayerRecord cleared;
    cleared.id = qint32(a.layers[0].id);
    cleared.clearFront = true;
    clear.layers.push_back(cleared);
    // The answer must be scripted before the update, because the message comes up during the call.
    // A silent update holds back the status text but not this message.
    ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    Apply(clear, true);
    EXPECT_TRUE(LabelAt(0).layers[0].frontLayerArt.isEmpty());
    EXPECT_TRUE(LabelAt(0).spotList.isEmpty());
    // Gold and New are both gone, so the effect layer that uses Gold goes too and the artwork
    // layer is left alone.
    ASSERT_EQ(LabelAt(0).layers.size(), 1);
    ASSERT_EQ(ka::testing::ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ka::testing::ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Effect Layer Error"));
    // The prompts are one shared instance, so the message recorded here would otherwise still be
    // there for later tests.
    ka::testing::ScriptedPrompts::Instance().Reset();

    // A bend the editor sends bends the label.
    EditorLabelRecord bend;
    bend.labelId = qint32(LabelAt(2).id);
    bend.isBack = true;
    // The fixture's bend is 50. The 30.7 sent ends up as 30, so the fraction is cut off and not
    // rounded to 31.
    bend.bendAmount = 30.7f;
    bend.bendNudge = 2.0f;
    Apply(bend, true);
    EXPECT_FLOAT_EQ(LabelAt(2).bendAmount, 30.0f);

    // A packet with wrong tags, or cut short, applies nothing.
    for (const QByteArray& bytes : {QByteArray("JUNKJUNKJUNKJUNK"), UpdatePacket(record).left(40)}) {
        log.clear();
        ByteBuffer buffer;
        LoadBytes(buffer, bytes);
        document->UpdateArtworkFromEditor(buffer, QStringLiteral("PackZ"), 2, false);
        EXPECT_EQ(log.spy("updateStatus").at(0).at(0).toString(), QStringLiteral("No Artwork sent from PackZ"));
        // The clearing step emptied this art, and the shortened packet was built from a record
        // with a raster for this very layer, so finding art here would mean that part of the
        // packet was applied.
        EXPECT_TRUE(LabelAt(0).layers[0].frontLayerArt.isEmpty());
    }
}

// AddLabelsFromEditor returns how many labels it added and reports an identifier through the
// pointer, writing 0 there when it added none.
TEST_F(DocumentLabelExchange, NewLabelsGoOnTheSelectedNodes)
{
    EditorLabelPacket packet(5, 0);
    EditorLabelRecord record;
    record.name = "From editor";
    record.width = 33;
    record.height = 22;
    record.frontArtFile = {'f'};
    record.backArtFile = {'b'};
    record.spotColours["Red"] = {1.0f, 0.0f, 0.0f};
    packet.records.push_back(record);
    ByteBuffer bytes;
    packet.Write(bytes);
    const QByteArray message = BufferBytes(bytes);
    // Loads the same message into a new buffer for each call, so the second call also reads it
    // from the start.
    const auto add = [&](uint* id) {
        ByteBuffer buffer;
        LoadBytes(buffer, message);
        return document->AddLabelsFromEditor(buffer, id, 2);
    };

    // Nothing selected: nothing added, no identifier.
    uint newId = 12345;
    EXPECT_EQ(add(&newId), 0);
    EXPECT_EQ(newId, 0u);
    EXPECT_EQ(document->models[0].labels.size(), 3);

    // A node with triangles: the label lands on its model with the record's name, size, front file
    // and spot colours; the model itself does not count as a node.
    const ka::Model& model = document->models[0];
    document->SetSelection({uint(model.Id()), uint(model.nodes[1].Id())}, {});
    // The log starts after the selection was made, so it holds only the signals of adding the
    // label.
    SignalLog log(document.data());
    EXPECT_EQ(add(&newId), 1);
    ASSERT_EQ(document->models[0].labels.size(), 4);
    const Label& added = document->models[0].labels.last();
    EXPECT_EQ(newId, added.id);
    EXPECT_EQ(added.name, QStringLiteral("From editor"));
    EXPECT_FLOAT_EQ(added.width, 33.0f);
    // The record above sets no gap distance; 10 is what a label added this way gets.
    EXPECT_FLOAT_EQ(added.gapJumpingDistance, 10.0f);
    EXPECT_EQ(added.validNodes, QVector<quint32>{quint32(model.nodes[1].Id())});
    EXPECT_EQ(added.frontAIFile, QVector<unsigned char>{'f'});
    // The record carries a back file too, but a new label does not take it, whereas an update of
    // an existing label does.
    EXPECT_TRUE(added.backAIFile.isEmpty());
    EXPECT_EQ(added.spotList.value(QStringLiteral("Red")), QColor(255, 0, 0));
    EXPECT_TRUE(log.names().contains(QStringLiteral("labelAdded")));

    // A packet without records adds nothing.
    EditorLabelPacket empty(5, 0);
    ByteBuffer none;
    empty.Write(none);
    const QByteArray emptyMessage = BufferBytes(none);
    ByteBuffer buffer;
    LoadBytes(buffer, emptyMessage);
    // newId still holds the identifier of the label added above, so the 0 expected next shows that
    // an empty packet resets it.
    EXPECT_EQ(document->AddLabelsFromEditor(buffer, &newId, 2), 0);
    EXPECT_EQ(newId, 0u);
}

// A flat mesh gives nothing to distort, so the first and last grid points must fall on opposite
// corners of the requested area.
TEST_F(DocumentLabelExchange, DistortionGridsOfAFlatLabel)
{
    // A label of 100 x 50 mapped at its size onto a flat mesh.
    ka::Model flat = ka::testing::SingleNodeModel(
        {ka::testing::GridMesh(17, 11, QVector3D(-3, 4, 7), QVector2D(100, 50), true)});
    Label label(QStringLiteral("Flat"), Label::BaseArtwork, 100, 50);
    flat.labels.append(label);
    // The node refers to its label by position in the model's list, not by identifier.
    flat.nodes[0].baseArtworkIndex = 0;
    document->models.append(flat);
    // The negative height makes y run downwards. The grid goes from (20, 40) to (20 + 60, 40 - 30)
    // = (80, 10), and 7 x 5 points put the last one at index 34.
    const QRectF area(20, 40, 60, -30);
    for (const int style : {0, 3}) {
        QVector<QPointF> points;
        document->LabelDistortionGrid(label.id, 7, 5, area, style, 1.0f, points);
        ASSERT_EQ(points.size(), 35) << style;
        EXPECT_NEAR(points[0].x(), 20.0, 1e-3);
        EXPECT_NEAR(points[0].y(), 40.0, 1e-3);
        EXPECT_NEAR(points[34].x(), 80.0, 1e-3);
        EXPECT_NEAR(points[34].y(), 10.0, 1e-3);
    }
    struct Case
    {
        uint labelId;
        int style;
        uint columns;
    };
    // Each case differs from a working call in one respect: style 1, style 2, a label that does
    // not exist, or 1001 columns.
    const Case empty[] = {{label.id, 1, 7}, {label.id, 2, 7}, {999999, 0, 7}, {label.id, 0, 1001}};
    for (const Case& c : empty) {
        // The list starts with a point in it, so an empty list afterwards shows that the call
        // cleared it.
        QVector<QPointF> points{QPointF(1, 1)};
        document->LabelDistortionGrid(c.labelId, c.columns, 5, area, c.style, 1.0f, points);
        EXPECT_TRUE(points.isEmpty()) << c.style << " " << c.columns;
    }
}

TEST_F(DocumentLabelExchange, VisibilityBySide)
{
    struct Case
    {
        int before;
        bool visible;
        bool bySide;
        int after;
    };
    // Without bySide the result is simply 1 or 0. With it the former value matters: showing turns
    // 2 into 1, 0 into 3 and 3 into 1, while hiding turns 1 into 2 and 3 into 0 and leaves 0 as it
    // is.
    const Case cases[] = {{1, true, false, 1}, {2, false, false, 0}, {0, true, false, 1}, {1, false, true, 2},
                          {2, true, true, 1},  {0, true, true, 3},   {0, false, true, 0}, {3, false, true, 0},
                          {3, true, true, 1}};
    SignalLog log(document.data());
    for (const Case& c : cases) {
        // Written straight to the label, so each case starts from its own value and not from the
        // result of the one before.
        document->models[0].labels[1].visibility = c.before;
        document->SetLabelVisibility(0, 1, c.visible, c.bySide);
        EXPECT_EQ(LabelAt(1).visibility, c.after) << c.before << c.visible << c.bySide;
    }
    // Neither label 9 nor model 4 exists, and both calls are ignored. The empty log also covers
    // the nine calls above, so changing the visibility raises none of the logged signals either.
    document->SetLabelVisibility(0, 9, true, false);
    document->SetLabelVisibility(4, 0, true, false);
    EXPECT_TRUE(log.names().isEmpty());
}

} // namespace
