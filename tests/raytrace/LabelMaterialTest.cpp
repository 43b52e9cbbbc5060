/*
 * Builds label materials with ka::CreateLabelMaterial and reads the resulting graph back: its
 * types, its child materials and the texels of its textures. Small helpers paint 8 x 8 rasters and
 * wrap them in layers, a label and plain channel materials; Make() then builds the side, and
 * Built, Child, Floats and Bytes take it apart again. The expected weights are computed from the
 * same formulas that painted the rasters, so a painter and its formula must change together. The
 * fixture's SetUp has to run before Device() or Target() is used, and the holders must let go of
 * their materials before TearDown releases the device. Log sinks and the label layouter are
 * process-wide settings, which the tests put back before they end.
 */
#include "raytrace/LabelMaterial.h"

#include "common/PlatformHelpers.h"
#include "lighting/image/FloatImage.h"
#include "lighting/image/ImageColourAdjust.h"
#include "model/Label.h"
#include "model/LabelImageLayout.h"
#include "model/NodeModifier.h"
#include "raytrace/RendererPlugins.h"
#include "raytrace/TextureConversion.h"
#include "raytrace/loader/Loader.h"
#include "raytrace/loader/TestPlugins.h"
#include "raytrace/loader/Wrappers.h"
#include "support/LayerRasters.h"

#include <QImage>
#include <QMutex>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using namespace ka::testing;
using ka::Label;
using ka::Layer;
using ka::LayerArtwork;
using ka::Material;
using Source = ka::Material::ColourSource;

constexpr int kS = 8; // texels per side of S: the labels are 8 mm square, one texel a millimetre

// Shared by the free helpers below, which have no access to the fixture. It holds a live device
// between SetUp and TearDown and an empty handle otherwise.
lu::Device g_device;

lu::Device Device()
{
    return g_device;
}

// One recording device for each test, released at its end (other tests count live objects).
class LabelMaterial : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The plugins come first, because the next line asks for the recording device by its id.
        LoadRendererPluginsOnce();
        g_device = lu::CreateDevice(kRecordingId, 0, 20);
    }
    void TearDown() override
    {
        lu::DeviceRelease(g_device);
        // Clears the handle, so that no helper can pick up the released device after the test.
        g_device = {};
    }
};

ka::MaterialTarget Target()
{
    return {Device(), kS, kS};
}

// The render type picks both the compression and the channel count. The two must agree: 2 bytes a
// texel for coverages, 4 for the rest.
LayerArtwork Art(const QImage& image, int renderType)
{
    // Coverages are grey-alpha rasters, the rest ARGB ones.
    LayerArtwork art;
    art.artwork = renderType == 0 ? CompressedGreyAlpha(image) : CompressedArgb(image);
    art.numcolors = renderType == 0 ? 2 : 4;
    art.rasterWidth = quint32(image.width());
    art.rasterHeight = quint32(image.height());
    // The artwork spans the whole label, so raster texel (x, y) lands on texel (x, y) of the built
    // images and the tests can compare without resampling.
    art.artBounds = QRectF(0, 0, kS, kS);
    art.renderType = renderType;
    return art;
}

// Each pixel from f(x, y).
QImage Picture(const std::function<QRgb(int, int)>& f)
{
    // ARGB32 is not premultiplied, so the colour given by f is stored unchanged whatever its
    // alpha.
    QImage image(kS, kS, QImage::Format_ARGB32);
    for (int y = 0; y < kS; ++y)
        for (int x = 0; x < kS; ++x)
            image.setPixel(x, y, f(x, y));
    return image;
}

// Red artwork whose alpha rises along x over the left half; the right half is clear.
QImage Ramp()
{
    // The alphas are 60, 120, 180 and 240 for x = 0 to 3. A wider ramp with the same step would
    // exceed 255.
    return Picture([](int x, int) { return x < kS / 2 ? qRgba(255, 0, 0, 60 * (x + 1)) : qRgba(0, 0, 0, 0); });
}

// The weight that Ramp() should give in column x, for instance 120 / 255 = 0.4706 at x = 1 and 0
// from x = 4 on. It repeats the formula of Ramp().
float RampAlpha(int x)
{
    return x < kS / 2 ? float(60 * (x + 1)) / 255.0f : 0.0f;
}

Layer ArtworkLayer(const QImage& image)
{
    Layer layer(QStringLiteral("art"), Layer::ArtworkLayer);
    // The artwork goes to the front list alone; a test of side 2 has to move it to the back list
    // itself.
    layer.frontLayerArt.append(Art(image, 2));
    return layer;
}

// The coverage raster says where the effect lies, the material what it is made of. The flags are
// handed through as a raw number.
Layer EffectLayer(const QImage& coverage, const Material& material, quint32 flags = 0)
{
    Layer layer(QStringLiteral("effect"), Layer::EffectLayer);
    layer.frontLayerArt.append(Art(coverage, 0));
    layer.effectMaterial = material;
    layer.flags = flags;
    return layer;
}

Label MakeLabel(std::initializer_list<Layer> layers)
{
    Label label(QStringLiteral("label"), 0, kS, kS);
    // The id shows up in the names of the built materials, as in Label7Front.
    label.id = 7;
    // The first layer of the list is the topmost one, so the calls below read from top to bottom.
    for (const Layer& layer : layers)
        label.layers.append(layer);
    return label;
}

// The grey diffuse colour is set before the listed channels, so a Diffuse entry in the list would
// replace it.
Material Plain(int templateNumber, std::initializer_list<std::pair<int, Source>> channels = {})
{
    Material m;
    m.templateNumber = templateNumber;
    m.SetSource(Material::Diffuse, Source(QColor(200, 200, 200)));
    for (const auto& channel : channels)
        m.SetSource(channel.first, channel.second);
    return m;
}

QByteArray Type(lu::Material m)
{
    const char* type = lu::MaterialGetType(m);
    // A missing type becomes an empty array, so a comparison with an expected name fails with a
    // message and does not read a null pointer.
    return type ? QByteArray(type) : QByteArray();
}

// A parameter material; the holder releases it.
struct Child
{
    // A name that does not exist leaves found false. Tests use this to prove that a stack ends
    // where it should, so check found before relying on m.
    Child(lu::Material parent, const char* name) { found = lu::MaterialGetParamMaterial(parent, name, &m); }
    ~Child() { lu::MaterialRelease(m); }
    // A copy would release the same reference a second time.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    lu::Material m;
    bool found = false;
};

// Reads count floats from the start of the buffer, taking the rows as tightly packed. The default
// fits a one-channel image of the label's size. The result is empty if the parameter is missing or
// cannot be mapped, so callers check it before they index.
std::vector<float> Floats(lu::Material m, const char* name, int count = kS * kS)
{
    lu::Texture texture;
    if (!lu::MaterialGetParamTexture(m, name, &texture))
        return {};
    int stride = 0;
    const auto* f = static_cast<const float*>(lu::TextureMapBuffer(texture, &stride));
    // The values are copied here because the pointer is no longer valid once the buffer is
    // unmapped.
    std::vector<float> out = f ? std::vector<float>(f, f + count) : std::vector<float>();
    lu::TextureUnmapBuffer(texture);
    lu::TextureRelease(texture);
    return out;
}

// The RGB bytes of an 8-bit texture.
std::vector<unsigned char> Bytes(lu::Material m, const char* name)
{
    lu::Texture texture;
    if (!lu::MaterialGetParamTexture(m, name, &texture))
        return {};
    int stride = 0;
    const auto* b = static_cast<const unsigned char*>(lu::TextureMapBuffer(texture, &stride));
    // Three bytes a texel in the order R, G, B, so texel (x, y) starts at (y * kS + x) * 3 and the
    // whole image takes 192 bytes.
    std::vector<unsigned char> out = b ? std::vector<unsigned char>(b, b + kS * kS * 3) : std::vector<unsigned char>();
    lu::TextureUnmapBuffer(texture);
    lu::TextureRelease(texture);
    return out;
}

bool HasTexture(lu::Material m, const char* name)
{
    lu::Texture texture;
    if (!lu::MaterialGetParamTexture(m, name, &texture))
        return false;
    // A successful lookup hands over a reference, which has to be given back even though just its
    // existence matters here.
    lu::TextureRelease(texture);
    return true;
}

// Owns the root of a built graph. Child holders declared after it in the same scope are destroyed
// first, so they let go before the root does.
struct Built
{
    explicit Built(lu::Material material) : m(material) {}
    ~Built() { lu::MaterialRelease(m); }
    Built(const Built&) = delete;
    Built& operator=(const Built&) = delete;
    lu::Material m;
};

// Takes the side before the back material, unlike CreateLabelMaterial, so that most tests can
// leave out the back and the modifiers.
lu::Material Make(const Label& label, const Material& front, int side = 1, const Material& back = Material(),
                  const QVector<ka::NodeModifier>& modifiers = {})
{
    return ka::CreateLabelMaterial(Target(), label, modifiers, front, back, side);
}

// A layer without any artwork adds nothing: the side stays the plain lambert of its paper and is
// not wrapped in a multilayer. The name tells which side was built.
TEST_F(LabelMaterial, SidesWithoutArtworkKeepTheirOwnGraph)
{
    Layer empty(QStringLiteral("empty"), Layer::ArtworkLayer);
    const Label label = MakeLabel({empty});
    for (const int side : {1, 2}) {
        Built built(Make(label, Plain(Material::Paper), side, Plain(Material::Paper)));
        EXPECT_EQ(Type(built.m), "lambert");
        EXPECT_STREQ(lu::MaterialGetName(built.m), side == 1 ? "Label7Front" : "Label7Back");
        EXPECT_FALSE(HasTexture(built.m, "heightmap"));
        EXPECT_FALSE(HasTexture(built.m, "normalmap"));
    }
}

TEST_F(LabelMaterial, OneArtworkLayerOverTheBottom)
{
    Built built(Make(MakeLabel({ArtworkLayer(Ramp())}), Plain(Material::Paper)));
    ASSERT_EQ(Type(built.m), "multilayer");
    // The stack is listed from the top: bsdf0 is the copy that carries the artwork, bsdf1 the
    // untouched bottom. The missing bsdf2 shows that nothing else was added.
    Child top(built.m, "bsdf0"), bottom(built.m, "bsdf1"), none(built.m, "bsdf2");
    ASSERT_TRUE(top.found && bottom.found);
    EXPECT_FALSE(none.found);
    EXPECT_TRUE(HasTexture(top.m, "albedo"));
    EXPECT_FALSE(HasTexture(bottom.m, "albedo"));
    const std::vector<float> w0 = Floats(built.m, "weight0"), w1 = Floats(built.m, "weight1");
    ASSERT_EQ(w0.size(), std::size_t(kS * kS));
    ASSERT_EQ(w1.size(), std::size_t(kS * kS));
    for (int y = 0; y < kS; ++y)
        for (int x = 0; x < kS; ++x) {
            // At x = 1 the alpha of 120 / 255 gives the copy 0.4706 and the bottom 0.5294. On the
            // clear right half the bottom gets the full weight, so the two add up to 1 everywhere.
            EXPECT_NEAR(w0[std::size_t(y * kS + x)], RampAlpha(x), 1e-6f) << x << "," << y;
            EXPECT_NEAR(w1[std::size_t(y * kS + x)], 1.0f - RampAlpha(x), 1e-6f) << x << "," << y;
        }
    // The albedo is the artwork, gamma decoded: red where covered.
    const std::vector<unsigned char> albedo = Bytes(top.m, "albedo");
    ASSERT_FALSE(albedo.empty());
    // The artwork uses 0 and 255 because the gamma decoding keeps both ends of the range, so the
    // bytes can be compared without the table.
    EXPECT_EQ(albedo[0], 255);
    EXPECT_EQ(albedo[1], 0);
}

// A glass front with a plain opacity of 0.5: the bottom collects 0.5; the multilayer's bottom
// takes the coverage left up to 1, the re-weighted side keeps the collected weights limited from
// the bottom up and gives its bottom the coverage left too (the ray tracer gave it to the last
// layer, the print, whose empty texels traced the inside of a printed glass bottle black), and the
// opacity image is 0.5 (1 - a) + a.
TEST_F(LabelMaterial, CollectedWeightsReachTheSecondSideAndTheOpacity)
{
    const Material glass = Plain(Material::Glass, {{Material::Opacity, Source(0.5f)}});
    Built built(Make(MakeLabel({ArtworkLayer(Ramp())}), glass));
    ASSERT_EQ(Type(built.m), "transparency");
    const std::vector<float> alpha = Floats(built.m, "alpha");
    ASSERT_EQ(alpha.size(), std::size_t(kS * kS));
    // The nesting is transparency, then twosided, then one multilayer for each side; the opacity
    // image sits on the outermost material.
    Child both(built.m, "base");
    ASSERT_EQ(Type(both.m), "twosided");
    Child front(both.m, "side0"), back(both.m, "side1");
    ASSERT_EQ(Type(front.m), "multilayer");
    ASSERT_EQ(Type(back.m), "multilayer");
    const std::vector<float> f0 = Floats(front.m, "weight0"), f1 = Floats(front.m, "weight1");
    const std::vector<float> b0 = Floats(back.m, "weight0"), b1 = Floats(back.m, "weight1");
    ASSERT_EQ(b1.size(), std::size_t(kS * kS));
    // The first row stands for the others, because Ramp() does not vary with y.
    for (int x = 0; x < kS; ++x) {
        const float a = RampAlpha(x);
        EXPECT_NEAR(f0[std::size_t(x)], a, 1e-6f) << x;
        EXPECT_NEAR(f1[std::size_t(x)], std::min(1.0f, 1.0f - a), 1e-6f) << x;
        // At x = 0, a is 0.2353: the print keeps 0.2353 and the bottom gets 0.7647. At x = 3, a is
        // 0.9412, but the bottom has already collected 0.5, so the print is cut to 0.5 and the
        // bottom gets the other 0.5. The opacity image holds 0.6176 and 0.9706 at these two
        // columns.
        EXPECT_NEAR(b0[std::size_t(x)], 1.0f - std::min(a, 0.5f), 1e-6f) << x;
        EXPECT_NEAR(b1[std::size_t(x)], std::min(a, 0.5f), 1e-6f) << x;
        EXPECT_NEAR(alpha[std::size_t(x)], 0.5f * (1.0f - a) + a, 1e-6f) << x;
    }
    // side1 lists the layers bottom first: its first layer has no artwork albedo.
    Child backBottom(back.m, "bsdf0"), backTop(back.m, "bsdf1");
    EXPECT_FALSE(HasTexture(backBottom.m, "albedo"));
    EXPECT_TRUE(HasTexture(backTop.m, "albedo"));
}

TEST_F(LabelMaterial, CopiesSetTheAlbedoOfMixesAndCoats)
{
    QImage shininess(4, 4, QImage::Format_RGB32);
    shininess.fill(qRgb(128, 128, 128));
    Source shiny(shininess, 0);
    // With this shininess image each layer of the plastic stack is a mix of two materials, so an
    // artwork copy has to set its albedo on both parts.
    const Material plastic = Plain(Material::Plastic, {{Material::Shininess, shiny}});
    const QImage full = Picture([](int, int) { return qRgba(0, 255, 0, 255); });
    {
        // An artwork layer copies the whole stack beneath it, so the number of entries doubles
        // with each one: 1 for the bottom, 2 after the ramp, 4 after the full layer.
        Built built(Make(MakeLabel({ArtworkLayer(full), ArtworkLayer(Ramp())}), plastic));
        ASSERT_EQ(Type(built.m), "multilayer");
        // Ramp first (bottom-most artwork): bottom, its copy; then the full layer copies both.
        int mixes = 0;
        for (int k = 0; k < 4; ++k) {
            const QByteArray name = "bsdf" + QByteArray::number(k);
            Child layer(built.m, name.constData());
            ASSERT_TRUE(layer.found) << k;
            ASSERT_EQ(Type(layer.m), "mixed") << k;
            Child a(layer.m, "bsdf0"), b(layer.m, "bsdf1");
            // Entry 3 is the original bottom, last because the stack is listed from the top. It
            // must stay without a texture, or a copy has written into the material it was made
            // from.
            const bool copy = k < 3;
            EXPECT_EQ(HasTexture(a.m, "albedo"), copy) << k;
            EXPECT_EQ(HasTexture(b.m, "albedo"), copy) << k;
            ++mixes;
        }
        EXPECT_EQ(mixes, 4);
        Child fifth(built.m, "bsdf4");
        EXPECT_FALSE(fifth.found);
    }
    {
        // A coated paper effect under the artwork: its copy takes the albedo on the substrate.
        const Material coated = Plain(Material::Paper, {{Material::Refraction, Source(0.2f)}});
        const QImage white = Picture([](int, int) { return qRgba(255, 255, 255, 255); });
        // The stack is, from the top, the copy of the effect, the copy of the paper, the effect
        // and the paper. That is why the original effect is looked up as bsdf2 below.
        Built built(Make(MakeLabel({ArtworkLayer(full), EffectLayer(white, coated)}), Plain(Material::Paper)));
        ASSERT_EQ(Type(built.m), "multilayer");
        Child top(built.m, "bsdf0");
        ASSERT_EQ(Type(top.m), "smooth_coat");
        EXPECT_FALSE(HasTexture(top.m, "albedo"));
        Child substrate(top.m, "substrate");
        EXPECT_TRUE(HasTexture(substrate.m, "albedo"));
        Child effect(built.m, "bsdf2");
        ASSERT_EQ(Type(effect.m), "smooth_coat");
        // The original's substrate must not have received the albedo meant for its copy.
        Child plainSubstrate(effect.m, "substrate");
        EXPECT_FALSE(HasTexture(plainSubstrate.m, "albedo"));
    }
}

// Coverage of an effect: red 255 and alpha 255 on the top half, red 128 and alpha 255 below, so
// the weight is 1 above and 128 / 255 below.
QImage HalfCoverage()
{
    return Picture([](int, int y) { return y < kS / 2 ? qRgba(255, 255, 255, 255) : qRgba(128, 128, 128, 255); });
}

float HalfWeight(int y)
{
    return y < kS / 2 ? 1.0f : 128.0f / 255.0f;
}

TEST_F(LabelMaterial, EffectLayers)
{
    // Becomes a conductor when used as an effect, which tells it apart from the lambert of the
    // paper.
    const Material gold = Plain(Material::Metal, {{Material::BaseMetal, Source(1.0f)}});
    {
        Built built(Make(MakeLabel({EffectLayer(HalfCoverage(), gold)}), Plain(Material::Paper)));
        ASSERT_EQ(Type(built.m), "multilayer");
        Child top(built.m, "bsdf0");
        EXPECT_EQ(Type(top.m), "conductor");
        const std::vector<float> w0 = Floats(built.m, "weight0"), w1 = Floats(built.m, "weight1");
        ASSERT_EQ(w1.size(), std::size_t(kS * kS));
        for (int y = 0; y < kS; ++y) {
            EXPECT_NEAR(w0[std::size_t(y * kS)], HalfWeight(y), 1e-6f) << y;
            EXPECT_NEAR(w1[std::size_t(y * kS)], 1.0f - HalfWeight(y), 1e-6f) << y;
        }
    }
    {
        // With flag 2 the effect's own material is not used: the gold gives way to a lambert with
        // an albedo of 1 in all three channels.
        Built built(Make(MakeLabel({EffectLayer(HalfCoverage(), gold, 2)}), Plain(Material::Paper)));
        Child top(built.m, "bsdf0");
        ASSERT_EQ(Type(top.m), "lambert");
        float rgb[3] = {};
        ASSERT_TRUE(lu::MaterialGetParamColour(top.m, "albedo", rgb));
        EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 3.0f);
    }
    {
        Material clear = Plain(Material::Metal);
        clear.SetSource(Material::Opacity, Source(0.0f));
        // An effect with an opacity of 0 adds no entry. The side is still a multilayer, but with a
        // single layer of full weight.
        Built built(Make(MakeLabel({EffectLayer(HalfCoverage(), clear)}), Plain(Material::Paper)));
        ASSERT_EQ(Type(built.m), "multilayer");
        Child second(built.m, "bsdf1");
        EXPECT_FALSE(second.found);
        const std::vector<float> w0 = Floats(built.m, "weight0");
        ASSERT_FALSE(w0.empty());
        EXPECT_EQ(w0[0], 1.0f);
    }
    {
        // Varnish over a paper with a coat of index 1.6 and roughness 0.4: the coat images blend
        // the varnish's index 1 + 3 x 0.5 and roughness 0.25 x 0.2 in by the coverage.
        const Material paper =
            Plain(Material::Paper, {{Material::Refraction, Source(0.2f)}, {Material::Roughness, Source(0.4f)}});
        const Material varnish =
            Plain(Material::Varnish, {{Material::Refraction, Source(0.5f)}, {Material::Roughness, Source(0.2f)}});
        // Red rises by 36 a column, from 0 to 252 at x = 7, so it stays within a byte. The other
        // channels do not matter for the expected coverage.
        const QImage coverage = Picture([](int x, int) { return qRgba(x * 36, 0, 0, 255); });
        Built built(Make(MakeLabel({ArtworkLayer(Ramp()), EffectLayer(coverage, varnish)}), paper));
        ASSERT_EQ(Type(built.m), "mixed");
        Child coat(built.m, "bsdf0"), layers(built.m, "bsdf1");
        ASSERT_EQ(Type(coat.m), "rough_coat");
        ASSERT_EQ(Type(layers.m), "multilayer");
        Child substrate(coat.m, "substrate");
        // The coat and the mix must share one multilayer object; a second, equal one would fail
        // here.
        EXPECT_EQ(substrate.m.object, layers.m.object);
        const std::vector<float> ior = Floats(coat.m, "ior"), rough = Floats(coat.m, "roughness");
        const std::vector<float> ratio = Floats(built.m, "ratio");
        ASSERT_EQ(ratio.size(), std::size_t(kS * kS));
        for (const int x : {0, 3, 7}) {
            const float c = float(x * 36) / 255.0f;
            // At x = 3 the coverage is 108 / 255 = 0.4235, so the index is 2.5 x 0.4235 + 1.6 x
            // 0.5765 = 1.981 and the roughness 0.05 x 0.4235 + 0.1 x 0.5765 = 0.0788. Columns 0, 3
            // and 7 stand for no, partial and nearly full varnish.
            EXPECT_NEAR(ior[std::size_t(x)], 2.5f * c + 1.6f * (1.0f - c), 1e-5f) << x;
            EXPECT_NEAR(rough[std::size_t(x)], 0.05f * c + 0.1f * (1.0f - c), 1e-6f) << x;
            // The paper already has a coat everywhere, so the ratio is 1 even where there is no
            // varnish.
            EXPECT_NEAR(ratio[std::size_t(x)], 1.0f, 1e-6f) << x;
        }
        const char* distribution = nullptr;
        ASSERT_TRUE(lu::MaterialGetParamString(coat.m, "distribution", &distribution));
        EXPECT_STREQ(distribution, "beckmann");
    }
    {
        // Without a coat on the paper the varnish starts at coverage 0: the ratio is the coverage.
        const Material varnish = Plain(Material::Varnish, {{Material::Refraction, Source(0.5f)}});
        Built built(Make(MakeLabel({EffectLayer(HalfCoverage(), varnish)}), Plain(Material::Paper)));
        ASSERT_EQ(Type(built.m), "mixed");
        const std::vector<float> ratio = Floats(built.m, "ratio");
        ASSERT_EQ(ratio.size(), std::size_t(kS * kS));
        for (int y = 0; y < kS; ++y)
            EXPECT_NEAR(ratio[std::size_t(y * kS)], y < kS / 2 ? 1.0f : 128.0f / 255.0f, 1e-6f) << y;
    }
}

TEST_F(LabelMaterial, EffectMaskChoosesTheArtworkUnderEffects)
{
    Layer art = ArtworkLayer(Picture([](int, int) { return qRgba(0, 0, 255, 255); }));
    // The layer now carries two artworks, blue of render type 2 and green of type 1. Where the
    // effect lies the green one must show, elsewhere the blue one.
    art.frontLayerArt.append(Art(Picture([](int, int) { return qRgba(0, 255, 0, 255); }), 1));
    // The effect lies on the left half.
    const QImage coverage =
        Picture([](int x, int) { return x < kS / 2 ? qRgba(255, 255, 255, 255) : qRgba(0, 0, 0, 255); });
    const Material gold = Plain(Material::Metal, {{Material::BaseMetal, Source(1.0f)}});
    Built built(Make(MakeLabel({art, EffectLayer(coverage, gold)}), Plain(Material::Paper)));
    // The topmost entry is the artwork's copy of the gold, and its albedo holds the choice made
    // for each texel.
    Child top(built.m, "bsdf0");
    const std::vector<unsigned char> albedo = Bytes(top.m, "albedo");
    ASSERT_EQ(albedo.size(), std::size_t(kS * kS * 3));
    for (int y : {0, kS - 1})
        for (int x = 0; x < kS; ++x) {
            const unsigned char* p = &albedo[std::size_t((y * kS + x) * 3)];
            if (x < kS / 2)
                EXPECT_TRUE(p[0] == 0 && p[1] == 255 && p[2] == 0) << x << "," << y;
            else
                EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 255) << x << "," << y;
        }
}

TEST_F(LabelMaterial, CutoutsWrapTheSideInTransparency)
{
    Layer cut(QStringLiteral("cut"), Layer::CutoutLayer);
    // Alpha 0 on the top row (the hole), 255 elsewhere.
    cut.frontLayerArt.append(Art(Picture([](int, int y) { return qRgba(0, 0, 0, y == 0 ? 0 : 255); }), 2));
    // The first value shows that the cutout alone is enough for a transparency, the second that it
    // combines with the opacity image.
    for (const float opacity : {1.0f, 0.5f}) {
        const Material paper = Plain(Material::Paper, {{Material::Opacity, Source(opacity)}});
        Built built(Make(MakeLabel({ArtworkLayer(Ramp()), cut}), paper));
        ASSERT_EQ(Type(built.m), "transparency") << opacity;
        // A plain opacity of 0.8 or less makes the side two-sided.
        Child base(built.m, "base");
        EXPECT_EQ(Type(base.m), opacity == 1.0f ? "multilayer" : "twosided");
        const std::vector<float> alpha = Floats(built.m, "alpha");
        ASSERT_EQ(alpha.size(), std::size_t(kS * kS));
        for (int y : {0, 1, kS - 1})
            for (int x = 0; x < kS; ++x) {
                const float a = RampAlpha(x);
                // For an opacity of 0.5 this is the blend of bottom and print, 0.6176 at x = 0.
                // The cutout multiplies it: 0 on the top row, unchanged below.
                const float o = opacity == 1.0f ? 1.0f : 0.5f * (1.0f - a) + a;
                EXPECT_NEAR(alpha[std::size_t(y * kS + x)], y == 0 ? 0.0f : o, 1e-6f) << opacity << " " << x << "," << y;
            }
    }
}

// One case of the table. The front material also serves as the back one, and sameSides is read
// only when twoSided is true.
struct TwoSidedRow
{
    const char* name;
    Material front;
    int side;
    int labelFlags;
    bool withArtwork;
    bool twoSided;
    bool sameSides; // side0 and side1 the very same material
};

TEST_F(LabelMaterial, TwoSidedTable)
{
    const Material glass = Plain(Material::Glass);
    const Material liquid = Plain(Material::Liquid);
    // Read together, the rows give the rule. Glass and liquid with weights are two-sided, and so
    // is paper at an opacity of 0.8 but not at 0.9. Side 3 is two-sided as well, sharing one
    // material when there are no weights, except for glass on a label with its own backs.
    const std::vector<TwoSidedRow> rows = {
        {"glass", glass, 1, 0, true, true, false},
        {"liquid, back", liquid, 2, 0, true, true, false},
        {"glass without weights", glass, 1, 0, false, false, false},
        {"paper 0.9", Plain(Material::Paper, {{Material::Opacity, Source(0.9f)}}), 1, 0, true, false, false},
        {"paper 0.8", Plain(Material::Paper, {{Material::Opacity, Source(0.8f)}}), 1, 0, true, true, false},
        {"free, no weights", Plain(Material::Paper), 3, 0, false, true, true},
        {"free, weights", Plain(Material::Paper), 3, 0, true, true, false},
        {"free, own backs, glass", glass, 3, Label::DoubleSided, true, false, false},
        {"free, own backs, paper", Plain(Material::Paper), 3, Label::DoubleSided, true, true, false},
    };
    for (const TwoSidedRow& row : rows) {
        Label label = row.withArtwork ? MakeLabel({ArtworkLayer(Ramp())}) : MakeLabel({});
        label.flags = row.labelFlags;
        // ArtworkLayer() fills the front list, while side 2 takes its artwork from the back one.
        if (row.side == 2)
            for (Layer& layer : label.layers)
                std::swap(layer.frontLayerArt, layer.backLayerArt);
        Built built(Make(label, row.front, row.side, row.front));
        // A borrowed handle. Built and base own the references and stay in scope as long as outer
        // is used.
        lu::Material outer = built.m;
        // Looked up for all rows; it is used just when the outermost material is a transparency,
        // which would otherwise hide the two-sided one inside.
        Child base(built.m, "base");
        if (Type(outer) == "transparency")
            outer = base.m;
        EXPECT_EQ(Type(outer) == "twosided", row.twoSided) << row.name << " " << Type(outer).constData();
        if (!row.twoSided)
            continue;
        Child side0(outer, "side0"), side1(outer, "side1");
        ASSERT_TRUE(side0.found && side1.found) << row.name;
        EXPECT_EQ(side0.m.object == side1.m.object, row.sameSides) << row.name;
        // For side 3 the first side is the front, so the back name is expected for side 2 alone.
        EXPECT_STREQ(lu::MaterialGetName(side0.m), row.side == 2 ? "Label7Back" : "Label7Front") << row.name;
    }
}

TEST_F(LabelMaterial, HeightImageIsTheNormalisedGaussian)
{
    // The dot lies 10 texels from each border and the blur reaches 4, so the edges play no part in
    // this first check.
    constexpr int n = 21, c = 10;
    QImage dot(n, n, QImage::Format_RGB32);
    dot.fill(qRgb(0, 0, 0));
    dot.setPixel(c, c, qRgb(255, 255, 255));
    const float s = 0.1f;
    const ka::FloatImage height = ka::HeightFloatImage(dot, dot.size(), s);
    ASSERT_FALSE(height.IsNull());
    // r = 5: 9 taps, sigma 1.8.
    double kernel[9], sum = 0.0;
    // Both kernels of this test follow the same pattern, 2r - 1 taps with a sigma of (r + 1) /
    // 3.3333: 9 taps and 1.8 for r = 5, 39 taps and 6.3 for r = 20.
    for (int i = 0; i < 9; ++i)
        sum += kernel[i] = std::exp(-double((i - 4) * (i - 4)) / (2.0 * 1.8 * 1.8));
    for (double& k : kernel)
        k /= sum;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int dx = x - c + 4, dy = y - c + 4;
            // The blur is separable, so a texel is the product of a row tap and a column tap times
            // the scale. Tap 4 is the centre: x = 10 gives dx = 4, x = 14 the last tap 8, and x =
            // 15 lies outside, where the height is 0.
            const double expected = dx >= 0 && dx < 9 && dy >= 0 && dy < 9 ? kernel[dx] * kernel[dy] * s : 0.0;
            EXPECT_NEAR(height.ConstPixel(x, y)[0], expected, 1e-6) << x << "," << y;
        }
    // The edge texel repeats: a white first column stays white through the row blur.
    QImage edge(n, 3, QImage::Format_RGB32);
    edge.fill(qRgb(0, 0, 0));
    for (int y = 0; y < 3; ++y)
        edge.setPixel(0, y, qRgb(255, 255, 255));
    const ka::FloatImage blurred = ka::HeightFloatImage(edge, edge.size(), 1.0f);
    // r = 20: 39 taps; at x = 0 the taps at -19..0 all read the white edge.
    double k39[39], sum39 = 0.0;
    const double sigma = 21.0 / 3.3333;
    for (int i = 0; i < 39; ++i)
        sum39 += k39[i] = std::exp(-double((i - 19) * (i - 19)) / (2.0 * sigma * sigma));
    double expected = 0.0;
    // Taps 0 to 18 fall left of the image and tap 19 on the edge texel. Together they are half the
    // kernel plus half its centre tap, about 0.53; without the repeated edge the result would be
    // just the centre tap.
    for (int i = 0; i <= 19; ++i)
        expected += k39[i] / sum39;
    EXPECT_NEAR(blurred.ConstPixel(0, 1)[0], expected, 1e-5);
    // A scale of 0 yields a null image, not a flat one.
    EXPECT_TRUE(ka::HeightFloatImage(dot, dot.size(), 0.0f).IsNull());
}

TEST_F(LabelMaterial, HeightAndNormalMapsOfTheSide)
{
    QImage bumps(kS, kS, QImage::Format_RGB32);
    bumps.fill(qRgb(255, 255, 255));
    // The second argument decides how the image is used: 2 leads to a height map, while the 1
    // further down leads to a normal map.
    Source height(bumps, 2);
    height.SetHeightmapScale(0.1f);
    {
        Built built(Make(MakeLabel({}), Plain(Material::Paper, {{Material::Bump, height}})));
        lu::Texture texture;
        ASSERT_TRUE(lu::MaterialGetParamTexture(built.m, "heightmap", &texture));
        lu::TextureRelease(texture);
        // A white image blurs to white: 1 x s everywhere.
        const std::vector<float> h = Floats(built.m, "heightmap", 16);
        ASSERT_FALSE(h.empty());
        EXPECT_NEAR(h[5], 0.1f, 1e-5f);
    }
    {
        // A normal channel (0, 0, 1) combined with a normal modifier (1, 0, 0): the normalised sum.
        QImage up(kS, kS, QImage::Format_RGB32), right(kS, kS, QImage::Format_RGB32);
        // The two images decode to (d, d, 1) and (1, d, d) with d = 1 / 255, since a byte b stands
        // for 2b / 255 - 1.
        up.fill(qRgb(128, 128, 255));
        right.fill(qRgb(255, 128, 128));
        ka::NodeModifier modifier(ka::NodeModifier::EmbossA);
        modifier.embossCS = Source(right, 1);
        Built built(Make(MakeLabel({}), Plain(Material::Paper, {{Material::Bump, Source(up, 1)}}), 1, Material(),
                         {modifier}));
        // The first three floats are the x, y and z of the first texel. They are stored mapped
        // back to 0 to 1, here about 0.854, 0.503 and 0.854.
        const std::vector<float> normal = Floats(built.m, "normalmap", 3);
        ASSERT_EQ(normal.size(), 3u);
        const float d = 1.0f / 255.0f; // 128 decodes to 1 / 255
        float v[3] = {1.0f + d, d + d, d + 1.0f};
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(normal[std::size_t(i)], (v[i] / length + 1.0f) / 2.0f, 1e-5f) << i;
    }
}

TEST_F(LabelMaterial, ColourAdjustmentChangesTheAlbedoAndIsLogged)
{
    QMutex mutex;
    QStringList lines;
    // The sink refers to the local list and mutex, so the previous one must be back in place
    // before they go out of scope.
    const ka::LogSink previous = ka::SetLogSink([&](const QByteArray& line) {
        QMutexLocker lock(&mutex);
        lines.append(QString::fromUtf8(line));
    });
    const QColor colour(200, 100, 50);
    Label label = MakeLabel({ArtworkLayer(Picture([&](int, int) { return colour.rgba(); }))});
    {
        Built built(Make(label, Plain(Material::Paper)));
    }
    // With the default settings no adjustment is logged. While the sink is installed, use EXPECT
    // and not ASSERT: an early return would skip the reset and leave the sink with dangling
    // references.
    EXPECT_TRUE(lines.filter("B=").isEmpty());
    label.brightness = 0.1f;
    label.contrast = 1.2f;
    label.saturation = 0.5f;
    // More than a full turn, to show that the hue is wrapped: 400 is logged and applied as 40.
    label.hue = 400.0f;
    Built built(Make(label, Plain(Material::Paper)));
    ka::SetLogSink(previous);
    ASSERT_EQ(lines.filter("B=").size(), 1);
    EXPECT_TRUE(lines.filter("B=").first().contains("B=0.100000, C=1.200000, S=0.500000, H=40.000000"))
        << lines.filter("B=").first().toStdString();
    ka::ImageColourAdjust adjust;
    adjust.brightness(0.1f);
    adjust.contrast(1.2f);
    adjust.saturation(0.5f);
    adjust.hue(40.0f);
    QImage expected(1, 1, QImage::Format_ARGB32);
    expected.setPixel(0, 0, colour.rgba());
    // On a little-endian machine an ARGB32 pixel lies in memory as B, G, R, A, the order this call
    // works on.
    adjust.applyBGR8(expected.scanLine(0), 1, 4);
    const QRgb p = expected.pixel(0, 0);
    Child top(built.m, "bsdf0");
    const std::vector<unsigned char> albedo = Bytes(top.m, "albedo");
    ASSERT_FALSE(albedo.empty());
    const unsigned char* gamma = ka::GammaDecodingTable();
    // The adjustment comes before the gamma decoding; the other order would give different bytes.
    EXPECT_EQ(albedo[0], gamma[qRed(p)]);
    EXPECT_EQ(albedo[1], gamma[qGreen(p)]);
    EXPECT_EQ(albedo[2], gamma[qBlue(p)]);
    // Makes sure that the adjustment changed the colour at all, since the checks above would also
    // pass if it did nothing on both sides.
    EXPECT_NE(albedo[0], gamma[colour.red()]);
}

// The registered label layout receives the label's size and layout details and its result becomes
// the albedo (here: the layout paints the left column blue).
TEST_F(LabelMaterial, ArtworkGoesThroughTheRegisteredLayout)
{
    // The layouter captures nothing and so reports through statics. They are reset below, because
    // they would keep their values if the test ran again in the same process.
    static int calls = 0;
    static float seenWidth = 0.0f, seenFlap = 0.0f;
    calls = 0;
    ka::SetLabelImageLayouter([](float width, float, const QImage& image, const Label::LayoutDetails& details) {
        ++calls;
        seenWidth = width;
        seenFlap = details.rearFlapSize;
        QImage out = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < out.height(); ++y)
            out.setPixel(0, y, qRgba(0, 0, 255, 255));
        return out;
    });
    Label label = MakeLabel({ArtworkLayer(Ramp())});
    label.artLayoutDetails.rearFlapSize = 1.5f;
    Built built(Make(label, Plain(Material::Paper)));
    // Unregisters the layouter before any check can return early, so that later tests get their
    // artwork unchanged.
    ka::SetLabelImageLayouter(nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenWidth, float(kS));
    EXPECT_EQ(seenFlap, 1.5f);
    Child top(built.m, "bsdf0");
    const std::vector<unsigned char> albedo = Bytes(top.m, "albedo");
    ASSERT_FALSE(albedo.empty());
    EXPECT_TRUE(albedo[0] == 0 && albedo[1] == 0 && albedo[2] == 255);
    // The painted column is opaque, so its weight is 1, where the ramp alone would give 60 / 255 =
    // 0.235.
    EXPECT_NEAR(Floats(built.m, "weight0")[0], 1.0f, 1e-6f) << "the laid-out alpha weighs the copy";
}

// Forty layers do not fit beside each other at 16384 texels a side: the stack is built smaller.
TEST_F(LabelMaterial, StacksThatDoNotFitAreBuiltSmaller)
{
    QStringList lines;
    QMutex mutex;
    const ka::LogSink previous = ka::SetLogSink([&](const QByteArray& line) {
        QMutexLocker lock(&mutex);
        lines.append(QString::fromUtf8(line));
    });
    Label label = MakeLabel({});
    for (int i = 0; i < 40; ++i)
        label.layers.append(Layer(QStringLiteral("empty"), Layer::ArtworkLayer));
    // Calls the builder directly, because Target() is fixed at the small size. The material is
    // released at once, as only the log matters here.
    lu::MaterialRelease(ka::CreateLabelMaterial({Device(), 16384, 16384}, label, {}, Plain(Material::Paper),
                                                Plain(Material::Paper), 1));
    ka::SetLogSink(previous);
    ASSERT_FALSE(lines.filter(QStringLiteral("do not fit")).isEmpty());
    // The last matching line names the size finally used, a quarter of the requested side.
    EXPECT_TRUE(lines.filter(QStringLiteral("do not fit")).last().contains(QStringLiteral("built at 4096 x 4096")))
        << lines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(LabelMaterial, NoReferenceIsLeft)
{
    // The references are compared with those before the build and not with a fixed number, so
    // objects that are already alive, such as the device, do not disturb the check.
    const QString before = PluginQuery(kRecordingId, "test:refs");
    // Glass on side 3 with a print and a varnish takes several branches of the builder at once, so
    // a reference kept in any of the ones it takes would show up.
    lu::MaterialRelease(Make(MakeLabel({ArtworkLayer(Ramp()), EffectLayer(HalfCoverage(), Plain(Material::Varnish))}),
                             Plain(Material::Glass), 3));
    EXPECT_EQ(PluginQuery(kRecordingId, "test:refs"), before);
}

} // namespace
