#include "materials/MaterialTextureBaker.h"

#include "materials/ChannelMerging.h"
#include "model/ExportMaterial.h"
#include "model/Label.h"
#include "model/core/Exception.h"

#include "support/LayerRasters.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QSettings>


namespace {

using ka::testing::CompressedArgb;

using ka::Label;
using ka::Layer;
using ka::LayerArtwork;
using ka::Material;
using Channel = ka::Material::ColourSource;

LayerArtwork Art(const QImage& image, const QRectF& bounds, int renderType)
{
    return ka::testing::ArgbArtwork(image, bounds, renderType);
}

// Only the size of the raster matters to the size rules.
LayerArtwork SizedArt(int w, int h)
{
    LayerArtwork art;
    art.artwork = QVector<char>(8, '\0');
    art.numcolors = 4;
    art.rasterWidth = quint32(w);
    art.rasterHeight = quint32(h);
    art.artBounds = QRectF(0, 0, 40, 20);
    return art;
}

QImage Filled(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// The rasters of the small label: artwork red on the left half and green on the right, its spot
// rendition yellow, an effect mask (a white square on black) and a cut-out whose left eighth is
// clear.
struct Rasters
{
    QImage artwork = Filled(64, 32, qRgb(255, 0, 0));
    QImage spot = Filled(64, 32, qRgb(255, 255, 0));
    QImage mask = Filled(64, 32, qRgb(0, 0, 0));
    QImage cutout = Filled(64, 32, qRgb(0, 0, 0));
    Rasters()
    {
        QPainter(&artwork).fillRect(32, 0, 32, 32, QColor(0, 255, 0));
        QPainter(&mask).fillRect(16, 8, 32, 16, Qt::white);
        QPainter painter(&cutout);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(0, 0, 8, 32, Qt::transparent);
    }
};

const QRectF kBounds(0, 0, 40, 20);

// Layer 0 (on top) a blue effect at half strength, layer 1 the artwork, layer 2 the cut-out.
Label SmallLabel(const Rasters& r)
{
    Label label(QStringLiteral("Small"), 0, 40.0f, 20.0f);
    label.layers.clear();
    Layer effect(QStringLiteral("Blue"), Layer::EffectLayer);
    effect.frontLayerArt = {Art(r.mask, kBounds, 0)};
    effect.backLayerArt = effect.frontLayerArt;
    effect.effectMaterial.SetSource(Material::Diffuse, Channel(QColor(0, 0, 255)));
    effect.effectOpacity = 0.5f;
    Layer artwork(QStringLiteral("Artwork"), Layer::ArtworkLayer);
    artwork.frontLayerArt = {Art(r.artwork, kBounds, 2), Art(r.spot, kBounds, 1)};
    artwork.backLayerArt = artwork.frontLayerArt;
    Layer cutout(QStringLiteral("Cutout"), Layer::CutoutLayer);
    cutout.frontLayerArt = {Art(r.cutout, kBounds, 2)};
    label.layers = {effect, artwork, cutout};
    return label;
}

// The raster as the bake places it: scaled smoothly to the canvas and drawn onto the fill.
QImage Placed(const QImage& raster, const QSize& size, QRgb fill)
{
    QImage canvas(size, QImage::Format_ARGB32);
    canvas.fill(fill);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(0, 0, raster.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return canvas;
}

class MaterialTextureBaker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().setValue(QStringLiteral("Preferences/textureSize"), 128);
        QSettings().remove(QStringLiteral("Preferences/hiResTextureSize"));
    }
    void TearDown() override
    {
        QSettings().remove(QStringLiteral("Preferences/textureSize"));
        QSettings().remove(QStringLiteral("Preferences/hiResTextureSize"));
    }

    static Material Bake(const Label& label, int mode, bool back, unsigned flags,
                         const QVector<ka::NodeModifier>& modifiers = {}, const QSize& size = QSize(-1, -1))
    {
        return ka::GenerateExportMaterial(label.labelFrontMaterial, label, mode, back, flags, modifiers, size);
    }

    static QImage Image(const Material& m, int channel)
    {
        return m.Source(channel).texturevector.value(0);
    }
};

TEST_F(MaterialTextureBaker, SizeRules)
{
    bool cacheOn = false;
    Label label(QStringLiteral("Sizes"), 0, 40.0f, 20.0f);
    QSettings().remove(QStringLiteral("Preferences/textureSize"));
    label.layers[0].frontLayerArt = {SizedArt(3000, 1000)};
    EXPECT_EQ(ka::BakeTextureSize(Material(), label, false, 0, QSize(-1, -1), cacheOn), QSize(1024, 512));
    EXPECT_TRUE(cacheOn);
    // The back has no artwork: the preferences' size, square.
    EXPECT_EQ(ka::BakeTextureSize(Material(), label, true, 0, QSize(-1, -1), cacheOn), QSize(1024, 1024));
    // (-1, 300) is no request; (600, 300) is one, its width the cap.
    EXPECT_EQ(ka::BakeTextureSize(Material(), label, true, 0, QSize(-1, 300), cacheOn), QSize(1024, 1024));
    EXPECT_EQ(ka::BakeTextureSize(Material(), label, true, 0, QSize(600, 300), cacheOn), QSize(600, 300));
    EXPECT_EQ(ka::BakeTextureSize(Material(), label, false, 0, QSize(2048, 2048), cacheOn), QSize(2048, 1024));
    // A texture size of 4096 stands for the high-resolution size.
    QSettings().setValue(QStringLiteral("Preferences/textureSize"), 4096);
    QSettings().setValue(QStringLiteral("Preferences/hiResTextureSize"), 8192);
    EXPECT_EQ(ka::BakeTextureSize(Material(), label, true, 0, QSize(-1, -1), cacheOn), QSize(8192, 8192));
    EXPECT_EQ(ka::BakeTextureSize(Material(), label, false, 0, QSize(-1, -1), cacheOn), QSize(8192, 4096));
    QSettings().setValue(QStringLiteral("Preferences/textureSize"), 512);
    label.layers[0].frontLayerArt = {SizedArt(1000, 1000)};
    EXPECT_EQ(ka::BakeTextureSize(Material(), label, false, 0, QSize(-1, -1), cacheOn), QSize(512, 512));
    // Flag 32: the raster's own size, or the largest base texture's; no cache.
    EXPECT_EQ(ka::BakeTextureSize(Material(), label, false, 32, QSize(-1, -1), cacheOn), QSize(1000, 1000));
    EXPECT_FALSE(cacheOn);
    Material base;
    base.SetSource(Material::Diffuse, Channel(Filled(50, 30, qRgb(1, 2, 3)), 0));
    base.SetSource(Material::Specular, Channel(Filled(20, 20, qRgb(1, 2, 3)), 0));
    for (Channel* c : {&base.sources[0], &base.sources[1]})
        c->textureenabled = true;
    EXPECT_EQ(ka::BakeTextureSize(base, label, true, 32, QSize(-1, -1), cacheOn), QSize(50, 30));
    // A setting out of all reason is bounded.
    QSettings().setValue(QStringLiteral("Preferences/textureSize"), 1 << 30);
    EXPECT_EQ(ka::BakeTextureSize(Material(), label, true, 0, QSize(-1, -1), cacheOn), QSize(16384, 16384));
}

TEST_F(MaterialTextureBaker, SmallLabelFrontBackAndCache)
{
    const Rasters r;
    const Label label = SmallLabel(r);
    const quint64 hitsBefore = ka::BakeCacheHits();
    const Material front = Bake(label, 0, false, 0);
    EXPECT_EQ(front.Name(), QStringLiteral("Small"));
    const QImage diffuse = Image(front, Material::Diffuse);
    ASSERT_EQ(diffuse.size(), QSize(128, 128));
    const QString picture = ka::testing::MakeTempFolder() + QStringLiteral("/small-front.png");
    diffuse.save(picture);
    ka::testing::KeepArtifact(picture);

    // The reference: the artwork, its spot rendition where the effect's mask lies, then the blue
    // effect at half strength through the mask, composed with QPainter.
    const QSize size(128, 128);
    const QImage mask = Placed(r.mask, size, 0xff000000u);
    QImage reference = Placed(r.artwork, size, 0u);
    const QImage spot = Placed(r.spot, size, 0u);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            if (qRed(mask.pixel(x, y)) != 0)
                reference.setPixel(x, y, spot.pixel(x, y));
    QImage blue(size, QImage::Format_ARGB32);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            blue.setPixel(x, y, qRgba(0, 0, 255, qRed(mask.pixel(x, y)) / 2));
    QPainter(&reference).drawImage(0, 0, blue);
    int worst = 0;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const QRgb a = diffuse.pixel(x, y), b = reference.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    }
    EXPECT_LE(worst, 2);
    EXPECT_EQ(diffuse.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(diffuse.pixel(120, 120), qRgb(0, 255, 0));
    EXPECT_NEAR(qBlue(diffuse.pixel(64, 64)), 127, 1);

    // The cut-out clears the opacity under its clear left eighth; the back takes its mirror.
    const QImage opacity = Image(front, Material::Opacity);
    ASSERT_EQ(opacity.size(), size);
    EXPECT_EQ(qRed(opacity.pixel(4, 64)), 0);
    EXPECT_EQ(qRed(opacity.pixel(123, 64)), 255);
    EXPECT_TRUE(front.Transparent());
    const quint64 hitsAfterFront = ka::BakeCacheHits();
    EXPECT_EQ(hitsAfterFront, hitsBefore) << "the first bake finds nothing cached";
    const Material back = Bake(label, 0, true, 0);
    EXPECT_GE(ka::BakeCacheHits(), hitsAfterFront + 1) << "the mirrored cut-out comes from the cache";
    const QImage backOpacity = Image(back, Material::Opacity);
    EXPECT_EQ(qRed(backOpacity.pixel(123, 64)), 0);
    EXPECT_EQ(qRed(backOpacity.pixel(4, 64)), 255);
    // Baking the front again takes everything from the cache and gives the same pixels.
    const quint64 hitsBeforeAgain = ka::BakeCacheHits();
    EXPECT_EQ(Image(Bake(label, 0, false, 0), Material::Diffuse), diffuse);
    EXPECT_GE(ka::BakeCacheHits(), hitsBeforeAgain + 3);

    // Mode 1: transparent diffuse border, black opacity border; clamped edges.
    const Material own = Bake(label, 1, false, 0);
    const QImage ownDiffuse = Image(own, Material::Diffuse);
    const QImage ownOpacity = Image(own, Material::Opacity);
    for (const QPoint p : {QPoint(0, 0), QPoint(127, 64), QPoint(64, 127), QPoint(0, 64)}) {
        EXPECT_EQ(qAlpha(ownDiffuse.pixel(p)), 0) << p.x() << "," << p.y();
        EXPECT_EQ(ownOpacity.pixel(p), qRgb(0, 0, 0)) << p.x() << "," << p.y();
    }
    EXPECT_EQ(qAlpha(ownDiffuse.pixel(64, 64)), 255);
    EXPECT_EQ(own.Source(Material::Diffuse).uwrap, 0);
    EXPECT_EQ(own.Source(Material::Diffuse).vwrap, 0);
    EXPECT_NE(own.Category(), QStringLiteral("Label Export"));
}

TEST_F(MaterialTextureBaker, CacheEntriesFollowSizeAndCorrection)
{
    const Rasters r;
    Label label = SmallLabel(r);
    EXPECT_EQ(Image(Bake(label, 0, false, 0, {}, QSize(256, 256)), Material::Diffuse).size(), QSize(256, 256));
    const Material larger = Bake(label, 0, false, 0, {}, QSize(512, 512));
    EXPECT_EQ(Image(larger, Material::Diffuse).size(), QSize(512, 512));
    EXPECT_EQ(Image(larger, Material::Opacity).size(), QSize(512, 512));
    for (auto it = label.imageCache.constBegin(); it != label.imageCache.constEnd(); ++it)
        EXPECT_EQ(it->size(), QSize(512, 512)) << std::hex << it.key();

    // A correction set on the record directly still misses the cache; hue 400 is hue 40.
    const QImage plain = Image(Bake(label, 0, false, 0), Material::Diffuse);
    label.brightness = 0.2f;
    const QImage brighter = Image(Bake(label, 0, false, 0), Material::Diffuse);
    EXPECT_GT(qGreen(brighter.pixel(5, 5)), qGreen(plain.pixel(5, 5)));
    label.brightness = 0.0f;
    label.hue = 400.0f;
    const QImage wrapped = Image(Bake(label, 0, false, 0), Material::Diffuse);
    label.hue = 40.0f;
    const QImage forty = Image(Bake(label, 0, false, 0), Material::Diffuse);
    EXPECT_EQ(wrapped, forty);
    EXPECT_NE(wrapped.pixel(5, 5), plain.pixel(5, 5));

    // Flag 32: the raster's size and the cache untouched.
    Label fresh = SmallLabel(r);
    EXPECT_EQ(Image(Bake(fresh, 0, false, 32), Material::Diffuse).size(), QSize(64, 32));
    EXPECT_TRUE(fresh.imageCache.isEmpty());
}

TEST_F(MaterialTextureBaker, FlagsAndModifiers)
{
    const Rasters r;
    // Two full effect layers: without flag 2 the first (red) ends on top, with it the second.
    Label two(QStringLiteral("Two"), 0, 40.0f, 20.0f);
    two.layers.clear();
    const QImage full = Filled(64, 32, qRgb(255, 255, 255));
    for (const QColor& colour : {QColor(255, 0, 0), QColor(0, 0, 255)}) {
        Layer layer(colour.name(), Layer::EffectLayer);
        layer.flags = 1;
        layer.frontLayerArt = {Art(full, kBounds, 0)};
        layer.effectMaterial.SetSource(Material::Diffuse, Channel(colour));
        two.layers.append(layer);
    }
    EXPECT_EQ(Image(Bake(two, 0, false, 0), Material::Diffuse).pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(Image(Bake(two, 0, false, 2), Material::Diffuse).pixel(10, 10), qRgb(0, 0, 255));

    // Flag 1: seamless across u on every textured channel.
    const Label label = SmallLabel(r);
    const Material seamless = Bake(label, 0, false, 1);
    EXPECT_TRUE(seamless.SeamlessU());
    for (int c : {int(Material::Diffuse), int(Material::Opacity)}) {
        EXPECT_EQ(seamless.Source(c).uwrap, 1) << c;
        EXPECT_EQ(seamless.Source(c).vwrap, 0) << c;
    }
    // Flag 4: no artwork layer; the blue effect lies over the white base.
    const QImage noArtwork = Image(Bake(label, 0, false, 4), Material::Diffuse);
    EXPECT_EQ(noArtwork.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(qRed(noArtwork.pixel(64, 64)), 127);

    // An effect with a height-map scale makes relief, unless flag 8; an opaque-white effect
    // (layer flag 2) knocks out to white.
    Label relief = SmallLabel(r);
    Channel bump = relief.layers[0].effectMaterial.Source(Material::Bump);
    bump.SetHeightmapScale(4.0f);
    relief.layers[0].effectMaterial.SetSource(Material::Bump, bump);
    const QImage normals = Image(Bake(relief, 0, false, 0), Material::Bump);
    ASSERT_EQ(normals.size(), QSize(128, 128));
    EXPECT_FALSE(ka::IsFlatNormal(normals.pixel(32, 64))) << "the mask's left edge";
    EXPECT_TRUE(ka::IsFlatNormal(normals.pixel(4, 4)));
    const Material flat = Bake(relief, 0, false, 8);
    EXPECT_TRUE(Image(flat, Material::Bump).isNull() || ka::IsFlatNormal(Image(flat, Material::Bump).pixel(32, 64)));
    relief.layers[0].flags = 2;
    EXPECT_EQ(Image(Bake(relief, 0, false, 0), Material::Diffuse).pixel(64, 64), qRgb(255, 255, 255));

    // A type-1 modifier adds its relief, a type-2 modifier cuts the opacity.
    QImage height = Filled(128, 128, qRgb(0, 0, 0));
    QPainter(&height).fillRect(60, 0, 68, 128, Qt::white);
    ka::NodeModifier emboss(ka::NodeModifier::EmbossA);
    emboss.embossCS = Channel(height, 2);
    emboss.embossCS.textureenabled = true;
    emboss.embossCS.SetHeightmapScale(4.0f);
    QImage cut = Filled(128, 128, qRgb(255, 255, 255));
    QPainter(&cut).fillRect(100, 0, 28, 128, Qt::black);
    ka::NodeModifier cutter(ka::NodeModifier::EmbossB);
    cutter.embossCS = Channel(cut, 0);
    const Material modified = Bake(label, 0, false, 0, {emboss, cutter});
    const QImage modifiedNormals = Image(modified, Material::Bump);
    ASSERT_EQ(modifiedNormals.size(), QSize(128, 128));
    EXPECT_FALSE(ka::IsFlatNormal(modifiedNormals.pixel(60, 64)));
    EXPECT_TRUE(ka::IsFlatNormal(modifiedNormals.pixel(20, 64)));
    const QImage modifiedOpacity = Image(modified, Material::Opacity);
    EXPECT_EQ(qRed(modifiedOpacity.pixel(110, 64)), 0);
    EXPECT_EQ(qRed(modifiedOpacity.pixel(50, 64)), 255);
}

TEST_F(MaterialTextureBaker, LabelWithoutLayersAndTheRegisteredEntry)
{
    // No layers: the base, its textures tiled to the size, named after the label.
    Label empty(QStringLiteral("Empty"), 0, 40.0f, 20.0f);
    empty.layers.clear();
    Material base;
    Channel tiled(Filled(16, 16, qRgb(9, 8, 7)), 0);
    tiled.textureenabled = true;
    tiled.uscale = 2.0f;
    base.SetSource(Material::Diffuse, tiled);
    const Material out = ka::GenerateExportMaterial(base, empty, 0, false, 0, {}, QSize(-1, -1));
    EXPECT_EQ(out.Name(), QStringLiteral("Empty"));
    EXPECT_EQ(out.Source(Material::Diffuse).texturevector[0].size(), QSize(128, 128));
    EXPECT_EQ(out.Source(Material::Diffuse).uscale, 1.0f);

    // The model's entry is this baker (the test program installs it as start-up does); without
    // one it refuses with a message that names what is missing.
    ASSERT_EQ(ka::CurrentExportMaterialBaker(), &ka::GenerateExportMaterial);
    ka::SetExportMaterialBaker(nullptr);
    try {
        ka::BakeExportMaterial(base, empty, 0, false, 0, {}, QSize(-1, -1));
        ADD_FAILURE() << "no exception";
    } catch (const ka::Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("GenerateExportMaterial"))) << e.Message().toStdString();
    }
    ka::InstallMaterialTextureBaker();
    EXPECT_EQ(ka::BakeExportMaterial(base, empty, 0, false, 0, {}, QSize(-1, -1)).Name(), QStringLiteral("Empty"));
}

// A pack's base artwork printed over its material: where the ink lies, a see-through or a
// mirror-like pack (glass, a metal foil, a mirror) gives way to the ink's own sheen, the label
// stock's (here none: the stock has no shininess), since the view can only add the pack's mirror
// to the ink's colour, which washed it out; beside the ink and on other packs the pack's sheen
// stays.
TEST_F(MaterialTextureBaker, InkOnAMirrorLikeOrSeeThroughPackKeepsItsOwnSheen)
{
    QImage half = Filled(64, 32, qRgba(0, 0, 0, 0));
    QPainter(&half).fillRect(0, 0, 32, 32, QColor(255, 0, 0));
    Label label(QStringLiteral("Base"), Label::BaseArtwork, 40.0f, 20.0f);
    label.layers.clear();
    Layer artwork(QStringLiteral("Artwork"), Layer::ArtworkLayer);
    artwork.frontLayerArt = {Art(half, kBounds, 2)};
    label.layers = {artwork};
    const struct
    {
        const char* pack;
        int kind;
        float opacity;
        bool stockSheen;
    } cases[] = {
        {"glass", Material::Glass, 0.2f, true},  {"metal foil", Material::Metal, 1.0f, true},
        {"mirror", Material::Mirror, 1.0f, true}, {"plastic", Material::Plastic, 1.0f, false},
        {"paper", Material::Paper, 1.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pack);
        Material base;
        base.SetTemplate(c.kind);
        base.SetSource(Material::Diffuse, Channel(QColor(200, 180, 80)));
        base.SetSource(Material::Specular, Channel(QColor(250, 220, 150)));
        base.SetSource(Material::Shininess, Channel(0.8f));
        if (c.opacity < 1.0f)
            base.SetSource(Material::Opacity, Channel(c.opacity));
        const Material out = ka::GenerateExportMaterial(base, label, 0, false, 0, {}, QSize(-1, -1));
        const QImage diffuse = Image(out, Material::Diffuse);
        ASSERT_FALSE(diffuse.isNull());
        const QPoint ink(diffuse.width() / 4, diffuse.height() / 2);
        const QPoint beside(diffuse.width() * 3 / 4, diffuse.height() / 2);
        EXPECT_EQ(diffuse.pixel(ink), qRgb(255, 0, 0)) << "the ink";
        const QImage specular = Image(out, Material::Specular);
        if (!c.stockSheen) {
            EXPECT_TRUE(specular.isNull()) << "one sheen over ink and pack";
            EXPECT_EQ(out.Source(Material::Specular).colour, QColor(250, 220, 150));
            continue;
        }
        ASSERT_EQ(specular.size(), diffuse.size());
        EXPECT_EQ(specular.pixel(beside), qRgb(250, 220, 150)) << "the pack's own sheen beside the ink";
        EXPECT_EQ(specular.pixel(ink), qRgb(0, 0, 0)) << "the stock's under it";
    }
}

} // namespace
