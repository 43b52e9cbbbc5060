/*
 * Bakes a label's layers into a copy of its base material at one pixel size. The size is settled
 * first, because cached images, masks and tiled base textures must all match it. The spot
 * composite and white mask are then made or fetched, the base textures tiled and the layers merged
 * one by one into the running result. Base pass, flap layout, modifiers and cut-out follow in that
 * order. The label is passed as const, yet its image cache is read and filled on the way, so bakes
 * of one label share that state.
 */
#include "materials/MaterialTextureBaker.h"

#include "common/AppGlobals.h"
#include "dialogs/MainStatusBar.h"
#include "formats/ImageUtilities.h"
#include "gl/ImageBorders.h"
#include "lighting/image/ImageColourAdjust.h"
#include "materials/ChannelMerging.h"
#include "materials/RearFlapLayout.h"
#include "model/ExportMaterial.h"
#include "model/LabelImageLayout.h"
#include "model/Label.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QHash>
#include <QSettings>

#include <algorithm>
#include <atomic>
#include <cmath>

// Pulled into every program that links the library, so that the test programs' shared main finds
// the installer (see InstallMaterialTextureBaker).
extern "C" void ZunoInstallMaterialTextureBaker()
{
    ka::InstallMaterialTextureBaker();
}

namespace ka {

namespace {

constexpr int kArtworkImage = 1;
constexpr int kMaskImage = 2;
constexpr int kCutoutImage = 3;
constexpr int kRenderMask = 0;
constexpr int kRenderSpot = 1;
constexpr int kRenderArtwork = 2;
constexpr int kLargestTexture = 16384;
constexpr double kMillimetresPerInch = 25.4;
// The text key under which a cached image keeps what it was made with.
const char* const kCacheTag = "bake";

// Shared by all bakes in the process, hence atomic; it only ever grows.
std::atomic<quint64> g_cacheHits{0};

// Materials are baked for what the view shows, after the change that needs them: their texts do
// not replace what that change said without a time-out (a refused artwork update, say).
void ShowStatus(const char* text, int timeoutMs)
{
    // The text arrives untranslated, marked by QT_TRANSLATE_NOOP at the call, and is looked up
    // here under the same "MainWin" context. Without a status channel the message is dropped.
    if (MainStatusBar* status = AppGlobals::StatusChannel())
        status->SetPassingMessage(QCoreApplication::translate("MainWin", text), timeoutMs);
}

bool HasPixels(const LayerArtwork* art)
{
    // Accepts null, so the result of FindArtwork can be passed straight in.
    return art && !art->artwork.isEmpty() && art->rasterWidth > 0 && art->rasterHeight > 0;
}

bool HoldsImage(const Material::ColourSource& channel)
{
    // Only the first image of each list is looked at. An HDR image alone is enough, so a caller
    // that reads texturevector must still check that it is not empty.
    return (!channel.texturevector.isEmpty() && !channel.texturevector.first().isNull()) ||
           (!channel.texturevectorhdr.isEmpty() && !channel.texturevectorhdr.first().IsNull());
}

// What the label's cached images depend on besides their key and size: its colour correction,
// its artwork directions and the flags of the label and its layers. An entry made under other
// values is stale.
QString CacheTag(const Label& label)
{
    // The values are streamed in a fixed order and hashed, which keeps the tag short however many
    // layers there are. Any new label or layer setting that alters a cached image has to be added
    // here, or old entries would still be accepted.
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << label.brightness << label.contrast << label.saturation << label.hue << label.origArtDirection
        << label.newArtDirection << label.flags;
    for (const Layer& layer : label.layers)
        out << layer.flags << layer.type;
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

// One bake's view of the label's image cache. The size and tag are fixed at construction, so the
// label must outlive this object and must not change its tagged settings while it is in use. When
// switched off, lookups miss and stores do nothing, so callers need no separate path.
class ImageCache
{
public:
    ImageCache(const Label& label, bool on, const QSize& size)
        : m_label(label), m_on(on), m_size(size), m_tag(on ? CacheTag(label) : QString())
    {}

    bool On() const { return m_on; }

    QImage Find(quint32 key) const
    {
        if (!m_on)
            return QImage();
        const auto found = m_label.imageCache.constFind(key);
        // An entry counts only if its pixel size and its tag both match this bake. The pixel loops
        // walk several images side by side, so one of another size would be read past its end.
        if (found == m_label.imageCache.constEnd() || found->isNull() || found->size() != m_size ||
            found->text(QLatin1String(kCacheTag)) != m_tag)
            return QImage();
        ++g_cacheHits;
        return *found;
    }

    void Store(quint32 key, QImage image) const
    {
        if (!m_on || image.isNull())
            return;
        // The image is a by-value copy and setText detaches it, so the caller's own image does not
        // receive the tag.
        image.setText(QLatin1String(kCacheTag), m_tag);
        m_label.imageCache.insert(key, image);
    }

private:
    const Label& m_label;
    bool m_on;
    QSize m_size;
    QString m_tag;
};

// The target of one bake: its size in pixels, the pixels per millimetre on each axis and the two
// artwork directions. The scales differ when the texture's proportions are not the label's, and
// both are 0 for a label without a size.
struct Canvas
{
    int w = 0;
    int h = 0;
    float sx = 0.0f;
    float sy = 0.0f;
    int fromDirection = 0;
    int toDirection = 0;
};

// The raster drawn into its bounds on a canvas of the bake's size filled with fill.
QImage Place(const LayerArtwork& art, const Canvas& canvas, uint fill, bool smooth)
{
    const QByteArray bytes(art.artwork.constData(), art.artwork.size());
    const QRectF target = ScaledSize(art.artBounds, canvas.sx, canvas.sy);
    // The smoothing choice is passed on only for two-colour rasters; others use the default of
    // PlaceImageOnCanvas.
    if (art.numcolors == 2)
        return PlaceImageOnCanvas(bytes, int(art.rasterWidth), int(art.rasterHeight), true, target, canvas.w,
                                  canvas.h, canvas.fromDirection, canvas.toDirection, fill, smooth);
    return PlaceImageOnCanvas(bytes, int(art.rasterWidth), int(art.rasterHeight), true, target, canvas.w, canvas.h,
                              canvas.fromDirection, canvas.toDirection, fill);
}

QImage Corrected(QImage image, const ImageColourAdjust* adjust)
{
    if (!adjust || image.isNull())
        return image;
    // The conversion gives each pixel four bytes, blue first on little-endian machines, which is
    // the layout and step the row call below is given.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        adjust->applyBGR8(image.scanLine(y), image.width(), 4);
    return image;
}

QImage Inverted(QImage image)
{
    // InvertRgb leaves alpha alone, so an opaque mask stays opaque.
    image.invertPixels(QImage::InvertRgb);
    return image;
}

// The white mask of the effect layers marked as cut-outs of the artwork's colour.
QImage WhiteMask(const Label& label, bool back, const Canvas& canvas, const ImageCache& cache)
{
    const quint32 key = Label::ImageKey(!back, Label::kWholeLabelSlotB, 0);
    QImage mask = cache.Find(key);
    if (!mask.isNull())
        return mask;
    // Each qualifying mask is placed on opaque black and inverted, and the darkest value wins.
    // Where one mask has 255 and another 0, the inverted values are 0 and 255 and the result is 0:
    // a single layer is enough to cut a pixel. With no qualifying layer the mask stays null, which
    // the caller reads as no limit.
    for (const Layer& layer : label.layers) {
        const LayerArtwork* art = layer.type == Layer::EffectLayer ? layer.FindArtwork(kRenderMask, back) : nullptr;
        if (!HasPixels(art) || !(layer.flags & 4))
            continue;
        const QImage inverted = Inverted(Place(*art, canvas, 0xff000000u, false).convertToFormat(QImage::Format_ARGB32));
        if (mask.isNull()) {
            mask = inverted;
            continue;
        }
        for (int y = 0; y < mask.height(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(mask.scanLine(y));
            const auto* in = reinterpret_cast<const QRgb*>(inverted.constScanLine(y));
            for (int x = 0; x < mask.width(); ++x)
                out[x] = qRgba(std::min(qRed(out[x]), qRed(in[x])), std::min(qGreen(out[x]), qGreen(in[x])),
                               std::min(qBlue(out[x]), qBlue(in[x])), std::max(qAlpha(out[x]), qAlpha(in[x])));
        }
    }
    cache.Store(key, mask);
    return mask;
}

Material::ColourSource TextureChannel(const QImage& image)
{
    Material::ColourSource channel(image, 0);
    channel.textureenabled = true;
    return channel;
}

// The channel is taken by value because callers may pass a reference to the material's own
// channel, which SetSource then overwrites. Its other settings, the texture type among them, are
// kept.
void WriteTexture(Material& material, int c, Material::ColourSource channel, const QImage& image)
{
    channel.SetTexture(image, channel.texturetype);
    channel.textureenabled = true;
    material.SetSource(c, channel);
}

Material::ColourSource NormalChannelOverMask(const Material::ColourSource& normal, const QImage& mask,
                                             const Label& label)
{
    // The label's size is in millimetres, so a mask 2048 pixels wide on a label of 101.6 mm (4
    // inches) gives 512 pixels per inch. Both label sides must be above zero; the layer loop runs
    // only for such labels.
    const double ppiX = double(mask.width()) / (double(label.width) / kMillimetresPerInch);
    const double ppiY = double(mask.height()) / (double(label.height) / kMillimetresPerInch);
    return HeightMaskToNormalMap(normal.heightmapScale, mask, ppiX, ppiY);
}

// A surface whose sheen is a mirror of the scene: a metal foil or a mirror.
bool MirrorSheen(const Material& material)
{
    return material.Template() == Material::Metal || material.Template() == Material::Mirror;
}

// The sheen of a label printed on a see-through pack (a section label of a glass bottle) or on a
// mirror-like one (a carton of foil board): the ink lies on the label's stock, not on the glass
// or the metal. The view draws one shininess per material, so the stock's weaker gloss is carried
// by its specular colour, scaled by the two shininesses.
Material::ColourSource StockSpecular(const Material& base, const Label& label)
{
    const Material& stock = label.labelFrontMaterial;
    const Material::ColourSource& specular = stock.Source(Material::Specular);
    const QColor colour = specular.valid && specular.colour.isValid() ? specular.colour : QColor(Qt::white);
    const Material::ColourSource& stockGloss = stock.Source(Material::Shininess);
    const Material::ColourSource& baseGloss = base.Source(Material::Shininess);
    const float own = stockGloss.valid ? stockGloss.value : 0.0f;
    const float pack = baseGloss.valid ? baseGloss.value : 0.0f;
    // A stock shininess of 20 on a base of 80 gives 0.25, which turns a white specular colour into
    // a quarter grey. A stock glossier than the base is held at 1, and a base without shininess
    // also gives 1 instead of a division by zero.
    const float share = pack > 0.0f ? std::clamp(own / pack, 0.0f, 1.0f) : 1.0f;
    return Material::ColourSource(QColor::fromRgbF(colour.redF() * share, colour.greenF() * share,
                                                   colour.blueF() * share));
}

} // namespace

QSize BakeTextureSize(const Material& base, const Label& label, bool back, unsigned int flags, const QSize& size,
                      bool& cacheOn)
{
    QSettings settings;
    int w = settings.value(QStringLiteral("Preferences/textureSize"), 1024).toInt();
    int cap = settings.value(QStringLiteral("Preferences/hiResTextureSize"), 4096).toInt();
    // A setting of exactly 4096 stands for the high-resolution preference, whatever size that
    // holds.
    if (w == 4096)
        w = cap;
    int h = w;
    // A request replaces the preferences only when both sides are given. Its width also becomes
    // the cap, so it limits the square size chosen further down; its height counts only if no
    // artwork is found for the side.
    if (size.width() != -1 && size.height() != -1) {
        w = size.width();
        h = size.height();
        cap = size.width();
    }
    const LayerArtwork* largest = nullptr;
    for (const Layer& layer : label.layers) {
        const LayerArtwork* art =
            layer.FindArtwork(layer.type == Layer::EffectLayer ? kRenderMask : kRenderArtwork, back);
        // The areas are compared in 64 bits, since two large 32-bit sides would overflow their
        // product. On a tie the earlier layer stays.
        if (HasPixels(art) &&
            (!largest || quint64(art->rasterWidth) * art->rasterHeight >
                             quint64(largest->rasterWidth) * largest->rasterHeight))
            largest = art;
    }
    cacheOn = !(flags & 32);
    // With flag 32 the pixels are taken one to one: from the largest artwork or, without any, from
    // the base texture with the largest area. If there is neither, the size chosen above stands.
    if (flags & 32) {
        if (largest) {
            w = int(largest->rasterWidth);
            h = int(largest->rasterHeight);
        } else {
            qint64 area = -1;
            for (int c = 0; c < Material::kChannelCount; ++c) {
                const Material::ColourSource& channel = base.Source(c);
                if (!ChannelHasTexture(channel) || channel.texturevector.isEmpty())
                    continue;
                const QSize s = channel.texturevector.first().size();
                if (qint64(s.width()) * s.height() > area) {
                    area = qint64(s.width()) * s.height();
                    w = s.width();
                    h = s.height();
                }
            }
        }
    } else if (largest) {
        // Bounded before the cast, so a huge unsigned side cannot become a negative int.
        const int aw = int(std::min<quint32>(largest->rasterWidth, 1u << 30));
        const int ah = int(std::min<quint32>(largest->rasterHeight, 1u << 30));
        const int m = std::max(aw, ah);
        // Small artwork does not get a large texture: a longer side of up to 1024 pixels is
        // limited to 1024, one of up to 2048 to 2048, and anything larger to the cap.
        const int s = m <= 1024 ? std::min(w, 1024) : m <= 2048 ? std::min(w, 2048) : std::min(w, cap);
        w = h = s;
        // The short side becomes the first power of two above its scaled length. Artwork of 3000
        // by 1000 with a setting of 2048 gives s = 2048 and a short side of 682, hence 1024 and a
        // texture of 2048 by 1024. An exact 512 also goes up to 1024, and if no power below s is
        // found the texture stays square.
        const int shortSide = int(double(std::min(aw, ah)) * double(s) / double(m));
        int p = 1;
        while (p < s && p <= shortSide)
            p *= 2;
        (aw >= ah ? h : w) = p < s ? p : s;
    }
    // A setting or request out of all reason would allocate without bound.
    return QSize(std::clamp(w, 1, kLargestTexture), std::clamp(h, 1, kLargestTexture));
}

quint64 BakeCacheHits()
{
    return g_cacheHits.load();
}

// Works on a copy of the base, and each stage reads what the one before it left in the result, so
// the stages cannot be reordered freely. Bits of the flags argument are unrelated to the bits of
// label.flags and layer.flags that are tested with the same numbers.
Material GenerateExportMaterial(const Material& base, const Label& label, int mode, bool back, unsigned int flags,
                                const QVector<NodeModifier>& modifiers, const QSize& size)
{
    ShowStatus(QT_TRANSLATE_NOOP("MainWin", "Generating materials please wait..."), 0);
    bool cacheOn = true;
    const QSize texture = BakeTextureSize(base, label, back, flags, size, cacheOn);
    const int W = texture.width();
    const int H = texture.height();
    const ImageCache cache(label, cacheOn, texture);
    const bool front = !back;

    ImageColourAdjust adjust;
    // These are the neutral values. When all four hold, the correction pointer stays null and the
    // artwork's pixels skip the pass altogether.
    const bool correct = label.brightness != 0.0f || label.contrast != 1.0f || label.saturation != 1.0f ||
                         label.hue != 0.0f;
    if (correct) {
        float hue = label.hue;
        // Brings the hue into the range from 0 up to but not including 360, so -30 becomes 330.
        while (hue < 0.0f)
            hue += 360.0f;
        while (hue >= 360.0f)
            hue -= 360.0f;
        adjust.brightness(label.brightness);
        adjust.contrast(label.contrast);
        adjust.saturation(label.saturation);
        adjust.hue(hue);
    }
    const ImageColourAdjust* correction = correct ? &adjust : nullptr;

    // Without a positive width and height there is no scale to place artwork with. The layer count
    // then becomes 0, and both layer loops below are skipped.
    const bool sized = label.width > 0.0f && label.height > 0.0f;
    Canvas canvas;
    canvas.w = W;
    canvas.h = H;
    canvas.sx = sized ? float(W) / label.width : 0.0f;
    canvas.sy = sized ? float(H) / label.height : 0.0f;
    canvas.fromDirection = label.origArtDirection;
    canvas.toDirection = label.newArtDirection;
    const int layerCount = sized ? label.layers.size() : 0;

    // The spot composite: where any effect layer lies, the artwork shows its spot rendition.
    QHash<int, QImage> masks;
    bool spotBuilt = false;
    const quint32 spotKey = Label::ImageKey(front, Label::kWholeLabelSlotA, 0);
    QImage spot = cache.Find(spotKey);
    if (spot.isNull()) {
        spot = QImage(W, H, QImage::Format_ARGB32);
        spot.fill(0xff000000u);
        for (int i = 0; i < layerCount; ++i) {
            const Layer& layer = label.layers[i];
            // Effect layers with flag 1 stay out of the composite, though the main loop still
            // merges them.
            if (layer.type != Layer::EffectLayer || (layer.flags & 1))
                continue;
            QImage mask = cache.Find(Label::ImageKey(front, i, kMaskImage));
            if (mask.isNull()) {
                const LayerArtwork* art = layer.FindArtwork(kRenderMask, back);
                if (!HasPixels(art))
                    continue;
                mask = Place(*art, canvas, 0xff000000u, true);
                // Kept for the main loop, which needs the same mask again; with the cache off this
                // is what saves rendering it twice.
                masks.insert(i, mask);
            }
            MaxBlendImages(mask, spot);
            spotBuilt = true;
        }
        if (spotBuilt) {
            spot = RedToAlpha(spot);
            cache.Store(spotKey, spot);
        }
    }
    const QImage white = WhiteMask(label, back, canvas, cache);

    Material result = base;
    for (int c = 0; c < Material::kChannelCount; ++c) {
        Material::ColourSource channel = result.Source(c);
        if (!channel.valid || !HoldsImage(channel))
            continue;
        // The repeats are drawn into images of the bake's size, so the scales go back to 1
        // afterwards. Left as they were, they would be applied a second time when the material is
        // drawn.
        QVector<QImage> tiled;
        for (const QImage& image : channel.texturevector)
            tiled.append(TileTexture(image, channel.uscale, channel.vscale, channel.uwrap, texture, image.format()));
        if (!tiled.isEmpty())
            channel.SetTextures(tiled, channel.texturetype);
        channel.SetUScale(1.0f);
        channel.SetVScale(1.0f);
        channel.UpdateTextureMatrix();
        result.SetSource(c, channel);
    }

    // Cut-out layers are not merged. They only set this image, which is used once all the layers
    // are done; if there are several, the last one visited wins.
    QImage cutout;
    for (int n = 0; n < layerCount; ++n) {
        // By default the list is walked from its end: three layers are merged in the order 2, 1,
        // 0, and with flag 2 in the order 0, 1, 2.
        const int i = (flags & 2) ? n : layerCount - 1 - n;
        const Layer& layer = label.layers[i];
        Material l(false, false);
        QImage mask;
        if (layer.type == Layer::ArtworkLayer) {
            if (flags & 4)
                continue;
            const QImage cached = cache.Find(Label::ImageKey(front, i, kArtworkImage));
            if (!cached.isNull()) {
                l.SetSource(Material::Diffuse, TextureChannel(cached));
                mask = cache.Find(Label::ImageKey(front, i, kMaskImage));
                // A missing mask entry can be rebuilt from the alpha of the cached colour image,
                // so the artwork need not be rendered again.
                if (mask.isNull())
                    mask = AlphaToGrey(cached);
            } else {
                const LayerArtwork* art = layer.FindArtwork(kRenderArtwork, back);
                if (!HasPixels(art))
                    continue;
                QImage colour;
                const LayerArtwork* spotArt = layer.FindArtwork(kRenderSpot, back);
                if (spotBuilt && HasPixels(spotArt)) {
                    // Both renditions are converted to ARGB32 because the loop below reads and
                    // writes them as QRgb.
                    colour = Corrected(Place(*art, canvas, 0u, true), correction).convertToFormat(QImage::Format_ARGB32);
                    const QImage spotColour =
                        Corrected(Place(*spotArt, canvas, 0u, true), correction).convertToFormat(QImage::Format_ARGB32);
                    // A null white mask has an empty size, so the comparison also covers the case
                    // of no mask.
                    const bool limit = white.size() == colour.size();
                    for (int y = 0; y < H; ++y) {
                        auto* out = reinterpret_cast<QRgb*>(colour.scanLine(y));
                        const auto* in = reinterpret_cast<const QRgb*>(spotColour.constScanLine(y));
                        const auto* where = reinterpret_cast<const QRgb*>(spot.constScanLine(y));
                        const QRgb* whiteRow = limit ? reinterpret_cast<const QRgb*>(white.constScanLine(y)) : nullptr;
                        for (int x = 0; x < W; ++x) {
                            // The spot rendition is taken first and the white limit applied
                            // second, so exchanged pixels are limited too. An alpha of 200 stays
                            // 200 where the white mask is 255 and becomes 0 where it is 0.
                            if (qRed(where[x]) != 0)
                                out[x] = in[x];
                            if (whiteRow)
                                out[x] = qRgba(qRed(out[x]), qGreen(out[x]), qBlue(out[x]),
                                               std::min(qAlpha(out[x]), qRed(whiteRow[x])));
                        }
                    }
                }
                if (colour.isNull())
                    colour = Corrected(Place(*art, canvas, 0u, true), correction);
                l.SetSource(Material::Diffuse, TextureChannel(colour));
                mask = AlphaToGrey(colour);
                // The stored colour already includes the label's colour correction, which is why
                // those settings are part of the cache tag.
                cache.Store(Label::ImageKey(front, i, kArtworkImage), colour);
                cache.Store(Label::ImageKey(front, i, kMaskImage), mask);
            }
            if (!l.Source(Material::Opacity).valid)
                l.SetSource(Material::Opacity, Material::ColourSource(1.0f));
            // Without it the glass's or the foil's mirror sheen lay over the ink and washed it out
            // to white: the view adds a mirror to the ink's colour, it cannot tint the metal with it.
            if ((label.flags & Label::BaseArtwork) && (base.Transparent() || MirrorSheen(base)))
                l.SetSource(Material::Specular, StockSpecular(base, label));
        } else if (layer.type == Layer::EffectLayer) {
            mask = cache.Find(Label::ImageKey(front, i, kMaskImage));
            if (mask.isNull()) {
                const LayerArtwork* art = layer.FindArtwork(kRenderMask, back);
                if (!HasPixels(art))
                    continue;
                // The lookup gives a null image for a layer the composite did not render, such as
                // one with flag 1, and the mask is then made here.
                mask = masks.value(i);
                if (mask.isNull())
                    mask = Place(*art, canvas, 0xff000000u, true);
                cache.Store(Label::ImageKey(front, i, kMaskImage), mask);
            }
            // A copy, so the opacity and bump set below do not alter the label's own effect
            // material.
            l = layer.effectMaterial;
            if (!l.Source(Material::Opacity).valid)
                l.SetSource(Material::Opacity, Material::ColourSource(1.0f));
        } else if (layer.type == Layer::CutoutLayer) {
            const QImage cached = cache.Find(Label::ImageKey(front, i, kCutoutImage));
            if (!cached.isNull()) {
                cutout = cached;
                continue;
            }
            // The cut-out is taken from the front's artwork even when the back is baked; the back
            // uses it mirrored left to right. Both versions are stored at once, so a later bake of
            // the other side at the same size can find its own.
            const LayerArtwork* art = layer.FindArtwork(kRenderArtwork, false);
            if (!HasPixels(art))
                continue;
            QImage grey = AlphaToGrey(Place(*art, canvas, 0u, true));
            if (label.flags & Label::BaseArtwork)
                grey = Inverted(grey);
            const QImage mirror = grey.mirrored(true, false);
            cache.Store(Label::ImageKey(true, i, kCutoutImage), grey);
            cache.Store(Label::ImageKey(false, i, kCutoutImage), mirror);
            cutout = back ? mirror : grey;
            continue;
        } else {
            continue;
        }
        if (mask.isNull())
            continue;
        // This layer takes material away under its mask instead of adding its own, so it needs
        // neither relief nor a merge.
        if (layer.flags & 2) {
            result = KnockOutMaterial(result, mask);
            continue;
        }
        const Material::ColourSource& normal = l.Source(Material::Bump);
        // A height scale other than zero asks for relief, so the layer's bump channel is replaced
        // by a normal map computed from its mask. Flag 8 leaves the channel as it was.
        if (!(flags & 8) && normal.heightmapScale != 0.0f)
            l.SetSource(Material::Bump, NormalChannelOverMask(normal, mask, label));
        // When the base has an opacity texture, the running opacity image is taken before the
        // merge replaces it. It is then adjusted by the layer's mask and put back, so the base's
        // own transparency pattern carries through the layers.
        QImage keptOpacity;
        if (ChannelHasTexture(base.Source(Material::Opacity)) && !result.Source(Material::Opacity).texturevector.isEmpty())
            keptOpacity = result.Source(Material::Opacity).texturevector.first();
        result = MergeLayerMaterial(layer.effectOpacity, result, l, mask);
        if (!keptOpacity.isNull()) {
            LimitOpacityByMask(mask, keptOpacity);
            Material::ColourSource opacity = result.Source(Material::Opacity);
            opacity.SetTexture(keptOpacity, 0);
            result.SetSource(Material::Opacity, opacity);
        }
    }

    // Merges the untouched base once more over the finished layers, at full strength and through
    // an all-white mask that covers the whole texture.
    if ((mode == 1 && (flags & 2)) || (flags & 16))
        result = MergeLayerMaterial(1.0f, result, base, SolidColourImage(W, H, Qt::white));

    // Done after the merges, so the channels are laid out together and stay in register. The
    // modifiers come later and are not moved by the layout.
    if (label.artLayoutDetails.rearFlapSize > 0.0f)
        ApplyRearFlapLayout(label.width, label.height, result, label.artLayoutDetails);

    // Modifiers apply in list order, each to the channel the previous one left. One kind changes
    // the opacity and the other merges its normal map into the bump channel; other types are
    // passed over.
    for (const NodeModifier& modifier : modifiers) {
        if (modifier.type == NodeModifier::EmbossB) {
            Material::ColourSource opacity = ApplyOpacityModifier(result.Source(Material::Opacity), modifier.embossCS);
            opacity.uwrap = 0;
            opacity.vwrap = 0;
            result.SetSource(Material::Opacity, opacity);
        } else if (modifier.type == NodeModifier::EmbossA) {
            const QImage first =
                modifier.embossCS.texturevector.isEmpty() ? QImage() : modifier.embossCS.texturevector.first();
            result.SetSource(Material::Bump,
                             MergeNormalMaps(result.Source(Material::Bump), modifier.embossCS,
                                             SolidColourImage(first.width(), first.height(), Qt::white)));
        }
    }

    // A plain diffuse colour has no pixels to put a border on, so it is first turned into a
    // texture of the bake's size.
    if (mode == 1 && result.Source(Material::Diffuse).valid) {
        const Material::ColourSource diffuse =
            ChannelToTexture(result.Source(Material::Diffuse), texture, false, Qt::white);
        WriteTexture(result, Material::Diffuse, diffuse, AddTransparentBorder(diffuse.texturevector.first()));
    }

    if (!cutout.isNull()) {
        // The cut-out goes where the material takes its transparency from: the opacity channel, or
        // the diffuse texture's alpha. Either way a channel without an ordinary image is expanded
        // to a texture first, so that there are pixels to clear.
        if (!result.UseDiffuseMapAlpha()) {
            Material::ColourSource opacity = result.Source(Material::Opacity);
            if (!opacity.valid || !HoldsImage(opacity) || opacity.texturevector.isEmpty())
                opacity = ChannelToTexture(opacity, texture, false, Qt::white);
            QImage image = opacity.texturevector.first();
            image = ClearWhereMaskBlack(cutout, image);
            if (mode == 1)
                image = AddBlackBorder(image);
            WriteTexture(result, Material::Opacity, opacity, image);
        } else {
            Material::ColourSource diffuse = result.Source(Material::Diffuse);
            if (!diffuse.valid || !HoldsImage(diffuse) || diffuse.texturevector.isEmpty())
                diffuse = ChannelToTexture(diffuse, texture, true, Qt::white);
            // The conversion guarantees an alpha channel to write the cut-out into, whatever
            // format the diffuse image had.
            QImage image = diffuse.texturevector.first().convertToFormat(QImage::Format_ARGB32);
            image = ClearAlphaWhereMaskNotBlack(cutout, image);
            if (mode == 1)
                image = AddTransparentBorder(image);
            WriteTexture(result, Material::Diffuse, diffuse, image);
        }
    }

    // Also reached without a cut-out, so an opacity texture that came from the base or the layers
    // gets its border as well.
    if (mode == 1 && ChannelHasTexture(result.Source(Material::Opacity))) {
        const Material::ColourSource& opacity = result.Source(Material::Opacity);
        if (!opacity.texturevector.isEmpty())
            WriteTexture(result, Material::Opacity, opacity, AddBlackBorder(opacity.texturevector.first()));
    }

    // Without flag 1 the base's own seamless setting stands, as the result began as a copy of it.
    if (flags & 1)
        result.SetSeamlessU(true);
    // Runs last because the steps above install new channels with wrap modes of their own.
    // Textured channels then agree: they repeat across u only for a seamless material, and not
    // across v.
    for (int c = 0; c < Material::kChannelCount; ++c) {
        if (!ChannelHasTexture(result.Source(c)))
            continue;
        Material::ColourSource channel = result.Source(c);
        channel.uwrap = result.SeamlessU() ? 1 : 0;
        channel.vwrap = 0;
        result.SetSource(c, channel);
    }

    // Set at the end, so the result has the base's template whatever the merges did to it, and
    // carries the label's name instead of the base's.
    result.SetTemplate(base.Template());
    result.SetName(label.name);
    ShowStatus(QT_TRANSLATE_NOOP("MainWin", "Generating materials finished successfully"), 3000);
    return result;
}

namespace {
// The renderers' layout option 0: the strips replace the canvas.
QImage LayOutForRenderers(float labelWidth, float labelHeight, const QImage& image, const Label::LayoutDetails& details)
{
    return RearFlapLayoutImage(labelWidth, labelHeight, image, details, false);
}
} // namespace

void InstallMaterialTextureBaker()
{
    SetExportMaterialBaker(&GenerateExportMaterial);
    SetLabelImageLayouter(&LayOutForRenderers);
}

} // namespace ka
