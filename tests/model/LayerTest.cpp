/*
 * Checks how layers and their compressed rasters are built, stored, searched and compared. Rasters
 * enter as editor records through SetArtwork, are held as LayerArtwork in a front and a back list,
 * and go through a file and back. Layer equality passes over the rasters and the visible and
 * locked state, so the round trip compares those separately. It also unpacks one raster again to
 * prove that its bytes are still a valid zlib stream.
 */
#include "RecordTestUtil.h"

#include "model/Layer.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

using ka::EditorArtworkRecord;
using ka::Layer;
using ka::LayerArtwork;
using namespace ka::testing;

// A real zlib raster of width x height pixels of 4 bytes, as the producers hand it over.
EditorArtworkRecord CompressedRaster(int width, int height, int renderType, float x)
{
    QByteArray pixels(width * height * 4, '\0');
    // 37 is odd, so the pattern runs through all 256 byte values before it repeats, and a shifted
    // or lost byte is noticed. Byte 7, for example, is 259 & 0xFF = 3.
    for (int i = 0; i < pixels.size(); ++i)
        pixels[i] = char((i * 37) & 0xFF);
    // compressBound gives an upper limit for the buffer. compress2 takes size as the capacity and
    // sets it to the length actually written, so the buffer is cut to it afterwards; otherwise
    // unused bytes would follow the stream.
    uLongf size = compressBound(uLong(pixels.size()));
    std::vector<char> compressed(size);
    compress2(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(pixels.constData()),
              uLong(pixels.size()), 9);
    compressed.resize(size);
    EditorArtworkRecord raster;
    raster.artwork = compressed;
    raster.numColors = 4;
    raster.rasterWidth = width;
    raster.rasterHeight = height;
    raster.x = x;
    raster.y = 2.0f;
    raster.width = 30.0f;
    raster.height = 20.0f;
    raster.type = 1;
    raster.renderType = renderType;
    return raster;
}

Layer EffectLayer()
{
    Layer layer(QStringLiteral("Foil"), Layer::EffectLayer);
    layer.visible = false;
    layer.locked = true;
    // Side 0 is the front and side 1 the back. The rasters differ in size, rendition and x, so
    // mixing up their order or side shows.
    layer.SetArtwork({CompressedRaster(6, 4, 0, 1.0f), CompressedRaster(3, 3, 2, 5.0f)}, 0);
    layer.SetArtwork({CompressedRaster(2, 2, 1, 0.5f)}, 1);
    layer.isBaseArtworkLayer = true;
    layer.spotMaskName = QStringLiteral("Gold 871");
    layer.spotMaskColor = QColor(200, 170, 60);
    layer.effectMaterial.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(QColor(200, 170, 60)));
    layer.flags = 0x01;
    layer.effectOpacity = 0.7f;
    return layer;
}

// Needed because comparing two layers says nothing about their rasters. It returns void because
// ASSERT_EQ requires that, and the size check keeps the loop from indexing past the shorter list.
void ExpectSameArtwork(const QVector<LayerArtwork>& a, const QVector<LayerArtwork>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].artwork, b[i].artwork) << i;
        EXPECT_EQ(a[i].numcolors, b[i].numcolors) << i;
        EXPECT_EQ(a[i].rasterWidth, b[i].rasterWidth) << i;
        EXPECT_EQ(a[i].rasterHeight, b[i].rasterHeight) << i;
        EXPECT_EQ(a[i].artBounds, b[i].artBounds) << i;
        EXPECT_EQ(a[i].type, b[i].type) << i;
        EXPECT_EQ(a[i].renderType, b[i].renderType) << i;
    }
}

TEST(LayerTest, IdentifiersAreFreshAndCarriedByCopies)
{
    const Layer first;
    const Layer second(QStringLiteral("Artwork"), Layer::ArtworkLayer);
    // Holds only while building a Layer takes exactly one number and nothing else draws from the
    // same counter between these two lines.
    EXPECT_EQ(second.id, first.id + 1);
    EXPECT_NE(first.id, 0u);
    const Layer copy(second);
    EXPECT_EQ(copy.id, second.id);
    Layer assigned;
    assigned = second;
    EXPECT_EQ(assigned.id, second.id);
    EXPECT_EQ(first.name, QStringLiteral("Undefined"));
    EXPECT_EQ(first.effectOpacity, 1.0f);
}

TEST(LayerTest, RoundTripKeepsEveryStoredMember)
{
    const Layer layer = EffectLayer();
    const Layer back = RoundTripRecord(layer);
    EXPECT_NE(back.id, layer.id);
    EXPECT_EQ(back, layer);
    EXPECT_EQ(back.visible, false);
    EXPECT_EQ(back.locked, true);
    ExpectSameArtwork(back.frontLayerArt, layer.frontLayerArt);
    ExpectSameArtwork(back.backLayerArt, layer.backLayerArt);

    // The bytes are still the zlib stream they were.
    const LayerArtwork& art = back.frontLayerArt[0];
    // The buffer has the full unpacked size, 6 * 4 pixels of 4 bytes = 96, and uncompress then
    // sets size to the bytes it really produced.
    QByteArray pixels(int(art.rasterWidth * art.rasterHeight) * art.numcolors, '\0');
    uLongf size = uLongf(pixels.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(pixels.data()), &size,
                         reinterpret_cast<const Bytef*>(art.artwork.constData()), uLong(art.artwork.size())),
              Z_OK);
    EXPECT_EQ(int(size), 6 * 4 * 4);
    // Byte 10 was written as 370 & 0xFF = 114. Both sides go through uchar, so the sign of char
    // plays no part.
    EXPECT_EQ(uchar(pixels[10]), uchar((10 * 37) & 0xFF));

    // A record without "visible" and "locked" reads as visible and unlocked.
    const QString nameOnly = SaveWrittenFile([](ka::DocumentWriter& w) {
        w.WriteValue(QStringLiteral("name"), QStringLiteral("Old"));
    });
    const Layer old = LoadRecordFile<Layer>(nameOnly);
    EXPECT_TRUE(old.visible);
    EXPECT_FALSE(old.locked);
    EXPECT_EQ(old.name, QStringLiteral("Old"));
}

TEST(LayerTest, ArtworkRecordsStoreTheirBytesAsAList)
{
    LayerArtwork empty;
    const QString emptyFile = SaveRecordFile(empty);
    ReadRecordFile(emptyFile, [](ka::DocumentReader& r) {
        // Starts with two entries, so an empty list afterwards proves that an empty list was
        // stored and read.
        QVector<qint8> bytes{1, 2};
        EXPECT_TRUE(r.ReadValue(QStringLiteral("artwork"), bytes));
        EXPECT_TRUE(bytes.isEmpty());
    });
    EXPECT_TRUE(LoadRecordFile<LayerArtwork>(emptyFile).artwork.isEmpty());

    LayerArtwork signedBytes;
    // Both ends of the signed byte range, with -1 and 0 between them, must survive being stored as
    // numbers.
    signedBytes.artwork = {char(-128), char(-1), 0, 127};
    const LayerArtwork back = RoundTripRecord(signedBytes);
    EXPECT_EQ(back.artwork, signedBytes.artwork);

    // An older record without "renderType" is rendition 2.
    const QString old = SaveWrittenFile([](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("type"), qint32(4)); });
    EXPECT_EQ(LoadRecordFile<LayerArtwork>(old).renderType, 2);
}

TEST(LayerTest, FindAndSetArtwork)
{
    Layer layer;
    EXPECT_EQ(layer.FindArtwork(2, false), nullptr);
    // Two front rasters share rendition 2, at x 2 and 3. The search returns the earlier one, at x
    // 2.
    layer.SetArtwork({CompressedRaster(2, 2, 0, 1.0f), CompressedRaster(2, 2, 2, 2.0f), CompressedRaster(2, 2, 2, 3.0f)},
                     0);
    // Side 7 fills the back list just as side 1 does in EffectLayer.
    layer.SetArtwork({CompressedRaster(2, 2, 1, 4.0f)}, 7);
    const struct
    {
        // Rendition 1 exists only on the back and 2 only on the front, so a search on the wrong
        // side must give null and not fall back to the other side.
        int renderType;
        bool back;
        float x; // of the raster found; -1 none
    } cases[] = {{2, false, 2.0f}, {0, false, 1.0f}, {1, false, -1.0f}, {1, true, 4.0f}, {2, true, -1.0f}};
    for (const auto& c : cases) {
        const LayerArtwork* found = layer.FindArtwork(c.renderType, c.back);
        if (c.x < 0) {
            EXPECT_EQ(found, nullptr) << c.renderType << c.back;
        } else {
            // ASSERT and not EXPECT, because the next line dereferences the pointer.
            ASSERT_NE(found, nullptr) << c.renderType << c.back;
            EXPECT_EQ(found->artBounds, QRectF(c.x, 2.0, 30.0, 20.0));
        }
    }

    // Refers into the front list, so it must not be used after the SetArtwork call below, which
    // replaces that list.
    const LayerArtwork& first = layer.frontLayerArt[0];
    EXPECT_EQ(first.numcolors, 4);
    EXPECT_EQ(first.rasterWidth, 2u);
    EXPECT_EQ(first.type, 1);
    // Setting an empty list clears the front and leaves the back raster in place.
    layer.SetArtwork({}, 0);
    EXPECT_TRUE(layer.frontLayerArt.isEmpty());
    EXPECT_EQ(layer.backLayerArt.size(), 1);
}

TEST(LayerTest, EqualityIgnoresStateAndRasters)
{
    const Layer layer = EffectLayer();
    Layer other = layer;
    other.visible = !other.visible;
    other.locked = !other.locked;
    other.SetArtwork({}, 0);
    other.id += 100;
    EXPECT_EQ(other, layer);
    // The changes above did not count, so the material alone makes the two differ now.
    other.effectMaterial.SetTwoSided(true);
    EXPECT_NE(other, layer);
    // Starts again from layer, because other already differs and could not show the effect of the
    // mask colour.
    Layer renamed = layer;
    renamed.spotMaskColor = QColor(1, 1, 1);
    EXPECT_NE(renamed, layer);
}

} // namespace
