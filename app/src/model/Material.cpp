#include "model/Material.h"

#include "model/DocumentReader.h"
#include "model/DocumentWriter.h"
#include "model/Hash.h"

namespace ka {

Material::ColourSource::ColourSource(const QColor& colour) : colour(colour), valid(true) {}

Material::ColourSource::ColourSource(Qt::GlobalColor colour) : colour(colour), valid(true) {}

Material::ColourSource::ColourSource(float value) : value(value), valid(true) {}

void Material::ColourSource::UpdateTextureMatrix()
{
    textureMatrix.setToIdentity();
    textureMatrix.scale(uscale, vscale, 1.0f);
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

} // namespace ka
