/*
 * Tests editing labels on a document with two models: adding, inserting, removing, changing,
 * resizing and bending them, and setting their guides, layers and artwork. Labels are mostly made
 * with AddPlainLabel, edited through the document by identifier and then looked up to check their
 * fields. A signal log created or cleared just before a step shows what that step raised and in
 * which order. For bends, the compressed mask on the cut-out layer is inflated, here or by Python,
 * and its size or pixels are checked.
 */
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "formats/io/Compression.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

namespace {

using ka::Document;
using ka::Label;
using ka::Layer;
using ka::testing::DocumentWith;
using ka::testing::FileModel;
using ka::testing::NodeId;
using ka::testing::SignalLog;

// Adds a plain label of that name, flags and size to the first model.
uint AddPlainLabel(Document& document, const QString& name, int flags, float width = 40, float height = 20,
                   const QVector<uint>& validNodes = {})
{
    // The label goes to the model at index 0. The result is the new label's identifier, or 0 when
    // it cannot be added, for example because the model index is out of range.
    return document.AddLabel(0, name, flags, validNodes, true, width, height, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}, {}, {}, {});
}

// The bend mask a label's last cut-out layer holds, inflated; null when there is none.
QImage BendMask(const Label& label)
{
    // Searches from the end and stops at the first cut-out layer it meets. If that one does not
    // hold exactly one front artwork, the result is null and earlier layers are not tried.
    for (int i = label.layers.size() - 1; i >= 0; --i) {
        const Layer& layer = label.layers[i];
        if (layer.type != Layer::CutoutLayer)
            continue;
        if (layer.frontLayerArt.size() != 1)
            return QImage();
        const ka::LayerArtwork& art = layer.frontLayerArt.first();
        QVector<unsigned char> pixels;
        ka::UncompressBuffer(reinterpret_cast<const unsigned char*>(art.artwork.constData()), art.artwork.size(),
                             pixels);
        // Each pixel takes four bytes, so a mask of 256 x 136 must inflate to 139264 bytes. With
        // fewer, the QImage made below would read past the end of the array.
        if (pixels.size() != int(art.rasterWidth * art.rasterHeight * 4))
            return QImage();
        // A QImage made on existing memory does not own it. copy() gives the result its own
        // pixels; without it the image would point into the local vector, which is gone once the
        // function returns.
        return QImage(pixels.constData(), int(art.rasterWidth), int(art.rasterHeight), QImage::Format_ARGB32).copy();
    }
    return QImage();
}

// Each test gets its own document, and both models start without labels, which the label counts
// and indexes in the tests rely on.
class DocumentLabels : public ka::testing::EmptySettingsTest
{
protected:
    QSharedPointer<Document> document = DocumentWith({FileModel("Bottle"), FileModel("Can")});
};

TEST_F(DocumentLabels, BaseArtworkNamesAreMadeUniqueWithoutCaseAndLinkTheirNodes)
{
    const uint node = NodeId(document->models[0], 1);
    SignalLog log(document.data());
    const uint front = AddPlainLabel(*document, "Front", Label::BaseArtwork, 40, 20, {node});
    const uint second = AddPlainLabel(*document, "Front", Label::BaseArtwork);
    const uint plain = AddPlainLabel(*document, "Front", 0);
    EXPECT_EQ(document->LabelById(front)->name, "Front");
    EXPECT_EQ(document->LabelById(second)->name, "Front1");
    // Labels that are not base artwork may share a name.
    EXPECT_EQ(document->LabelById(plain)->name, "Front");
    // Front and Front1 are taken, and case is ignored, so front becomes front2 but keeps its own
    // spelling. Asking reserves nothing: Front2 is still free for the insertion further down.
    EXPECT_EQ(document->UniqueLabelName("front"), "front2");
    EXPECT_EQ(document->UniqueLabelName("Back"), "Back");
    // The node passed as valid was linked to the first label, at index 0. The second label named
    // no nodes and left that link alone.
    EXPECT_EQ(document->models[0].nodes[1].baseArtworkIndex, 0);
    EXPECT_EQ(document->NodesShowingLabel(front), QVector<uint>{node});
    // A base-artwork label has no cut-out layer.
    EXPECT_EQ(document->LabelById(front)->layers.size(), 1);
    EXPECT_EQ(document->LabelById(plain)->layers.size(), 2);
    EXPECT_EQ(log.names(), ka::testing::Repeated("labelAdded", 3));
    EXPECT_EQ(log.spy("labelAdded").at(1).at(0).toUInt(), second);

    log.clear();
    // The two models have the indexes 0 and 1, so 2 here and 5 below are out of range: both calls
    // return 0 and raise no signal.
    EXPECT_EQ(document->AddLabel(2, "Lost", 0, {}, true, 40, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}, {}, {}, {}), 0u);
    Label record("Front", Label::BaseArtwork, 10, 10);
    EXPECT_EQ(document->InsertLabel(5, record), 0u);
    EXPECT_TRUE(log.names().isEmpty());
    // Names are unique across the models: this record goes to the second one, yet Front and Front1
    // in the first make it Front2. The new name is written back into the record passed in.
    EXPECT_EQ(document->InsertLabel(1, record), record.id);
    EXPECT_EQ(record.name, "Front2");
    EXPECT_EQ(document->LabelCount(), 4);
}

// Nodes refer to labels by position, so removing or inserting a label must shift the links to
// later ones. Removing One sets node 0 to -1 and moves node 1 from 1 to 0; putting One back at 0
// gives 0 and 1 again.
TEST_F(DocumentLabels, InsertLabelAtKeepsLaterLabelsLinked)
{
    ka::Model& model = document->models[0];
    const uint first = AddPlainLabel(*document, "One", Label::BaseArtwork, 40, 20, {NodeId(model, 0)});
    const uint second = AddPlainLabel(*document, "Two", Label::BaseArtwork, 40, 20, {NodeId(model, 1)});
    // The label and its nodes must be saved before the removal. LabelById points into the
    // document, and once the links are cut, NodesShowingLabel can no longer tell which nodes
    // showed the label.
    const Label removed = *document->LabelById(first);
    const QVector<uint> showing = document->NodesShowingLabel(first);
    document->RemoveLabel(first, 0);
    EXPECT_EQ(model.nodes[0].baseArtworkIndex, -1);
    EXPECT_EQ(model.nodes[1].baseArtworkIndex, 0);
    document->InsertLabelAt(removed, 0, 0, &showing);
    EXPECT_EQ(model.labels[0].id, first);
    EXPECT_EQ(model.labels[1].id, second);
    EXPECT_EQ(model.nodes[0].baseArtworkIndex, 0);
    EXPECT_EQ(model.nodes[1].baseArtworkIndex, 1);
    // Always reported, even when nothing went.
    SignalLog log(document.data());
    document->RemoveLabel(999999, 0);
    EXPECT_EQ(log.names(), QStringList{"labelRemoved"});
}

TEST_F(DocumentLabels, EditReportsDoubleSidedChangesAndDropsTheBackArtwork)
{
    const uint id = AddPlainLabel(*document, "Wrap", Label::DoubleSided);
    // This is a reference to the document's own label, so the checks below see what ChangeLabel
    // did without another lookup.
    Label& label = *document->LabelById(id);
    label.backAIFile = {1, 2, 3};
    label.ArtworkLayer()->backLayerArt.append(ka::LayerArtwork());
    label.ArtworkLayer()->frontLayerArt.append(ka::LayerArtwork());
    SignalLog log(document.data());

    // The label stays double-sided here, so the plain labelChanged is raised and the back file
    // survives.
    document->ChangeLabel(id, "Renamed", 40, 20, {}, true, false, 0, true);
    EXPECT_EQ(log.names(), QStringList{"labelChanged"});
    EXPECT_EQ(label.name, "Renamed");
    EXPECT_EQ(label.backAIFile.size(), 3);

    log.clear();
    const uint node = NodeId(document->models[0], 1);
    // Now the label stops being double-sided. doubleSidedChanged takes the place of labelChanged,
    // even though the size and nodes change too, and the back file and back artwork go while the
    // front artwork stays.
    document->ChangeLabel(id, "Renamed", 50, 25, {node}, false, true, 2, false);
    EXPECT_EQ(log.names(), QStringList{"doubleSidedChanged"});
    EXPECT_TRUE(label.backAIFile.isEmpty());
    EXPECT_TRUE(label.ArtworkLayer()->backLayerArt.isEmpty());
    EXPECT_EQ(label.ArtworkLayer()->frontLayerArt.size(), 1);
    EXPECT_EQ(label.width, 50);
    EXPECT_EQ(label.height, 25);
    EXPECT_EQ(label.validNodes, QVector<uint>{node});
    // The comparison is with the whole value, so it also shows that DoubleSided was cleared.
    EXPECT_EQ(label.flags, int(Label::ShrinkSleeve));
    EXPECT_EQ(label.gapJumpingDistance, 2);
    EXPECT_FALSE(label.overlapRight);

    log.clear();
    document->ChangeLabel(999999, "Nobody", 1, 1, {}, true, false, 0, true);
    EXPECT_TRUE(log.names().isEmpty());
}

TEST_F(DocumentLabels, BendMasksAreMirroredAndStoredAtTheTextureSize)
{
    Set("Preferences/textureSize", 256);
    const uint up = AddPlainLabel(*document, "Up", 0, 40, 10);
    const uint down = AddPlainLabel(*document, "Down", 0, 40, 10);
    const uint beyond = AddPlainLabel(*document, "Beyond", 0, 40, 10);
    SignalLog log(document.data());
    // This call also selects the label, which is why selectionChanged comes first and the
    // selection holds just this identifier.
    document->SetLabelBend(up, 100, 2, true, true, false);
    EXPECT_EQ(log.names(), (QStringList{"selectionChanged", "bendChanged", "labelMaterialChanged", "updateView"}));
    EXPECT_EQ(document->Selection(), QVector<uint>{up});
    document->SetLabelBend(down, -100, 2, false, false, false);
    document->SetLabelBend(beyond, 250, 2, false, false, false);

    // Half a ring: inner radius 20, outer 30, and the margin of 2 all round.
    const Label& bent = *document->LabelById(up);
    // The flat width of 40 becomes the inner diameter, so the radii are 20 and 20 + 10 = 30. The
    // outer diameter of 60 plus a margin of 2 on both sides gives 64, and the outer radius of 30
    // plus the same margins gives 34.
    EXPECT_NEAR(bent.width, 60 + 4, 0.05);
    EXPECT_NEAR(bent.height, 30 + 4, 0.05);
    EXPECT_EQ(bent.originalWidth, 40);
    EXPECT_EQ(bent.originalHeight, 10);
    // GetWidth gives the flat width even while the width field holds the bent one.
    EXPECT_EQ(bent.GetWidth(), 40);

    const QImage upMask = BendMask(bent);
    ASSERT_FALSE(upMask.isNull());
    EXPECT_EQ(upMask.width(), 256);
    // The mask keeps the proportions of the bent label: 34 x 256 / 64 = 136 rows.
    EXPECT_NEAR(upMask.height(), 34 * 256 / 64, 1);
    // mirrored(false, true) swaps top and bottom only, so -100 gives the same arch upside down. A
    // bend of 250 is held at 100 and gives the same mask as that.
    EXPECT_EQ(BendMask(*document->LabelById(down)), upMask.mirrored(false, true));
    EXPECT_EQ(BendMask(*document->LabelById(beyond)), upMask);
    // An arch: the middle of the lower edge lies inside the inner circle, the lower corners of
    // the ring and the top of the arch are covered.
    const auto alphaAt = [&](const QImage& image, double x, double y) {
        return qAlpha(image.pixel(int(x * image.width() / 64), int(y * image.height() / 34)));
    };
    // The circles are centred at (32, 32), 2 above the lower edge. The four points lie about 1,
    // 25, 27 and 44 from there, and only 25 and 27 fall between the radii 20 and 30, so only those
    // two are covered.
    EXPECT_EQ(alphaAt(upMask, 32, 31), 0);
    EXPECT_EQ(alphaAt(upMask, 7, 31), 255);
    EXPECT_EQ(alphaAt(upMask, 32, 5), 255);
    EXPECT_EQ(alphaAt(upMask, 1, 1), 0);

    // Straight again: the original size comes back and the mask goes.
    document->SetLabelBend(up, 0, 0, false, false, false);
    EXPECT_EQ(bent.width, 40);
    EXPECT_EQ(bent.height, 10);
    // 0 is also what a label that was never bent has here, so straightening must clear the field
    // after giving the size back.
    EXPECT_EQ(bent.originalWidth, 0);
    EXPECT_TRUE(BendMask(bent).isNull());
}

TEST_F(DocumentLabels, BendMaskInflatesWithPythonToTheHighResolutionWidth)
{
    ASSERT_TRUE(ka::testing::HaveTool(QStringLiteral("python3"))) << "python3 is missing";
    // The largest texture size defers to the high-resolution one.
    Set("Preferences/textureSize", 4096);
    Set("Preferences/hiResTextureSize", 512);
    const uint id = AddPlainLabel(*document, "Sleeve", 0, 80, 30);
    document->SetLabelBend(id, 40, 0, false, false, false);
    const Label& label = *document->LabelById(id);
    // The cut-out is the last layer of a plain label, and the bend mask is its only front artwork.
    const ka::LayerArtwork& art = label.layers.last().frontLayerArt.first();
    EXPECT_EQ(art.rasterWidth, 512u);
    EXPECT_EQ(art.type, 4);
    EXPECT_EQ(art.numcolors, 4);
    EXPECT_EQ(art.artBounds, QRectF(0, 0, label.width, label.height));

    const QString path = ka::testing::MakeTempFolder("bend") + "/mask.z";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(art.artwork.constData(), art.artwork.size());
    file.close();
    QString output;
    // decompressobj does not raise an error when a stream stops early, so the exit code alone does
    // not prove that the mask is complete; the length compared below does.
    ASSERT_EQ(ka::testing::RunProgram("python3",
                                      {"-c",
                                       "import sys, zlib; d = zlib.decompressobj(); "
                                       "print(len(d.decompress(open(sys.argv[1], 'rb').read())))",
                                       path},
                                      &output),
              0)
        << output.toStdString();
    // The first factor is widened so that the product is calculated in 64 bits.
    EXPECT_EQ(output.trimmed().toLongLong(), qint64(art.rasterWidth) * art.rasterHeight * 4);
}

TEST_F(DocumentLabels, ResizingABentLabelRebuildsItsMask)
{
    Set("Preferences/textureSize", 128);
    const uint id = AddPlainLabel(*document, "Band", 0, 40, 10);
    document->SetLabelBend(id, 60, 1, false, false, false);
    const QImage before = BendMask(*document->LabelById(id));
    const float bentWidth = document->LabelById(id)->width;
    float oldWidth = 0, oldHeight = 0;
    SignalLog log(document.data());
    // The size passed in and the old size handed back are both the flat one: 40 x 10 comes back,
    // not the bent width. The bent size and the mask are then worked out again from the new height
    // of 30.
    document->SetLabelDimensions(id, 40, 30, &oldWidth, &oldHeight);
    EXPECT_EQ(oldWidth, 40);
    EXPECT_EQ(oldHeight, 10);
    const Label& label = *document->LabelById(id);
    EXPECT_EQ(label.originalHeight, 30);
    EXPECT_NE(BendMask(label), before);
    EXPECT_GT(label.width, bentWidth);
    EXPECT_EQ(log.names().last(), "updateView");
    EXPECT_TRUE(log.names().contains("bendChanged"));

    // The same bend again changes nothing unless forced.
    log.clear();
    document->SetLabelBend(id, 60, 1, false, true, false);
    EXPECT_TRUE(log.names().isEmpty());
}

TEST_F(DocumentLabels, LabelsThatCannotHoldAMaskStayStraightAndSaySo)
{
    // This label has no width to bend, and the next has no cut-out layer to hold a mask. Each is
    // refused with a status text of its own.
    const uint flat = AddPlainLabel(*document, "Flat", 0, 0, 10);
    const uint base = AddPlainLabel(*document, "Base", Label::BaseArtwork, 40, 10);
    SignalLog log(document.data());
    document->SetLabelBend(flat, 50, 0, false, true, false);
    document->SetLabelBend(base, 50, 0, false, true, false);
    EXPECT_EQ(log.names(), ka::testing::Repeated("updateStatus", 2));
    EXPECT_TRUE(log.spy("updateStatus").at(0).at(0).toString().contains("Flat"));
    EXPECT_TRUE(log.spy("updateStatus").at(1).at(0).toString().contains("cut-out"));
    for (uint id : {flat, base}) {
        const Label& label = *document->LabelById(id);
        // A refused bend must leave no trace, or the label would count as bent without having a
        // mask.
        EXPECT_EQ(label.bendAmount, 0);
        EXPECT_EQ(label.originalWidth, 0);
    }
}

TEST_F(DocumentLabels, RotationGuidesAndLayerArtwork)
{
    const uint id = AddPlainLabel(*document, "Front", 0);
    Label& label = *document->LabelById(id);
    float oldRotation = -1;
    document->SetLabelRotation(id, 30, &oldRotation);
    EXPECT_EQ(oldRotation, 0);
    EXPECT_EQ(label.rotation, 30);
    document->SetLabelHorizGuides(id, {1});
    document->SetLabelCartonGuides(id, {1, 2, 3, 4});
    document->SetLabelShrinkGuides(id, {5});
    EXPECT_EQ(label.horizGuides, QVector<float>{1});
    EXPECT_EQ(label.cartonGuides, (QVector<float>{1, 2, 3, 4}));
    EXPECT_EQ(label.shrinkGuides, QVector<float>{5});

    SignalLog log(document.data());
    const Layer gloss(QStringLiteral("Gloss"), Layer::EffectLayer);
    document->AddLayer(id, gloss);
    // AddLayer puts the layer at the front of the list and keeps its identifier, which the calls
    // below use.
    EXPECT_EQ(label.layers.first().id, gloss.id);
    EXPECT_EQ(log.names(), (QStringList{"layerChanged", "layerUpdate"}));

    log.clear();
    ka::LayerArtwork art;
    art.artwork = {'x'};
    art.artBounds = QRectF(0, 0, 10, 10);
    // The last argument picks the side, false for the back, as it does in ClearLayerArtwork.
    document->SetLayerArtwork(id, gloss.id, {art}, false);
    EXPECT_EQ(label.layers.first().backLayerArt.size(), 1);
    document->ClearLayerArtwork(gloss.id, true); // nothing on the front: no signal
    document->ClearLayerArtwork(gloss.id, false);
    EXPECT_TRUE(label.layers.first().backLayerArt.isEmpty());
    EXPECT_EQ(log.names(), ka::testing::Repeated("artworkChanged", 2));

    // The editors' rasters on the cut-out: it clips the label to their bounds.
    ka::EditorArtworkRecord cut;
    cut.artwork = {'c'};
    cut.x = 10;
    cut.width = 20;
    cut.height = 20;
    const uint cutout = label.layers.last().id;
    document->SetLayerArtwork(id, cutout, QVector<ka::EditorArtworkRecord>{cut}, true);
    EXPECT_EQ(label.layers.last().frontLayerArt.size(), 1);
    // The clip region is given as fractions of the 40 x 20 label: 10 / 40 = 0.25 from the left, 20
    // / 40 = 0.5 wide and 20 / 20 = 1 high. Clearing the cut-out takes the clip away again.
    EXPECT_EQ(label.clipregion, QRectF(0.25, 0, 0.5, 1));
    document->ClearLayerArtwork(cutout, true);
    EXPECT_EQ(label.clipregion, QRectF());
}

} // namespace
