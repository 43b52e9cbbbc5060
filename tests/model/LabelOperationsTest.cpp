#include "model/Label.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

using ka::Label;
using ka::Layer;
using namespace ka::testing;

constexpr int kSlotA = Label::kWholeLabelSlotA;
constexpr int kSlotB = Label::kWholeLabelSlotB;

// A cached image that tells which entry it was made for.
QImage Tagged(int tag)
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(QColor::fromRgb(QRgb(0xFF000000u | quint32(tag))));
    return image;
}

int TagOf(const QImage& image)
{
    return int(image.pixel(0, 0) & 0xFFFFFFu);
}

// The cache as key -> tag.
QMap<quint32, int> Tags(const Label& label)
{
    QMap<quint32, int> tags;
    for (auto it = label.imageCache.constBegin(); it != label.imageCache.constEnd(); ++it)
        tags.insert(it.key(), TagOf(it.value()));
    return tags;
}

void Cache(Label& label, bool front, int index, int type, int tag)
{
    label.imageCache.insert(Label::ImageKey(front, index, type), Tagged(tag));
}

// A label with an artwork layer on top, an effect layer and a cut-out layer, every layer image
// cached on both sides, and the four whole-label slots.
Label CachedLabel()
{
    Label label(QStringLiteral("cached"), 0, 100, 50);
    label.layers.insert(1, Layer(QStringLiteral("Gloss"), Layer::EffectLayer));
    int tag = 1;
    for (bool front : {true, false}) {
        for (int i = 0; i < label.layers.size(); ++i)
            Cache(label, front, i, label.layers[i].type, tag++);
        Cache(label, front, kSlotA, 0, tag++);
        Cache(label, front, kSlotB, 0, tag++);
    }
    return label;
}

TEST(LabelOperationsTest, ImageKeys)
{
    EXPECT_EQ(Label::ImageKey(true, 2, 1), 0x80000000u + 2 * 256 + 1);
    EXPECT_EQ(Label::ImageKey(true, kSlotA, 0), 0x80FFFF00u);
    EXPECT_EQ(Label::ImageKey(true, kSlotB, 0), 0x80FFFE00u);
    EXPECT_EQ(Label::ImageKey(false, kSlotA, 0), 0x00FFFF00u);
    EXPECT_EQ(Label::ImageKey(false, 3, 3), 0x00000303u);
}

// Adding, inserting and removing layers move the cached images with their layers; the whole-label
// slots stay unless the layer that came or went is an effect layer.
TEST(LabelOperationsTest, LayerChangesRenumberTheImageCache)
{
    {
        Label label;
        Cache(label, true, 0, 1, 10);
        Cache(label, false, 1, 3, 11);
        Cache(label, true, kSlotA, 0, 12);
        Cache(label, false, kSlotB, 0, 13);
        label.AddLayer(Layer(QStringLiteral("Artwork"), Layer::ArtworkLayer));
        const QMap<quint32, int> expected{{Label::ImageKey(true, 1, 1), 10},
                                          {Label::ImageKey(false, 2, 3), 11},
                                          {Label::ImageKey(true, kSlotA, 0), 12},
                                          {Label::ImageKey(false, kSlotB, 0), 13}};
        EXPECT_EQ(Tags(label), expected);
        EXPECT_EQ(label.layers.first().name, QStringLiteral("Artwork"));
        label.AddLayer(Layer(QStringLiteral("Foil"), Layer::EffectLayer));
        const QMap<quint32, int> noSlots{{Label::ImageKey(true, 2, 1), 10}, {Label::ImageKey(false, 3, 3), 11}};
        EXPECT_EQ(Tags(label), noSlots);
    }
    {
        // Insert at 1 of three layers: index 0 stays, 1 and 2 move up; the count appends.
        Label label = CachedLabel();
        const QMap<quint32, int> before = Tags(label);
        Layer extra(QStringLiteral("Varnish"), Layer::ArtworkLayer);
        EXPECT_TRUE(label.InsertLayer(1, extra));
        EXPECT_EQ(label.layers[1].id, extra.id);
        QMap<quint32, int> tags = Tags(label);
        EXPECT_EQ(tags.value(Label::ImageKey(true, 0, 1)), before.value(Label::ImageKey(true, 0, 1)));
        EXPECT_EQ(tags.value(Label::ImageKey(true, 2, 2)), before.value(Label::ImageKey(true, 1, 2)));
        EXPECT_EQ(tags.value(Label::ImageKey(false, 3, 3)), before.value(Label::ImageKey(false, 2, 3)));
        EXPECT_FALSE(tags.contains(Label::ImageKey(true, 1, 2)));
        EXPECT_EQ(tags.value(Label::ImageKey(true, kSlotA, 0)), before.value(Label::ImageKey(true, kSlotA, 0)));
        EXPECT_EQ(tags.size(), before.size());

        EXPECT_TRUE(label.InsertLayer(label.layers.size(), Layer(QStringLiteral("Last"), Layer::ArtworkLayer)));
        EXPECT_EQ(label.layers.last().name, QStringLiteral("Last"));
        const QVector<Layer> layers = label.layers;
        for (int bad : {int(layers.size()) + 1, -1}) {
            EXPECT_FALSE(label.InsertLayer(bad, extra));
            EXPECT_EQ(label.layers, layers);
            EXPECT_EQ(Tags(label), tags);
        }
    }
    {
        // Removing the effect layer at 1: its images and the whole-label slots go, 2 falls to 1.
        Label label = CachedLabel();
        const QMap<quint32, int> before = Tags(label);
        EXPECT_FALSE(label.RemoveLayer(0xFFFFFFF0u));
        EXPECT_EQ(Tags(label), before);
        EXPECT_TRUE(label.RemoveLayer(label.layers[1].id));
        const QMap<quint32, int> expected{
            {Label::ImageKey(true, 0, 1), before.value(Label::ImageKey(true, 0, 1))},
            {Label::ImageKey(true, 1, 3), before.value(Label::ImageKey(true, 2, 3))},
            {Label::ImageKey(false, 0, 1), before.value(Label::ImageKey(false, 0, 1))},
            {Label::ImageKey(false, 1, 3), before.value(Label::ImageKey(false, 2, 3))}};
        EXPECT_EQ(Tags(label), expected);
        // The last layer too: its entries go, the others keep theirs.
        EXPECT_TRUE(label.RemoveLayer(label.layers[1].id));
        EXPECT_EQ(Tags(label).keys(), (QList<quint32>{Label::ImageKey(false, 0, 1), Label::ImageKey(true, 0, 1)}));
    }
    {
        Label only;
        only.layers = {Layer(QStringLiteral("Artwork"), Layer::ArtworkLayer)};
        Cache(only, true, 0, 1, 5);
        Cache(only, false, 0, 1, 6);
        EXPECT_TRUE(only.RemoveLayer(only.layers[0].id));
        EXPECT_TRUE(only.layers.isEmpty());
        EXPECT_TRUE(only.imageCache.isEmpty());
    }
}

// A removed layer put back as it went brings its images and the whole-label slots back with it:
// the label is as before the removal, also when images were made while the layer was out.
TEST(LabelOperationsTest, ARemovedLayerRestoredBringsBackItsImages)
{
    for (int index : {0, 1, 2}) {
        SCOPED_TRACE(index);
        Label label = CachedLabel();
        const QMap<quint32, int> before = Tags(label);
        const QVector<Layer> layers = label.layers;
        Label::TakenLayer taken;
        ASSERT_TRUE(label.RemoveLayer(label.layers[index].id, &taken));
        EXPECT_EQ(taken.index, index);
        EXPECT_EQ(taken.layer.id, layers[index].id);
        // Made while the layer was out: a whole-label image of the label without it.
        Cache(label, true, kSlotA, 0, 99);
        EXPECT_FALSE(label.RestoreLayer({taken.layer, int(label.layers.size()) + 1, taken.images}));
        ASSERT_TRUE(label.RestoreLayer(taken));
        EXPECT_EQ(label.layers, layers);
        QMap<quint32, int> expected = before;
        if (layers[index].type != Layer::EffectLayer)
            expected.insert(Label::ImageKey(true, kSlotA, 0), 99); // of the label as it stands
        EXPECT_EQ(Tags(label), expected);
    }
    // An effect layer whose slots were not cached when it went: none made without it survive.
    Label label = CachedLabel();
    for (quint32 key : {Label::ImageKey(true, kSlotA, 0), Label::ImageKey(false, kSlotB, 0)})
        label.imageCache.remove(key);
    const QMap<quint32, int> before = Tags(label);
    Label::TakenLayer taken;
    ASSERT_TRUE(label.RemoveLayer(label.layers[1].id, &taken));
    Cache(label, false, kSlotB, 0, 98);
    ASSERT_TRUE(label.RestoreLayer(taken));
    EXPECT_EQ(Tags(label), before);
}

TEST(LabelOperationsTest, SwapsExchangeLayersAndTheirImages)
{
    Label label = CachedLabel();
    const QMap<quint32, int> before = Tags(label);
    const QVector<Layer> layers = label.layers;
    EXPECT_TRUE(label.SwapLayers(1, 1));
    EXPECT_FALSE(label.SwapLayers(0, label.layers.size()));
    EXPECT_FALSE(label.SwapLayers(-1, 0));
    EXPECT_EQ(label.layers, layers);
    EXPECT_EQ(Tags(label), before);

    ASSERT_TRUE(label.SwapLayers(0, 2));
    EXPECT_EQ(label.layers[0].id, layers[2].id);
    EXPECT_EQ(label.layers[2].id, layers[0].id);
    const QMap<quint32, int> tags = Tags(label);
    // Keys keep the type byte: layer 0's type-1 image now sits at index 2, and the other way.
    EXPECT_EQ(tags.value(Label::ImageKey(true, 2, 1)), before.value(Label::ImageKey(true, 0, 1)));
    EXPECT_EQ(tags.value(Label::ImageKey(false, 0, 3)), before.value(Label::ImageKey(false, 2, 3)));
    EXPECT_FALSE(tags.contains(Label::ImageKey(true, 0, 1)));
    EXPECT_EQ(tags.value(Label::ImageKey(true, 1, 2)), before.value(Label::ImageKey(true, 1, 2)));
    EXPECT_EQ(tags.size(), before.size());

    Label two;
    Cache(two, true, 0, 1, 7);
    two.SwapLayerImages(Label::ImageKey(true, 0, 1), Label::ImageKey(true, 5, 1));
    EXPECT_EQ(Tags(two), (QMap<quint32, int>{{Label::ImageKey(true, 5, 1), 7}}));
    two.SwapLayerImages(Label::ImageKey(true, 1, 1), Label::ImageKey(true, 2, 1));
    EXPECT_EQ(Tags(two).size(), 1);
}

TEST(LabelOperationsTest, ArtworkChangesDropTheImagesMadeFromIt)
{
    ka::EditorArtworkRecord raster;
    raster.x = 10;
    raster.y = 5;
    raster.width = 50;
    raster.height = 25;
    {
        // New front cut-out artwork sets the clip region in fractions of the label's size.
        Label label = CachedLabel();
        label.PlacementHash();
        label.SetLayerArtwork({raster}, 2, 0);
        EXPECT_EQ(label.layers[2].frontLayerArt.size(), 1);
        EXPECT_EQ(label.clipregion, QRectF(0.1, 0.1, 0.5, 0.5));
        EXPECT_FALSE(label.placementHashValid);
        EXPECT_FALSE(label.imageCache.contains(Label::ImageKey(true, 2, 3)));
        EXPECT_TRUE(label.imageCache.contains(Label::ImageKey(false, 2, 3)));
        EXPECT_TRUE(label.imageCache.contains(Label::ImageKey(true, kSlotA, 0)));

        // Fresh artwork on the artwork layer keeps the cut-out's clip region.
        label.PlacementHash();
        label.SetLayerArtwork({raster}, 0, 0);
        EXPECT_EQ(label.clipregion, QRectF(0.1, 0.1, 0.5, 0.5));
        EXPECT_TRUE(label.placementHashValid);
        EXPECT_FALSE(label.imageCache.contains(Label::ImageKey(true, 0, 1)));
        EXPECT_TRUE(label.imageCache.contains(Label::ImageKey(false, 0, 1)));

        // Effect artwork on the back drops the back's whole-label slots only.
        label.SetLayerArtwork({raster}, 1, 1);
        EXPECT_EQ(label.layers[1].backLayerArt.size(), 1);
        EXPECT_FALSE(label.imageCache.contains(Label::ImageKey(false, 1, 2)));
        EXPECT_FALSE(label.imageCache.contains(Label::ImageKey(false, kSlotA, 0)));
        EXPECT_FALSE(label.imageCache.contains(Label::ImageKey(false, kSlotB, 0)));
        EXPECT_TRUE(label.imageCache.contains(Label::ImageKey(true, kSlotA, 0)));

        const QMap<quint32, int> before = Tags(label);
        label.SetLayerArtwork({raster}, 3, 0);
        EXPECT_EQ(Tags(label), before);

        // Clearing the cut-out ends the clipping.
        label.ClearCutouts();
        EXPECT_TRUE(label.layers[2].frontLayerArt.isEmpty());
        EXPECT_EQ(label.clipregion, QRectF());
    }
    {
        Label label = CachedLabel();
        label.layers[1].frontLayerArt.append(ka::LayerArtwork());
        label.ClearLayerArtwork(label.layers[1].id, true);
        EXPECT_TRUE(label.layers[1].frontLayerArt.isEmpty());
        EXPECT_FALSE(label.imageCache.contains(Label::ImageKey(true, 1, 2)));
        EXPECT_FALSE(label.imageCache.contains(Label::ImageKey(true, kSlotA, 0)));
        EXPECT_TRUE(label.imageCache.contains(Label::ImageKey(false, kSlotA, 0)));
        EXPECT_TRUE(label.imageCache.contains(Label::ImageKey(true, 0, 1)));

        label.layers[0].backLayerArt.append(ka::LayerArtwork());
        label.ClearBackArtwork();
        EXPECT_TRUE(label.layers[0].backLayerArt.isEmpty());
        for (quint32 key : label.imageCache.keys())
            EXPECT_TRUE(key & 0x80000000u) << std::hex << key;
        EXPECT_FALSE(label.imageCache.isEmpty());
    }
    {
        Label label;
        label.SetArtworkFile({1, 2, 3}, true, 2.5f, 4);
        EXPECT_EQ(label.backAIFile, (QVector<unsigned char>{1, 2, 3}));
        EXPECT_TRUE(label.frontAIFile.isEmpty());
        EXPECT_EQ(label.aiFileVersion, 2.5f);
        EXPECT_EQ(label.artSource, 4);
    }
}

TEST(LabelOperationsTest, ColourAdjustmentsDropTheAdjustedArtworkImages)
{
    Label label = CachedLabel();
    label.brightness = 0.3f;
    label.SetBrightness(0.3f);
    EXPECT_FALSE(label.imageCache.contains(Label::ImageKey(true, 0, 1)));
    EXPECT_FALSE(label.imageCache.contains(Label::ImageKey(false, 0, 1)));
    EXPECT_EQ(label.imageCache.size(), CachedLabel().imageCache.size() - 2);
    label = CachedLabel();
    label.SetHue(10);
    label.SetContrast(2);
    label.SetSaturation(0.5f);
    EXPECT_EQ(label.hue, 10.0f);
    EXPECT_EQ(label.contrast, 2.0f);
    EXPECT_EQ(label.saturation, 0.5f);
    EXPECT_FALSE(label.imageCache.contains(Label::ImageKey(true, 0, 1)));
}

TEST(LabelOperationsTest, SizeOfBentAndFlatLabels)
{
    Label label;
    label.originalWidth = 100;
    label.bendAmount = 20;
    label.width = 70;
    EXPECT_EQ(label.GetWidth(), 100.0f);
    label.PlacementHash();
    label.SetWidth(80);
    EXPECT_EQ(label.originalWidth, 80.0f);
    EXPECT_EQ(label.width, 70.0f);
    EXPECT_FALSE(label.placementHashValid);
    // Height has no original size here: it goes to height.
    label.SetHeight(30);
    EXPECT_EQ(label.height, 30.0f);
    EXPECT_EQ(label.GetHeight(), 30.0f);

    label.bendAmount = 0;
    label.SetWidth(60);
    EXPECT_EQ(label.width, 60.0f);
    EXPECT_EQ(label.originalWidth, 80.0f);
    EXPECT_EQ(label.GetWidth(), 60.0f);

    label.bendAmount = 20;
    label.SetSize(11, 12);
    EXPECT_EQ(label.width, 11.0f);
    EXPECT_EQ(label.height, 12.0f);
    EXPECT_EQ(label.originalWidth, 80.0f);
}

// The placement hash follows the placement members only, and is computed again after a change.
TEST(LabelOperationsTest, PlacementHash)
{
    Label label;
    label.origin = Label::Origin(12345, 678, 9, 0.25f, 0.5f, 0.25f);
    label.width = 80;
    label.height = 40.5f;
    label.rotation = 90;
    label.clipregion = QRectF(0.125, 0.25, 0.5, 0.5);
    label.overlapRight = true;
    const quint32 hash = label.PlacementHash();
    EXPECT_TRUE(label.placementHashValid);

    // python3 is installed by scripts/setup: without it this check must fail, not pass unseen.
    ASSERT_TRUE(HaveTool(QStringLiteral("python3"))) << "python3 is missing";
    {
        // The 14 floats, little-endian, hashed by the independent MurmurHash3 of archive_walk.py.
        const QString script = QStringLiteral(
            "import sys, struct; sys.path.insert(0, sys.argv[1]); from archive_walk import murmur3; "
            "print(murmur3(struct.pack('<14f', 12345, 678, 9, 0.25, 0.5, 0.25, 80, 40.5, 90, "
            "0.125, 0.25, 0.625, 0.75, 1.0)))");
        QString output;
        ASSERT_EQ(RunProgram(QStringLiteral("python3"), {QStringLiteral("-c"), script,
                                                         SourceDir() + QStringLiteral("/tests/model")},
                             &output),
                  0)
            << output.toStdString();
        EXPECT_EQ(output.trimmed().toULongLong(), hash);
    }

    // Not a placement member: the cached value stays.
    label.name = QStringLiteral("renamed");
    label.SetOverlapRight(true);
    EXPECT_TRUE(label.placementHashValid);
    EXPECT_EQ(label.PlacementHash(), hash);
    label.SetOverlapRight(false);
    EXPECT_FALSE(label.placementHashValid);
    const quint32 other = label.PlacementHash();
    EXPECT_NE(other, hash);
    label.SetRotation(45);
    EXPECT_FALSE(label.placementHashValid);
    const quint32 turned = label.PlacementHash();
    EXPECT_NE(turned, other);

    // A model copy renumbers the origin: the hash follows; other identifiers leave it.
    label.RemapIds({{1, 2}});
    EXPECT_TRUE(label.placementHashValid);
    label.RemapIds({{12345, 54321}});
    EXPECT_FALSE(label.placementHashValid);
    EXPECT_NE(label.PlacementHash(), turned);
}

TEST(LabelOperationsTest, LayerLookupsAndContentKeys)
{
    Label label(QStringLiteral("look"), 0, 40, 40);
    ASSERT_NE(label.ArtworkLayer(), nullptr);
    EXPECT_EQ(label.ArtworkLayer()->type, Layer::ArtworkLayer);
    const quint32 cutout = label.layers[1].id;
    EXPECT_EQ(label.FindLayer(cutout), &label.layers[1]);
    const Label& constLabel = label;
    EXPECT_EQ(constLabel.FindLayer(cutout)->name, QStringLiteral("Cutout"));
    EXPECT_EQ(label.FindLayer(0xFFFFFFF0u), nullptr);
    label.layers[0].name = QStringLiteral("artwork");
    EXPECT_EQ(constLabel.ArtworkLayer(), nullptr);

    // The content key sees the valid nodes, the sleeve bit and the gap only.
    Label a(QStringLiteral("a"), Label::ShrinkSleeve, 10, 10);
    Label b(QStringLiteral("b"), Label::ShrinkSleeve | Label::DoubleSided, 90, 20);
    a.SetValidNodes({7, 3});
    b.SetValidNodes({3, 7});
    a.gapJumpingDistance = b.gapJumpingDistance = 5;
    EXPECT_EQ(a.validNodes, (QVector<quint32>{3, 7}));
    EXPECT_EQ(a.ContentHash(), b.ContentHash());
    b.flags &= ~Label::ShrinkSleeve;
    EXPECT_NE(a.ContentHash(), b.ContentHash());
}

} // namespace
