/*
 * Turns a label with its artwork, effect and cut-out layers into one ray-tracer material.
 * CreateLabelMaterial has LayeredSide build a side: the side's own material lies at the bottom,
 * layers are added upward with a weight image each, and the stack becomes a multilayer, with
 * varnish as a coat over it. A Layered record carries the material together with its opacity,
 * height, normal and weight images. Reweighted derives the inner side from those weights, and
 * Finish attaches the other images last. Functions that return an lu::Material give the caller a
 * reference to release.
 */
#include "raytrace/LabelMaterial.h"

#include "common/PlatformHelpers.h"
#include "formats/ImageUtilities.h"
#include "lighting/image/FloatImage.h"
#include "lighting/image/ImageColourAdjust.h"
#include "model/Label.h"
#include "model/LabelImageLayout.h"
#include "model/NodeModifier.h"
#include "raytrace/TextureConversion.h"
#include "raytrace/loader/Wrappers.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ka {

namespace {

constexpr int kRenderCoverage = 0;
constexpr int kRenderUnderEffect = 1;
constexpr int kRenderArtwork = 2;
// Takes the place of a layer index in the cache key of the effect mask, so it must stay above the
// index of a real layer.
constexpr int kMaskLayerIndex = 65535;
// Float images of size S that may be alive at once besides the weights: opacity, cut-out,
// varnish (three) and one working image.
constexpr int kFixedImages = 6;
// What the float images of one call may take before S is halved.
constexpr double kFloatBudgetBytes = 6.0 * 1024 * 1024 * 1024;

// Returns after the last row is done, so the next step may read the results. Rows run at the same
// time in no fixed order: a row may write its own scan line and must not read what another row
// writes.
template <typename Row>
void ForRows(int height, Row row)
{
    tbb::parallel_for(0, height, [&](int y) { row(y); });
}

// One constant for the whole surface, so callers can work with the number and need no image.
bool IsPlain(const Material::ColourSource& c)
{
    return c.valid && !c.HasTexture() && c.texturevectorhdr.isEmpty();
}

bool IsSeeThrough(const Material& m)
{
    return m.templateNumber == Material::Glass || m.templateNumber == Material::Liquid;
}

// S (s) is the size of the colour, weight and opacity images, S2 (s2) that of the height images
// and of the normal image from the bump channel. perMm and perMm2 scale the artwork bounds to
// pixels at each size; from and to are the label's original and new art direction.
struct Sizes
{
    QSize s;
    QSize s2;
    QSizeF perMm;
    QSizeF perMm2;
    int from = 0;
    int to = 0;
};

QSize Fitted(const Label& label, const QSize& bound)
{
    QSize size = FitSizeToAspect(QSizeF(label.GetWidth(), label.GetHeight()), bound);
    // Width and height change places for the one turn from direction 1 to 2. The lower bound of 1
    // x 1 below keeps a very narrow label from getting an empty image.
    if (label.origArtDirection == 1 && label.newArtDirection == 2)
        size.transpose();
    return size.expandedTo(QSize(1, 1));
}

Sizes ImageSizes(const MaterialTarget& target, const Label& label)
{
    Sizes sizes;
    sizes.s = Fitted(label, QSize(target.maxTextureWidth, target.maxTextureHeight));
    // Every layer keeps a weight image at S; a stack that would not fit is built smaller.
    const double images = kFixedImages + 2.0 * label.layers.size();
    // Halves both sides until the estimate fits. Five layers count as 6 + 2 x 5 = 16 images of 4
    // bytes a texel: 16384 x 16384 would take 16 GiB, and one halving gives 8192 x 8192 with 4
    // GiB, below the budget of 6. It stops when a side is down to 1.
    while (images * 4.0 * sizes.s.width() * sizes.s.height() > kFloatBudgetBytes && sizes.s.width() > 1 &&
           sizes.s.height() > 1) {
        sizes.s = QSize(std::max(1, sizes.s.width() / 2), std::max(1, sizes.s.height() / 2));
        MacLog("Label %u: %d layers do not fit at the texture size; built at %d x %d", label.id,
               int(label.layers.size()), sizes.s.width(), sizes.s.height());
    }
    // S2 depends neither on the target's texture limits nor on the memory budget, so relief keeps
    // its detail when the colour images shrink.
    sizes.s2 = Fitted(label, QSize(4096, 4096));
    QSizeF dpi;
    const QSizeF mm(label.GetWidth(), label.GetHeight());
    ComputeResolution(mm, sizes.s, dpi, sizes.perMm);
    ComputeResolution(mm, sizes.s2, dpi, sizes.perMm2);
    sizes.from = label.origArtDirection;
    sizes.to = label.newArtDirection;
    return sizes;
}

QImage Scaled(const QImage& image, const QSize& size, bool smooth = true)
{
    if (image.size() == size)
        return image;
    return image.scaled(size, Qt::IgnoreAspectRatio, smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
}

// One layer's artwork of that rendition drawn at size; the label's cached image, when there is
// one, replaces the drawing.
QImage DrawLayer(const Label& label, int index, bool back, int renderType, const Sizes& sizes, bool large,
                 uint fill, bool greyAlphaForm)
{
    const Layer& layer = label.layers.at(index);
    const QSize size = large ? sizes.s2 : sizes.s;
    // The key holds side, layer index and layer type but no rendition, so a cached image answers
    // for each renderType.
    const auto cached = label.imageCache.constFind(Label::ImageKey(!back, index, layer.type));
    if (cached != label.imageCache.constEnd() && !cached->isNull())
        return Scaled(*cached, size);
    const LayerArtwork* art = layer.FindArtwork(renderType, back);
    if (!art || art->artwork.isEmpty())
        return {};
    const QSizeF perMm = large ? sizes.perMm2 : sizes.perMm;
    const QByteArray bytes(art->artwork.constData(), art->artwork.size());
    const QRectF rect = ScaledSize(art->artBounds, float(perMm.width()), float(perMm.height()));
    if (greyAlphaForm || art->numcolors == 2)
        return PlaceImageOnCanvas(bytes, int(art->rasterWidth), int(art->rasterHeight), true, rect, size.width(),
                                  size.height(), sizes.from, sizes.to, fill, true);
    return PlaceImageOnCanvas(bytes, int(art->rasterWidth), int(art->rasterHeight), true, rect, size.width(),
                              size.height(), sizes.from, sizes.to, fill);
}

bool HasArtwork(const Layer& layer, int renderType, bool back)
{
    const LayerArtwork* art = layer.FindArtwork(renderType, back);
    return art && !art->artwork.isEmpty();
}

// red / 255 x alpha / 255 of an image (ARGB32 read).
FloatImage Coverage(const QImage& image, const QSize& size)
{
    if (image.isNull())
        return {};
    return GreyFloatImage(Scaled(image, size).convertToFormat(QImage::Format_ARGB32), 1.0f);
}

// Sums over all channels. An empty or differently sized target is replaced, not added to, so a
// caller that wants a sum must pass equal sizes; the height images are all made at S2 and meet
// this.
void AddInto(FloatImage& into, const FloatImage& add)
{
    if (add.IsNull())
        return;
    if (into.IsNull() || into.Size() != add.Size()) {
        into = add;
        return;
    }
    ForRows(into.Height(), [&](int y) {
        float* a = into.ScanLine(y);
        const float* b = add.ConstScanLine(y);
        for (int x = 0; x < into.Width() * into.Channels(); ++x)
            a[x] += b[x];
    });
}

// Takes the smaller value at each texel of a one-channel image. An empty limit means no limit, so
// callers can pass an absent texture opacity straight in.
void LimitBy(FloatImage& image, const FloatImage& limit)
{
    if (image.IsNull() || limit.IsNull() || image.Size() != limit.Size())
        return;
    ForRows(image.Height(), [&](int y) {
        float* a = image.ScanLine(y);
        const float* b = limit.ConstScanLine(y);
        for (int x = 0; x < image.Width(); ++x)
            a[x] = std::min(a[x], b[x]);
    });
}

// CreateMaterial fills a medium as well; the label uses the material alone, so the medium's
// reference is dropped here.
lu::Material Built(const MaterialTarget& target, const Material& material, int flags)
{
    lu::Material built;
    lu::Medium medium;
    CreateMaterial(target, material, flags, &built, &medium);
    lu::MediumRelease(medium);
    return built;
}

// A copy of built with texture as its albedo; coats take it on their substrate, a mix on both
// of its materials.
lu::Material WithAlbedo(lu::Material built, lu::Texture texture)
{
    // Works on a copy because the built material stays in the stack below the artwork and must
    // keep its own albedo. The recursion walks through nested coats and mixes until it meets a
    // material of another type, which gets the texture. A nested parameter that is not there is
    // skipped.
    lu::Material copy = lu::MaterialCopy(built);
    const char* type = lu::MaterialGetType(copy);
    const QByteArray kind = type ? QByteArray(type) : QByteArray();
    const auto nested = [&](const char* name) {
        lu::Material inner;
        if (!lu::MaterialGetParamMaterial(copy, name, &inner))
            return;
        lu::Material innerCopy = WithAlbedo(inner, texture);
        lu::MaterialSetParamMaterial(copy, name, innerCopy);
        // Two references end here: the one to the new copy, which the parameter now holds, and the
        // one the getter gave.
        lu::MaterialRelease(innerCopy);
        lu::MaterialRelease(inner);
    };
    if (kind == "smooth_coat" || kind == "rough_coat") {
        nested("substrate");
    } else if (kind == "mixed") {
        nested("bsdf0");
        nested("bsdf1");
    } else {
        lu::MaterialSetParamTexture(copy, "albedo", texture);
    }
    return copy;
}

void SetFloatTexture(const MaterialTarget& target, lu::Material built, const char* name, const FloatImage& image,
                     bool mirror)
{
    lu::Texture texture = FloatImageToTexture(target.device, image, mirror);
    lu::MaterialSetParamTexture(built, name, texture);
    lu::TextureRelease(texture);
}

// The caller sets the want flags to choose which images are built, and LayeredSide fills in the
// rest. An empty image means that nothing of its kind has to be attached. weights stays empty when
// the side has no artwork layers, which CreateLabelMaterial takes as the sign that there is no
// multilayer to reorder.
struct Layered
{
    lu::Material material;
    bool wantOpacity = false;
    bool wantHeight = false;
    bool wantNormal = false;
    bool wantWeights = false;
    FloatImage opacity;
    FloatImage height;
    FloatImage normal;
    /// Bottom first, as collected.
    std::vector<FloatImage> weights;
};

// All varnish of one side, collapsed into a single coat with coverage, roughness and refraction
// index per texel. Start creates the three images together, so the null test on coverage speaks
// for all of them.
struct Varnish
{
    FloatImage coverage;
    FloatImage roughness;
    FloatImage index;

    bool IsNull() const { return coverage.IsNull(); }
    void Start(const QSize& size, float cover, float rough, float ior)
    {
        coverage = FloatImage(size, 1, 0);
        coverage.Fill(cover);
        roughness = FloatImage(size, 1, 0);
        roughness.Fill(rough);
        index = FloatImage(size, 1, 0);
        index.Fill(ior);
    }
};

// A channel value of 0.2 gives 1.6 and 0 gives 1. A textured or invalid channel also gives 1, the
// index at which light is not bent.
float RefractionIndex(const Material& m)
{
    const Material::ColourSource& refraction = m.Source(Material::Refraction);
    return IsPlain(refraction) ? 1.0f + 3.0f * refraction.value : 1.0f;
}

// The texture of a textured channel is not looked at; its plain value is returned.
float RoughnessValue(const Material& m)
{
    const Material::ColourSource& roughness = m.Source(Material::Roughness);
    return roughness.valid ? roughness.value : 0.0f;
}

// LayeredSide takes the relief of such an effect and gives it no entry in the stack.
bool FullyTransparent(const Material& m)
{
    const Material::ColourSource& o = m.Source(Material::Opacity);
    return o.valid && !o.HasTexture() && o.texturevectorhdr.isEmpty() && o.colour.isValid() == false &&
           o.value == 0.0f;
}

// Per texel the largest red and the largest alpha of the effects' coverages that enter the mask.
QImage EffectMask(const Label& label, bool back, const Sizes& sizes)
{
    const auto cached = label.imageCache.constFind(Label::ImageKey(!back, kMaskLayerIndex, 0));
    // Fast scaling is deliberate in effect: smooth scaling would blend edges into small red
    // values, and LayeredSide treats a red other than 0 as masked.
    if (cached != label.imageCache.constEnd() && !cached->isNull())
        return Scaled(*cached, sizes.s, false);
    QImage mask;
    for (const Layer& layer : label.layers) {
        if (layer.type != Layer::EffectLayer || (layer.flags & Layer::NoRayTrace))
            continue;
        const LayerArtwork* art = layer.FindArtwork(kRenderCoverage, back);
        if (!art || art->artwork.isEmpty())
            continue;
        QImage canvas(sizes.s, QImage::Format_ARGB32);
        canvas.fill(0);
        const QByteArray bytes(art->artwork.constData(), art->artwork.size());
        const QRectF rect = ScaledSize(art->artBounds, float(sizes.perMm.width()), float(sizes.perMm.height()));
        const QImage drawn = DrawGreyAlphaBytesOnImage(bytes, int(art->rasterWidth), int(art->rasterHeight), true,
                                                       rect, false, canvas, sizes.from, sizes.to)
                                 .convertToFormat(QImage::Format_ARGB32);
        // The first coverage is taken whole; later ones raise red and alpha, so green and blue
        // stay those of the first. With no effect to draw the mask stays null.
        if (mask.isNull()) {
            mask = drawn;
            continue;
        }
        for (int y = 0; y < mask.height(); ++y) {
            auto* m = reinterpret_cast<QRgb*>(mask.scanLine(y));
            const auto* d = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
            for (int x = 0; x < mask.width(); ++x)
                m[x] = qRgba(std::max(qRed(m[x]), qRed(d[x])), qGreen(m[x]), qBlue(m[x]),
                             std::max(qAlpha(m[x]), qAlpha(d[x])));
        }
    }
    return mask;
}

QImage WithLabelColours(QImage image, const Label& label)
{
    // Neutral settings return the image as it is, without the format conversion and without
    // rounding its 8-bit colours again.
    if (label.brightness == 0.0f && label.contrast == 1.0f && label.saturation == 1.0f && label.hue == 0.0f)
        return image;
    // fmod keeps the sign of its argument, so negative hues need the extra turn: -30 becomes 330,
    // while 750 becomes 30.
    float hue = std::fmod(label.hue, 360.0f);
    if (hue < 0.0f)
        hue += 360.0f;
    ImageColourAdjust adjust;
    adjust.brightness(label.brightness);
    adjust.contrast(label.contrast);
    adjust.saturation(label.saturation);
    adjust.hue(hue);
    image = image.convertToFormat(QImage::Format_ARGB32);
    // On a little-endian machine an ARGB32 texel lies in memory as blue, green, red, alpha, which
    // is the order applyBGR8 works on; 4 is the distance between texels in bytes.
    for (int y = 0; y < image.height(); ++y)
        adjust.applyBGR8(image.scanLine(y), image.width(), 4);
    MacLog("B=%f, C=%f, S=%f, H=%f", double(label.brightness), double(label.contrast), double(label.saturation),
           double(hue));
    return image;
}

// The side material's height or normal image from its bump channel at S2.
void BumpImages(const Material& material, const Sizes& sizes, Layered& out)
{
    // The texture type decides between the two images: 2 gives heights and 1 gives normals, so one
    // channel never gives both.
    const Material::ColourSource& bump = material.Source(Material::Bump);
    if (!bump.valid || !bump.HasTexture())
        return;
    const QImage source = PrepareChannelImage(bump, sizes.s2);
    if (source.isNull())
        return;
    if (out.wantHeight && bump.texturetype == 2)
        out.height = HeightFloatImage(source, sizes.s2, bump.heightmapScale);
    if (out.wantNormal && bump.texturetype == 1)
        out.normal = NormalFloatImage(source, sizes.s2);
}

// Called after the layers are done, so it changes finished images: EmbossB narrows the opacity,
// and EmbossA adds its relief to what the bump channel and the effects left. Modifiers without a
// loaded image are skipped.
void ApplyModifiers(const QVector<NodeModifier>& modifiers, const Sizes& sizes, Layered& out)
{
    for (const NodeModifier& modifier : modifiers) {
        const Material::ColourSource& channel = modifier.embossCS;
        if (!channel.HasTexture() || channel.texturevector.isEmpty())
            continue;
        const QImage image = channel.texturevector.first();
        if (modifier.type == NodeModifier::EmbossB && out.wantOpacity) {
            // RGB32 carries no alpha, so GreyFloatImage reads 255 there and red alone counts. An
            // opacity image that is still empty stands for opaque, so red can simply take its
            // place.
            const FloatImage red = GreyFloatImage(Scaled(image, sizes.s).convertToFormat(QImage::Format_RGB32), 1.0f);
            if (out.opacity.IsNull())
                out.opacity = red;
            else
                LimitBy(out.opacity, red);
        } else if (modifier.type == NodeModifier::EmbossA && channel.texturetype == 2 && out.wantHeight) {
            AddInto(out.height, HeightFloatImage(image, sizes.s2, channel.heightmapScale));
        } else if (modifier.type == NodeModifier::EmbossA && channel.texturetype == 1 && out.wantNormal) {
            // The first normal image is made at S. Later ones are scaled to the image already
            // there, so that the texels pair up in the loop below.
            const FloatImage normal = NormalFloatImage(image, out.normal.IsNull() ? sizes.s : out.normal.Size());
            if (out.normal.IsNull()) {
                out.normal = normal;
                continue;
            }
            // Both normals are decoded from 0..1 to -1..1, added and brought back to length 1. Two
            // flat normals (0.5, 0.5, 1) decode to (0, 0, 1), sum to (0, 0, 2) and come out as
            // (0.5, 0.5, 1) again. Opposite normals cancel to length 0 and get 0.5, which avoids a
            // division by zero.
            ForRows(normal.Height(), [&](int y) {
                float* a = out.normal.ScanLine(y);
                const float* b = normal.ConstScanLine(y);
                for (int x = 0; x < normal.Width(); ++x) {
                    float n[3];
                    for (int c = 0; c < 3; ++c)
                        n[c] = (2.0f * a[3 * x + c] - 1.0f) + (2.0f * b[3 * x + c] - 1.0f);
                    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                    for (int c = 0; c < 3; ++c)
                        a[3 * x + c] = length > 0.0f ? (n[c] / length + 1.0f) / 2.0f : 0.5f;
                }
            });
        }
    }
}

// One layer of the multilayer to come. The entry holds a reference to its material until
// LayeredSide has passed the material on and released it.
struct StackEntry
{
    lu::Material material;
    FloatImage weight;
};

// The layered material of one side; images and weights as the caller asked for in out.
void LayeredSide(const MaterialTarget& target, const Label& label, const Material& sideMaterial, int side,
                 bool mirror, const QVector<NodeModifier>& modifiers, Layered& out)
{
    // Side 1 is the front; other numbers read the back artwork.
    const bool back = side != 1;
    const Sizes sizes = ImageSizes(target, label);
    const int mirrorFlag = mirror ? MirrorTextures : 0;
    // BumpImages assigns its images and does not add, so it must run before the effects add their
    // relief to the height.
    BumpImages(sideMaterial, sizes, out);

    bool hasArtworkLayers = false;
    // Effect and artwork layers with data for this side are what calls for a multilayer; without
    // them the side's own material is enough.
    for (const Layer& layer : label.layers)
        hasArtworkLayers |= (layer.type == Layer::EffectLayer && HasArtwork(layer, kRenderCoverage, back)) ||
                            (layer.type == Layer::ArtworkLayer && HasArtwork(layer, kRenderArtwork, back));

    const Material::ColourSource& opacityChannel = sideMaterial.Source(Material::Opacity);
    lu::Material result;
    if (!hasArtworkLayers) {
        // Transparency and bump are left out of the material because they travel as images in out
        // and are attached by Finish.
        result = Built(target, sideMaterial, SkipTransparency | SkipBumpMaps | mirrorFlag);
        if (out.wantOpacity)
            out.opacity = ChannelOpacityImage(opacityChannel, sizes.s);
    } else {
        std::vector<StackEntry> stack;
        // SkipCoat leaves off the material's own coat. For paper the varnish images below take its
        // place, so that printed varnish can blend into it texel by texel.
        StackEntry bottom{Built(target, sideMaterial, SkipTransparency | SkipBumpMaps | SkipCoat), {}};
        bottom.weight = ChannelOpacityImage(opacityChannel, sizes.s);
        // The side's opacity serves as the weight of the bottom layer. A null image stands for
        // opaque and becomes 1 everywhere.
        if (bottom.weight.IsNull()) {
            bottom.weight = FloatImage(sizes.s, 1, 0);
            bottom.weight.Fill(1.0f);
        }
        stack.push_back(std::move(bottom));

        Varnish varnish;
        const float paperIndex = RefractionIndex(sideMaterial);
        // Paper starts fully coated, with its own index and a quarter of its roughness. At an
        // index of 1 the coat would bend no light, and none is started.
        if (sideMaterial.templateNumber == Material::Paper && IsPlain(sideMaterial.Source(Material::Refraction)) &&
            paperIndex > 1.0f)
            varnish.Start(sizes.s, 1.0f, 0.25f * RoughnessValue(sideMaterial), paperIndex);

        FloatImage cutout;
        // Uses the same conditions as EffectMask, so the mask is not built when no effect would
        // enter it.
        const bool effectsMask = [&] {
            for (const Layer& layer : label.layers)
                if (layer.type == Layer::EffectLayer && !(layer.flags & Layer::NoRayTrace) &&
                    HasArtwork(layer, kRenderCoverage, back))
                    return true;
            return false;
        }();
        // Stays null for a plain opacity, and LimitBy then leaves the print alone: print on a
        // clear bottle keeps its full weight. A textured opacity limits the print as well.
        const FloatImage textureOpacity =
            opacityChannel.textureenabled && opacityChannel.HasTexture() ? ChannelOpacityImage(opacityChannel, sizes.s)
                                                                         : FloatImage();

        // The list has the top layer first, so walking it backwards stacks upward. The order
        // matters: an artwork layer looks at the entries below it, and varnish blends over earlier
        // varnish.
        for (int i = int(label.layers.size()) - 1; i >= 0; --i) {
            const Layer& layer = label.layers.at(i);
            // A cut-out with an image replaces one found earlier, so the topmost counts. The
            // front's artwork is read for both sides.
            if (layer.type == Layer::CutoutLayer && out.wantOpacity) {
                const LayerArtwork* art = layer.FindArtwork(kRenderArtwork, false);
                const auto cached = label.imageCache.constFind(Label::ImageKey(true, i, layer.type));
                if (cached != label.imageCache.constEnd() && !cached->isNull()) {
                    cutout = Coverage(*cached, sizes.s);
                } else if (art && !art->artwork.isEmpty()) {
                    const QImage drawn = DrawLayer(label, i, false, kRenderArtwork, sizes, false, 0, false)
                                             .convertToFormat(QImage::Format_ARGB32);
                    cutout = FloatImage(sizes.s, 1, 0);
                    ForRows(sizes.s.height(), [&](int y) {
                        const auto* px = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
                        float* o = cutout.ScanLine(y);
                        for (int x = 0; x < sizes.s.width(); ++x)
                            o[x] = float(qAlpha(px[x])) / 255.0f;
                    });
                }
            } else if (layer.type == Layer::EffectLayer && HasArtwork(layer, kRenderCoverage, back)) {
                const Material& effect = layer.effectMaterial;
                // The opaque black fill gives texels outside the drawing a red of 0, and so a
                // weight of 0 in Coverage.
                const QImage drawn = LayOutLabelImage(
                    label.GetWidth(), label.GetHeight(),
                    DrawLayer(label, i, back, kRenderCoverage, sizes, false, 0xFF000000u, true), label.artLayoutDetails);
                const Material::ColourSource& effectBump = effect.Source(Material::Bump);
                // Relief comes before the tests below, because a fully transparent effect and a
                // varnish leave the loop body early and would lose it. The coverage is drawn again
                // at S2, which is sharper than enlarging the image at S.
                if (out.wantHeight && (effectBump.valid || effectBump.heightmapScale != 0.0f)) {
                    const QImage large = LayOutLabelImage(
                        label.GetWidth(), label.GetHeight(),
                        DrawLayer(label, i, back, kRenderCoverage, sizes, true, 0xFF000000u, true),
                        label.artLayoutDetails);
                    AddInto(out.height, HeightFloatImage(large, sizes.s2, effectBump.heightmapScale));
                }
                if (FullyTransparent(effect))
                    continue;
                const QImage cover = Scaled(drawn, sizes.s).convertToFormat(QImage::Format_ARGB32);
                if (effect.templateNumber == Material::Varnish) {
                    // These start values mean no varnish: coverage 0, roughness 0 and index 1.
                    if (varnish.IsNull())
                        varnish.Start(sizes.s, 0.0f, 0.0f, 1.0f);
                    const float rough = 0.25f * RoughnessValue(effect);
                    const float n = RefractionIndex(effect);
                    // Blends this varnish over the earlier one by its red coverage c. On an empty
                    // coat, n = 1.5 with c = 0.5 gives index 1.25 and coverage 0.5; the same
                    // varnish once more gives 1.375 and 0.75.
                    ForRows(sizes.s.height(), [&](int y) {
                        const auto* px = reinterpret_cast<const QRgb*>(cover.constScanLine(y));
                        float* cv = varnish.coverage.ScanLine(y);
                        float* r = varnish.roughness.ScanLine(y);
                        float* ix = varnish.index.ScanLine(y);
                        for (int x = 0; x < sizes.s.width(); ++x) {
                            const float c = float(qRed(px[x])) / 255.0f;
                            r[x] = rough * c + r[x] * (1.0f - c);
                            ix[x] = n * c + ix[x] * (1.0f - c);
                            cv[x] = cv[x] * (1.0f - c) + c;
                        }
                    });
                    // Varnish adds no entry to the stack, as it becomes one coat over the finished
                    // multilayer.
                    continue;
                }
                StackEntry entry;
                // With this flag bit set a white lambert replaces the effect's own material; the
                // weight still comes from the effect's coverage.
                if (layer.flags & 2u) {
                    entry.material = lu::MaterialCreate(target.device, "lambert");
                    const float white[3] = {1.0f, 1.0f, 1.0f};
                    lu::MaterialSetParamColour(entry.material, "albedo", white);
                } else {
                    entry.material = Built(target, effect, SkipTransparency | SkipBumpMaps | mirrorFlag);
                }
                entry.weight = Coverage(cover, sizes.s);
                stack.push_back(std::move(entry));
            } else if (layer.type == Layer::ArtworkLayer && HasArtwork(layer, kRenderArtwork, back)) {
                QImage image = DrawLayer(label, i, back, kRenderArtwork, sizes, false, 0, false)
                                   .convertToFormat(QImage::Format_ARGB32);
                // Where an effect covers the print, its texels are swapped for the under-effect
                // rendition. This comes before LayOutLabelImage because the mask lies in the
                // coordinates of the drawn artwork.
                if (effectsMask && HasArtwork(layer, kRenderUnderEffect, back)) {
                    const QImage mask = EffectMask(label, back, sizes).convertToFormat(QImage::Format_ARGB32);
                    const QImage under = Scaled(DrawLayer(label, i, back, kRenderUnderEffect, sizes, false, 0, false),
                                                sizes.s)
                                             .convertToFormat(QImage::Format_ARGB32);
                    if (!mask.isNull() && mask.size() == image.size()) {
                        for (int y = 0; y < image.height(); ++y) {
                            auto* px = reinterpret_cast<QRgb*>(image.scanLine(y));
                            const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
                            const auto* u = reinterpret_cast<const QRgb*>(under.constScanLine(y));
                            for (int x = 0; x < image.width(); ++x)
                                if (qRed(m[x]) != 0)
                                    px[x] = u[x];
                        }
                    }
                }
                // Applied after the swap, so both renditions get the label's colour settings.
                // Effects and the side's own material do not.
                image = WithLabelColours(image, label);
                image = Scaled(LayOutLabelImage(label.GetWidth(), label.GetHeight(), image, label.artLayoutDetails),
                               sizes.s)
                            .convertToFormat(QImage::Format_ARGB32);
                lu::Texture texture = ImageToTexture(target.device, image, GammaDecoded, mirror);
                FloatImage alpha(sizes.s, 1, 0);
                ForRows(sizes.s.height(), [&](int y) {
                    const auto* px = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                    float* a = alpha.ScanLine(y);
                    for (int x = 0; x < sizes.s.width(); ++x)
                        a[x] = float(qAlpha(px[x])) / 255.0f;
                });
                // Read before the loop that appends, so that the copies made for this print are
                // not copied again.
                const int count = int(stack.size());
                // The index of the topmost layer with weight above 0 at each texel (0, the bottom,
                // where none is).
                std::vector<int> topmost(std::size_t(sizes.s.width()) * std::size_t(sizes.s.height()), 0);
                if (count > 1) {
                    // Searched from the top down, so the first weight above 0 wins. With the
                    // bottom alone in the stack the zeros are already right.
                    ForRows(sizes.s.height(), [&](int y) {
                        for (int x = 0; x < sizes.s.width(); ++x) {
                            int top = 0;
                            for (int k = count - 1; k > 0; --k)
                                if (stack[std::size_t(k)].weight.ConstScanLine(y)[x] > 0.0f) {
                                    top = k;
                                    break;
                                }
                            topmost[std::size_t(y) * std::size_t(sizes.s.width()) + std::size_t(x)] = top;
                        }
                    });
                }
                // Print takes on the surface it lies on: each entry so far gets a copy with the
                // print as albedo, weighted by the print's alpha where that entry is topmost and
                // by 0 elsewhere. If an effect covers part of a paper label, the copy of the
                // effect's material shows the print there and the copy of the paper shows the
                // rest. An artwork layer therefore doubles the stack, for example from 2 entries
                // to 4.
                for (int k = 0; k < count; ++k) {
                    StackEntry copy;
                    copy.material = WithAlbedo(stack[std::size_t(k)].material, texture);
                    copy.weight = FloatImage(sizes.s, 1, 0);
                    ForRows(sizes.s.height(), [&](int y) {
                        const float* a = alpha.ConstScanLine(y);
                        float* w = copy.weight.ScanLine(y);
                        for (int x = 0; x < sizes.s.width(); ++x)
                            w[x] = count == 1 || topmost[std::size_t(y) * std::size_t(sizes.s.width()) +
                                                         std::size_t(x)] == k
                                       ? a[x]
                                       : 0.0f;
                    });
                    LimitBy(copy.weight, textureOpacity);
                    stack.push_back(std::move(copy));
                }
                lu::TextureRelease(texture);
            }
        }

        if (out.wantOpacity) {
            // A plain opacity is raised by each entry above the bottom: 0.2 under a print of
            // weight 0.5 gives 0.2 x 0.5 + 0.5 = 0.6, so clear material stays clear where nothing
            // is printed. The cut-out multiplies afterwards, so a texel cut away ends at 0 even
            // under print.
            if (IsPlain(opacityChannel) && opacityChannel.value != 1.0f) {
                FloatImage o(sizes.s, 1, 0);
                o.Fill(opacityChannel.value);
                for (std::size_t k = 1; k < stack.size(); ++k) {
                    const FloatImage& w = stack[k].weight;
                    ForRows(sizes.s.height(), [&](int y) {
                        float* ov = o.ScanLine(y);
                        const float* wv = w.ConstScanLine(y);
                        for (int x = 0; x < sizes.s.width(); ++x)
                            ov[x] = ov[x] * (1.0f - wv[x]) + wv[x];
                    });
                }
                if (!cutout.IsNull())
                    ForRows(sizes.s.height(), [&](int y) {
                        float* ov = o.ScanLine(y);
                        const float* c = cutout.ConstScanLine(y);
                        for (int x = 0; x < sizes.s.width(); ++x)
                            ov[x] *= c[x];
                    });
                out.opacity = o;
            } else {
                out.opacity = cutout;
            }
        } else {
            // The caller asked for no opacity image, so the largest weight at each texel goes into
            // the bottom material's alpha.
            FloatImage largest(sizes.s, 1, 0);
            largest.Fill(0.0f);
            for (const StackEntry& entry : stack)
                ForRows(sizes.s.height(), [&](int y) {
                    float* l = largest.ScanLine(y);
                    const float* w = entry.weight.ConstScanLine(y);
                    for (int x = 0; x < sizes.s.width(); ++x)
                        l[x] = std::max(l[x], w[x]);
                });
            SetFloatTexture(target, stack.front().material, "alpha", largest, false);
        }

        // Collected before the limiting below, because Reweighted needs the full weights to limit
        // them from the other end.
        if (out.wantWeights)
            for (const StackEntry& entry : stack)
                out.weights.push_back(entry.weight);

        // The multilayer's own weights: each limited to the coverage the layers above left.
        std::vector<FloatImage> limited;
        limited.reserve(stack.size());
        for (const StackEntry& entry : stack) {
            FloatImage copy(sizes.s, 1, 0);
            // Copying the pixels themselves keeps the limiting away from entry.weight and from the
            // weights already collected, however FloatImage shares its data.
            std::copy(entry.weight.ConstBits(), entry.weight.ConstBits() + sizes.s.width() * sizes.s.height(),
                      copy.Bits());
            limited.push_back(std::move(copy));
        }
        ForRows(sizes.s.height(), [&](int y) {
            for (int x = 0; x < sizes.s.width(); ++x) {
                // From the top down each weight takes at most what is left of 1, and the bottom
                // receives the remainder, so the sum is 1. Bottom 1 and print 0.7 become 0.3 and
                // 0.7; bottom 0.2 and print 0.5 become 0.5 and 0.5.
                float left = 1.0f;
                for (std::size_t k = limited.size(); k-- > 0;) {
                    float& w = limited[k].ScanLine(y)[x];
                    w = std::min(w, left);
                    left -= w;
                }
                float& b = limited.front().ScanLine(y)[x];
                b = std::min(1.0f, b + left);
            }
        });

        result = lu::MaterialCreate(target.device, "multilayer");
        for (std::size_t k = 0; k < stack.size(); ++k) {
            // The multilayer counts from the top: of three entries the last in the stack becomes
            // bsdf0 and the bottom bsdf2. Reweighted relies on this order.
            const std::size_t from = stack.size() - 1 - k;
            const QByteArray bsdf = QByteArray("bsdf") + QByteArray::number(qulonglong(k));
            const QByteArray weight = QByteArray("weight") + QByteArray::number(qulonglong(k));
            lu::MaterialSetParamMaterial(result, bsdf.constData(), stack[from].material);
            SetFloatTexture(target, result, weight.constData(), limited[from], mirror);
            lu::MaterialRelease(stack[from].material);
        }

        if (!varnish.IsNull()) {
            // With thickness 0 and sigma_a 0 the coat absorbs nothing; varnish acts through its
            // index and roughness.
            lu::Material coat = lu::MaterialCreate(target.device, "rough_coat");
            SetFloatTexture(target, coat, "ior", varnish.index, false);
            const float none[3] = {0.0f, 0.0f, 0.0f};
            lu::MaterialSetParamColour(coat, "sigma_a", none);
            lu::MaterialSetParamFloat(coat, "thickness", 0.0f);
            SetFloatTexture(target, coat, "roughness", varnish.roughness, false);
            lu::MaterialSetParamString(coat, "distribution", "beckmann");
            lu::MaterialSetParamMaterial(coat, "substrate", result);
            lu::MaterialSetParamBool(coat, "correctdarken", false);
            lu::Material mixed = lu::MaterialCreate(target.device, "mixed");
            lu::MaterialSetParamMaterial(mixed, "bsdf0", coat);
            // The uncoated multilayer must stay at bsdf1, where Reweighted looks for it to build
            // an inner side without varnish.
            lu::MaterialSetParamMaterial(mixed, "bsdf1", result);
            SetFloatTexture(target, mixed, "ratio", varnish.coverage, false);
            lu::MaterialRelease(coat);
            lu::MaterialRelease(result);
            result = mixed;
        }
    }

    ApplyModifiers(modifiers, sizes, out);
    // Label 7 is named Label7Front for side 1 and Label7Back otherwise. The name goes on the
    // outermost material, varnish included.
    const QByteArray name =
        QStringLiteral("Label%1%2").arg(label.id).arg(side == 1 ? QStringLiteral("Front") : QStringLiteral("Back")).toUtf8();
    lu::MaterialSetName(result, name.constData());
    out.material = result;
}

// The "side1" of a two-sided side: the layers bottom first, the collected weights limited from
// the bottom up, the coverage left given to the bottom layer.
lu::Material Reweighted(const MaterialTarget& target, lu::Material layered, const std::vector<FloatImage>& weights)
{
    // The extra reference makes both cases alike: whichever material is walked below, one release
    // after the loop ends the use of it.
    lu::Material multilayer = lu::MaterialAddRef(layered);
    const char* type = lu::MaterialGetType(layered);
    // A mix here is the varnish that LayeredSide put on top. The caller must pass a side with
    // artwork layers, as otherwise there is no multilayer to take apart; both calls test the
    // weights first.
    if (type && QByteArray(type) == "mixed") {
        lu::Material inner;
        if (lu::MaterialGetParamMaterial(layered, "bsdf1", &inner)) {
            lu::MaterialRelease(multilayer);
            multilayer = inner;
        }
    }
    std::vector<lu::Material> layers;
    // The names are tried from bsdf0 upward until one is missing, which gives the layers top
    // first.
    for (int k = 0;; ++k) {
        lu::Material layer;
        const QByteArray name = QByteArray("bsdf") + QByteArray::number(k);
        if (!lu::MaterialGetParamMaterial(multilayer, name.constData(), &layer))
            break;
        layers.push_back(layer);
    }
    lu::MaterialRelease(multilayer);
    std::vector<FloatImage> limited;
    for (const FloatImage& w : weights)
        limited.push_back(w);
    if (!limited.empty()) {
        const int width = limited.front().Width();
        for (FloatImage& w : limited) {
            // Each image gets pixels of its own, since the weights passed in belong to the caller.
            FloatImage own(w.Size(), 1, 0);
            std::copy(w.ConstBits(), w.ConstBits() + w.Width() * w.Height(), own.Bits());
            w = own;
        }
        ForRows(limited.front().Height(), [&](int y) {
            for (int x = 0; x < width; ++x) {
                // Bottom first this time. With bottom 1 and print 0.7 the bottom keeps 1 and the
                // print gets 0, so an opaque base hides the print from inside. With bottom 0.2 the
                // print keeps 0.7 and the remaining 0.1 raises the bottom to 0.3.
                float left = 1.0f;
                for (FloatImage& w : limited) {
                    float& v = w.ScanLine(y)[x];
                    v = std::min(v, left);
                    left -= v;
                }
                // What no layer covers is the side's own material, as on the front: the ray tracer
                // gives a multilayer's rest to its last layer, here the top one, and the inside of
                // a printed glass bottle took the print's empty texels there and traced black.
                float& bottom = limited.front().ScanLine(y)[x];
                bottom = std::min(1.0f, bottom + left);
            }
        });
    }
    lu::Material result = lu::MaterialCreate(target.device, "multilayer");
    for (std::size_t k = 0; k < layers.size(); ++k) {
        const QByteArray bsdf = QByteArray("bsdf") + QByteArray::number(qulonglong(k));
        // layers is top first and limited is bottom first, so reading layers from its end pairs
        // each material with its own weight.
        lu::MaterialSetParamMaterial(result, bsdf.constData(), layers[layers.size() - 1 - k]);
        lu::MaterialRelease(layers[layers.size() - 1 - k]);
        if (k < limited.size()) {
            const QByteArray weight = QByteArray("weight") + QByteArray::number(qulonglong(k));
            SetFloatTexture(target, result, weight.constData(), limited[k], false);
        }
    }
    return result;
}

// Releases neither side; the callers drop their own references afterwards.
lu::Material TwoSided(const MaterialTarget& target, lu::Material side0, lu::Material side1)
{
    lu::Material both = lu::MaterialCreate(target.device, "twosided");
    lu::MaterialSetParamMaterial(both, "side0", side0);
    lu::MaterialSetParamMaterial(both, "side1", side1);
    return both;
}

void Finish(const MaterialTarget& target, lu::Material* result, const Layered& images, bool wrap)
{
    // Wrapping comes first, so that the height and normal maps set below land on the outermost
    // material.
    if (wrap && !images.opacity.IsNull()) {
        lu::Material transparency = lu::MaterialCreate(target.device, "transparency");
        lu::MaterialSetParamMaterial(transparency, "base", *result);
        SetFloatTexture(target, transparency, "alpha", images.opacity, false);
        lu::MaterialRelease(*result);
        *result = transparency;
    }
    if (!images.height.IsNull()) {
        lu::Texture texture = FloatImageToTexture(target.device, images.height, false);
        lu::TextureSetParamFloat(texture, "scale", 2.0f);
        lu::MaterialSetParamTexture(*result, "heightmap", texture);
        lu::TextureRelease(texture);
    }
    if (!images.normal.IsNull())
        SetFloatTexture(target, *result, "normalmap", images.normal, false);
}

} // namespace

// Side 3 builds front and back into one two-sided material; other numbers build a single side,
// where 1 is the front. The caller owns the result.
lu::Material CreateLabelMaterial(const MaterialTarget& target, const Label& label,
                                 const QVector<NodeModifier>& modifiers, const Material& front,
                                 const Material& back, int side)
{
    const Material::ColourSource& frontOpacity = front.Source(Material::Opacity);
    if (side != 3) {
        Layered layered;
        layered.wantOpacity = layered.wantHeight = layered.wantNormal = layered.wantWeights = true;
        LayeredSide(target, label, side == 1 ? front : back, side, false, modifiers, layered);
        lu::Material result = layered.material;
        // The front's material decides for either side: glass, liquid or a plain opacity up to 0.8
        // calls for an inner side with reordered weights. Without artwork layers the weights are
        // empty and the single material is kept.
        const bool seeThrough = IsSeeThrough(front) || (IsPlain(frontOpacity) && frontOpacity.value <= 0.8f);
        if (seeThrough && !layered.weights.empty()) {
            lu::Material side1 = Reweighted(target, result, layered.weights);
            lu::Material both = TwoSided(target, result, side1);
            lu::MaterialRelease(side1);
            lu::MaterialRelease(result);
            result = both;
        }
        Finish(target, &result, layered, true);
        return result;
    }

    const bool ownBacks = (label.flags & Label::DoubleSided) != 0;
    // Applies to labels with backs of their own: a see-through front, or one with plain opacity 0,
    // then stays without a second side.
    const bool oneSided = ownBacks && (IsSeeThrough(front) || (IsPlain(frontOpacity) && frontOpacity.value <= 0.0f));
    Layered first;
    // The front's images serve the whole material, because Finish attaches them around the
    // two-sided one.
    first.wantOpacity = first.wantHeight = first.wantNormal = first.wantWeights = true;
    LayeredSide(target, label, front, 1, false, modifiers, first);
    lu::Material result = first.material;
    if (!oneSided) {
        lu::Material second;
        if (ownBacks) {
            // No want flag is set, since opacity, height and normal come from the front.
            // LayeredSide then stores this side's coverage in its bottom material's alpha.
            Layered other;
            LayeredSide(target, label, back, 2, true, modifiers, other);
            second = other.material;
        } else if (first.weights.empty()) {
            // There are no layers to reorder, so both sides share one material. The added
            // reference is matched by the release of second below.
            second = lu::MaterialAddRef(result);
        } else {
            second = Reweighted(target, result, first.weights);
        }
        lu::Material both = TwoSided(target, result, second);
        lu::MaterialRelease(second);
        lu::MaterialRelease(result);
        result = both;
    }
    // Base artwork on glass or liquid gets no transparency wrapper; its height and normal maps are
    // still attached.
    const bool skipWrap = (label.flags & Label::BaseArtwork) && IsSeeThrough(front);
    Finish(target, &result, first, !skipWrap);
    return result;
}

// Null means opaque, so callers must test for it before reading texels. A plain 0.4 gives an image
// filled with 0.4 and a plain 1 gives null. A texture that is switched off or cannot be prepared
// also counts as opaque.
FloatImage ChannelOpacityImage(const Material::ColourSource& channel, const QSize& size)
{
    if (IsPlain(channel)) {
        if (channel.value >= 1.0f)
            return {};
        FloatImage image(size, 1, 0);
        image.Fill(channel.value);
        return image;
    }
    if (!channel.valid || !channel.textureenabled || !channel.HasTexture())
        return {};
    const QImage prepared = PrepareChannelImage(channel, size);
    if (prepared.isNull())
        return {};
    return GreyFloatImage(Scaled(prepared, size).convertToFormat(QImage::Format_ARGB32), 1.0f);
}

FloatImage GreyFloatImage(const QImage& image, float factor)
{
    if (image.isNull())
        return {};
    FloatImage out(image.size(), 1, 0);
    const QImage::Format format = image.format();
    // Premultiplied red already contains alpha, so multiplying again would darken it twice.
    // Half-transparent mid grey comes out alike both ways: straight red 128 with alpha 128 gives
    // about 0.25, and so does its premultiplied red of 64. Formats outside these three give 0, so
    // callers convert first.
    const bool straight = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32;
    const bool premultiplied = format == QImage::Format_ARGB32_Premultiplied;
    ForRows(image.height(), [&](int y) {
        float* o = out.ScanLine(y);
        const auto* px = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (straight)
                o[x] = float(qRed(px[x])) / 255.0f * float(qAlpha(px[x])) / 255.0f * factor;
            else if (premultiplied)
                o[x] = float(qRed(px[x])) / 255.0f * factor;
            else
                o[x] = 0.0f;
        }
    });
    return out;
}

FloatImage HeightFloatImage(const QImage& source, const QSize& size, float scale)
{
    // A scale of 0 means no relief and gives an empty image, which AddInto and Finish pass over.
    if (scale == 0.0f || source.isNull())
        return {};
    QImage prepared = Scaled(source, size);
    // The two formats named here can be read by GreyFloatImage as they are; others are converted,
    // because an 8-bit grey image, for instance, would read as 0.
    if (prepared.format() != QImage::Format_ARGB32_Premultiplied && prepared.format() != QImage::Format_RGB32)
        prepared = prepared.convertToFormat(QImage::Format_ARGB32);
    FloatImage grey = GreyFloatImage(prepared, 1.0f);
    // The blur widens with the size of the scale, whatever its sign. A scale of 0.5 gives r = 12
    // (11.5 rounded up), 23 taps, 11 on either side of the centre, and a sigma of about 3.9. The
    // number of taps is odd, so the kernel has a middle.
    const int r = int(std::lround(std::fabs(scale) * 17.0f + 3.0f));
    const int taps = std::max(3, 2 * r - 1);
    const int half = taps / 2;
    const double sigma = (r + 1) / 3.3333;
    std::vector<float> kernel(static_cast<std::size_t>(taps));
    double sum = 0.0;
    for (int i = 0; i < taps; ++i) {
        const double d = i - half;
        kernel[std::size_t(i)] = float(std::exp(-d * d / (2.0 * sigma * sigma)));
        sum += kernel[std::size_t(i)];
    }
    // Brings the sum of the taps to 1, so that a flat area keeps its height through both passes.
    for (float& k : kernel)
        k = float(k / sum);
    const int w = grey.Width(), h = grey.Height();
    FloatImage rows(grey.Size(), 1, 0);
    // Rows: each row padded with its edge texels, so the taps need no bounds.
    ForRows(h, [&](int y) {
        std::vector<float> padded(std::size_t(w + 2 * half));
        const float* in = grey.ConstScanLine(y);
        for (int x = 0; x < w + 2 * half; ++x)
            padded[std::size_t(x)] = in[std::clamp(x - half, 0, w - 1)];
        float* o = rows.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            // p starts half texels left of x in the image, because the padding shifts the row by
            // half; tap number half therefore falls on x itself.
            const float* p = padded.data() + x;
            float v = 0.0f;
            for (int i = 0; i < taps; ++i)
                v += kernel[std::size_t(i)] * p[i];
            o[x] = v;
        }
    });
    // Columns: whole rows weighed and summed, which reads memory in order.
    ForRows(h, [&](int y) {
        // grey can be overwritten here: the row pass has finished reading it, and its blurred rows
        // lie in a separate image.
        float* o = grey.ScanLine(y);
        std::fill(o, o + w, 0.0f);
        for (int i = 0; i < taps; ++i) {
            const float k = kernel[std::size_t(i)];
            // Rows beyond the top or bottom repeat the edge row, as the padding does for the
            // columns.
            const float* in = rows.ConstScanLine(std::clamp(y + i - half, 0, h - 1));
            for (int x = 0; x < w; ++x)
                o[x] += k * in[x];
        }
        // Scaled after the blur; a negative scale turns raised areas into sunken ones.
        for (int x = 0; x < w; ++x)
            o[x] *= scale;
    });
    return grey;
}

// The normals stay encoded as 0..1, three floats a texel in the order red, green, blue.
// ApplyModifiers decodes them when it has to add two. Scaling can leave them shorter than length
// 1, and they are not normalised here.
FloatImage NormalFloatImage(const QImage& source, const QSize& size)
{
    if (source.isNull())
        return {};
    const QImage prepared = Scaled(source, size).convertToFormat(QImage::Format_ARGB32);
    FloatImage out(prepared.size(), 3, 0);
    ForRows(prepared.height(), [&](int y) {
        const auto* px = reinterpret_cast<const QRgb*>(prepared.constScanLine(y));
        float* o = out.ScanLine(y);
        for (int x = 0; x < prepared.width(); ++x) {
            o[3 * x] = float(qRed(px[x])) / 255.0f;
            o[3 * x + 1] = float(qGreen(px[x])) / 255.0f;
            o[3 * x + 2] = float(qBlue(px[x])) / 255.0f;
        }
    });
    return out;
}

} // namespace ka
