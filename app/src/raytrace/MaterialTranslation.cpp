/*
 * Translates a Material into objects of the lu ray-tracing library. CreateMaterial picks a kind
 * from the template, or from channel colours when the template has no case of its own, and runs
 * the matching builder. The result grows from the inside out: a coat where Lambert adds one, then
 * a transparency wrapper, then bump parameters on whichever handle is outermost by then. Builders
 * mostly feed channels through SetChannelParam, which chooses between texture, colour and value,
 * while PrepareChannelImage bakes tiling into the pixels. IsThinFilm and ThinFilmMaterial work on
 * the Material alone and create no lu objects.
 */
#include "raytrace/MaterialTranslation.h"

#include "lighting/image/FloatImage.h"
#include "raytrace/TextureConversion.h"
#include "raytrace/loader/Wrappers.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ka {

namespace {

using Source = Material::ColourSource;

// Largest side, in pixels, of an 8-bit bump image; albedo textures are bounded by the target's own
// maximum instead.
constexpr int kBumpBound = 4096;

bool Textured(const Source& s)
{
    return s.valid && s.textureenabled && s.HasTexture();
}

// A default-constructed QColor is invalid, so validity doubles as the "a colour was set" flag.
// This does not look at s.valid; callers test that themselves where it matters.
bool Coloured(const Source& s)
{
    return s.colour.isValid();
}

// True when only the number in value describes the channel: a texture or a colour takes precedence
// over it.
bool Plain(const Source& s)
{
    return s.valid && !Textured(s) && !Coloured(s);
}

// Tests the first 8-bit image directly, so callers may use texturevector.first() afterwards
// without another check.
bool HasEnabledImage(const Source& s)
{
    return s.valid && s.textureenabled && !s.texturevector.isEmpty() && !s.texturevector.first().isNull();
}

// Maps a plain value linearly to an index of refraction: 0 gives 1, 0.15 gives 1.45 and 1 gives 4.
// A textured, coloured or invalid channel has no usable number and yields the fallback.
float Ior(const Source& refraction, float fallback)
{
    return Plain(refraction) ? 1.0f + 3.0f * refraction.value : fallback;
}

void SetGrey(lu::Material m, const char* name, float v)
{
    const float rgb[3] = {v, v, v};
    lu::MaterialSetParamColour(m, name, rgb);
}

void SetBeckmann(lu::Material m, float roughness)
{
    lu::MaterialSetParamString(m, "distribution", "beckmann");
    SetGrey(m, "roughness", roughness);
}

// Replaces *inner by a new material of type holding it under parameter name.
void Wrap(const MaterialTarget& target, lu::Material* inner, const char* type, const char* name)
{
    lu::Material outer = lu::MaterialCreate(target.device, type);
    lu::MaterialSetParamMaterial(outer, name, *inner);
    // The caller's handle is given up only after the outer material has received it. From here
    // *inner names the wrapper, so parameters set after Wrap land on the wrapper and not on the
    // material inside.
    lu::MaterialRelease(*inner);
    *inner = outer;
}

// A one-float texture of the image's red bytes / 255 times scale, mirrored when asked.
lu::Texture RedFloatTexture(lu::Device device, const QImage& image, float scale, bool mirror)
{
    // The fixed 32-bit format is what allows the scan lines below to be read as QRgb, whatever
    // format the image came in. A red byte of 51 with scale 0.5 becomes 0.1.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    FloatImage grey(argb.width(), argb.height(), 1, FloatImage::Tags::Height);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        float* out = grey.ScanLine(y);
        for (int x = 0; x < argb.width(); ++x)
            out[x] = qRed(line[x]) / 255.0f * scale;
    }
    return FloatImageToTexture(device, grey, mirror);
}

// Puts a clear layer over *built and replaces the handle by the coat. Without a plain refraction
// value there is no index to use, and the material stays uncoated.
void AddCoat(const MaterialTarget& target, const Material& material, lu::Material* built)
{
    const Source& refraction = material.Source(Material::Refraction);
    if (!Plain(refraction))
        return;
    const float n = 1.0f + 3.0f * refraction.value;
    // An index of 1 bends and reflects nothing, so a refraction of 0 adds no coat. The negated
    // comparison also turns away NaN, which n <= 1 would let through.
    if (!(n > 1.0f))
        return;
    const Source& roughness = material.Source(Material::Roughness);
    const bool rough = roughness.valid && roughness.value >= 0.02f;
    Wrap(target, built, rough ? "rough_coat" : "smooth_coat", "substrate");
    // Wrap has already swapped the handle, so this roughness belongs to the coat. A channel value
    // of 0.5 gives 0.125.
    if (rough)
        SetBeckmann(*built, 0.25f * roughness.value);
    lu::MaterialSetParamFloat(*built, "ior", n);
    SetGrey(*built, "sigma_a", 0.0f);
    lu::MaterialSetParamFloat(*built, "thickness", 0.0f);
    lu::MaterialSetParamBool(*built, "correctdarken", false);
}

// Wraps *built when opacity is an image or a plain number. An invalid channel, or one that has a
// colour and no enabled image, leaves the material without a wrapper.
void AddTransparency(const MaterialTarget& target, const Material& material, int flags, lu::Material* built)
{
    const Source& opacity = material.Source(Material::Opacity);
    if (HasEnabledImage(opacity)) {
        Wrap(target, built, "transparency", "base");
        lu::Texture alpha = ImageToTexture(target.device, opacity.texturevector.first(), RawColour,
                                           (flags & MirrorTextures) != 0);
        lu::MaterialSetParamTexture(*built, "alpha", alpha);
        lu::TextureRelease(alpha);
    } else if (Plain(opacity)) {
        Wrap(target, built, "transparency", "base");
        SetGrey(*built, "alpha", opacity.value);
    }
}

// Sets either a normal map or a height map on the handle it is given. It never replaces that
// handle, which is why built is passed by value.
void AddBumpMaps(const MaterialTarget& target, const Material& material, int flags, lu::Material built)
{
    const Source& bump = material.Source(Material::Bump);
    // A zero scale flattens a height map, so the work is skipped. Type 1 is exempt because the
    // scale is not used on the normal map paths.
    if (!Textured(bump) || (bump.heightmapScale == 0.0f && bump.texturetype != 1))
        return;
    const bool mirror = (flags & MirrorTextures) != 0;
    // Float data wins over the 8-bit image and is used at its own size, without tiling or the
    // kBumpBound limit.
    if (!bump.texturevectorhdr.isEmpty() && !bump.texturevectorhdr.first().IsNull()) {
        // The entry holds the normal's (x, y); z follows from unit length. Rows run from their
        // last pixel to their first.
        const FloatImage& hdr = bump.texturevectorhdr.first();
        const int width = hdr.Width(), height = hdr.Height();
        FloatImage normals(width, height, 3, FloatImage::Tags::Vector);
        const int channels = hdr.Channels();
        for (int y = 0; y < height; ++y) {
            const float* in = hdr.ConstScanLine(y);
            float* out = normals.ScanLine(y);
            for (int x = 0; x < width; ++x) {
                const float* p = in + (width - 1 - x) * channels;
                // A single-channel image has no second float per pixel; reading p[1] there would
                // pick up a neighbouring pixel or run past the row.
                const float nx = p[0], ny = channels > 1 ? p[1] : 0.0f;
                out[3 * x] = (nx + 1.0f) / 2.0f;
                out[3 * x + 1] = (ny + 1.0f) / 2.0f;
                // Components are packed from -1..1 into 0..1: (0.6, 0) gives z = 0.8 and is stored
                // as (0.8, 0.5, 0.9). The max keeps the square root from producing NaN when x and
                // y alone are longer than 1.
                out[3 * x + 2] = (std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny)) + 1.0f) / 2.0f;
            }
        }
        lu::Texture texture = FloatImageToTexture(target.device, normals, mirror);
        lu::MaterialSetParamTexture(built, "normalmap", texture);
        lu::TextureRelease(texture);
        return;
    }
    const QImage image = PrepareChannelImage(bump, QSize(kBumpBound, kBumpBound));
    if (image.isNull())
        return;
    // Type 2 is read as heights, from the red channel times the scale; other types are passed on
    // as normals, with RawColour.
    if (bump.texturetype == 2) {
        lu::Texture texture = RedFloatTexture(target.device, image, bump.heightmapScale, mirror);
        lu::MaterialSetParamTexture(built, "heightmap", texture);
        lu::TextureRelease(texture);
    } else {
        lu::Texture texture = ImageToTexture(target.device, image, RawColour, mirror);
        lu::MaterialSetParamTexture(built, "normalmap", texture);
        lu::TextureRelease(texture);
    }
}

lu::Material Lambert(const MaterialTarget& target, const Material& material, int flags)
{
    lu::Material built = lu::MaterialCreate(target.device, "lambert");
    SetChannelParam(target, built, "albedo", material.Source(Material::Diffuse), GammaDecoded, flags,
                    TextureColourOrValue);
    if (!(flags & SkipCoat))
        AddCoat(target, material, &built);
    return built;
}

lu::Material Plastic(const MaterialTarget& target, const Material& material, int flags)
{
    const Source& roughness = material.Source(Material::Roughness);
    // An invalid roughness channel counts as perfectly smooth. A roughness of 0.5 gives smoothness
    // 0.5, picks the rough variant and sets its roughness to 0.025.
    const float smoothness = roughness.valid ? 1.0f - roughness.value : 1.0f;
    const bool rough = smoothness <= 0.95f;
    lu::Material built = lu::MaterialCreate(target.device, rough ? "rough_plastic" : "plastic");
    if (rough)
        SetBeckmann(built, (1.0f - smoothness) * 0.05f);
    const Source& specular = material.Source(Material::Specular);
    float sigma[3] = {0.0f, 0.0f, 0.0f};
    // Absorption is the complement of the specular colour: white absorbs nothing, and a red of 0.8
    // gives 0.2. Textured or uncoloured specular leaves it at zero.
    if (specular.valid && Coloured(specular) && !Textured(specular)) {
        sigma[0] = 1.0f - static_cast<float>(specular.colour.redF());
        sigma[1] = 1.0f - static_cast<float>(specular.colour.greenF());
        sigma[2] = 1.0f - static_cast<float>(specular.colour.blueF());
    }
    lu::MaterialSetParamColour(built, "sigma_a", sigma);
    // With no plain refraction value the index stays just above 1, so the surface reflects almost
    // nothing.
    lu::MaterialSetParamFloat(built, "ior", Ior(material.Source(Material::Refraction), 1.0001f));
    lu::MaterialSetParamFloat(built, "thickness", 0.0f);
    SetChannelParam(target, built, "albedo", material.Source(Material::Diffuse), GammaDecoded, flags,
                    TextureColourOrValue);
    const Source& shininess = material.Source(Material::Shininess);
    if (HasEnabledImage(shininess)) {
        // The copy is taken after the parameters above are set, so the two materials differ only
        // in index. The shininess image then blends between them per pixel. Setting a parameter on
        // built after this point would reach the mix, not the plastics.
        lu::Material copy = lu::MaterialCopy(built);
        lu::MaterialSetParamFloat(copy, "ior", 1.0001f);
        lu::Material mixed = lu::MaterialCreate(target.device, "mixed");
        lu::MaterialSetParamMaterial(mixed, "bsdf0", built);
        lu::MaterialSetParamMaterial(mixed, "bsdf1", copy);
        const QImage ratioImage =
            PrepareChannelImage(shininess, QSize(target.maxTextureWidth, target.maxTextureHeight));
        lu::Texture ratio = RedFloatTexture(target.device, ratioImage, 1.0f, (flags & MirrorTextures) != 0);
        lu::MaterialSetParamTexture(mixed, "ratio", ratio);
        lu::TextureRelease(ratio);
        // Both parts are released once the mix has received them, leaving the caller a single
        // handle to own.
        lu::MaterialRelease(copy);
        lu::MaterialRelease(built);
        built = mixed;
    }
    return built;
}

lu::Material Dielectric(const MaterialTarget& target, const Material& material, int flags)
{
    const Source& roughness = material.Source(Material::Roughness);
    const bool rough = roughness.valid && roughness.value >= 0.02f;
    lu::Material built = lu::MaterialCreate(target.device, rough ? "rough_dielectric" : "dielectric");
    if (rough)
        SetBeckmann(built, 0.3f * roughness.value);
    lu::MaterialSetParamFloat(built, "ior", Ior(material.Source(Material::Refraction), 1.44f));
    lu::MaterialSetParamBool(built, "enable_refraction", true);
    const Source& diffuse = material.Source(Material::Diffuse);
    if (Textured(diffuse))
        SetChannelParam(target, built, "albedo", diffuse, RawColour, flags, TextureColourOrValue);
    else
        SetChannelParam(target, built, "albedo", Source(ChannelColour(material.Source(Material::Specular))), RawColour,
                        flags, TextureColourOrValue);
    return built;
}

lu::Material Conductor(const MaterialTarget& target, const Material& material, int flags)
{
    const Source& roughness = material.Source(Material::Roughness);
    const bool rough = roughness.valid && roughness.value >= 0.01f;
    lu::Material built = lu::MaterialCreate(target.device, rough ? "rough_conductor" : "conductor");
    if (rough)
        SetBeckmann(built, 0.25f * roughness.value);
    static const char* const metals[] = {"K", "Au", "Ag", "Cr", "Cu", "Hg", "Al", "TiC", "TiN"};
    const Source& base = material.Source(Material::BaseMetal);
    // Truncation makes 2.9 select entry 2, "Ag". A non-finite or invalid value becomes 0, which
    // also makes the albedo come from the diffuse channel below.
    const float value = base.valid && std::isfinite(base.value) ? std::trunc(base.value) : 0.0f;
    // The range is checked while the value is still a float, because converting a huge float to
    // int is undefined. Numbers outside 1 to 8 use entry 0, so the index stays inside the nine
    // names.
    const int metal = value >= 1.0f && value <= 8.0f ? static_cast<int>(value) : 0;
    lu::MaterialSetParamString(built, "material", metals[metal]);
    const Source& diffuse = material.Source(Material::Diffuse);
    if (Textured(diffuse) || value == 0.0f)
        SetChannelParam(target, built, "albedo", diffuse, RawColour, flags, TextureColourOrValue);
    else
        SetChannelParam(target, built, "albedo", Source(ChannelColour(material.Source(Material::Specular))), RawColour,
                        flags, TextureColourOrValue);
    return built;
}

// Builds the surface and, when medium is not null, the volume inside it. The medium handle is
// handed to the caller.
lu::Material Liquid(const MaterialTarget& target, const Material& material, lu::Medium* medium)
{
    lu::Material built = lu::MaterialCreate(target.device, "dielectric");
    const Source& diffuse = material.Source(Material::Diffuse);
    SetChannelParam(target, built, "albedo", Textured(diffuse) ? diffuse : material.Source(Material::Reflective),
                    RawColour, 0, TextureColourOrValue);
    lu::MaterialSetParamFloat(built, "ior", Ior(material.Source(Material::Refraction), 1.44f));
    lu::MaterialSetParamBool(built, "enable_refraction", true);
    if (medium) {
        *medium = lu::MediumCreate(target.device, "homogeneous");
        // Absorption is the complement of the transmissive colour: white gives 0, while an invalid
        // channel reads as black and gives 1 in each component.
        const QColor transmission = ChannelColour(material.Source(Material::Transmissive));
        const float sigmaA[3] = {1.0f - static_cast<float>(transmission.redF()),
                                 1.0f - static_cast<float>(transmission.greenF()),
                                 1.0f - static_cast<float>(transmission.blueF())};
        lu::MediumSetParamColour(*medium, "sigma_a", sigmaA);
        const Source& thickness = material.Source(Material::Thickness);
        // An invalid thickness, or one equal to 1.01 within float tolerance, means no scattering.
        const float t = thickness.valid && !qFuzzyCompare(thickness.value, 1.01f) ? thickness.value : 0.0f;
        const float sigmaS[3] = {t, t, t};
        lu::MediumSetParamColour(*medium, "sigma_s", sigmaS);
        lu::MediumSetParamInt(*medium, "max_bounces", 64);
        lu::MediumSetParamString(*medium, "phase_function/type", "isotropic");
        const Source& density = material.Source(Material::Density);
        lu::MediumSetParamFloat(*medium, "density", density.valid ? density.value : 0.1f);
    }
    return built;
}

enum class Kind { Lambert, Plastic, Dielectric, Conductor, Liquid, Mirror };

// Reduces templates to the builders available; Paper and Varnish, for instance, share Lambert.
// Templates without a case are judged by their channels, refraction first.
Kind KindOf(const Material& material)
{
    switch (material.Template()) {
    case Material::Metal:
        return Kind::Conductor;
    case Material::Glass:
        return Kind::Dielectric;
    case Material::Paper:
    case Material::Varnish:
        return Kind::Lambert;
    case Material::Plastic:
        return Kind::Plastic;
    case Material::Liquid:
        return Kind::Liquid;
    case Material::Mirror:
        return Kind::Mirror;
    default:
        // ChannelColour quantises to bytes, which shifts the threshold slightly: a plain 0.1
        // becomes 25/255 = 0.098 and fails, while 0.11 becomes 28/255 and passes.
        if (ChannelColour(material.Source(Material::Refraction)).redF() > 0.1)
            return Kind::Dielectric;
        if (ChannelColour(material.Source(Material::Shininess)).redF() > 1.0)
            return Kind::Plastic;
        return Kind::Lambert;
    }
}

} // namespace

// Reduces a channel to one colour, with the precedence texture, colour, value. An invalid channel,
// or a textured one without an 8-bit image, is black.
QColor ChannelColour(const Source& channel)
{
    if (!channel.valid)
        return QColor(Qt::black);
    if (Textured(channel)) {
        if (channel.texturevector.isEmpty() || channel.texturevector.first().isNull())
            return QColor(Qt::black);
        const QImage image = channel.texturevector.first().convertToFormat(QImage::Format_ARGB32);
        // The sums need 64 bits: a white 4096 x 4096 image adds up to about 4.3 billion per
        // channel.
        qint64 sum[3] = {0, 0, 0};
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                sum[0] += qRed(line[x]);
                sum[1] += qGreen(line[x]);
                sum[2] += qBlue(line[x]);
            }
        }
        // Never zero, since null images returned above. Integer division rounds down, so one pixel
        // of 0 and one of 255 average to 127.
        const qint64 count = qint64(image.width()) * image.height();
        return QColor(int(sum[0] / count), int(sum[1] / count), int(sum[2] / count));
    }
    if (Coloured(channel))
        return channel.colour;
    const int grey = static_cast<int>(std::clamp(channel.value, 0.0f, 1.0f) * 255.0f);
    return QColor(grey, grey, grey);
}

// Returns the first image with its repeats drawn into the pixels, shrunk to fit bound. A null
// result means there is no image or the bound is empty, and callers have to expect it.
QImage PrepareChannelImage(const Source& channel, const QSize& bound)
{
    if (channel.texturevector.isEmpty() || channel.texturevector.first().isNull() || bound.isEmpty())
        return QImage();
    const QImage& image = channel.texturevector.first();
    const auto repeat = [](float scale) {
        // Scales below 1 are raised to 1. The finite test is needed because clamp passes NaN
        // through, and converting that to a loop count is undefined.
        return std::isfinite(scale) ? std::clamp(scale, 1.0f, 4096.0f) : 1.0f;
    };
    const float u = repeat(channel.uscale), v = repeat(channel.vscale);
    // Nothing to tile or shrink, so the image is returned in its own format, which need not be
    // ARGB32.
    if (u == 1.0f && v == 1.0f && image.width() <= bound.width() && image.height() <= bound.height())
        return image;
    QSizeF size(image.width() * double(u), image.height() * double(v));
    // A 1024 x 512 image repeated 2 by 3 wants 2048 x 1536. With a bound of 1024 x 1024 it becomes
    // 1024 x 768, and the tiles below measure 512 x 256.
    if (size.width() > bound.width() || size.height() > bound.height())
        size.scale(bound, Qt::KeepAspectRatio);
    // Shrinking a very long, thin image can truncate one side to 0, which would make a null image;
    // at least one pixel is kept.
    QImage out(std::max(1, int(size.width())), std::max(1, int(size.height())), QImage::Format_ARGB32);
    // New QImage pixels are uninitialised, and drawing blends over them, so they would show
    // through translucent parts of the source.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    const double tileW = out.width() / double(u), tileH = out.height() / double(v);
    // Rounding up covers fractional repeats: 2.5 draws three columns, the last cut in half by the
    // image edge.
    for (int j = 0; j < int(std::ceil(v)); ++j)
        for (int i = 0; i < int(std::ceil(u)); ++i)
            painter.drawImage(QRectF(i * tileW, j * tileH, tileW, tileH), image);
    painter.end();
    return out;
}

// Sets one parameter from the first source that which permits, in the order texture, colour,
// value. An invalid channel sets nothing, leaving the parameter as it was.
void SetChannelParam(const MaterialTarget& target, lu::Material built, const char* name, const Source& channel,
                     int colourMode, int flags, int which)
{
    if (!channel.valid)
        return;
    const bool texture = (which == TextureOnly || which == TextureColourOrValue) && Textured(channel);
    if (texture) {
        const QImage image = PrepareChannelImage(channel, QSize(target.maxTextureWidth, target.maxTextureHeight));
        // A textured channel without a usable image ends here; it does not fall back to colour or
        // value.
        if (image.isNull())
            return;
        lu::Texture t = ImageToTexture(target.device, image, colourMode, (flags & MirrorTextures) != 0);
        lu::MaterialSetParamTexture(built, name, t);
        lu::TextureRelease(t);
        return;
    }
    if (which == TextureOnly)
        return;
    if ((which == ColourOnly || which == TextureColourOrValue) && Coloured(channel)) {
        float rgb[3] = {static_cast<float>(channel.colour.redF()), static_cast<float>(channel.colour.greenF()),
                        static_cast<float>(channel.colour.blueF())};
        ConvertColour(rgb, colourMode);
        lu::MaterialSetParamColour(built, name, rgb);
        return;
    }
    // ValueOnly uses the number even if a colour is set, and ColourOnly without a colour sets
    // nothing. Unlike a colour, the number is passed on without ConvertColour, whatever colourMode
    // says.
    if (which == ValueOnly || (which == TextureColourOrValue && !Coloured(channel)))
        SetGrey(built, name, channel.value);
}

// Builds the complete material and hands its handle to the caller through out. A medium is filled
// in for liquids only.
void CreateMaterial(const MaterialTarget& target, const Material& material, int flags, lu::Material* out,
                    lu::Medium* medium)
{
    // Cleared first, so that for other kinds the caller finds an empty handle and no stale one.
    if (medium)
        *medium = {};
    lu::Material built;
    const Kind kind = KindOf(material);
    // The cases cover the whole enum and there is no default: a new Kind needs its own case, or
    // built stays unset.
    switch (kind) {
    case Kind::Lambert:
        built = Lambert(target, material, flags);
        break;
    case Kind::Plastic:
        built = Plastic(target, material, flags);
        break;
    case Kind::Dielectric:
        built = Dielectric(target, material, flags);
        break;
    case Kind::Conductor:
        built = Conductor(target, material, flags);
        break;
    case Kind::Liquid:
        built = Liquid(target, material, medium);
        break;
    case Kind::Mirror:
        built = lu::MaterialCreate(target.device, "mirror");
        break;
    }
    // Dielectrics and liquids are left out: they already let light through by refraction.
    const bool wrapped = kind == Kind::Lambert || kind == Kind::Plastic || kind == Kind::Conductor || kind == Kind::Mirror;
    if (wrapped && !(flags & SkipTransparency))
        AddTransparency(target, material, flags, &built);
    // Runs last so the map goes on the outermost material. Before AddTransparency it would end up
    // on the material inside the wrapper.
    if (!(flags & SkipBumpMaps))
        AddBumpMaps(target, material, flags, built);
    *out = built;
}

// Both opacity bounds are exclusive: 0 and 1 are not films. The upper one also keeps the square
// root in ThinFilmMaterial real.
bool IsThinFilm(quint32 meshFlags, const Material& material)
{
    const Source& opacity = material.Source(Material::Opacity);
    return (meshFlags & kFilmMeshFlag) && Plain(opacity) && opacity.value > 0.0f && opacity.value < 1.0f;
}

Material ThinFilmMaterial(const Material& material)
{
    Material film = material;
    Source opacity = film.Source(Material::Opacity);
    // Splits the opacity over two crossings of the film, whose transmissions multiply. For 0.75
    // each crossing gets 1 - sqrt(0.25) = 0.5, and two together let 0.5 * 0.5 = 0.25 through, as
    // before. An opacity above 1 would give NaN.
    opacity.SetValue(1.0f - std::sqrt(1.0f - opacity.value));
    film.SetSource(Material::Opacity, opacity);
    // A plastic film is itself the layer light crosses: its specular colour, sent as the layer's
    // absorption, takes effect over the film's own unit thickness, which a plastic's surface layer
    // (of thickness 0) does not have. The film's colour carries it, in the linear light the ray
    // tracer works in (colours are decoded by the power 2.2).
    const Source& specular = film.Source(Material::Specular);
    // Taken as a copy because its colour is changed below; specular is only read and can stay a
    // reference.
    Source diffuse = film.Source(Material::Diffuse);
    if (film.Template() == Material::Plastic && specular.valid && Coloured(specular) && !Textured(specular) &&
        diffuse.valid && Coloured(diffuse) && !Textured(diffuse)) {
        const auto through = [](int colour, int layer) {
            // The exponent 1/2.2 applies the loss to the encoded byte, so that decoding by 2.2
            // scales the linear value by exactly the exponential, apart from rounding. A layer
            // byte of 255 leaves the colour unchanged; with 0 the factor is about 0.403 and 200
            // becomes 81.
            return int(std::lround(colour * std::pow(std::exp(-2.0 * (1.0 - layer / 255.0)), 1.0 / 2.2)));
        };
        const QColor& s = specular.colour;
        const QColor& d = diffuse.colour;
        // d refers to the very colour being replaced. This works because the new QColor is
        // complete, alpha included, before SetColour runs.
        diffuse.SetColour(QColor(through(d.red(), s.red()), through(d.green(), s.green()),
                                 through(d.blue(), s.blue()), d.alpha()));
        film.SetSource(Material::Diffuse, diffuse);
    }
    return film;
}

} // namespace ka
