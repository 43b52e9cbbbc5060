// Conversion of assimp materials to the model's materials and back, texture look-up inside the
// model's folder and texture files written on export.

#include "formats/io/ExportHelpers.h"
#include "model/Model.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <assimp/material.h>

#include <memory>

namespace {

using ka::Material;
using ka::Model;

std::unique_ptr<aiMaterial> NewAiMaterial()
{
    return std::make_unique<aiMaterial>();
}

void AddFloats(aiMaterial& m, const char* key, std::initializer_list<float> values, unsigned semantic = 0,
               unsigned index = 0)
{
    const std::vector<float> v(values);
    m.AddProperty(v.data(), unsigned(v.size()), key, semantic, index);
}

void AddText(aiMaterial& m, const char* key, const char* text, unsigned semantic = 0)
{
    const aiString value(text);
    m.AddProperty(&value, key, semantic, 0);
}

Material ImportOne(Model& model, const aiMaterial& in)
{
    model.ImportMaterial(&in);
    return model.materials.last();
}

TEST(MaterialConversionTest, ScalarsAndColours)
{
    struct Case
    {
        const char* key;
        float value;
        int channel;
        bool changes;
        float expected;
    };
    const Case cases[] = {
        {"$mat.shininess", 64.0f, Material::Shininess, true, 0.5f},
        {"$mat.shininess", 4096.0f, Material::Shininess, true, 1.0f},
        {"$mat.shininess", 1.5f, Material::Shininess, true, 0.0f},
        {"$mat.shininess", 0.7f, Material::Shininess, true, 0.7f},
        {"$mat.shininess", 0.0f, Material::Shininess, false, 0.0f},
        {"$mat.shininess", -3.0f, Material::Shininess, false, 0.0f},
        {"$mat.opacity", 1.0f, Material::Opacity, false, 0.0f},
        {"$mat.opacity", 0.5f, Material::Opacity, true, 0.5f},
        {"$mat.refracti", 1.0f, Material::Refraction, false, 0.0f},
        {"$mat.refracti", 1.5f, Material::Refraction, true, 1.5f},
        {"$clr.diffuse", 0.25f, Material::Diffuse, true, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.value));
        Model model;
        auto in = NewAiMaterial();
        AddFloats(*in, c.key, {c.value});
        const Material m = ImportOne(model, *in);
        EXPECT_EQ(m.Source(c.channel).valid, c.changes);
        if (c.changes) {
            EXPECT_FLOAT_EQ(m.Source(c.channel).value, c.expected);
        }
        if (c.channel == Material::Opacity) {
            EXPECT_EQ(m.Transparent(), c.changes);
        }
    }

    Model model;
    auto empty = NewAiMaterial();
    const Material plain = ImportOne(model, *empty);
    EXPECT_EQ(plain, Material());
    EXPECT_TRUE(model.labels.isEmpty());

    auto in = NewAiMaterial();
    AddText(*in, "?mat.name", "Steel");
    AddFloats(*in, "$clr.diffuse", {0.5f, 0.25f, 1.0f});
    AddFloats(*in, "$clr.specular", {200.0f, 100.0f, 50.0f, 128.0f});
    const int twoSided = 1;
    in->AddProperty(&twoSided, 1, "$mat.twosided", 0, 0);
    const Material m = ImportOne(model, *in);
    EXPECT_EQ(m.Name(), "Steel");
    EXPECT_EQ(m.Source(Material::Diffuse).colour, QColor(127, 63, 255, 255));
    EXPECT_EQ(m.Source(Material::Specular).colour, QColor(200, 100, 50, 255));
    EXPECT_TRUE(m.twosided);
}

class MaterialTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath("model/Texture"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("model/Textures"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("model/sub"));
        model.metadata.filename = dir.filePath("model/file.obj");
        Save("model/here.png", Qt::red);
        Save("model/sub/rel.png", Qt::green);
        Save("model/Texture/t.png", Qt::blue);
        Save("model/Textures/t.png", Qt::yellow);
        Save("model/Textures/only.png", Qt::cyan);
        Save("outside.png", Qt::magenta);
    }
    void Save(const QString& name, Qt::GlobalColor colour)
    {
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(dir.filePath(name)));
    }
    QString In(const QString& name) const { return QDir::cleanPath(dir.filePath(name)); }

    QTemporaryDir dir;
    Model model;
};

TEST_F(MaterialTextureTest, PathsResolveInsideTheModelFolderOnly)
{
    const struct
    {
        QString stored;
        QString expected;
    } cases[] = {
        {In("model/here.png"), In("model/here.png")},                 // absolute and present
        {"/nowhere/at/all/here.png", In("model/here.png")},           // absolute, missing: bare name
        {"sub/rel.png", In("model/sub/rel.png")},                     // relative as it stands
        {"elsewhere/rel.png", QString()},                             // bare name not in the folder
        {"elsewhere/here.png", In("model/here.png")},                 // then by bare name
        {"t.png", In("model/Texture/t.png")},                         // "Texture" before "Textures"
        {"C:\\maps\\only.png", In("model/Textures/only.png")},        // Windows separators
        {In("outside.png"), QString()},                               // outside the tree: refused
        {"../outside.png", QString()},
        {"../../../../../../../../etc/passwd", QString()},
        {"", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model.ResolveTexturePath(c.stored), c.expected) << c.stored.toStdString();

    // Models in compiled-in resources find their textures beside them.
    Model resource;
    resource.metadata.filename = ":/oem/model.obj";
    EXPECT_EQ(resource.ResolveTexturePath("logo.png"), ":/oem/logo.png");
    EXPECT_EQ(resource.ResolveTexturePath("../oem/logo.png"), ":/oem/logo.png");

    // A link inside the folder that leads out is refused too.
    ASSERT_TRUE(QFile::link(dir.filePath("outside.png"), dir.filePath("model/link.png")));
    EXPECT_EQ(model.ResolveTexturePath("link.png"), QString());
}

TEST_F(MaterialTextureTest, TexturesBumpScaleTransformsAndMissing)
{
    auto in = NewAiMaterial();
    // Bump scale before the height texture, then a normal map row for the same channel.
    AddFloats(*in, "$mat.bumpscaling", {0.25f});
    AddText(*in, "$tex.file", "here.png", aiTextureType_HEIGHT);
    AddText(*in, "$tex.file", "sub/rel.png", aiTextureType_DIFFUSE);
    AddFloats(*in, "$tex.uvtrafo", {0.1f, 0.2f, 2.0f, 4.0f, 0.5f}, aiTextureType_DIFFUSE);
    const int clamp = aiTextureMapMode_Clamp, wrap = aiTextureMapMode_Wrap;
    in->AddProperty(&clamp, 1, "$tex.mapmodeu", aiTextureType_DIFFUSE, 0);
    in->AddProperty(&wrap, 1, "$tex.mapmodev", aiTextureType_DIFFUSE, 0);
    const int negative = -3;
    in->AddProperty(&negative, 1, "$tex.uvwsrc", aiTextureType_DIFFUSE, 0);
    AddText(*in, "$tex.file", "gone.png", aiTextureType_SPECULAR);
    AddText(*in, "$tex.file", "../outside.png", aiTextureType_OPACITY);
    const int source = 2;
    in->AddProperty(&source, 1, "$tex.uvwsrc", aiTextureType_SPECULAR, 0);
    model.materials.append(Material());
    const Material m = ImportOne(model, *in);

    const Material::ColourSource& bump = m.Source(Material::Bump);
    EXPECT_TRUE(bump.textureenabled);
    EXPECT_EQ(bump.texturetype, 2);
    EXPECT_FLOAT_EQ(bump.heightmapScale, 0.25f);
    EXPECT_EQ(bump.texturevector[0].pixel(0, 0), qRgb(255, 0, 0));

    const Material::ColourSource& diffuse = m.Source(Material::Diffuse);
    EXPECT_EQ(diffuse.texturevector[0].pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_FLOAT_EQ(diffuse.uoffset, 0.1f);
    EXPECT_FLOAT_EQ(diffuse.voffset, 0.2f);
    EXPECT_FLOAT_EQ(diffuse.uscale, 0.5f);
    EXPECT_FLOAT_EQ(diffuse.vscale, 0.25f);
    EXPECT_FLOAT_EQ(diffuse.rotation, 0.5f);
    EXPECT_EQ(diffuse.uwrap, 0);
    EXPECT_EQ(diffuse.vwrap, 1);
    // A negative source would index before the first channel: channel 0 stays.
    EXPECT_EQ(diffuse.uvindex, 0);
    EXPECT_EQ(m.Source(Material::Specular).uvindex, 2);

    ASSERT_EQ(model.missingTextures.size(), 2);
    EXPECT_EQ(model.missingTextures[0].materialIndex, 1);
    EXPECT_EQ(model.missingTextures[0].channel, int(Material::Specular));
    EXPECT_EQ(model.missingTextures[0].path, "gone.png");
    EXPECT_EQ(model.missingTextures[1].channel, int(Material::Opacity));
    EXPECT_EQ(model.missingTextures[1].path, "../outside.png");

    // Bump scale after the texture still reaches the channel.
    auto later = NewAiMaterial();
    AddText(*later, "$tex.file", "here.png", aiTextureType_HEIGHT);
    AddFloats(*later, "$mat.bumpscaling", {3.0f});
    EXPECT_FLOAT_EQ(ImportOne(model, *later).Source(Material::Bump).heightmapScale, 3.0f);
    auto normals = NewAiMaterial();
    AddText(*normals, "$tex.file", "here.png", aiTextureType_NORMALS);
    EXPECT_EQ(ImportOne(model, *normals).Source(Material::Bump).texturetype, 1);
}

TEST(MaterialConversionTest, LabelKeysMakeALabelOnTheMaterialsNodes)
{
    Model model;
    for (int i = 0; i < 3; ++i) {
        ka::Mesh mesh;
        mesh.primitiveTypes = 4;
        mesh.materialIndex = i == 1 ? 1 : 0;
        model.meshes.append(mesh);
    }
    ka::Node root;
    root.meshes = {0, 1};
    model.nodes.append(root);
    ka::Node child;
    child.meshes = {2, 0};
    child.parent = 0;
    model.nodes.append(child);
    model.rootNode = 0;

    auto first = NewAiMaterial();
    AddText(*first, "$label.name", "Front");
    AddFloats(*first, "$label.widthmm", {80.0f});
    AddFloats(*first, "$label.heightmm", {50.0f});
    const int one = 1;
    first->AddProperty(&one, 1, "$label.doublesided", 0, 0);
    model.ImportMaterial(first.get());
    ASSERT_EQ(model.labels.size(), 1);
    const ka::Label& label = model.labels[0];
    EXPECT_EQ(label.name, "Front");
    EXPECT_EQ(label.flags, ka::Label::BaseArtwork | ka::Label::DoubleSided);
    EXPECT_FLOAT_EQ(label.width, 80.0f);
    // Node 0 once (mesh 0), node 1 twice (meshes 2 and 0), sorted.
    const quint32 a = quint32(model.nodes[0].Id()), b = quint32(model.nodes[1].Id());
    EXPECT_EQ(label.validNodes.size(), 3);
    EXPECT_EQ(label.validNodes.count(a), 1);
    EXPECT_EQ(label.validNodes.count(b), 2);
    EXPECT_TRUE(std::is_sorted(label.validNodes.cbegin(), label.validNodes.cend()));
    EXPECT_EQ(model.nodes[0].baseArtworkIndex, 0);
    EXPECT_EQ(model.nodes[1].baseArtworkIndex, 0);

    // Only one size key: no label.
    auto second = NewAiMaterial();
    AddFloats(*second, "$label.widthmm", {80.0f});
    model.ImportMaterial(second.get());
    EXPECT_EQ(model.labels.size(), 1);
}

// Reads back the properties an export wrote, by key and texture type.
QString ExportedText(const aiMaterial& m, const char* key, unsigned type)
{
    aiString value;
    return aiGetMaterialString(&m, key, type, 0, &value) == aiReturn_SUCCESS ? QString::fromUtf8(value.C_Str())
                                                                              : QString("(none)");
}

TEST(MaterialConversionTest, ExportPropertiesAndTextureFiles)
{
    QTemporaryDir dir;
    Model model;
    Material material;
    material.SetName("Steel-Plate 2");
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(qRgb(200, 0, 0));
    Material::ColourSource diffuse(red, 0);
    diffuse.SetUScale(0.5f);
    material.SetSource(Material::Diffuse, diffuse);
    material.SetSource(Material::Opacity, Material::ColourSource(red, 0));
    material.SetSource(Material::Specular, Material::ColourSource(QColor(255, 0, 0)));
    material.SetSource(Material::Shininess, Material::ColourSource(0.5f));
    ka::FloatImage hdr(2, 2, 3, 0);
    hdr.Fill(1.0f);
    material.SetSource(Material::Bump, Material::ColourSource(hdr, 1));
    material.SetSource(Material::Refraction, Material::ColourSource(1.4f));

    aiMaterial out;
    model.ExportMaterial(&out, material, 12, dir.filePath("my model_"), true);
    EXPECT_EQ(ExportedText(out, "?mat.name", 0), "Steel-Plate 212");
    EXPECT_EQ(ExportedText(out, "$tex.file", aiTextureType_DIFFUSE), "mymodel_DiffuseMap.png");
    EXPECT_EQ(ExportedText(out, "$tex.file", aiTextureType_NORMALS), "mymodel_BumpMap.png");
    EXPECT_EQ(ExportedText(out, "$tex.file", aiTextureType_OPACITY), "mymodel_OpacityMap.png");
    aiColor3D specular;
    ASSERT_EQ(out.Get("$clr.specular", 0, 0, specular), aiReturn_SUCCESS);
    EXPECT_EQ(specular, aiColor3D(1, 0, 0));
    float value = 0;
    ASSERT_EQ(out.Get("$mat.shininess", 0, 0, value), aiReturn_SUCCESS);
    EXPECT_FLOAT_EQ(value, 64.0f);
    ASSERT_EQ(out.Get("$mat.refracti", 0, 0, value), aiReturn_SUCCESS);
    EXPECT_FLOAT_EQ(value, 1.4f);
    aiUVTransform transform;
    ASSERT_EQ(out.Get("$tex.uvtrafo", aiTextureType_DIFFUSE, 0, transform), aiReturn_SUCCESS);
    EXPECT_FLOAT_EQ(transform.mScaling.x, 2.0f); // the reciprocal, as import reads it

    EXPECT_EQ(QImage(dir.filePath("mymodel_DiffuseMap.png")).pixel(1, 1), qRgb(200, 0, 0));
    const QImage opacity(dir.filePath("mymodel_OpacityMap.png"));
    EXPECT_EQ(qAlpha(opacity.pixel(1, 1)), 200);
    // The HDR-only bump channel writes no image.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("mymodel_BumpMap.png")));

    // Imported back, the scale is the one exported.
    Model back;
    back.metadata.filename = dir.filePath("x.obj");
    back.ImportMaterial(&out);
    EXPECT_FLOAT_EQ(back.materials[0].Source(Material::Diffuse).uscale, 0.5f);
    EXPECT_EQ(back.materials[0].Source(Material::Diffuse).texturevector[0].pixel(0, 0), qRgb(200, 0, 0));

    // No images when switched off; names with folders stay in the folder.
    QTemporaryDir quiet;
    aiMaterial stl;
    model.ExportMaterial(&stl, material, 0, quiet.filePath("a_"), false);
    EXPECT_EQ(ExportedText(stl, "$tex.file", aiTextureType_DIFFUSE), "a_DiffuseMap.png");
    EXPECT_TRUE(QDir(quiet.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(MaterialConversionTest, SafeFileNamesAndAlphaFromRed)
{
    EXPECT_EQ(ka::SafeFileName("my model_../x-1/é\\ü.png"), "mymodel_..x1éü.png");
    EXPECT_EQ(ka::SafeFileName(" /-"), "");
    QImage colour(2, 1, QImage::Format_RGB32);
    colour.setPixel(0, 0, qRgb(10, 20, 30));
    colour.setPixel(1, 0, qRgb(250, 0, 0));
    const QImage a = ka::AlphaFromRed(colour, colour);
    EXPECT_EQ(a.format(), QImage::Format_ARGB32);
    EXPECT_EQ(a.pixel(0, 0), qRgba(10, 20, 30, 10));
    EXPECT_EQ(a.pixel(1, 0), qRgba(250, 0, 0, 250));
    EXPECT_TRUE(ka::AlphaFromRed(colour, QImage()).isNull());
}

} // namespace
