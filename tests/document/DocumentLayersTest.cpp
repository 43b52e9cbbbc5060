/*
 * Tests how a document edits the layers of one label, along with the label's spot colours,
 * materials, origin and rear seal. Several tests are round trips: they make a change, take it back
 * and compare the layers, identifiers or cached images with what was there before. A signal log
 * shows which parts of the program each edit would notify. The last test makes sure that edits
 * through the document's lookups do not reach copies taken earlier.
 */
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace {

using ka::Document;
using ka::Label;
using ka::Layer;
using ka::testing::DocumentWith;
using ka::testing::FileModel;
using ka::testing::LayerIds;
using ka::testing::SignalLog;

// The spot name ties the layer to an entry in the label's spot list. SetLabelSpotList later uses
// it to find effect layers whose colour is gone.
Layer EffectLayer(const QString& name, const QString& spot)
{
    Layer layer(name, Layer::EffectLayer);
    layer.spotMaskName = spot;
    return layer;
}

class DocumentLayers : public ka::testing::EmptySettingsTest
{
protected:
    void SetUp() override
    {
        // Overriding SetUp replaces the one of the base class, so that has to be called here,
        // before the document is built.
        EmptySettingsTest::SetUp();
        ka::Model model = FileModel("Box");
        model.labels.append(Label("Front", 0, 40, 20));
        document = DocumentWith({model});
        labelId = document->models[0].labels[0].id;
    }
    // Looks the label up anew on each call, so it reads the document's current list even after an
    // edit has detached it from a shared copy.
    Label& label() { return document->models[0].labels[0]; }

    QSharedPointer<Document> document;
    uint labelId = 0;
};

// Both kinds of layer raise layerAdded and layerUpdate, but only an effect layer adds
// labelMaterialChanged.
TEST_F(DocumentLayers, InsertAnnouncesEffectLayersToTheMaterials)
{
    SignalLog log(document.data());
    const Layer plain(QStringLiteral("Varnish"), Layer::ArtworkLayer);
    const Layer effect = EffectLayer("Gloss", "Gold");
    document->InsertLayer(labelId, plain, 1);
    EXPECT_EQ(log.names(), (QStringList{"layerAdded", "layerUpdate"}));
    log.clear();
    document->InsertLayer(labelId, effect, 0);
    EXPECT_EQ(log.names(), (QStringList{"layerAdded", "layerUpdate", "labelMaterialChanged"}));
    // The label starts with an artwork and a cut-out layer. Varnish went in at 1 and Gloss at 0,
    // so the order is Gloss, artwork, Varnish, cut-out.
    EXPECT_EQ(LayerIds(label()).mid(0, 3), (QVector<uint>{effect.id, label().layers[1].id, plain.id}));
    log.clear();
    // Index 9 lies beyond the four layers and label 999999 does not exist. Both insertions are
    // dropped without a signal.
    document->InsertLayer(labelId, plain, 9);
    document->InsertLayer(999999, plain, 0);
    EXPECT_TRUE(log.names().isEmpty());
}

TEST_F(DocumentLayers, RemovedLayersGoBackExactly)
{
    // Two layers of one name and type: both go, both come back where they were.
    document->InsertLayer(labelId, EffectLayer("Gloss", "Gold"), 0);
    document->InsertLayer(labelId, EffectLayer("Gloss", "Silver"), 3);
    // The list is now Gloss, artwork, Matt, cut-out, Gloss, so the second Gloss has moved from
    // index 3 to 4.
    document->InsertLayer(labelId, EffectLayer("Matt", "Gold"), 2);
    const QVector<Layer> before = label().layers;
    const QVector<uint> ids = LayerIds(label());
    SignalLog log(document.data());
    QVector<Document::RemovedLayer> removed;
    document->RemoveLayer(labelId, "Gloss", Layer::EffectLayer, removed);
    ASSERT_EQ(removed.size(), 2);
    EXPECT_EQ(removed[0].index, 0);
    // Each index is the one at the moment of removal. The second Gloss stood at 4, but taking out
    // the first had already moved it to 3.
    EXPECT_EQ(removed[1].index, 3);
    EXPECT_EQ(log.names(), (QStringList{"layerChanged", "layerUpdate", "layerChanged", "layerUpdate"}));
    EXPECT_EQ(label().layers.size(), 3);
    // Must run backwards, undoing the last removal first. Going forwards, Gloss at 0 would push
    // the others along, and index 3 would then put the second Gloss before the cut-out instead of
    // after it.
    for (int i = removed.size() - 1; i >= 0; --i)
        document->InsertLayer(labelId, removed[i].layer, removed[i].index);
    EXPECT_EQ(label().layers, before);
    // Identifiers are checked on their own, so the test does not depend on whether comparing
    // layers takes them into account.
    EXPECT_EQ(LayerIds(label()), ids);

    // By identifier only the one layer goes.
    Document::RemovedLayer one;
    EXPECT_TRUE(document->RemoveLayerById(labelId, ids[0], &one));
    EXPECT_EQ(one.index, 0);
    EXPECT_EQ(one.layer.id, ids[0]);
    EXPECT_EQ(LayerIds(label()), ids.mid(1));
    EXPECT_FALSE(document->RemoveLayerById(labelId, ids[0], &one));
}

// Cached images are filed by side, position and kind, not by layer identifier. Moving a layer
// therefore has to exchange the images of the two positions, or each layer would be shown with the
// other's picture.
TEST_F(DocumentLayers, MovingThereAndBackRestoresOrderAndCachedImages)
{
    document->InsertLayer(labelId, EffectLayer("Gloss", "Gold"), 2);
    const QVector<uint> ids = LayerIds(label());
    // The four cache keys of each position, each with an image of its own colour.
    QMap<quint32, QImage>& cache = label().imageCache;
    int shade = 0;
    for (int position = 0; position < 3; ++position) {
        for (int kind : {1, 2}) {
            for (bool front : {true, false}) {
                QImage image(1, 1, QImage::Format_ARGB32);
                // The shade counts from 0 to 11 over the twelve images, so no two are equal and a
                // swapped pair cannot go unnoticed.
                image.fill(QColor(shade++, 0, 0));
                cache.insert(Label::ImageKey(front, position, kind), image);
            }
        }
    }
    const QMap<quint32, QImage> images = cache;
    // true moves a layer towards the start of the list and false towards the end. The first layer
    // cannot go further up nor the last further down; such a call returns false and changes
    // nothing.
    EXPECT_FALSE(document->MoveLayer(ids[0], true));
    EXPECT_FALSE(document->MoveLayer(ids[2], false));
    EXPECT_FALSE(document->MoveLayer(999999, true));
    EXPECT_EQ(LayerIds(label()), ids);

    EXPECT_TRUE(document->MoveLayer(ids[2], true));
    EXPECT_EQ(LayerIds(label()), (QVector<uint>{ids[0], ids[2], ids[1]}));
    // The layer went from position 2 to 1, so position 1 now has the images filed under 2, and
    // position 2 has those filed under 1. One front and one back image are checked here.
    EXPECT_EQ(cache.value(Label::ImageKey(true, 1, 2)), images.value(Label::ImageKey(true, 2, 2)));
    EXPECT_EQ(cache.value(Label::ImageKey(false, 2, 1)), images.value(Label::ImageKey(false, 1, 1)));
    EXPECT_TRUE(document->MoveLayer(ids[2], false));
    EXPECT_EQ(LayerIds(label()), ids);
    EXPECT_EQ(cache.keys(), images.keys());
    for (quint32 key : images.keys())
        EXPECT_EQ(cache.value(key), images.value(key)) << key;
}

TEST_F(DocumentLayers, ExchangingTwiceRestoresTheLayer)
{
    const Layer effect = EffectLayer("Gloss", "Gold");
    document->InsertLayer(labelId, effect, 0);
    QString name = "Foil";
    QString spot = "Silver";
    QColor colour(Qt::gray);
    ka::Material material(true, true);
    material.meta.name = "Foil material";
    uint flags = 1;
    float opacity = 0.5f;
    SignalLog log(document.data());
    // The call swaps the variables with the layer's own values: afterwards the layer is Foil, and
    // name and opacity hold the old Gloss and 1.0. Making the same call again with the same
    // variables therefore undoes it.
    document->ExchangeLayerData(effect.id, name, spot, colour, material, flags, opacity);
    const Layer& changed = label().layers[0];
    EXPECT_EQ(changed.name, "Foil");
    EXPECT_EQ(changed.spotMaskName, "Silver");
    EXPECT_EQ(changed.effectMaterial.meta.name, "Foil material");
    EXPECT_EQ(changed.flags, 1u);
    EXPECT_EQ(changed.effectOpacity, 0.5f);
    EXPECT_EQ(name, "Gloss");
    EXPECT_EQ(opacity, 1.0f);
    EXPECT_EQ(log.spy("layerChanged").at(0).at(0).toUInt(), labelId);
    document->ExchangeLayerData(effect.id, name, spot, colour, material, flags, opacity);
    EXPECT_EQ(label().layers[0], effect);
    EXPECT_EQ(label().layers[0].spotMaskColor, effect.spotMaskColor);

    // Starts at 1 so that a written result can be told from an untouched variable; an unknown
    // layer sets it to 0.
    uint holder = 1;
    document->LabelIdOfLayer(effect.id, &holder);
    EXPECT_EQ(holder, labelId);
    document->LabelIdOfLayer(999999, &holder);
    EXPECT_EQ(holder, 0u);
    ka::Material gold(false, false);
    gold.meta.name = "Gold";
    document->SetLayerEffectMaterial(effect.id, gold);
    EXPECT_EQ(document->LayerEffectMaterial(effect.id), gold);
    // An unknown layer gives a material equal to a newly made one, not an error.
    EXPECT_EQ(document->LayerEffectMaterial(999999), ka::Material(false, false));
}

TEST_F(DocumentLayers, SpotListsMergeAndRemoveEffectLayersWhoseColourIsGone)
{
    auto& prompts = ka::testing::ScriptedPrompts::Instance();
    label().spotList = {{"Gold", QColor(200, 160, 0)}};
    SignalLog log(document.data());
    // Nothing to check: no signal.
    document->SetLabelSpotList(labelId, {{"Gold", Qt::red}, {"Silver", Qt::gray}}, true);
    EXPECT_TRUE(log.names().isEmpty());
    // When merging, a colour already in the list wins: Gold keeps its old value although red was
    // sent, and only Silver is added.
    EXPECT_EQ(label().spotList.value("Gold"), QColor(200, 160, 0));
    EXPECT_EQ(label().spotList.value("Silver"), QColor(Qt::gray));
    EXPECT_EQ(document->LabelSpotList(labelId), label().spotList);
    EXPECT_TRUE(document->LabelSpotList(999999).isEmpty());

    // Two effect layers named alike: only the one whose colour is gone goes.
    const Layer gold = EffectLayer("Gloss", "Gold");
    const Layer silver = EffectLayer("Gloss", "Silver");
    const Layer foil = EffectLayer("Foil", "Silver");
    // Each layer goes in at 0, so they end up in reverse: Foil, the silver Gloss, the gold Gloss,
    // then the artwork and cut-out layers.
    for (const Layer& layer : {gold, silver, foil})
        document->InsertLayer(labelId, layer, 0);
    log.clear();
    prompts.AnswerMessage(ka::PromptButton::Ok);
    document->SetLabelSpotList(labelId, {{"Gold", Qt::yellow}}, false);
    EXPECT_EQ(LayerIds(label()).mid(0, 1), QVector<uint>{gold.id});
    // Foil and the silver Gloss are gone, leaving the gold Gloss, the artwork and the cut-out.
    EXPECT_EQ(label().layers.size(), 3);
    // Each of the two removed layers raises layerChanged and layerUpdate; the last two signals
    // come once for the whole operation.
    EXPECT_EQ(log.names(), (QStringList{"layerChanged", "layerUpdate", "layerChanged", "layerUpdate",
                                        "labelMaterialChanged", "layerUpdate"}));
    ASSERT_EQ(prompts.Messages().size(), 1);
    const ka::MessageRequest& message = prompts.Messages().first();
    EXPECT_EQ(message.title, "Effect Layer Error");
    EXPECT_EQ(message.icon, ka::PromptIcon::Critical);
    // The text for both layers is joined into one message, in the order in which they stood in the
    // list.
    EXPECT_EQ(message.text,
              "The Effect Layer: Foilcontains a spot color that no longer exists.\n\nThis layer will now be removed."
              "\n\nThe Effect Layer: Glosscontains a spot color that no longer exists.\n\nThis layer will now be "
              "removed.");

    // Replaced by an empty map: every effect layer goes, with one message.
    prompts.AnswerMessage(ka::PromptButton::Ok);
    document->SetLabelSpotList(labelId, {}, false);
    // Messages keeps the earlier one as well, so 2 means that this call showed a single message.
    EXPECT_EQ(prompts.Messages().size(), 2);
    for (const Layer& layer : label().layers)
        EXPECT_NE(layer.type, int(Layer::EffectLayer));
    EXPECT_EQ(label().layers.size(), 2);
}

TEST_F(DocumentLayers, RearSealDirectionsMirror)
{
    label().artLayoutDetails.rearFlapSize = 5;
    // A row holds the starting type, the type after flipping with true, and the type after then
    // flipping with false. The pairs are 1 and 7, 3 and 4, 5 and 6, 8 and 2. A type already on the
    // side asked for stays, as 7 does with true, and 9 belongs to no pair and never changes.
    const int table[][3] = {{1, 7, 1}, {3, 4, 3}, {5, 6, 5}, {8, 2, 8}, {7, 7, 1}, {9, 9, 9}};
    SignalLog log(document.data());
    for (const auto& row : table) {
        label().artLayoutDetails.rearFlapType = row[0];
        document->FlipRearSealDirection(labelId, true);
        EXPECT_EQ(label().artLayoutDetails.rearFlapType, row[1]) << row[0];
        document->FlipRearSealDirection(labelId, false);
        EXPECT_EQ(label().artLayoutDetails.rearFlapType, row[2]) << row[0];
    }
    // Six rows with two flips each make twelve signals, so the signal is raised even when the type
    // stays the same.
    EXPECT_EQ(log.names(), ka::testing::Repeated("labelMaterialChanged", 12));
    log.clear();
    label().artLayoutDetails.rearFlapType = 1;
    // A size of 0 or a type of 0 makes the call do nothing, and each is tried while the other
    // value is valid.
    label().artLayoutDetails.rearFlapSize = 0;
    document->FlipRearSealDirection(labelId, true);
    label().artLayoutDetails.rearFlapSize = 5;
    label().artLayoutDetails.rearFlapType = 0;
    document->FlipRearSealDirection(labelId, true);
    EXPECT_TRUE(log.names().isEmpty());
    EXPECT_EQ(label().artLayoutDetails.rearFlapType, 0);
}

TEST_F(DocumentLayers, MaterialsPlacementFilesAndDirections)
{
    ka::Material red(false, false);
    red.meta.name = "Red";
    const ka::Material front = label().labelFrontMaterial;
    ka::Material previous(true, true);
    SignalLog log(document.data());
    // The last argument picks the side: false sets the back material and leaves the front as it
    // was.
    document->SetLabelMaterial(labelId, red, previous, false);
    EXPECT_EQ(label().labelBackMaterial, red);
    EXPECT_EQ(label().labelFrontMaterial, front);
    EXPECT_EQ(log.names(), (QStringList{"labelMaterialChanged", "labelChanged"}));

    log.clear();
    const ka::Model& model = document->models[0];
    const Label::Origin origin(uint(model.nodes[1].Id()), uint(model.meshes[1].Id()), 0, 0.2f, 0.3f, 0.5f);
    // Set to true first, so the check below shows that a new origin makes the hash invalid.
    label().placementHashValid = true;
    document->SetLabelOrigin(labelId, origin, QVector3D(0, 0, 1));
    EXPECT_EQ(label().origin, origin);
    EXPECT_FALSE(label().placementHashValid);
    EXPECT_EQ(model.LabelWorldUp(label()), QVector3D(0, 0, 1));
    EXPECT_EQ(log.names(), (QStringList{"labelMoved", "updateView"}));

    // The 1 directs the bytes to the back file, and the 3 is stored as artSource.
    document->SetLabelArtworkFile(2.5f, labelId, {1, 2}, 1, 3);
    EXPECT_EQ(label().backAIFile, (QVector<unsigned char>{1, 2}));
    EXPECT_TRUE(label().frontAIFile.isEmpty());
    EXPECT_EQ(label().aiFileVersion, 2.5f);
    EXPECT_EQ(label().artSource, 3);
    document->SetLabelArtDirections(labelId, 2, 3);
    EXPECT_EQ(label().origArtDirection, 2);
    EXPECT_EQ(label().newArtDirection, 3);
}

TEST_F(DocumentLayers, EditsThroughLookupsLeaveCopiesAlone)
{
    // A command keeps copies that share their lists with the document until one side changes.
    const Layer gloss = EffectLayer("Gloss", "Gold");
    document->InsertLayer(labelId, gloss, 0);
    // Four copies are taken at different depths: the whole list, one model, one label and one
    // node. An edit must stay out of each of them.
    const QVector<ka::Model> models = document->models;
    const ka::Model model = document->models[0];
    const Label label = document->models[0].labels[0];
    const ka::Node node = document->models[0].nodes[1];
    // These lookups hand out pointers for writing. Every shared list on the way down, from models
    // to labels to layers, has to be detached first, or the new name would also appear in the
    // copies.
    document->LayerById(gloss.id)->name = "Changed";
    document->LabelById(labelId)->name = "Changed";
    document->NodeById(uint(node.Id()))->name = "Changed";
    document->MeshById(uint(model.meshes[0].Id()))->name = "Changed";
    document->ModelById(uint(model.Id()))->metadata.name = "Changed";
    document->models[0].labels[0].FindLayer(gloss.id)->spotMaskName = "Changed";
    document->models[0].labels[0].ArtworkLayer()->name = "Changed";
    // Kept as a plain number, so the expected value does not come from the copies being tested.
    const float level = node.modifiers[0].filllevel;
    document->models[0].nodes[1].FindModifier(ka::NodeModifier::LiquidFill)->filllevel = level + 1;
    for (const ka::Model& kept : {models[0], model}) {
        EXPECT_EQ(kept.labels[0].layers[0].name, "Gloss");
        EXPECT_EQ(kept.labels[0].layers[0].spotMaskName, "Gold");
        EXPECT_EQ(kept.labels[0].layers[1].name, "Artwork");
        EXPECT_EQ(kept.labels[0].name, "Front");
        EXPECT_EQ(kept.nodes[1].name, node.name);
        EXPECT_EQ(kept.nodes[1].modifiers[0].filllevel, level);
        EXPECT_EQ(kept.meshes[0].name, model.meshes[0].name);
        EXPECT_EQ(kept.metadata.name, "Box");
    }
    EXPECT_EQ(label.layers[0].name, "Gloss");
    EXPECT_EQ(node.modifiers[0].filllevel, level);
    // Shows that the edits did reach the document; without this, the checks on the copies would
    // also pass if nothing had been changed at all.
    EXPECT_EQ(document->models[0].labels[0].layers[0].name, "Changed");
    EXPECT_EQ(document->models[0].metadata.name, "Changed");
}

} // namespace
