// Conversion between the model's materials and the materials of the assimp library, for 3D
// import and export; texture files are found on import and written on export.

#include "formats/io/ExportHelpers.h"
#include "formats/io/SaveFileCommit.h"
#include "lighting/image/ImageFiles.h"
#include "model/AssimpStrings.h"
#include "model/Model.h"
#include "model/ReadMaterialColour.h"
#include "model/ImportFileSystem.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <assimp/material.h>

#include <cmath>
#include <cstring>

namespace ka {

namespace {

// One row of the import table: the scalar key (or none), the texture type (or none), the
// channel and the texture type a loaded texture gets.
struct MaterialImportRow
{
    // Compared for properties with semantic 0 and index 0; null in the two bump rows, which take
    // textures alone.
    const char* scalarKey;
    // Matched against the property's semantic. A row with -1 takes no texture: the import tests
    // for a negative value before it converts the type to unsigned.
    int textureType;
    int channel;
    // Passed to SetTexture and kept in the missing-texture record. For the bump channel 2 marks a
    // height map and 1 a normal map; the export tells the two apart by this number.
    int loadedTextureType;
    // When set, a scalar of exactly 1 leaves the channel as it was instead of giving it a value.
    bool ignoreOne;
};

// The scalar keys and texture types are all different, so a property fits at most one row and the
// order of the rows does not matter. Two rows feed the bump channel; if a material has both maps,
// the one loaded later replaces the earlier.
const MaterialImportRow kImportRows[] = {
    {"$clr.diffuse", aiTextureType_DIFFUSE, Material::Diffuse, 0, false},
    {"$clr.specular", aiTextureType_SPECULAR, Material::Specular, 0, false},
    {nullptr, aiTextureType_HEIGHT, Material::Bump, 2, false},
    {nullptr, aiTextureType_NORMALS, Material::Bump, 1, false},
    {"$mat.shininess", aiTextureType_SHININESS, Material::Shininess, 0, false},
    {"$mat.opacity", aiTextureType_OPACITY, Material::Opacity, 0, true},
    {"$mat.refracti", -1, Material::Refraction, 0, true},
};

// Reads the property through the library by key, semantic and index; a property that cannot be
// read as a string gives a null string.
QString MaterialPropertyString(const aiMaterial* material, const aiMaterialProperty* p)
{
    aiString value;
    if (aiGetMaterialString(material, p->mKey.C_Str(), p->mSemantic, p->mIndex, &value) != aiReturn_SUCCESS)
        return QString();
    // The length is capped so that the conversion stays inside the fixed buffer of aiString,
    // whatever length the property claims.
    return QString::fromUtf8(value.C_Str(), int(std::min<size_t>(value.length, MAXLEN - 1)));
}

// Gives -1 when there is no readable number, so a stored -1 looks the same as a failure. The label
// sizes in ImportMaterial rely on this to mean "not given".
float MaterialPropertyFloat(const aiMaterial* material, const aiMaterialProperty* p)
{
    ai_real value = -1.0;
    // Goes in as the room in value and comes back as the number of floats read. A longer property
    // therefore yields its first float, and one too short for a float comes back as 0 and fails.
    unsigned int count = 1;
    if (aiGetMaterialFloatArray(material, p->mKey.C_Str(), p->mSemantic, p->mIndex, &value, &count)
            != aiReturn_SUCCESS
        || count != 1)
        return -1.0f;
    return float(value);
}

// Writes out only on success, so a caller's preset value survives an unreadable property.
bool MaterialPropertyInt(const aiMaterial* material, const aiMaterialProperty* p, int& out)
{
    int value = 0;
    unsigned int count = 1;
    if (aiGetMaterialIntegerArray(material, p->mKey.C_Str(), p->mSemantic, p->mIndex, &value, &count)
            != aiReturn_SUCCESS
        || count != 1)
        return false;
    out = value;
    return true;
}

bool PropertyKeyIs(const aiMaterialProperty* p, const char* key)
{
    return std::strcmp(p->mKey.C_Str(), key) == 0;
}

// A shininess exponent as a gloss value in [0, 1]; negative: leave the channel.
float GlossFromShininess(float shininess)
{
    // Written as a negated test so that NaN is caught too, along with zero and the -1 of a failed
    // read.
    if (!(shininess > 0.0f))
        return -1.0f;
    // Values up to 1 are taken as gloss already and not as exponents.
    if (shininess <= 1.0f)
        return shininess;
    // Logarithmic scale: an exponent of 2 gives 0, 32 gives (5 - 1) / 10 = 0.4, and 2048 or more
    // gives 1.
    return float((std::log2(double(std::clamp(shininess, 2.0f, 2048.0f))) - 1.0) / 10.0);
}

// Accepts the mode as an integer or as a four-byte buffer, the form ExportTexture writes. Any
// other type or size counts as not wrapping.
bool IsWrapMode(const aiMaterialProperty* p)
{
    if ((p->mType != aiPTI_Integer && p->mType != aiPTI_Buffer) || p->mDataLength != 4)
        return false;
    qint32 mode;
    // Copied bytewise because the property data is a plain char buffer with no promise of
    // alignment for an integer.
    std::memcpy(&mode, p->mData, 4);
    return mode == aiTextureMapMode_Wrap;
}

// Scale of an imported texture transform: the reciprocal of the file's scaling; a zero or
// unusable scaling keeps 1 rather than an infinite texture matrix.
float ImportedTextureScale(float scaling)
{
    // A scaling of 4 gives 0.25. Zero gives infinity and an infinite scaling gives 0; the check
    // below turns both into 1.
    const float scale = 1.0f / scaling;
    return std::isfinite(scale) && scale != 0.0f ? scale : 1.0f;
}

} // namespace

// Builds a list of places where the texture may lie and returns the first that InsideFolderTree
// accepts for the model's folder. The result is null if none is accepted, or if the model has no
// file name and so no folder to search.
QString Model::ResolveTexturePath(const QString& storedPath) const
{
    if (metadata.filename.isEmpty() || storedPath.isEmpty())
        return QString();
    const QString folder = QFileInfo(metadata.filename).absolutePath();
    // The canonical form has symbolic links resolved; every candidate is checked against it.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    // Files made on Windows often store backslashes.
    QString name = storedPath;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Without a slash lastIndexOf gives -1, so the whole name is taken; a path that ends in a
    // slash leaves nothing and is given up.
    const QString fileName = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (fileName.isEmpty())
        return QString();

    // Only files inside the model's folder tree are read: a stored path cannot reach elsewhere.
    const bool absolute = QDir::isAbsolutePath(name);
    // An absolute path is used as it stands if it lies in the tree. Otherwise only its file name
    // is kept, so a texture moved along with the model can still be found.
    if (absolute) {
        const QString cleaned = QDir::cleanPath(name);
        if (InsideFolderTree(cleaned, canonicalFolder))
            return cleaned;
        name = fileName;
    }
    // For a model in /m and the stored path maps\wood.png the order is /m/maps/wood.png,
    // /m/wood.png, then wood.png in /m/Texture and /m/Textures. cleanPath folds any ".." before
    // the check, so the check sees where the path really leads.
    QStringList tries{QDir::cleanPath(folder + QLatin1Char('/') + name)};
    if (!absolute)
        tries.append(QDir::cleanPath(folder + QLatin1Char('/') + fileName));
    for (const char* sub : {"Texture", "Textures"}) {
        const QString subFolder = folder + QLatin1Char('/') + QLatin1String(sub);
        if (QFileInfo(subFolder).isDir())
            tries.append(QDir::cleanPath(subFolder + QLatin1Char('/') + fileName));
    }
    for (const QString& candidate : tries)
        if (InsideFolderTree(candidate, canonicalFolder))
            return candidate;
    return QString();
}

// Walks the properties in file order and collects them in a local material, which is appended once
// at the end, even for a null input. Nodes and meshes must already be in the model, because a
// label finds its nodes through them.
void Model::ImportMaterial(const aiMaterial* in)
{
    Material material;
    // The index the material will have after the append below; missing textures and the label's
    // nodes refer to it.
    const int materialIndex = materials.size();
    float bumpScale = 1.0f;
    QString labelName;
    float labelWidth = -1.0f;
    float labelHeight = -1.0f;
    bool labelDoubleSided = false;

    for (unsigned int i = 0; in && i < in->mNumProperties; ++i) {
        const aiMaterialProperty* p = in->mProperties[i];
        if (!p)
            continue;
        // Properties of the material as a whole have semantic 0 and index 0; those of a texture
        // carry the texture type as their semantic and fall through to the table.
        if (p->mSemantic == 0 && p->mIndex == 0) {
            int flag = 0;
            if (PropertyKeyIs(p, "?mat.name")) {
                material.SetName(MaterialPropertyString(in, p));
                continue;
            }
            if (PropertyKeyIs(p, "$mat.shadingm"))
                continue;
            if (PropertyKeyIs(p, "$mat.twosided")) {
                material.twosided = MaterialPropertyInt(in, p, flag) && flag == 1;
                continue;
            }
            if (PropertyKeyIs(p, "$mat.bumpscaling")) {
                bumpScale = MaterialPropertyFloat(in, p);
                // The scale may come before or after the bump texture. It is kept for a texture
                // still to be loaded, and also put into a height map that is already there. This
                // is a copy of the source, hence the SetSource.
                Material::ColourSource bump = material.Source(Material::Bump);
                if (bump.valid && bump.texturetype == 2) {
                    bump.SetHeightmapScale(bumpScale);
                    material.SetSource(Material::Bump, bump);
                }
                continue;
            }
            if (PropertyKeyIs(p, "$label.name")) {
                labelName = MaterialPropertyString(in, p);
                continue;
            }
            if (PropertyKeyIs(p, "$label.widthmm")) {
                labelWidth = MaterialPropertyFloat(in, p);
                continue;
            }
            if (PropertyKeyIs(p, "$label.heightmm")) {
                labelHeight = MaterialPropertyFloat(in, p);
                continue;
            }
            if (PropertyKeyIs(p, "$label.doublesided")) {
                labelDoubleSided = MaterialPropertyInt(in, p, flag) && flag == 1;
                continue;
            }
        }

        for (const MaterialImportRow& row : kImportRows) {
            // Starts from the channel's present state, so that file, UV source, wrap modes and
            // transform, which arrive as separate properties, add up in one channel.
            Material::ColourSource channel = material.Source(row.channel);
            if (row.scalarKey && p->mSemantic == 0 && p->mIndex == 0 && PropertyKeyIs(p, row.scalarKey)) {
                // Fewer than 8 bytes cannot hold two floats, so the property is a single value;
                // three floats take 12 bytes and are read as a colour.
                if (p->mDataLength < 8) {
                    float value = MaterialPropertyFloat(in, p);
                    if (row.channel == Material::Shininess) {
                        value = GlossFromShininess(value);
                        // No usable exponent: leaving the loop here skips SetSource, so the
                        // channel stays unchanged.
                        if (value < 0.0f)
                            break;
                    }
                    if (row.ignoreOne && value == 1.0f)
                        break;
                    channel.SetValue(value);
                } else {
                    channel.SetColour(ReadMaterialColour(in, p->mKey.C_Str(), 0, 0, p->mDataLength / 4));
                }
                material.SetSource(row.channel, channel);
                break;
            }
            if (row.textureType < 0 || p->mSemantic != unsigned(row.textureType))
                continue;
            if (PropertyKeyIs(p, "$tex.file")) {
                const QString stored = MaterialPropertyString(in, p);
                const QString resolved = ResolveTexturePath(stored);
                QImage image;
                if (!resolved.isEmpty())
                    LoadImageFile(resolved, image);
                // The path is recorded as the file stored it, with material and channel, so the
                // texture can be identified later. The break skips SetSource, so the channel gets
                // no texture.
                if (image.isNull()) {
                    missingTextures.append({materialIndex, row.channel, row.loadedTextureType, stored});
                    break;
                }
                channel.SetTexture(image, row.loadedTextureType);
                channel.SetHeightmapScale(bumpScale);
                channel.textureenabled = true;
            } else if (PropertyKeyIs(p, "$tex.uvwsrc")) {
                // An unreadable or negative source keeps channel 0, never an index before it.
                int source = 0;
                if (MaterialPropertyInt(in, p, source) && source >= 0)
                    channel.uvindex = source;
            } else if (PropertyKeyIs(p, "$tex.mapmodeu")) {
                channel.uwrap = IsWrapMode(p) ? 1 : 0;
            } else if (PropertyKeyIs(p, "$tex.mapmodev")) {
                channel.vwrap = IsWrapMode(p) ? 1 : 0;
            } else if (PropertyKeyIs(p, "$tex.uvtrafo")) {
                // Offset, scaling and rotation of an identity transform. They are applied as they
                // are when the data is not exactly five floats.
                float t[5] = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f};
                if (p->mType == aiPTI_Float && p->mDataLength == sizeof(t))
                    std::memcpy(t, p->mData, sizeof(t));
                channel.SetUOffset(t[0]);
                channel.SetVOffset(t[1]);
                channel.SetUScale(ImportedTextureScale(t[2]));
                channel.SetVScale(ImportedTextureScale(t[3]));
                channel.SetRotation(t[4]);
            } else {
                // Another property of this texture type; no later row has the same type, so it
                // ends up ignored.
                continue;
            }
            material.SetSource(row.channel, channel);
            break;
        }
    }
    materials.append(material);

    // Both sizes must have been read for a label to be made; -1 is the untouched start value, so
    // the exact comparison is sound.
    if (labelWidth == -1.0f || labelHeight == -1.0f)
        return;
    Label label(labelName, Label::BaseArtwork | (labelDoubleSided ? Label::DoubleSided : 0), labelWidth,
                labelHeight);
    // Taken before the append, so it is the index the new label gets.
    const int labelIndex = labels.size();
    QVector<quint32> valid;
    for (Node& node : nodes)
        for (quint32 m : node.meshes)
            if (int(m) < meshes.size() && int(meshes[int(m)].materialIndex) == materialIndex) {
                node.baseArtworkIndex = labelIndex;
                valid.append(quint32(node.Id()));
            }
    label.SetValidNodes(valid);
    labels.append(label);
}

// Writes the texture's properties and, if asked, its image as a PNG. The property holds the bare
// file name without the folder, which ResolveTexturePath looks up beside the model.
void Model::ExportTexture(aiMaterial* out, uint textureType, const Material::ColourSource& channel,
                          const QString& texturePath, bool writeImages) const
{
    const int slash = texturePath.lastIndexOf(QLatin1Char('/'));
    const QString fileName = SafeFileName(texturePath.mid(slash + 1));
    // A path without a slash means the current directory.
    const QString folder = slash < 0 ? QStringLiteral(".") : texturePath.left(slash);

    AddStringProperty(out, fileName, "$tex.file", textureType, 0);
    const int source = channel.uvindex;
    out->AddProperty(&source, 1, "$tex.uvwsrc", textureType, 0);
    const qint32 modeU = channel.uwrap == 1 ? aiTextureMapMode_Wrap : aiTextureMapMode_Clamp;
    const qint32 modeV = channel.vwrap == 1 ? aiTextureMapMode_Wrap : aiTextureMapMode_Clamp;
    // Stored as four-byte buffers, which IsWrapMode accepts on import.
    out->AddBinaryProperty(&modeU, 4, "$tex.mapmodeu", textureType, 0, aiPTI_Buffer);
    out->AddBinaryProperty(&modeV, 4, "$tex.mapmodev", textureType, 0, aiPTI_Buffer);
    // The file stores a scaling, the reciprocal of the channel's scale (as the import reads it).
    const float transform[5] = {channel.uoffset, channel.voffset, channel.uscale != 0.0f ? 1.0f / channel.uscale : 1.0f,
                                channel.vscale != 0.0f ? 1.0f / channel.vscale : 1.0f, channel.rotation};
    // Five floats, the exact size the import demands. A channel scale of 4 is stored as 0.25 and
    // read back as 4.
    out->AddBinaryProperty(transform, sizeof(transform), "$tex.uvtrafo", textureType, 0, aiPTI_Float);

    if (!writeImages || fileName.isEmpty())
        return;
    const QImage image = channel.texturevector.isEmpty() ? QImage() : channel.texturevector.first();
    if (image.isNull())
        return;
    const QImage saved = textureType == aiTextureType_OPACITY ? AlphaFromRed(image, image) : image;
    // A failed write is not an error of the export; the properties stay.
    QSaveFile file(QDir(folder).absoluteFilePath(fileName));
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed save
    // leaves an existing image untouched.
    if (file.open(QIODevice::WriteOnly) && saved.save(&file, "PNG"))
        CommitSaveFile(file);
}

// Gives each valid channel either a texture or a plain value, using the keys that ImportMaterial
// reads.
void Model::ExportMaterial(aiMaterial* out, const Material& material, int index, const QString& prefix,
                           bool writeImages) const
{
    // The index keeps materials of equal name apart: "Steel" at index 3 becomes "Steel3".
    AddStringProperty(out, material.Name() + QString::number(index), "?mat.name", 0, 0);
    const int twoSided = material.twosided ? 1 : 0;
    out->AddProperty(&twoSided, 1, "$mat.twosided", 0, 0);
    const float bumpScale = material.Source(Material::Bump).heightmapScale;
    out->AddProperty(&bumpScale, 1, "$mat.bumpscaling", 0, 0);

    struct ExportRow
    {
        int channel;
        aiTextureType textureType;
        // Null where the channel has no texture form in the export; a texture there is skipped.
        const char* fileName;
        // Null for the bump channel, which has no plain value to write.
        const char* key;
    };
    const ExportRow rows[] = {
        {Material::Diffuse, aiTextureType_DIFFUSE, "DiffuseMap.png", "$clr.diffuse"},
        {Material::Specular, aiTextureType_SPECULAR, "SpecularMap.png", "$clr.specular"},
        {Material::Bump, aiTextureType_HEIGHT, "BumpMap.png", nullptr},
        {Material::Shininess, aiTextureType_SHININESS, "ShineMap.png", "$mat.shininess"},
        {Material::Opacity, aiTextureType_OPACITY, "OpacityMap.png", "$mat.opacity"},
        {Material::Refraction, aiTextureType_NONE, nullptr, "$mat.refracti"},
    };
    for (const ExportRow& row : rows) {
        const Material::ColourSource& channel = material.Source(row.channel);
        if (!channel.valid)
            continue;
        // An enabled texture takes the place of the channel's colour or value, which is then not
        // written.
        if (channel.textureenabled && channel.HasTexture()) {
            if (!row.fileName)
                continue;
            aiTextureType type = row.textureType;
            // The counterpart of the two bump rows on import: type 2 goes out as a height map,
            // anything else as normals, under the same file name.
            if (row.channel == Material::Bump && channel.texturetype != 2)
                type = aiTextureType_NORMALS;
            ExportTexture(out, type, channel, prefix + QLatin1String(row.fileName), writeImages);
            continue;
        }
        if (!row.key)
            continue;
        // A valid colour is written for diffuse and specular alone, as three floats, which the
        // import recognises by their 12 bytes. In the other channels it writes nothing.
        if (channel.colour.isValid()) {
            if (row.channel == Material::Diffuse || row.channel == Material::Specular) {
                const float rgb[3] = {float(channel.colour.redF()), float(channel.colour.greenF()),
                                      float(channel.colour.blueF())};
                out->AddProperty(rgb, 3, row.key, 0, 0);
            }
        } else {
            // Gloss is scaled up to an exponent, so 1 gives the largest exponent; other channels
            // go out unscaled.
            const float value = row.channel == Material::Shininess
                                    ? channel.value * Material::kLargestShininessExponent
                                    : channel.value;
            out->AddProperty(&value, 1, row.key, 0, 0);
        }
    }
}

} // namespace ka
