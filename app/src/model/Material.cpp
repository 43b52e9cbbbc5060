/*
 * Holds a surface description as channels plus flags and turns it into hashes, an equality test
 * and a stored form. Channel setters keep derived data in step: texture setters rebuild the hash
 * list, scale setters the matrix. Material::Hash joins the channels' ShaderKey results with three
 * flags and caches the outcome, and MeshMaterialKey pairs that hash with one of the mesh layout.
 * Setters that change hashed content, and Read, clear hashValid; code that edits the public
 * members directly must do the same. Read also upgrades older layouts, so later code meets only
 * the current channel positions.
 */
#include "model/Material.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/core/Hash.h"
#include "model/Mesh.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace ka {

namespace {

// Indexed by Channel, so the order must follow that enum: index 12 is "holo" for Holographic.
const char* const kMaterialChannelTags[Material::kChannelCount] = {
    "diff", "spec", "norm", "shin", "opac", "refr", "roug", "basm", "thic", "refl", "tran", "dens", "holo", "lent",
};

// A texture hash entry: the parameter hash in the high half, the content hash in the low half.
qint64 TextureHashEntry(uint paramHash, quint32 contentHash)
{
    // The widening to 64 bits comes before the shift, since shifting a 32-bit value by 32 is
    // undefined. Hashes 0x11 and 0x22 give 0x0000001100000022.
    return qint64((quint64(paramHash) << 32) | quint64(contentHash));
}

QImage StoredTextureImage(const QImage& image)
{
    return image.format() == QImage::Format_Indexed8 ? image.convertToFormat(QImage::Format_RGB32) : image;
}

char MaterialFlagByte(bool on)
{
    return on ? char(2) : char(1);
}

} // namespace

Material::ColourSource::ColourSource(const QColor& colour) : colour(colour), valid(true) {}

Material::ColourSource::ColourSource(Qt::GlobalColor colour) : colour(colour), valid(true) {}

Material::ColourSource::ColourSource(float value) : value(value), valid(true) {}

// The texture setters mark the channel valid but leave textureenabled alone, so this constructor
// and the three after it switch it on themselves.
Material::ColourSource::ColourSource(const QImage& image, int textureType)
{
    SetTexture(image, textureType);
    textureenabled = true;
}

Material::ColourSource::ColourSource(const QVector<QImage>& images, int textureType)
{
    SetTextures(images, textureType);
    textureenabled = true;
}

Material::ColourSource::ColourSource(const FloatImage& image, int textureType)
{
    SetHdrTexture(image, textureType);
    textureenabled = true;
}

Material::ColourSource::ColourSource(const QVector<FloatImage>& images, int textureType)
{
    SetHdrTextures(images, textureType);
    textureenabled = true;
}

void Material::ColourSource::SetColour(const QColor& newColour)
{
    colour = newColour;
    valid = true;
}

void Material::ColourSource::SetColour(Qt::GlobalColor newColour)
{
    SetColour(QColor(newColour));
}

void Material::ColourSource::SetValue(float newValue)
{
    value = newValue;
    valid = true;
}

void Material::ColourSource::SetTexture(const QImage& image, int textureType)
{
    // The type is stored first because TextureParamHash reads it from the member; hashing earlier
    // would put the old type in the high half.
    texturetype = textureType;
    texturevector = {StoredTextureImage(image)};
    hashvector = {TextureHashEntry(TextureParamHash(), HashImage(image))};
    valid = true;
}

void Material::ColourSource::SetTextures(const QVector<QImage>& images, int textureType)
{
    texturetype = textureType;
    texturevector.clear();
    hashvector.clear();
    const uint paramHash = TextureParamHash();
    for (const QImage& image : images) {
        texturevector.append(StoredTextureImage(image));
        hashvector.append(TextureHashEntry(paramHash, HashImage(texturevector.last())));
    }
    valid = true;
}

void Material::ColourSource::SetHdrTexture(const FloatImage& image, int textureType)
{
    SetHdrTextures(QVector<FloatImage>{image}, textureType);
}

void Material::ColourSource::SetHdrTextures(const QVector<FloatImage>& images, int textureType)
{
    texturetype = textureType;
    texturevectorhdr = images;
    // HasTexture looks at the 8-bit list before the float list, so an 8-bit image left here would
    // answer for the channel.
    texturevector.clear();
    hashvector.clear();
    const uint paramHash = TextureParamHash();
    for (const FloatImage& image : images)
        hashvector.append(TextureHashEntry(paramHash, HashFloatImage(image)));
    valid = true;
}

void Material::ColourSource::Reset()
{
    // The assignment below resets every member, so the colour is saved before it and put back
    // after. The channel is then no longer valid, and ShaderKey reports it as unset until a
    // colour, value or texture is set again.
    const QColor kept = colour;
    *this = ColourSource();
    colour = kept;
}

void Material::ColourSource::SetUScale(float scale)
{
    uscale = scale;
    UpdateTextureMatrix();
}

void Material::ColourSource::SetVScale(float scale)
{
    vscale = scale;
    UpdateTextureMatrix();
}

void Material::ColourSource::SetUOffset(float offset)
{
    uoffset = offset;
    UpdateTextureMatrix();
}

void Material::ColourSource::SetVOffset(float offset)
{
    voffset = offset;
    UpdateTextureMatrix();
}

void Material::ColourSource::SetRotation(float angle)
{
    rotation = angle;
    UpdateTextureMatrix();
}

void Material::ColourSource::UpdateTextureMatrix()
{
    // The scale call multiplies onto the matrix it finds, so it must start from identity: without
    // this, setting a scale of 2 twice would give 4. Scales 2 and 3 leave the diagonal 2, 3, 1, 1.
    textureMatrix.setToIdentity();
    textureMatrix.scale(uscale, vscale, 1.0f);
}

void Material::ColourSource::SetHeightmapScale(float scale)
{
    if (scale == heightmapScale)
        return;
    // The new scale must be in the member before TextureParamHash runs. Only the high halves
    // change; the mask keeps the low 32 bits, so no pixels are hashed again.
    heightmapScale = scale;
    const uint paramHash = TextureParamHash();
    for (qint64& entry : hashvector)
        entry = TextureHashEntry(paramHash, quint32(quint64(entry) & 0xFFFFFFFFu));
}

uint Material::ColourSource::TextureParamHash() const
{
    // Bytes 0 to 3 hold the texture type and 4 to 7 the bit pattern of the scale, both
    // little-endian, so the hashed bytes do not depend on the machine's byte order.
    uchar bytes[8];
    qToLittleEndian<qint32>(texturetype, bytes);
    quint32 scaleBits;
    std::memcpy(&scaleBits, &heightmapScale, 4);
    qToLittleEndian<quint32>(scaleBits, bytes + 4);
    return HashBytes(bytes, 8);
}

bool Material::ColourSource::HasTexture() const
{
    if (!texturevector.isEmpty() && !texturevector.first().isNull())
        return true;
    return !texturevectorhdr.isEmpty() && !texturevectorhdr.first().IsNull();
}

// The key tells which inputs are present, not what they hold, so a red and a blue channel both
// give "c0". A colour with two enabled textures on coordinate set 1 gives c, t, 1, 2, where the
// last two are raw bytes.
QByteArray Material::ColourSource::ShaderKey() const
{
    QByteArray key;
    if (!valid) {
        key = "x";
    } else {
        if (colour.isValid())
            key.append('c');
        if (!texturevector.isEmpty() && textureenabled && !texturevector.first().isNull()) {
            key.append('t');
            key.append(char(uvindex & 0xFF));
            key.append(char(texturevector.size() & 0xFF));
        }
        if (key.isEmpty())
            key = "v";
    }
    while (key.size() < 2)
        key.append('0');
    return key;
}

bool Material::ColourSource::operator==(const ColourSource& other) const
{
    return colour == other.colour && uvindex == other.uvindex && hashvector == other.hashvector
        && textureenabled == other.textureenabled && texturetype == other.texturetype && value == other.value
        && valid == other.valid && uwrap == other.uwrap && vwrap == other.vwrap && uscale == other.uscale
        && vscale == other.vscale && uoffset == other.uoffset && voffset == other.voffset
        && heightmapScale == other.heightmapScale && rotation == other.rotation;
}

void Material::ColourSource::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("valid"), valid);
    reader.ReadValue(QStringLiteral("colour"), colour);
    reader.ReadValue(QStringLiteral("textureenabled"), textureenabled);
    reader.ReadValue(QStringLiteral("texturetype"), texturetype);
    reader.ReadValue(QStringLiteral("texturevector"), texturevector);
    // Older files held one texture and one hash.
    QImage single;
    if (reader.ReadValue(QStringLiteral("texture"), single) && !single.isNull())
        texturevector = {single};
    reader.ReadValue(QStringLiteral("uvindex"), uvindex);
    reader.ReadValue(QStringLiteral("hashvector"), hashvector);
    qint64 singleHash = 0;
    if (reader.ReadValue(QStringLiteral("hash"), singleHash) && singleHash != 0)
        hashvector = {singleHash};

    // Indexed textures are kept as 32-bit RGB; a texture without a stored hash keeps none.
    for (int i = 0; i < texturevector.size(); ++i) {
        if (texturevector[i].format() != QImage::Format_Indexed8)
            continue;
        texturevector[i] = texturevector[i].convertToFormat(QImage::Format_RGB32);
        if (i < hashvector.size())
            hashvector[i] = qint64(HashImage(texturevector[i]));
    }
    // Normal maps of older files were stored upside down; this program writes false.
    if (texturetype == 1) {
        // The default is true so that a file without the key gets its mirroring; Write stores
        // false, so a map turned once is not turned again at the next load.
        bool flip = true;
        reader.ReadValue(QStringLiteral("flipnormalmap"), flip);
        if (flip) {
            for (QImage& image : texturevector)
                image = image.mirrored(false, true);
        }
    }

    reader.ReadValue(QStringLiteral("texturevectorhdr"), texturevectorhdr);
    reader.ReadValue(QStringLiteral("uwrap"), uwrap);
    reader.ReadValue(QStringLiteral("vwrap"), vwrap);
    reader.ReadValue(QStringLiteral("uscale"), uscale);
    reader.ReadValue(QStringLiteral("vscale"), vscale);
    reader.ReadValue(QStringLiteral("uoffset"), uoffset);
    reader.ReadValue(QStringLiteral("voffset"), voffset);
    reader.ReadValue(QStringLiteral("rotation"), rotation);
    reader.ReadValue(QStringLiteral("heightmapScale"), heightmapScale);
    if (!texturevector.isEmpty())
        textureenabled = true;
    reader.ReadValue(QStringLiteral("value"), value);
    // The matrix is not in the document, so it is rebuilt, and only after both scales have been
    // read.
    UpdateTextureMatrix();
}

void Material::ColourSource::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("valid"), valid);
    writer.WriteValue(QStringLiteral("colour"), colour);
    writer.WriteValue(QStringLiteral("textureenabled"), textureenabled);
    writer.WriteValue(QStringLiteral("texturetype"), texturetype);
    writer.WriteValue(QStringLiteral("texturevector"), texturevector);
    writer.WriteValue(QStringLiteral("texturevectorhdr"), texturevectorhdr);
    // The images in memory already have their final orientation; without this key Read would
    // mirror a normal map at every load.
    writer.WriteValue(QStringLiteral("flipnormalmap"), false);
    writer.WriteValue(QStringLiteral("uvindex"), uvindex);
    writer.WriteValue(QStringLiteral("hashvector"), hashvector);
    writer.WriteValue(QStringLiteral("uwrap"), uwrap);
    writer.WriteValue(QStringLiteral("vwrap"), vwrap);
    writer.WriteValue(QStringLiteral("uscale"), uscale);
    writer.WriteValue(QStringLiteral("vscale"), vscale);
    writer.WriteValue(QStringLiteral("uoffset"), uoffset);
    writer.WriteValue(QStringLiteral("voffset"), voffset);
    writer.WriteValue(QStringLiteral("rotation"), rotation);
    writer.WriteValue(QStringLiteral("heightmapScale"), heightmapScale);
    writer.WriteValue(QStringLiteral("value"), value);
}

// All fourteen channels exist from the start, which Source and SetSource need because they index
// without a check. The hash cache starts out invalid.
Material::Material(bool transparent, bool twoSided)
    : sources(kChannelCount), transparent(transparent), twosided(twoSided)
{
}

const QString& Material::Name() const
{
    return meta.name;
}

void Material::SetName(const QString& name)
{
    meta.name = name;
}

const QString& Material::Category() const
{
    return meta.category;
}

void Material::SetCategory(const QString& category)
{
    meta.category = category;
}

const QIcon& Material::Icon() const
{
    return meta.icon;
}

void Material::SetIcon(const QIcon& icon)
{
    meta.icon = icon;
}

int Material::Type() const
{
    return meta.type;
}

void Material::SetType(int type)
{
    meta.type = type;
}

void Material::SetSource(int channel, const ColourSource& source)
{
    // An enabled texture decides first, then a colour, then the value: red 255 is opaque, red 128
    // and value 0.5 are transparent. A source with none of these leaves the flag as it was.
    // Becoming opaque again does not take two-sidedness back.
    if (channel == Opacity) {
        if (source.HasTexture() && source.textureenabled)
            transparent = true;
        else if (source.colour.isValid())
            transparent = source.colour.red() != 255;
        else if (source.valid)
            transparent = source.value != 1.0f;
        if (transparent)
            twosided = true;
    }
    sources[channel] = source;
    hashValid = false;
}

const Material::ColourSource& Material::Source(int channel) const
{
    return sources[channel];
}

int Material::Template() const
{
    return templateNumber;
}

// The template takes no part in Hash, so the cache stays valid.
void Material::SetTemplate(int number)
{
    templateNumber = number;
}

bool Material::UseDiffuseMapAlpha() const
{
    return useDiffuseMapAlpha;
}

void Material::SetUseDiffuseMapAlpha(bool on)
{
    useDiffuseMapAlpha = on;
    transparent = on;
    if (on)
        twosided = true;
    hashValid = false;
}

bool Material::TwoSided() const
{
    return twosided;
}

void Material::SetTwoSided(bool on)
{
    twosided = on;
    hashValid = false;
}

bool Material::SeamlessU() const
{
    return seamlessu;
}

void Material::SetSeamlessU(bool on)
{
    seamlessu = on;
    hashValid = false;
}

bool Material::Transparent() const
{
    return transparent;
}

uint Material::Hash() const
{
    if (hashValid)
        return cachedHash;
    QByteArray keys;
    // The list is public and can have another length; the limit keeps the loop inside it and
    // hashes the first fourteen channels at most.
    const int channels = qMin(int(sources.size()), int(kChannelCount));
    for (int i = 0; i < channels; ++i)
        keys.append(sources[i].ShaderKey());
    keys.append(MaterialFlagByte(twosided));
    keys.append(MaterialFlagByte(useDiffuseMapAlpha));
    keys.append(MaterialFlagByte(seamlessu));
    cachedHash = HashByteArray(keys);
    hashValid = true;
    return cachedHash;
}

const char* Material::ChannelTag(int channel)
{
    return channel >= 0 && channel < kChannelCount ? kMaterialChannelTags[channel] : "";
}

// Channels are compared through their own operator, so two materials with the same Hash still
// differ here when a colour differs.
bool Material::operator==(const Material& other) const
{
    return meta == other.meta && sources == other.sources && transparent == other.transparent
        && templateNumber == other.templateNumber && twosided == other.twosided
        && useDiffuseMapAlpha == other.useDiffuseMapAlpha && deleted == other.deleted
        && seamlessu == other.seamlessu && matVersion == other.matVersion;
}

void Material::Read(DocumentReader& reader)
{
    // Set before reading so that a file without a version key counts as version 1, not as the
    // current version a new material starts with.
    matVersion = 1;
    reader.ReadValue(QStringLiteral("meta"), meta);
    reader.ReadValue(QStringLiteral("sources"), sources);

    // Nine-channel files knew no metal, thickness, reflective, transmissive or density channels:
    // their last two were the holographic and lenticular effects.
    if (sources.size() == 9) {
        // Both channels are copied out before slots 7 and 8 are cleared, since those now mean base
        // metal and thickness. Old slot 7 ends at 12 and old slot 8 at 13; 9 to 11 are new
        // defaults.
        const ColourSource holographic = sources[7];
        const ColourSource lenticular = sources[8];
        sources[7] = ColourSource();
        sources[8] = ColourSource();
        sources.resize(kChannelCount);
        sources[Holographic] = holographic;
        sources[Lenticular] = lenticular;
    } else if (sources.size() < kChannelCount) {
        sources.resize(kChannelCount);
    }

    reader.ReadValue(QStringLiteral("transparent"), transparent);
    reader.ReadValue(QStringLiteral("template"), templateNumber);
    reader.ReadValue(QStringLiteral("twosided"), twosided);
    reader.ReadValue(QStringLiteral("useDiffuseMapAlpha"), useDiffuseMapAlpha);
    reader.ReadValue(QStringLiteral("deleted"), deleted);
    reader.ReadValue(QStringLiteral("seamlessu"), seamlessu);
    reader.ReadValue(QStringLiteral("matVersion"), matVersion);

    // Older editors stored an untouched roughness as a valid zero.
    const ColourSource& roughness = sources[Roughness];
    if (roughness.valid && !(roughness.HasTexture() && roughness.textureenabled) && !roughness.colour.isValid()
        && roughness.value == 0.0f)
        sources[Roughness] = ColourSource();

    // The shipped library once stored its specular exponents as the shininess, which the view
    // then multiplied its sheen by: they are read as the fraction of the range they stand for.
    ColourSource& shininess = sources[Shininess];
    // A value of 32 becomes 0.25 and 200 is capped at 1; values up to 1 are taken as fractions
    // already.
    if (shininess.value > 1.0f)
        shininess.value = std::min(shininess.value / kLargestShininessExponent, 1.0f);

    // Liquids made before the reflective, transmissive and density channels take them from the
    // diffuse and specular colours, with a density of 1.
    if (templateNumber == Liquid) {
        // The whole channel is copied, textures included, and only into one that is not valid, so
        // a liquid with its own settings keeps them. The list must have its full length by now, as
        // these channels are 9 to 11.
        if (!sources[Reflective].valid && sources[Diffuse].valid)
            sources[Reflective] = sources[Diffuse];
        if (!sources[Transmissive].valid && sources[Specular].valid)
            sources[Transmissive] = sources[Specular];
        if (!sources[Density].valid)
            sources[Density].SetValue(1.0f);
    }

    if (templateNumber == 0)
        templateNumber = Paper;
    hashValid = false;
}

void Material::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("meta"), meta);
    writer.WriteValue(QStringLiteral("sources"), sources);
    writer.WriteValue(QStringLiteral("transparent"), transparent);
    writer.WriteValue(QStringLiteral("template"), templateNumber);
    writer.WriteValue(QStringLiteral("twosided"), twosided);
    writer.WriteValue(QStringLiteral("useDiffuseMapAlpha"), useDiffuseMapAlpha);
    writer.WriteValue(QStringLiteral("deleted"), deleted);
    writer.WriteValue(QStringLiteral("seamlessu"), seamlessu);
    // Read has already moved older layouts to the current one, so the current version is written,
    // not the one that was read.
    writer.WriteValue(QStringLiteral("matVersion"), qint32(kCurrentVersion));
}

quint64 MeshMaterialKey(const Material& material, const Mesh& mesh, int drawMode)
{
    // Any number of texture-coordinate channels: the layout words are not limited to a fixed buffer.
    QVector<quint32> words;
    // Two words per channel, component count then flag, and two at the end: one channel of 2
    // components without flag or weights, in draw mode 1, gives 2, 0, 0, 1.
    words.reserve(2 * mesh.numUVComponents.size() + 2);
    for (int i = 0; i < mesh.numUVComponents.size(); ++i) {
        words.append(mesh.numUVComponents[i]);
        words.append(i < mesh.uvqflags.size() ? quint32(mesh.uvqflags[i]) : 0u);
    }
    // Only the presence of weights counts, so meshes that differ just in their weight values share
    // a key.
    words.append(mesh.weights.isEmpty() ? 0u : 1u);
    words.append(quint32(drawMode));
    const quint32 layoutHash = HashBytes(words.constData(), int(words.size() * sizeof(quint32)));
    return (quint64(layoutHash) << 32) | quint64(material.Hash());
}

} // namespace ka
