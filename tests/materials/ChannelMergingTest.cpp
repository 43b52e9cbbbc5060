#include "materials/ChannelMerging.h"

#include "gl/ImageBorders.h"
#include "lighting/GenerateNormalMapFromHeightmapTask.h"
#include "model/Material.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

using ka::Material;
using Channel = ka::Material::ColourSource;

QImage Grey(int w, int h, int level)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(level, level, level));
    return image;
}

Channel Texture(const QImage& image, int type = 0)
{
    Channel channel(image, type);
    channel.textureenabled = true;
    return channel;
}

QRgb First(const Channel& channel, int x = 1, int y = 1)
{
    return channel.texturevector.value(0).pixel(x, y);
}

TEST(ChannelMerging, MergeTable)
{
    const QImage mask = Grey(4, 4, 51);
    const QImage full = Grey(4, 4, 255);

    // A colour over white at a fifth: single-precision blend of each truncated part.
    Material base;
    base.SetSource(Material::Diffuse, Channel(QColor(255, 255, 255)));
    Material layer;
    layer.SetSource(Material::Diffuse, Channel(QColor(200, 0, 0)));
    layer.SetSource(Material::Opacity, Channel(1.0f));
    Material merged = ka::MergeLayerMaterial(1.0f, base, layer, mask);
    EXPECT_EQ(First(merged.Source(Material::Diffuse)), qRgb(244, 204, 204));
    EXPECT_EQ(merged.Source(Material::Diffuse).texturevector[0].size(), QSize(4, 4));
    // The layer's plain opacity of 1 over a base without opacity leaves it unset.
    EXPECT_FALSE(merged.Source(Material::Opacity).valid);
    EXPECT_FALSE(merged.Transparent());
    // A layer roughness of the plain value 0 likewise; the unmerged channels are a new material's.
    Material roughLayer = layer;
    roughLayer.SetSource(Material::Roughness, Channel(0.0f));
    EXPECT_FALSE(ka::MergeLayerMaterial(1.0f, base, roughLayer, mask).Source(Material::Roughness).valid);

    // The layer's opacity value scales the diffuse blend.
    Material half = layer;
    half.SetSource(Material::Opacity, Channel(0.5f));
    // a = 0.1: 200 x 0.1 = 20 plus 255 x 0.9 = 229 (truncated).
    EXPECT_EQ(qRed(First(ka::MergeLayerMaterial(1.0f, base, half, mask).Source(Material::Diffuse))), 249);

    // Opacity never falls: a dimmer layer (100) over 200 stays, a brighter one (250) grows.
    base.SetSource(Material::Opacity, Channel(Grey(4, 4, 200), 0));
    Material dim;
    dim.SetSource(Material::Opacity, Channel(QColor(100, 100, 100)));
    EXPECT_EQ(qRed(First(ka::MergeLayerMaterial(1.0f, base, dim, full).Source(Material::Opacity))), 200);
    Material bright;
    bright.SetSource(Material::Opacity, Channel(QColor(250, 250, 250)));
    EXPECT_EQ(qRed(First(ka::MergeLayerMaterial(1.0f, base, bright, full).Source(Material::Opacity))), 250);
    // An unset layer channel keeps the base's.
    EXPECT_EQ(ka::MergeLayerMaterial(1.0f, base, Material(), mask).Source(Material::Opacity),
              base.Source(Material::Opacity));
}

TEST(ChannelMerging, MergeChannelWithATiledTexture)
{
    // The layer's 4 x 4 texture at u scale 2 with wrap: unscaled tiles of half the 8-wide target.
    QImage tile(4, 4, QImage::Format_RGB32);
    tile.fill(qRgb(0, 0, 0));
    QPainter(&tile).fillRect(0, 0, 2, 2, QColor(255, 0, 0));
    Channel layer = Texture(tile);
    layer.uscale = 2.0f;
    const Channel merged = ka::MergeChannel(1.0f, Channel(QColor(0, 0, 255)), layer, Grey(8, 8, 255), Qt::white);
    const QImage out = merged.texturevector[0];
    ASSERT_EQ(out.size(), QSize(8, 8));
    EXPECT_EQ(qBlue(out.pixel(7, 7)), 0) << "the layer covers the base under a full mask";
    EXPECT_EQ(out.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(out.pixel(4, 0), qRgb(255, 0, 0)) << "second tile";
    EXPECT_EQ(out.pixel(2, 0), qRgb(0, 0, 0));
    EXPECT_EQ(out.pixel(4, 6), qRgb(0, 0, 0)) << "one tile the whole height";
}

TEST(ChannelMerging, KnockOutAndOpacityModifier)
{
    QImage mask = Grey(4, 4, 0);
    mask.setPixel(1, 1, qRgb(255, 255, 255));
    mask.setPixel(2, 2, qRgb(51, 51, 51));
    Material material;
    material.SetSource(Material::Diffuse, Channel(QColor(100, 0, 0)));
    material.SetSource(Material::Specular, Channel(QColor(200, 200, 200)));
    material.SetSource(Material::Opacity, Channel(QColor(10, 10, 10)));
    const Material out = ka::KnockOutMaterial(material, mask);
    const Channel& diffuse = out.Source(Material::Diffuse);
    EXPECT_EQ(First(diffuse, 1, 1), qRgb(255, 255, 255)) << "white under the full mask";
    EXPECT_EQ(First(diffuse, 0, 0), qRgb(100, 0, 0)) << "untouched outside";
    // (100 / 255 x 0.8 + 0.2) x 255 = 131, 0 -> 51.
    EXPECT_EQ(First(diffuse, 2, 2), qRgb(131, 51, 51));
    EXPECT_EQ(First(out.Source(Material::Specular), 1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(First(out.Source(Material::Specular), 2, 2), qRgb(160, 160, 160));
    EXPECT_EQ(First(out.Source(Material::Opacity), 2, 2), qRgb(51, 51, 51)) << "the mask's own grey";
    EXPECT_FALSE(out.Source(Material::Shininess).valid) << "unset channels stay unset";

    // Every modifier pixel that is not full red replaces the opacity's.
    QImage cut = Grey(4, 4, 255);
    cut.setPixel(3, 0, qRgb(0, 0, 0));
    cut.setPixel(3, 1, qRgb(128, 128, 128));
    const Channel opacity = ka::ApplyOpacityModifier(Channel(QColor(200, 200, 200)), Texture(cut));
    EXPECT_EQ(First(opacity, 3, 0), qRgb(0, 0, 0));
    EXPECT_EQ(First(opacity, 3, 1), qRgb(128, 128, 128));
    EXPECT_EQ(First(opacity, 0, 0), qRgb(200, 200, 200));
}

TEST(ChannelMerging, ChannelToTextureSizesAndValues)
{
    const Channel colour = ka::ChannelToTexture(Channel(QColor(10, 20, 30)), QSize(6, 3), false, Qt::white);
    ASSERT_EQ(colour.texturevector.size(), 1);
    EXPECT_EQ(colour.texturevector[0].size(), QSize(6, 3));
    EXPECT_EQ(First(colour, 5, 2), qRgb(10, 20, 30));
    EXPECT_TRUE(colour.textureenabled);
    EXPECT_EQ(qRed(First(ka::ChannelToTexture(Channel(0.25f), QSize(2, 2), false, Qt::white), 0, 0)), 63);
    EXPECT_EQ(qRed(First(ka::ChannelToTexture(Channel(0.25f), QSize(2, 2), true, Qt::white), 0, 0)), 191);
    EXPECT_EQ(First(ka::ChannelToTexture(Channel(), QSize(2, 2), false, QColor(1, 2, 3)), 0, 0), qRgb(1, 2, 3));
    // An enabled texture of another size is rescaled, not replaced.
    const Channel texture = ka::ChannelToTexture(Texture(Grey(2, 2, 77)), QSize(8, 4), false, Qt::white);
    EXPECT_EQ(texture.texturevector[0].size(), QSize(8, 4));
    EXPECT_EQ(qRed(First(texture, 7, 3)), 77);
}

TEST(ChannelMerging, TileTextureTable)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 255));
    {
        QPainter p(&image);
        p.fillRect(0, 0, 128, 128, QColor(255, 0, 0));
    }
    struct Case
    {
        double u, v;
        int wrap;
        QSize out;
        QPoint redAt, blueAt;
    };
    const Case cases[] = {
        // Tiles of 512 at x = 0 and 512: red starts both.
        {2.0, 1.0, 1, QSize(1024, 1024), QPoint(520, 10), QPoint(300, 10)},
        // The top-left quarter (all red) fills the whole target.
        {0.5, 0.5, 0, QSize(1024, 1024), QPoint(1000, 1000), QPoint(-1, -1)},
        // Half size, the image once.
        {2.0, 2.0, 0, QSize(512, 512), QPoint(10, 10), QPoint(400, 400)},
    };
    for (const Case& c : cases) {
        const QImage out = ka::TileTexture(image, c.u, c.v, c.wrap, QSize(1024, 1024), QImage::Format_RGB32);
        ASSERT_EQ(out.size(), c.out) << c.u << " " << c.v;
        EXPECT_EQ(out.pixel(c.redAt), qRgb(255, 0, 0)) << c.u;
        if (c.blueAt.x() >= 0) {
            EXPECT_EQ(out.pixel(c.blueAt), qRgb(0, 0, 255)) << c.u;
        }
    }
    EXPECT_EQ(ka::TileTexture(image, 1.0, 1.0, 1, QSize(256, 256), QImage::Format_RGB32).constBits(),
              image.constBits())
        << "unchanged when nothing is to be done";
    // An empty source or an absurd scale returns promptly.
    EXPECT_EQ(ka::TileTexture(QImage(), 1.0, 1.0, 1, QSize(8, 8), QImage::Format_ARGB32).size(), QSize(8, 8));
    EXPECT_EQ(ka::TileTexture(image, 1e9, 1e9, 1, QSize(8, 8), QImage::Format_ARGB32).size(), QSize(8, 8));
}

TEST(ChannelMerging, PixelHelpers)
{
    QImage a(4, 4, QImage::Format_ARGB32);
    a.fill(qRgba(10, 200, 30, 40));
    // A target half the size is scaled to the source first, never read past its end.
    QImage small(2, 2, QImage::Format_ARGB32);
    small.fill(qRgba(100, 100, 100, 100));
    const QImage max = ka::MaxBlendImages(a, small);
    ASSERT_EQ(max.size(), QSize(4, 4));
    EXPECT_EQ(max.pixel(3, 3), qRgba(100, 200, 100, 100));

    QImage opacity(4, 4, QImage::Format_ARGB32);
    opacity.fill(qRgba(90, 0, 0, 255));
    ka::LimitOpacityByMask(a, opacity);
    EXPECT_EQ(opacity.pixel(0, 0), qRgb(10, 10, 10));
    QImage other = opacity;
    ka::LimitOpacityByMask(small, other);
    EXPECT_EQ(other, opacity) << "sizes differ: nothing happens";

    // Colour with the red of an opacity half its size as alpha.
    const QImage withAlpha =
        ka::DiffuseWithOpacityAlpha(Texture(a), Texture(Grey(2, 2, 77)));
    ASSERT_EQ(withAlpha.size(), QSize(4, 4));
    EXPECT_EQ(withAlpha.pixel(3, 3), qRgba(10, 200, 30, 77));

    const QImage holo = ka::HolographicMapImage(a);
    EXPECT_EQ(holo.pixel(0, 0), qRgba(10, 0, 255, 128));

    QImage b = Grey(4, 4, 0).convertToFormat(QImage::Format_ARGB32);
    ka::CopyAlpha(a, b);
    EXPECT_EQ(qAlpha(b.pixel(0, 0)), 40);
    QImage c = Grey(4, 4, 100);
    ka::BlendImagesByMask(Grey(4, 4, 200), c, Grey(4, 4, 51));
    EXPECT_EQ(c.pixel(0, 0), qRgb(180, 180, 180));
    QImage d = Grey(4, 4, 100);
    ka::MaxRedToGrey(Grey(4, 4, 150), d);
    EXPECT_EQ(d.pixel(0, 0), qRgb(150, 150, 150));

    // Borders: transparent keeps the colour, black is opaque; the inside is untouched.
    const QImage clear = ka::AddTransparentBorder(Grey(5, 3, 90));
    EXPECT_EQ(clear.format(), QImage::Format_ARGB32);
    for (const QPoint p : {QPoint(0, 0), QPoint(4, 1), QPoint(2, 2), QPoint(0, 1)})
        EXPECT_EQ(clear.pixel(p), qRgba(90, 90, 90, 0)) << p.x() << "," << p.y();
    EXPECT_EQ(clear.pixel(2, 1), qRgb(90, 90, 90));
    const QImage black = ka::AddBlackBorder(Grey(5, 3, 90));
    EXPECT_EQ(black.format(), QImage::Format_RGB32);
    EXPECT_EQ(black.pixel(4, 1), qRgb(0, 0, 0));
    EXPECT_EQ(black.pixel(2, 1), qRgb(90, 90, 90));
}

TEST(ChannelMerging, NormalMapsFromMasksAndMerged)
{
    // 4266 x 2133 at 300 ppi, limited to 4096 on the long side.
    EXPECT_EQ(ka::HeightMaskWorkingSize(QSize(1024, 512), 72.0, 72.0), QSize(4096, 2048));
    EXPECT_EQ(ka::HeightMaskWorkingSize(QSize(512, 1024), 72.0, 72.0), QSize(2048, 4096));
    EXPECT_EQ(ka::HeightMaskWorkingSize(QSize(300, 100), 300.0, 150.0), QSize(300, 200));

    const Channel flat = ka::HeightMaskToNormalMap(2.0f, Grey(64, 32, 128), 300.0, 300.0);
    ASSERT_EQ(flat.texturevector.size(), 1);
    EXPECT_EQ(flat.texturetype, 1);
    EXPECT_TRUE(flat.textureenabled);
    EXPECT_EQ(flat.texturevector[0].size(), QSize(64, 32));
    for (const QPoint p : {QPoint(0, 0), QPoint(32, 16), QPoint(63, 31)})
        EXPECT_TRUE(ka::IsFlatNormal(flat.texturevector[0].pixel(p))) << std::hex << flat.texturevector[0].pixel(p);

    // A raised square in the overlay shows only where the base's own relief is flat.
    QImage bump = Grey(64, 64, 0);
    {
        QPainter p(&bump);
        p.fillRect(16, 16, 32, 32, Qt::white);
    }
    const Channel overlay = ka::HeightMaskToNormalMap(4.0f, bump, 300.0, 300.0);
    QImage baseNormals = ka::SolidColourImage(64, 64, QColor(127, 128, 254));
    for (int y = 0; y < 64; ++y)
        baseNormals.setPixel(16, y, qRgb(200, 128, 200));
    const Channel merged = ka::MergeNormalMaps(Texture(baseNormals, 1), overlay, Grey(64, 64, 255));
    const QImage out = merged.texturevector[0];
    ASSERT_EQ(out.size(), QSize(64, 64));
    EXPECT_EQ(merged.texturetype, 1);
    EXPECT_EQ(out.pixel(16, 32), qRgb(200, 128, 200)) << "the base's relief is kept";
    EXPECT_EQ(out.pixel(47, 32), overlay.texturevector[0].pixel(47, 32)) << "the overlay's edge shows";
    EXPECT_FALSE(ka::IsFlatNormal(out.pixel(47, 32)));
    EXPECT_TRUE(ka::IsFlatNormal(out.pixel(2, 2)));
    // An unset normal channel becomes flat first; an overlay without image fails on the GPU path.
    EXPECT_FALSE(ka::IsFlatNormal(ka::MergeNormalMaps(Channel(), overlay, Grey(64, 64, 255))
                                      .texturevector[0].pixel(47, 32)));
}

TEST(ChannelMerging, NormalMapAskedForAgainIsTheOneMadeBefore)
{
    QImage bump = Grey(64, 64, 0);
    {
        QPainter p(&bump);
        p.fillRect(20, 12, 24, 30, Qt::white);
    }
    const Channel first = ka::HeightMaskToNormalMap(1.0f, bump, 300.0, 300.0);
    ASSERT_EQ(first.texturevector.size(), 1);
    // The same mask again, also as a picture of its own with the same pixels: the map made before.
    const Channel again = ka::HeightMaskToNormalMap(1.0f, bump.copy(), 300.0, 300.0);
    ASSERT_EQ(again.texturevector.size(), 1);
    EXPECT_EQ(again.texturevector[0].cacheKey(), first.texturevector[0].cacheKey());
    EXPECT_EQ(again.texturetype, first.texturetype);
    EXPECT_TRUE(again.textureenabled);

    // Any change of what a map is made from makes a new one, also a mask changed in place after.
    QImage moved = bump;
    for (int y = 12; y < 42; ++y)
        moved.setPixel(20, y, qRgb(0, 0, 0));
    const struct
    {
        QImage mask;
        float strength;
        double ppiX, ppiY;
    } changes[] = {{moved, 1.0f, 300.0, 300.0}, {bump, 0.4f, 300.0, 300.0}, {bump, 1.0f, 150.0, 300.0},
                   {bump, 1.0f, 300.0, 100.0}};
    for (const auto& c : changes) {
        const Channel made = ka::HeightMaskToNormalMap(c.strength, c.mask, c.ppiX, c.ppiY);
        ASSERT_EQ(made.texturevector.size(), 1);
        EXPECT_NE(made.texturevector[0].cacheKey(), first.texturevector[0].cacheKey());
        EXPECT_FALSE(made.texturevector[0] == first.texturevector[0]) << c.strength << " " << c.ppiX << " " << c.ppiY;
    }
}

TEST(ChannelMerging, LevelMaskGivesTheMapOfTheWholeMask)
{
    // A level mask takes a short cut: its map is the one the whole mask, worked through at print
    // resolution, gives: a bag's plain web (1035.5 x 819.15 mm on 1024 x 1024), grey and translucent
    // masks worked through at larger and at smaller sizes, raised and sunk.
    struct Case {
        QImage mask;
        double ppiX, ppiY;
        float strength;
    };
    QImage translucent(40, 24, QImage::Format_ARGB32);
    translucent.fill(qRgba(90, 200, 30, 128));
    const Case cases[] = {{Grey(1024, 1024, 255), 1024 / (1035.5 / 25.4), 1024 / (819.15 / 25.4), 1.0f},
                          {Grey(64, 32, 128), 72.0, 72.0, -4.0f},
                          {translucent, 150.0, 100.0, 0.3f},
                          {Grey(512, 256, 200), 600.0, 900.0, 0.6f},
                          {translucent.scaled(400, 240), 1200.0, 700.0, -0.8f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask.width());
        const QImage heights = c.mask
                                   .scaled(ka::HeightMaskWorkingSize(c.mask.size(), c.ppiX, c.ppiY),
                                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                   .convertToFormat(QImage::Format_ARGB32);
        const QImage whole = ka::GenerateNormalMapFromHeightmapTask::Generate(heights, 0, c.strength)
                                 .scaled(c.mask.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_ARGB32);
        const Channel level = ka::HeightMaskToNormalMap(c.strength, c.mask, c.ppiX, c.ppiY);
        ASSERT_EQ(level.texturevector.size(), 1);
        EXPECT_EQ(level.texturetype, 1);
        EXPECT_TRUE(level.textureenabled);
        EXPECT_EQ(level.texturevector[0].format(), whole.format());
        EXPECT_TRUE(level.texturevector[0] == whole) << std::hex << level.texturevector[0].pixel(0, 0) << " "
                                                     << whole.pixel(0, 0);
    }
}

} // namespace
