/*
 * Blends material channels and label images pixel by pixel on the CPU, with the red byte of a grey
 * mask as weight. A channel usually goes through ChannelToTexture first, which gives it an 8-bit
 * picture of the mask's size, while a layer's picture goes through TileTexture to have its UV
 * scale baked in; the rows are then mixed and stored back with SetTexture. Relief takes another
 * path: height pictures become normal maps through GenerateNormalMapFromHeightmapTask, and overlay
 * relief replaces flat pixels instead of being averaged. The one changing state kept between calls
 * is the store of recent maps used by HeightMaskToNormalMap.
 */
#include "materials/ChannelMerging.h"

#include "lighting/GenerateNormalMapFromHeightmapTask.h"
#include "lighting/image/RecentResults.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

constexpr int kNormalTexture = 1;
constexpr int kLongestNormalSide = 4096;
constexpr double kNormalPixelsPerInch = 300.0;
// The side of the patch a level height mask's normal is worked out on.
constexpr int kLevelPatch = 8;

// What a normal map is made from. The bag dialogs ask again for the map of a relief they already
// have (each time they open and each record they read: two requests in five), and a map at print
// resolution takes seconds on a software renderer: the last four are kept.
struct NormalMapSource
{
    // The key holds the mask itself, so a stored entry keeps that picture's pixels in memory as
    // long as it lives.
    QImage mask;
    float scale;
    double pixelsPerInchX;
    double pixelsPerInchY;
    bool operator==(const NormalMapSource& other) const
    {
        // The numbers are compared first because QImage equality may have to walk through every
        // pixel; a different scale or resolution settles it without touching the masks.
        return scale == other.scale && pixelsPerInchX == other.pixelsPerInchX
               && pixelsPerInchY == other.pixelsPerInchY && mask == other.mask;
    }
};

RecentResults<NormalMapSource, Material::ColourSource>& MadeNormalMaps()
{
    // Built at the first call and shared by all later ones. The shift is done in qint64 and gives
    // 134,217,728.
    static RecentResults<NormalMapSource, Material::ColourSource> made(4, qint64(128) << 20);
    return made;
}

bool HoldsImage(const Material::ColourSource& channel)
{
    // Looks at the pictures alone, not at valid or textureenabled; ChannelToTexture tests those
    // two itself.
    return (!channel.texturevector.isEmpty() && !channel.texturevector.first().isNull()) ||
           (!channel.texturevectorhdr.isEmpty() && !channel.texturevectorhdr.first().IsNull());
}

bool ValueOnly(const Material::ColourSource& channel)
{
    // A channel that is not set and has no colour passes as well, so callers that care test valid
    // separately.
    return !ChannelHasTexture(channel) && !channel.colour.isValid();
}

bool ColourOnly(const Material::ColourSource& channel)
{
    return !ChannelHasTexture(channel) && channel.colour.isValid();
}

// Whether every pixel of the picture is the same (the relief of a pack without seals or locks).
bool IsLevel(const QImage& picture)
{
    // With 32 bits per pixel a row can be read as QRgb, and the comparison then covers alpha as
    // well as colour.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    // The picture must have at least one pixel; HeightMaskToNormalMap turns null masks away before
    // it asks.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (std::any_of(line, line + image.width(), [first](QRgb c) { return c != first; }))
            return false;
    }
    return true;
}

QImage FirstImage(const Material::ColourSource& channel)
{
    return channel.texturevector.isEmpty() ? QImage() : channel.texturevector.first();
}

// A 32-bit image the blends can write pixel by pixel.
QImage Writable32(const QImage& image)
{
    // Both formats keep plain colour bytes in QRgb order. A premultiplied picture is also 32-bit
    // but has its colours scaled by alpha, so it is converted. The returned image may share its
    // pixels with the argument until a row is written.
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32)
        return image;
    return image.convertToFormat(QImage::Format_ARGB32);
}

QRgb* Row(QImage& image, int y)
{
    // The non-const scanLine detaches a shared image first. That is why the blends can write into
    // a copied QImage without changing the caller's picture.
    return reinterpret_cast<QRgb*>(image.scanLine(y));
}

const QRgb* Row(const QImage& image, int y)
{
    // constScanLine does not detach, so reading a shared image costs no copy.
    return reinterpret_cast<const QRgb*>(image.constScanLine(y));
}

int Byte(float v)
{
    // The fraction is cut off, not rounded: 127.5 becomes 127. Results outside the byte range are
    // clamped.
    return std::clamp(int(v), 0, 255);
}

QColor ChannelColour(const Material::ColourSource& channel, bool invertValue)
{
    // A set colour wins over the value, and inversion does not apply to it. The colour's alpha is
    // dropped.
    if (channel.colour.isValid())
        return QColor(channel.colour.red(), channel.colour.green(), channel.colour.blue());
    const float value = invertValue ? 1.0f - channel.value : channel.value;
    // A value of 0.25 gives grey 63, and inverted (0.75) it gives 191.
    const int grey = Byte(value * 255.0f);
    return QColor(grey, grey, grey);
}

// The channel's image made a normal map, unless it is one already.
Material::ColourSource AsNormalMap(Material::ColourSource channel)
{
    // The texture type alone decides, so a map that was already generated is not taken for heights
    // and converted a second time.
    if (channel.texturetype == kNormalTexture)
        return channel;
    const QImage normals = GenerateNormalMapFromHeightmapTask::Generate(FirstImage(channel), channel.uwrap != 0 ? 1 : 0,
                                                                        channel.heightmapScale);
    channel.SetTexture(normals.convertToFormat(QImage::Format_ARGB32), kNormalTexture);
    channel.textureenabled = true;
    return channel;
}

// Whether the layer's channel can stand for the base's without a merge.
bool SameAsBase(const Material::ColourSource& b, const Material::ColourSource& l)
{
    // A layer channel that is not set has nothing to add, so the base stays, even when it is not
    // set either.
    if (!l.valid)
        return true;
    if (!b.valid)
        return false;
    // Equal plain values or colours keep the base as it is and spare it being turned into a
    // texture. Channels with textures are not compared and go on to the merge.
    if (ValueOnly(b) && ValueOnly(l) && b.value == l.value)
        return true;
    return ColourOnly(b) && ColourOnly(l) && b.colour == l.colour;
}

// The opacity merge only ever makes the base more opaque: a dimmer layer leaves a pixel alone.
Material::ColourSource GrowOpacity(float opacity, const Material::ColourSource& b, const Material::ColourSource& l,
                                   const QImage& mask)
{
    // A base that is not set counts as white, which nothing can raise. Returning it here leaves
    // the channel unset instead of making a white texture of it.
    if (!b.valid && ValueOnly(l) && l.value == 1.0f)
        return b;
    Material::ColourSource result = ChannelToTexture(b, mask.size(), false, Qt::white);
    QImage base = Writable32(FirstImage(result));
    const QColor colour = ChannelColour(l, false);
    QImage tile;
    const QImage layerImage = FirstImage(l);
    if (!layerImage.isNull())
        tile = Writable32(TileTexture(layerImage, l.uscale, l.vscale, l.uwrap, base.size(), layerImage.format()));
    const QImage m = Writable32(mask);
    const int w = std::min(base.width(), m.width());
    const int h = std::min(base.height(), m.height());
    for (int y = 0; y < h; ++y) {
        QRgb* out = Row(base, y);
        const QRgb* weights = Row(m, y);
        const QRgb* layerRow = y < tile.height() ? Row(tile, y) : nullptr;
        for (int x = 0; x < w; ++x) {
            // Outside the tile, which can be smaller than the base when the layer does not wrap,
            // the layer's plain colour or value stands in.
            const QRgb lc = layerRow && x < tile.width() ? layerRow[x] : colour.rgb();
            const float a = float(qRed(weights[x])) / 255.0f * opacity;
            const float r = float(qRed(lc)) * a + float(qRed(out[x])) * (1.0f - a);
            // Only red is compared. With weight 0.5, a base of 100 and a layer of 200 give 150,
            // which is written; a layer of 50 gives 75, and the base stays at 100.
            if (r > float(qRed(out[x])))
                out[x] = qRgba(Byte(r), Byte(float(qGreen(lc)) * a + float(qGreen(out[x])) * (1.0f - a)),
                               Byte(float(qBlue(lc)) * a + float(qBlue(out[x])) * (1.0f - a)), 255);
        }
    }
    result.SetTexture(base, 0);
    return result;
}

} // namespace

bool ChannelHasTexture(const Material::ColourSource& channel)
{
    return channel.valid && channel.textureenabled && channel.HasTexture();
}

Material MergeLayerMaterial(float opacity, const Material& base, const Material& layer, const QImage& mask)
{
    Material result(false, false);
    const Material::ColourSource& layerOpacity = layer.Source(Material::Opacity);
    // Channel numbers as used by Material::Source and SetSource.
    static const int kMerged[] = {0, 1, 2, 3, 4, 5, 6, 12, 13};
    for (int c : kMerged) {
        const Material::ColourSource& b = base.Source(c);
        const Material::ColourSource& l = layer.Source(c);
        // The cases below can therefore rely on the layer's channel being set and differing from
        // the base's plain value or colour.
        if (SameAsBase(b, l)) {
            result.SetSource(c, b);
            continue;
        }
        switch (c) {
        case Material::Diffuse:
            // The layer's opacity value thins its colour too: opacity 0.8 with a layer opacity of
            // 0.5 blends the diffuse at 0.4.
            result.SetSource(c, MergeChannel(layerOpacity.valid ? opacity * layerOpacity.value : opacity, b, l, mask,
                                             Qt::white));
            break;
        case Material::Bump:
            // Neither the opacity nor the mask's grey weighs the relief; the mask only gives the
            // size.
            result.SetSource(c, MergeNormalMaps(b, l, mask));
            break;
        case Material::Opacity:
            result.SetSource(c, GrowOpacity(opacity, b, l, mask));
            break;
        case Material::Refraction:
            // The layer's refraction counts only when its opacity is set to a value other than 1;
            // otherwise the base channel is passed on.
            result.SetSource(c, layerOpacity.valid && layerOpacity.value != 1.0f
                                    ? MergeChannel(opacity, b, l, mask, QColor(0, 0, 0, 255))
                                    : b);
            break;
        case Material::Roughness:
            // An unset base falls back to black, and a layer value of 0 over black would only make
            // a black texture, so the channel stays unset.
            result.SetSource(c, !b.valid && ValueOnly(l) && l.value == 0.0f
                                    ? b
                                    : MergeChannel(opacity, b, l, mask, QColor(0, 0, 0, 255)));
            break;
        case Material::Shininess:
            // The black fallback makes an unset base count as 0 here, where the default case
            // starts from white.
            result.SetSource(c, MergeChannel(opacity, b, l, mask, QColor(0, 0, 0, 255)));
            break;
        default:
            result.SetSource(c, MergeChannel(opacity, b, l, mask, Qt::white));
            break;
        }
    }
    return result;
}

Material::ColourSource MergeChannel(float opacity, const Material::ColourSource& base,
                                    const Material::ColourSource& layer, const QImage& mask, const QColor& fallback)
{
    // From here on the base has the mask's size, so each mask pixel weighs the base pixel at the
    // same place.
    Material::ColourSource result = ChannelToTexture(base, mask.size(), false, fallback);
    QImage b = Writable32(FirstImage(result));
    const QImage m = Writable32(mask);
    if (!HoldsImage(layer)) {
        const QColor lc = ChannelColour(layer, false);
        const int w = std::min(b.width(), m.width());
        const int h = std::min(b.height(), m.height());
        for (int y = 0; y < h; ++y) {
            QRgb* out = Row(b, y);
            const QRgb* weights = Row(m, y);
            for (int x = 0; x < w; ++x) {
                const float a = float(qRed(weights[x])) / 255.0f * opacity;
                const float rest = 1.0f - a;
                // Both products are cut to whole numbers before they are added. White over white
                // at weight 0.5 gives 127 + 127 = 254, whereas the textured branch below cuts only
                // the sum and gives 255.
                out[x] = qRgba(Byte(float(int(float(lc.red()) * a)) + float(int(float(qRed(out[x])) * rest))),
                               Byte(float(int(float(lc.green()) * a)) + float(int(float(qGreen(out[x])) * rest))),
                               Byte(float(int(float(lc.blue()) * a)) + float(int(float(qBlue(out[x])) * rest))), 255);
            }
        }
    } else {
        const QImage first = FirstImage(layer);
        const QImage t = Writable32(TileTexture(first, layer.uscale, layer.vscale, layer.uwrap, b.size(),
                                                first.isNull() ? QImage::Format_ARGB32 : first.format()));
        // A layer that does not wrap can yield a tile smaller than the base; the pixels beyond it
        // keep the base, unlike in GrowOpacity, where the layer's colour takes over.
        const int w = std::min({b.width(), m.width(), t.width()});
        const int h = std::min({b.height(), m.height(), t.height()});
        for (int y = 0; y < h; ++y) {
            QRgb* out = Row(b, y);
            const QRgb* weights = Row(m, y);
            const QRgb* tile = Row(t, y);
            for (int x = 0; x < w; ++x) {
                const float a = float(qRed(weights[x])) / 255.0f * opacity;
                const float rest = 1.0f - a;
                out[x] = qRgba(Byte(float(qRed(tile[x])) * a + float(qRed(out[x])) * rest),
                               Byte(float(qGreen(tile[x])) * a + float(qGreen(out[x])) * rest),
                               Byte(float(qBlue(tile[x])) * a + float(qBlue(out[x])) * rest), 255);
            }
        }
    }
    result.SetTexture(b, 0);
    return result;
}

Material::ColourSource MergeNormalMaps(const Material::ColourSource& normal, const Material::ColourSource& overlay,
                                       const QImage& reference)
{
    Material::ColourSource r = normal;
    // Without a usable 8-bit picture the channel starts as an even map of (127, 128, 254).
    // IsFlatNormal accepts that colour, so the overlay's relief can settle anywhere on it.
    if (!r.valid || !r.textureenabled || FirstImage(r).isNull()) {
        r = Material::ColourSource();
        r.SetTexture(SolidColourImage(reference.width(), reference.height(), QColor(127, 128, 254, 255)),
                     kNormalTexture);
        r.textureenabled = true;
    }
    r = AsNormalMap(r);
    const Material::ColourSource o = AsNormalMap(overlay);
    QImage base = FirstImage(r);
    // Fast scaling picks existing pixels. Smooth scaling would average neighbouring normals and
    // blur the line between flat and raised that the loop depends on.
    if (base.size() != reference.size())
        base = base.scaled(reference.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    base = Writable32(base);
    const QImage first = FirstImage(o);
    const QImage t = Writable32(TileTexture(first, o.uscale, o.vscale, o.uwrap, base.size(), base.format()));
    const int w = std::min({base.width(), t.width(), reference.width()});
    const int h = std::min({base.height(), t.height(), reference.height()});
    for (int y = 0; y < h; ++y) {
        QRgb* out = Row(base, y);
        const QRgb* in = Row(t, y);
        for (int x = 0; x < w; ++x) {
            // Relief already in the channel wins over the overlay, and normals are replaced whole,
            // never mixed. Flat overlay pixels change nothing.
            if (!IsFlatNormal(in[x]) && IsFlatNormal(out[x]))
                out[x] = in[x];
        }
    }
    r.SetTexture(base, kNormalTexture);
    return r;
}

Material KnockOutMaterial(const Material& material, const QImage& mask)
{
    // Channels that are not passed to knock below remain those of the given material.
    Material result = material;
    const QImage m = Writable32(mask);
    // f is the mask's weight; c in 0..1 becomes the new level.
    auto knock = [&](int c, float (*level)(float c, float f), bool greyOfMask) {
        // White stands in only for an unset diffuse, since the other channels are knocked out only
        // when they are set.
        Material::ColourSource channel = ChannelToTexture(result.Source(c), mask.size(), false, Qt::white);
        QImage image = Writable32(FirstImage(channel));
        const int w = std::min(image.width(), m.width());
        const int h = std::min(image.height(), m.height());
        for (int y = 0; y < h; ++y) {
            QRgb* out = Row(image, y);
            const QRgb* weights = Row(m, y);
            for (int x = 0; x < w; ++x) {
                const int red = qRed(weights[x]);
                // Pixels outside the mask keep all four bytes; those under it are written with
                // alpha 255.
                if (red == 0)
                    continue;
                const float f = float(red) / 255.0f;
                // Here the level function is not called: the mask's grey replaces the former
                // opacity, whatever that was.
                if (greyOfMask) {
                    const int g = Byte(f * 255.0f);
                    out[x] = qRgba(g, g, g, 255);
                    continue;
                }
                out[x] = qRgba(Byte(level(float(qRed(out[x])) / 255.0f, f) * 255.0f),
                               Byte(level(float(qGreen(out[x])) / 255.0f, f) * 255.0f),
                               Byte(level(float(qBlue(out[x])) / 255.0f, f) * 255.0f), 255);
            }
        }
        channel.SetTexture(image, 0);
        result.SetSource(c, channel);
    };
    // At half weight a level of 0.2 rises to 0.6 towards white and falls to 0.1 towards black; at
    // full weight the results are 1 and 0. The lambdas capture nothing, so they convert to the
    // function pointer that knock takes.
    const auto towardsWhite = [](float c, float f) { return c * (1.0f - f) + f; };
    const auto towardsBlack = [](float c, float f) { return c * (1.0f - f); };
    knock(Material::Diffuse, towardsWhite, false);
    // Unset channels are skipped, as knock would otherwise turn them into white textures darkened
    // under the mask.
    for (int c : {int(Material::Specular), int(Material::Shininess), int(Material::Refraction)}) {
        if (result.Source(c).valid)
            knock(c, towardsBlack, false);
    }
    if (result.Source(Material::Opacity).valid)
        knock(Material::Opacity, towardsBlack, true);
    return result;
}

Material::ColourSource ApplyOpacityModifier(const Material::ColourSource& opacity,
                                            const Material::ColourSource& modifier)
{
    const QImage cut = Writable32(FirstImage(modifier));
    Material::ColourSource result = ChannelToTexture(opacity, cut.size(), false, Qt::white);
    QImage image = Writable32(FirstImage(result));
    const int w = std::min(image.width(), cut.width());
    const int h = std::min(image.height(), cut.height());
    for (int y = 0; y < h; ++y) {
        QRgb* out = Row(image, y);
        const QRgb* in = Row(cut, y);
        for (int x = 0; x < w; ++x) {
            // This is a replacement and not a minimum: a modifier pixel of 200 over an opacity of
            // 50 gives 200. Alpha is copied along with the colour.
            if (qRed(in[x]) != 255)
                out[x] = in[x];
        }
    }
    result.SetTexture(image, 0);
    return result;
}

Material::ColourSource ChannelToTexture(const Material::ColourSource& channel, const QSize& size, bool invertValue,
                                        const QColor& fallback)
{
    Material::ColourSource result = channel;
    // A disabled texture counts as none. Reset clears what the copy brought along before the plain
    // picture is stored. Inversion affects only a channel drawn from its value, not a texture.
    if (!(channel.valid && channel.textureenabled && HoldsImage(channel))) {
        const QColor colour = !channel.valid ? fallback : ChannelColour(channel, invertValue);
        result.Reset();
        result.SetTexture(SolidColourImage(size.width(), size.height(), colour), 0);
        result.textureenabled = true;
    }
    QImage first = FirstImage(result);
    // A channel whose only texture is a float image is blended as its 8-bit picture.
    if (first.isNull() && !result.texturevectorhdr.isEmpty() && !result.texturevectorhdr.first().IsNull())
        first = result.texturevectorhdr.first().ToQImage();
    // A picture of the right size is left alone with its texture type. The second test catches a
    // channel with only a float image: even at the right size, its 8-bit picture must be stored
    // for FirstImage to find it.
    if (first.size() != size || result.texturevector.isEmpty()) {
        first = first.isNull() ? QImage() : first.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        result.SetTexture(first, 0);
    }
    return result;
}

QImage TileTexture(const QImage& image, double uScale, double vScale, int uWrap, const QSize& target,
                   QImage::Format format)
{
    // A one-pixel image tells the format's depth. Anything but 32 bits is replaced, because
    // callers read the result as QRgb.
    if (format == QImage::Format_Invalid || QImage(1, 1, format).depth() != 32)
        format = QImage::Format_ARGB32;
    const int w = image.width();
    const int h = image.height();
    const int W = target.width();
    const int H = target.height();
    if (W <= 0 || H <= 0)
        return QImage();
    // Written as a negated comparison so that a NaN scale is caught along with zero and negative
    // ones. The blank keeps the full target size.
    if (w <= 0 || h <= 0 || !(uScale > 0.0) || !(vScale > 0.0)) {
        QImage blank(W, H, format);
        blank.fill(Qt::transparent);
        return blank;
    }
    const float spanU = float(W) / float(w) * float(w);
    const float spanV = float(H) / float(h) * float(h);
    // The size of one whole tile: a target 1024 wide gives 512 at scale 2 and 2048 at scale 0.5.
    // The cap keeps the conversion to int in range for tiny scales.
    const int tw = int(std::min(double(spanU) / uScale, 1e9));
    const int th = int(std::min(double(spanV) / vScale, 1e9));
    const QSize out = uWrap != 0 ? QSize(W, H) : QSize(std::min(tw, W), std::min(th, H));
    const auto one = [](double s) { return std::fabs(s - 1.0) <= 1e-12; };
    // The picture comes back in its own format, not the requested one, so callers that need QRgb
    // rows pass the result through Writable32.
    if (image.size() == out && one(uScale) && one(vScale))
        return image;
    QImage output(out, format);
    output.fill(Qt::transparent);
    // A tile of less than one pixel would have no width or height to step by, and the drawing
    // loops would not end.
    if (tw < 1 || th < 1)
        return output;
    QImage tile;
    if (uScale < 1.0 || vScale < 1.0) {
        // Below scale 1 only the top left part of the picture is seen. Cropping before scaling
        // avoids building the oversized tile: at scale 0.5, 100 of 200 columns are stretched over
        // a 1024 target instead of 200 over 2048.
        const QImage crop = image.copy(0, 0, std::max(1, int(w * std::min(uScale, 1.0))),
                                       std::max(1, int(h * std::min(vScale, 1.0))));
        tile = crop.scaled(std::min(tw, out.width()), std::min(th, out.height()), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
    } else {
        tile = image.scaled(tw, th, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QPainter painter(&output);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Tiles start at the top left corner, and the painter clips those that run over the right and
    // bottom edges.
    for (int y = 0; y < out.height(); y += tile.height()) {
        for (int x = 0; x < out.width(); x += tile.width())
            painter.drawImage(QPoint(x, y), tile);
    }
    // The painter must let go of the image before it is returned.
    painter.end();
    return output;
}

QSize HeightMaskWorkingSize(const QSize& mask, double pixelsPerInchX, double pixelsPerInchY)
{
    // 600 x 300 pixels at 150 per inch give 1200 x 600. Both resolutions must be above zero, which
    // HeightMaskToNormalMap checks first.
    int w = int(mask.width() * (kNormalPixelsPerInch / pixelsPerInchX));
    int h = int(mask.height() * (kNormalPixelsPerInch / pixelsPerInchY));
    if (h < w && w > kLongestNormalSide) {
        // The short side is worked out while w still holds the old length: 6000 x 3000 becomes
        // 4096 x 2048. A square goes through the other branch with the same effect.
        h = int(double(h) / double(w) * kLongestNormalSide);
        w = kLongestNormalSide;
    } else if (h > kLongestNormalSide) {
        w = int(double(w) / double(h) * kLongestNormalSide);
        h = kLongestNormalSide;
    }
    // A very narrow mask could be cut down to 0 pixels, and an image of that size would be null.
    return QSize(std::max(1, w), std::max(1, h));
}

Material::ColourSource HeightMaskToNormalMap(float scale, const QImage& mask, double pixelsPerInchX,
                                             double pixelsPerInchY)
{
    Material::ColourSource result;
    // The caller gets a default channel without a texture; NaN resolutions end here too.
    if (mask.isNull() || !(pixelsPerInchX > 0.0) || !(pixelsPerInchY > 0.0))
        return result;
    const NormalMapSource made{mask, scale, pixelsPerInchX, pixelsPerInchY};
    if (MadeNormalMaps().Find(made, result))
        return result;
    // Nothing pressed in (a level mask): every texel of the map is the one the generator makes of a
    // level patch, worked out on a few texels and not on the whole mask at print resolution (the bag
    // dialogs make a map at each edit of a size, seconds each on a software renderer). The patch
    // goes through the same scaling as the whole mask: the bytes of a translucent height, and so
    // the rounding of its normal, change on the way.
    const bool level = IsLevel(mask);
    // One pixel stands for the whole level mask, and scaling it up gives an even patch.
    const QImage source = level ? mask.copy(0, 0, 1, 1) : mask;
    const QSize work =
        level ? QSize(kLevelPatch, kLevelPatch) : HeightMaskWorkingSize(mask.size(), pixelsPerInchX, pixelsPerInchY);
    const QImage heights =
        source.scaled(work, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
    const QImage normals = GenerateNormalMapFromHeightmapTask::Generate(heights, 0, scale);
    // Smooth scaling hands back a premultiplied picture, which the textures do not take.
    result.SetTexture(normals.scaled(mask.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_ARGB32),
                      kNormalTexture);
    result.textureenabled = true;
    // Mask and map are counted together because the entry keeps both.
    MadeNormalMaps().Keep(made, result, mask.sizeInBytes() + result.texturevector.first().sizeInBytes());
    return result;
}

QImage SolidColourImage(int width, int height, const QColor& colour)
{
    // Negative sizes are treated as 0. A side of 0 gives a null image, which is returned without
    // being filled.
    QImage image(std::max(0, width), std::max(0, height),
                 colour.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    if (!image.isNull())
        image.fill(colour);
    return image;
}

bool IsFlatNormal(QRgb pixel)
{
    // Straight out is about (128, 128, 255); (127, 128, 254) still passes, while a red of 126
    // counts as relief. Alpha is not looked at.
    return qRed(pixel) >= 127 && qRed(pixel) <= 129 && qGreen(pixel) >= 127 && qGreen(pixel) <= 129 &&
           qBlue(pixel) >= 254;
}

QImage MaxBlendImages(const QImage& source, QImage& target)
{
    const QImage s = Writable32(source);
    // Whatever format the target had, it ends up as ARGB32 in the source's size, so both images
    // can be walked with the same indices.
    QImage t = target.size() == source.size()
                   ? target.convertToFormat(QImage::Format_ARGB32)
                   : target.scaled(source.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                         .convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < t.height(); ++y) {
        QRgb* out = Row(t, y);
        const QRgb* in = Row(s, y);
        for (int x = 0; x < t.width(); ++x) {
            out[x] = qRgba(std::max(qRed(in[x]), qRed(out[x])), std::max(qGreen(in[x]), qGreen(out[x])),
                           std::max(qBlue(in[x]), qBlue(out[x])), std::max(qAlpha(in[x]), qAlpha(out[x])));
        }
    }
    target = t;
    return t;
}

void LimitOpacityByMask(const QImage& mask, QImage& opacity)
{
    if (mask.size() != opacity.size() || mask.isNull())
        return;
    const QImage m = mask.convertToFormat(QImage::Format_ARGB32);
    QImage o = opacity.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < o.height(); ++y) {
        QRgb* out = Row(o, y);
        const QRgb* in = Row(m, y);
        for (int x = 0; x < o.width(); ++x) {
            // Taking alpha in makes transparent places count as closed: a mask of red 255 and
            // alpha 128 over an opaque 200 gives 128.
            const int v = std::min({qRed(in[x]), qAlpha(in[x]), qRed(out[x]), qAlpha(out[x])});
            out[x] = qRgba(v, v, v, 255);
        }
    }
    opacity = o;
}

QImage HolographicMapImage(const QImage& image)
{
    // The conversion may share the input's pixels; writing the first row detaches them, so the
    // argument stays unchanged.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        QRgb* row = Row(out, y);
        for (int x = 0; x < out.width(); ++x)
            row[x] = qRgba(qRed(row[x]), 0, 255, 128);
    }
    return out;
}

QImage DiffuseWithOpacityAlpha(const Material::ColourSource& colour, const Material::ColourSource& opacity)
{
    QImage out = FirstImage(colour).convertToFormat(QImage::Format_ARGB32);
    QImage alpha = FirstImage(opacity);
    // Without an opacity picture the colour keeps the alpha it had; without a colour picture the
    // result is null.
    if (out.isNull() || alpha.isNull())
        return out;
    if (alpha.size() != out.size())
        alpha = alpha.scaled(out.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    alpha = alpha.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        QRgb* row = Row(out, y);
        const QRgb* in = Row(alpha, y);
        for (int x = 0; x < out.width(); ++x)
            row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), qRed(in[x]));
    }
    return out;
}

void CopyAlpha(const QImage& source, QImage& target)
{
    // Images that do not match are left alone without a message, so the caller has to convert both
    // to ARGB32 beforehand.
    if (source.size() != target.size() || source.format() != QImage::Format_ARGB32 ||
        target.format() != QImage::Format_ARGB32)
        return;
    for (int y = 0; y < target.height(); ++y) {
        QRgb* out = Row(target, y);
        const QRgb* in = Row(source, y);
        for (int x = 0; x < target.width(); ++x)
            out[x] = qRgba(qRed(out[x]), qGreen(out[x]), qBlue(out[x]), qAlpha(in[x]));
    }
}

void BlendImagesByMask(const QImage& a, QImage& b, const QImage& mask)
{
    // The rows are written as QRgb straight into b, hence the demand for 32 bits. The mask may
    // have any format, as it is converted below.
    if (a.size() != b.size() || a.format() != b.format() || mask.size() != b.size() || b.depth() != 32)
        return;
    const QImage m = Writable32(mask);
    for (int y = 0; y < b.height(); ++y) {
        QRgb* out = Row(b, y);
        const QRgb* in = Row(a, y);
        const QRgb* weights = Row(m, y);
        for (int x = 0; x < b.width(); ++x) {
            const float f = float(qRed(weights[x])) / 255.0f;
            // A mask red of 255 keeps b and 0 takes a. At 51, a weight of 0.2, b = 200 and a = 100
            // give about 120.
            const auto mix = [f](int bv, int av) { return Byte((float(bv) / 255.0f * f + float(av) / 255.0f * (1.0f - f)) * 255.0f); };
            out[x] = qRgba(mix(qRed(out[x]), qRed(in[x])), mix(qGreen(out[x]), qGreen(in[x])),
                           mix(qBlue(out[x]), qBlue(in[x])), 255);
        }
    }
}

void MaxRedToGrey(const QImage& a, QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format() || b.depth() != 32)
        return;
    for (int y = 0; y < b.height(); ++y) {
        QRgb* out = Row(b, y);
        const QRgb* in = Row(a, y);
        for (int x = 0; x < b.width(); ++x) {
            // Green, blue and alpha of both images are ignored, and b's own are overwritten even
            // where its red was already the larger.
            const int v = std::max(qRed(in[x]), qRed(out[x]));
            out[x] = qRgba(v, v, v, 255);
        }
    }
}

} // namespace ka
