// Files written by ka::U3dExporter::Write, read back by the test decoder block by block and held
// against the scene they were written from.

#include "formats/u3d/U3dBitWriter.h"
#include "formats/u3d/U3dBlockWriter.h"
#include "formats/u3d/U3dExporter.h"
#include "formats/u3d/U3dScene.h"
#include "formats/u3d/U3dSceneWriter.h"
#include "formats/u3d/U3dTestDecoder.h"
#include "formats/u3d/U3dTestScenes.h"

#include "model/ModelBuildUtil.h"
#include "model/SurfaceTestModels.h"
#include "model/Progress.h"
#include "model/core/Exception.h"
#include "support/CancelOnLabel.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {
namespace file_test {

using ka::Material;
using ka::Mesh;
using ka::Model;
using ka::U3dExporter;
using ka::U3dExportOptions;
using ka::U3dNode;
using ka::U3dScene;
using ka::testing::U3dFile;
namespace block = ka::testing::u3dblock;

U3dExporter Export(const QVector<Model>& models, const U3dExportOptions& options = U3dExportOptions())
{
    return U3dExporter(models, ka::testing::U3dGreyEnvironment(), ka::TimeLineFrame(), options, ka::DefaultProgress());
}

Model BoxModel(const QString& name)
{
    Model model = ka::testing::SingleNodeModel({ka::testing::BuildBoxMesh(2.0f)});
    model.metadata.name = name;
    model.nodes[0].name = name;
    return model;
}

// A picture whose top and bottom differ (smooth ramps, red and green along y, blue along x, and
// a darker band near the top), so that a file with its rows the wrong way round is told from the
// right one.
QImage Ramp(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(40 + 160 * y / height, 200 - 150 * y / height, 30 + 100 * x / width));
    for (int y = height / 8; y < height / 4; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, QColor(image.pixel(x, y)).darker(150).rgb());
    return image;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// A scene texture's pixels (rows bottom first, RGB or RGBA bytes) as an upright image.
QImage SceneImage(const ka::U3dTexture& texture)
{
    const bool alpha = texture.format == 4;
    const int bpp = alpha ? 4 : 3;
    QImage image(texture.width, texture.height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < texture.height; ++y) {
        const uchar* row = reinterpret_cast<const uchar*>(texture.pixels.constData())
                           + qint64(texture.height - 1 - y) * texture.width * bpp;
        for (int x = 0; x < texture.width; ++x) {
            const uchar* p = row + x * bpp;
            image.setPixel(x, y, qRgba(p[0], p[1], p[2], alpha ? p[3] : 255));
        }
    }
    return image;
}

// The largest of the three channels' mean absolute differences.
double MeanDifference(const QImage& a, const QImage& b)
{
    double sums[3] = {0, 0, 0};
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    for (int j = 0; j < x.height(); ++j)
        for (int i = 0; i < x.width(); ++i) {
            const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
            sums[0] += std::abs(qRed(p) - qRed(q));
            sums[1] += std::abs(qGreen(p) - qGreen(q));
            sums[2] += std::abs(qBlue(p) - qBlue(q));
        }
    const double n = double(x.width()) * x.height();
    return std::max({sums[0], sums[1], sums[2]}) / n;
}

uint32_t NodeBlockType(U3dNode::Kind kind)
{
    switch (kind) {
    case U3dNode::Group: return block::GroupNode;
    case U3dNode::Model: return block::ModelNode;
    case U3dNode::Light: return block::LightNode;
    case U3dNode::World: break;
    }
    return 0;
}

void ExpectRgb(const std::array<float, 3>& rgb, const QVector4D& colour, const char* what)
{
    EXPECT_EQ(rgb[0], colour.x()) << what;
    EXPECT_EQ(rgb[1], colour.y()) << what;
    EXPECT_EQ(rgb[2], colour.z()) << what;
}

// The file's frame: header fields, the declaration section before every continuation, no meta
// data. (Sizes past the end, non-zero padding and data left over or missing in a block are refused
// by the decoder itself.)
void ExpectLayout(const QByteArray& bytes, const U3dFile& file)
{
    EXPECT_EQ(bytes.left(4), QByteArray("U3D\0", 4));
    EXPECT_EQ(file.header.fileSize, uint64_t(bytes.size()));
    EXPECT_EQ(file.header.declarationSize, uint64_t(file.continuationStart));
    EXPECT_EQ(file.header.characterEncoding, 106u);
    EXPECT_EQ(file.header.profile, 0u);
    ASSERT_FALSE(file.blocks.empty());
    EXPECT_EQ(file.blocks.back().end, bytes.size());
    for (const ka::testing::U3dBlock& b : file.blocks) {
        EXPECT_EQ(b.metaData.size(), 0) << std::hex << b.type;
        EXPECT_EQ(b.offset % 4, 0) << std::hex << b.type;
        EXPECT_EQ(ka::testing::IsContinuationBlock(b.type), b.offset >= file.continuationStart)
            << "block 0x" << std::hex << b.type << " at " << std::dec << b.offset;
    }
}

// Every entry of the scene (the palettes' default entries are not written) against the file.
void ExpectScene(const U3dFile& file, const U3dScene& scene)
{
    // Nodes: kind, parent, matrix (bit for bit), resource, visibility, shading.
    ASSERT_EQ(file.nodes.size(), scene.nodes.size() - 1);
    for (int i = 1; i < scene.nodes.size(); ++i) {
        const U3dNode& node = scene.nodes[i];
        SCOPED_TRACE(node.name.toStdString());
        const int n = file.FindNode(node.name);
        ASSERT_GE(n, 0);
        const ka::testing::U3dNodeBlock& decoded = file.nodes[n];
        EXPECT_EQ(decoded.type, NodeBlockType(node.kind));
        ASSERT_EQ(decoded.parents.size(), 1);
        EXPECT_EQ(decoded.parents[0].name, scene.nodes[node.parent].name);
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(decoded.parents[0].matrix[k], node.matrix.constData()[k]) << "element " << k;
        if (node.kind == U3dNode::Model) {
            EXPECT_EQ(decoded.resourceName, scene.modelResources[node.resource].name);
            EXPECT_EQ(decoded.visibility, uint32_t(node.visibility));
            ASSERT_EQ(file.nodeShading[n].size(), 1);
            const auto& shading = file.shadingModifiers[file.nodeShading[n][0]];
            ASSERT_EQ(shading.shaderLists.size(), 1);
            QVector<QString> names;
            for (qint32 s : node.shaders)
                names.append(scene.shaders[s].name);
            EXPECT_EQ(shading.shaderLists[0], names);
        } else if (node.kind == U3dNode::Light) {
            EXPECT_EQ(decoded.resourceName, scene.lightResources[node.resource].name);
        } else {
            EXPECT_TRUE(file.nodeShading[n].isEmpty());
        }
    }

    ASSERT_EQ(file.lights.size(), scene.lightResources.size() - 1);
    for (int i = 1; i < scene.lightResources.size(); ++i) {
        const ka::U3dLightResource& light = scene.lightResources[i];
        const int l = file.FindLight(light.name);
        ASSERT_GE(l, 0) << light.name.toStdString();
        EXPECT_EQ(file.lights[l].type, light.type);
        EXPECT_EQ(file.lights[l].attributes, light.attributes);
        EXPECT_EQ(file.lights[l].colour, (std::array<float, 4>{light.colour.x(), light.colour.y(), light.colour.z(), light.colour.w()}));
        EXPECT_EQ(file.lights[l].intensity, light.intensity);
    }

    ASSERT_EQ(file.materials.size(), scene.materials.size() - 1);
    for (int i = 1; i < scene.materials.size(); ++i) {
        const ka::U3dMaterialResource& material = scene.materials[i];
        SCOPED_TRACE(material.name.toStdString());
        const int m = file.FindMaterial(material.name);
        ASSERT_GE(m, 0);
        ExpectRgb(file.materials[m].ambient, material.ambient, "ambient");
        ExpectRgb(file.materials[m].diffuse, material.diffuse, "diffuse");
        ExpectRgb(file.materials[m].specular, material.specular, "specular");
        ExpectRgb(file.materials[m].emissive, material.emissive, "emissive");
        EXPECT_EQ(file.materials[m].opacity, material.opacity);
        EXPECT_EQ(file.materials[m].reflectivity, material.reflectivity);
    }

    ASSERT_EQ(file.shaders.size(), scene.shaders.size() - 1);
    for (int i = 1; i < scene.shaders.size(); ++i) {
        const ka::U3dShader& shader = scene.shaders[i];
        SCOPED_TRACE(shader.name.toStdString());
        const int s = file.FindShader(shader.name);
        ASSERT_GE(s, 0);
        const ka::testing::U3dShaderBlock& decoded = file.shaders[s];
        EXPECT_EQ(decoded.materialName, scene.materials[shader.material].name);
        EXPECT_EQ(decoded.channels, shader.channels);
        EXPECT_EQ((decoded.attributes & 1) != 0, shader.lighting);
        EXPECT_EQ((decoded.attributes & 2) != 0, shader.alphaTest);
        int layer = 0;
        for (int channel = 0; channel < 2; ++channel) {
            if ((shader.channels & (1u << channel)) == 0)
                continue;
            ASSERT_LT(layer, decoded.layers.size());
            const ka::U3dShaderLayer& expected = shader.layers[channel];
            const auto& got = decoded.layers[layer++];
            EXPECT_EQ(got.channel, channel);
            EXPECT_EQ(got.textureName, scene.textures[expected.texture].name);
            EXPECT_EQ(got.intensity, expected.intensity);
            EXPECT_EQ(got.blendFunction, expected.blend);
            EXPECT_EQ(got.mode, expected.mode);
            EXPECT_EQ(got.repeat, expected.repeat);
        }
        EXPECT_EQ(layer, decoded.layers.size());
    }

    // Mesh resources: declaration counts, the base mesh within the declared quantisation, faces
    // exactly.
    ASSERT_EQ(file.meshDeclarations.size(), scene.modelResources.size() - 1);
    for (int i = 1; i < scene.modelResources.size(); ++i) {
        const ka::U3dMeshResource& mesh = scene.modelResources[i];
        SCOPED_TRACE(mesh.name.toStdString());
        const int d = file.FindMeshDeclaration(mesh.name);
        ASSERT_GE(d, 0);
        const ka::testing::U3dMeshDeclaration& declaration = file.meshDeclarations[d];
        const ka::testing::U3dBaseMesh& base = file.baseMeshes[d];
        EXPECT_EQ(base.name, mesh.name);
        EXPECT_EQ(declaration.faces, uint32_t(mesh.faces.size()));
        EXPECT_EQ(declaration.positions, uint32_t(mesh.positions.size()));
        ASSERT_EQ(base.positions.size(), mesh.positions.size());
        ASSERT_EQ(base.faces.size(), mesh.faces.size());
        ASSERT_EQ(base.textureCoords.size(), mesh.textureCoords.size());
        ASSERT_EQ(declaration.shadings.size(), 1);
        ASSERT_EQ(declaration.shadings[0].layerDimensions.size(), 1);
        const float positionStep = std::max(declaration.inverseQuantisation[0], 0.0f);
        const float normalStep = std::max(declaration.inverseQuantisation[1], 0.0f);
        const float coordStep = std::max(declaration.inverseQuantisation[2], 0.0f);
        EXPECT_LT(positionStep, 1e-3f);
        for (int p = 0; p < mesh.positions.size(); ++p)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(base.positions[p][k], mesh.positions[p][k], positionStep) << "position " << p;
        const bool withNormals = !declaration.ExcludesNormals();
        EXPECT_EQ(withNormals, !mesh.normals.isEmpty());
        if (withNormals) {
            ASSERT_EQ(base.normals.size(), mesh.normals.size());
            for (int p = 0; p < mesh.normals.size(); ++p)
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(base.normals[p][k], mesh.normals[p][k], normalStep) << "normal " << p;
        }
        for (int t = 0; t < mesh.textureCoords.size(); ++t)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(base.textureCoords[t][k], mesh.textureCoords[t][k], coordStep) << "coordinate " << t;
        for (int f = 0; f < mesh.faces.size(); ++f) {
            const auto& face = base.faces[f];
            EXPECT_EQ(face.shading, 0u);
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(face.position[c], uint32_t(mesh.faces[f][c])) << "face " << f;
                if (withNormals) {
                    EXPECT_EQ(face.normal[c], uint32_t(mesh.faces[f][c])) << "face " << f;
                }
                ASSERT_EQ(face.textureCoords.size(), 1);
                EXPECT_EQ(face.textureCoords[0][c], uint32_t(mesh.textureFaces[f][c])) << "face " << f;
            }
        }
    }

    // Textures: size, kind, and the image decoded with Qt against the scene's pixels (PNG exactly,
    // JPEG within 3 levels on average per channel).
    ASSERT_EQ(file.textures.size(), scene.textures.size() - 1);
    for (int i = 1; i < scene.textures.size(); ++i) {
        const ka::U3dTexture& texture = scene.textures[i];
        SCOPED_TRACE(texture.name.toStdString());
        const int t = file.FindTexture(texture.name);
        ASSERT_GE(t, 0);
        const ka::testing::U3dTextureDeclaration& declaration = file.textures[t];
        EXPECT_EQ(declaration.width, uint32_t(texture.width));
        EXPECT_EQ(declaration.height, uint32_t(texture.height));
        EXPECT_EQ(declaration.imageType, uint8_t(texture.imageType));
        ASSERT_EQ(declaration.continuations.size(), 1);
        EXPECT_EQ(declaration.continuations[0].compression, uint8_t(texture.compression));
        EXPECT_EQ(declaration.continuations[0].channels, uint8_t(texture.imageType));
        const QImage decoded = QImage::fromData(file.textureImages[t][0], texture.compression == 1 ? "JPG" : "PNG");
        ASSERT_FALSE(decoded.isNull());
        ASSERT_EQ(decoded.size(), QSize(texture.width, texture.height));
        const QImage expected = SceneImage(texture);
        if (texture.compression == 2) {
            EXPECT_TRUE(decoded.hasAlphaChannel());
            EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32), expected);
        } else {
            EXPECT_LE(MeanDifference(decoded, expected), 3.0);
        }
    }
}

struct Written
{
    QByteArray bytes;
    U3dFile file;
};

// Writes the exporter's scene to a file, decodes it and checks its frame and its content.
Written WriteAndDecode(const U3dExporter& exporter)
{
    Written written;
    const QString path = ka::testing::MakeTempFolder() + QStringLiteral("/scene.u3d");
    QString error;
    EXPECT_TRUE(exporter.Write(path, ka::DefaultProgress(), &error)) << error.toStdString();
    written.bytes = ReadAll(path);
    try {
        written.file = ka::testing::DecodeU3d(written.bytes);
    } catch (const ka::Exception& e) {
        ADD_FAILURE() << e.Message().toStdString();
        return written;
    }
    ExpectLayout(written.bytes, written.file);
    if (exporter.Scene())
        ExpectScene(written.file, *exporter.Scene());
    return written;
}

int CountNodes(const U3dFile& file, uint32_t type)
{
    int n = 0;
    for (const auto& node : file.nodes)
        n += node.type == type;
    return n;
}

TEST(U3dFileTest, TexturedCubeWithItsLightsAndMaterial)
{
    Model model = BoxModel(QStringLiteral("Cube"));
    model.nodes[0].transformation.translate(0.5f, -1.25f, 3.0f);
    model.nodes[0].transformation.rotate(20, 1, 1, 0);
    const QImage picture = Ramp(64, 48);
    model.materials[0].SetSource(Material::Diffuse, Material::ColourSource(picture, 0));
    U3dExportOptions options;
    options.lightIntensity = 0.75f;
    const U3dExporter exporter = Export({model}, options);
    ASSERT_FALSE(exporter.IsEmpty());
    const U3dScene& scene = *exporter.Scene();
    const Written written = WriteAndDecode(exporter);
    const U3dFile& file = written.file;
    ASSERT_FALSE(HasFailure());

    // The file header's sizes: the declaration section is the header and every declaration block.
    qint64 declarations = 0;
    for (const auto& b : file.blocks)
        if (!ka::testing::IsContinuationBlock(b.type))
            declarations += b.end - b.offset;
    EXPECT_EQ(file.header.declarationSize, uint64_t(declarations));

    // Six light nodes under the world, one directional light resource of grey 191.
    EXPECT_EQ(CountNodes(file, block::LightNode), 6);
    for (int i = 0; i < 6; ++i) {
        const int n = file.FindNode(QStringLiteral("LightNode%1").arg(i));
        ASSERT_GE(n, 0) << i;
        EXPECT_EQ(file.nodes[n].resourceName, QStringLiteral("LightResource0"));
        EXPECT_EQ(file.nodes[n].parents[0].name, QString());
    }
    ASSERT_EQ(file.lights.size(), 1);
    EXPECT_EQ(file.lights[0].type, 1);
    EXPECT_EQ(file.lights[0].colour, (std::array<float, 4>{191.0f / 255, 191.0f / 255, 191.0f / 255, 1.0f}));

    // The cube: a group node (the model's root, turned Z-up) and a model node under it.
    const int id = model.nodes[0].Id();
    const int group = file.FindNode(QStringLiteral("Cube_%1").arg(id));
    const int mesh = file.FindNode(QStringLiteral("Cube_%1_0").arg(id));
    ASSERT_GE(group, 0);
    ASSERT_GE(mesh, 0);
    EXPECT_EQ(file.nodes[group].type, block::GroupNode);
    EXPECT_EQ(file.nodes[mesh].type, block::ModelNode);
    EXPECT_EQ(file.nodes[mesh].parents[0].name, QStringLiteral("Cube_%1").arg(id));
    const QMatrix4x4 rootMatrix = U3dExporter::ConversionMatrix() * model.nodes[0].transformation;
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(file.nodes[group].parents[0].matrix[k], rootMatrix.constData()[k]) << k;
    QMatrix4x4 identity;
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(file.nodes[mesh].parents[0].matrix[k], identity.constData()[k]) << k;

    // Its material, shader and texture by the names the keys give.
    const quint32 key = U3dExporter::MaterialKey(model.Id(), 0, 0, false, false);
    const int shader = file.FindShader(QStringLiteral("Shader_%1").arg(key));
    ASSERT_GE(shader, 0);
    EXPECT_EQ(file.shaders[shader].materialName, QStringLiteral("Material_%1").arg(key));
    ASSERT_EQ(file.shaders[shader].layers.size(), 1);
    EXPECT_EQ(file.shaders[shader].layers[0].textureName, QStringLiteral("Texture0"));
    EXPECT_EQ(file.shaders[shader].layers[0].repeat, 3);
    ASSERT_EQ(file.nodeShading[mesh].size(), 1);
    EXPECT_EQ(file.shadingModifiers[file.nodeShading[mesh][0]].shaderLists,
              (QVector<QVector<QString>>{{QStringLiteral("Shader_%1").arg(key)}}));
    const int material = file.FindMaterial(QStringLiteral("Material_%1").arg(key));
    ASSERT_GE(material, 0);
    EXPECT_EQ(file.materials[material].diffuse, (std::array<float, 3>{1, 1, 1}));

    // Twelve triangles over the cube's eight corners.
    const quint32 meshKey = U3dExporter::MeshKey(model.meshes[0].Id(), {1, 1, 1});
    const int resource = file.FindMeshDeclaration(QStringLiteral("CubeMesh%1").arg(meshKey));
    ASSERT_GE(resource, 0);
    EXPECT_EQ(file.nodes[mesh].resourceName, QStringLiteral("CubeMesh%1").arg(meshKey));
    EXPECT_EQ(file.baseMeshes[resource].faces.size(), 12);
    EXPECT_EQ(file.meshDeclarations[resource].faces, 12u);
    QSet<QString> corners;
    for (const auto& p : file.baseMeshes[resource].positions)
        corners.insert(QStringLiteral("%1 %2 %3").arg(std::fabs(p[0])).arg(std::fabs(p[1])).arg(std::fabs(p[2])));
    EXPECT_EQ(corners, QSet<QString>{QStringLiteral("1 1 1")});

    // The JPEG at quality 95: the picture upright, far from its mirror image.
    const int texture = file.FindTexture(QStringLiteral("Texture0"));
    ASSERT_GE(texture, 0);
    EXPECT_EQ(file.textures[texture].imageType, 0x0E);
    EXPECT_EQ(file.textures[texture].continuations[0].compression, 1);
    const QImage jpeg = QImage::fromData(file.textureImages[texture][0], "JPG");
    ASSERT_EQ(jpeg.size(), picture.size());
    EXPECT_LE(MeanDifference(jpeg, picture), 3.0);
    EXPECT_GT(MeanDifference(jpeg, picture.mirrored(false, true)), 20.0);
    EXPECT_EQ(scene.textures[1].quality, 95);
}

TEST(U3dFileTest, AlphaTextureIsPngOfTheRgbaImage)
{
    Model model = BoxModel(QStringLiteral("Glass"));
    const QImage colour = Ramp(16, 12);
    QImage opacity(16, 12, QImage::Format_RGB32);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            opacity.setPixel(x, y, qRgb(20 * y + x, 0, 0));
    model.materials[0].SetSource(Material::Diffuse, Material::ColourSource(colour, 0));
    model.materials[0].SetSource(Material::Opacity, Material::ColourSource(opacity, 0));
    const U3dExporter exporter = Export({model});
    const Written written = WriteAndDecode(exporter);
    ASSERT_FALSE(HasFailure());
    const U3dFile& file = written.file;
    ASSERT_EQ(file.textures.size(), 1);
    EXPECT_EQ(file.textures[0].imageType, 0x0F);
    EXPECT_EQ(file.textures[0].continuations[0].compression, 2);
    const QImage png = QImage::fromData(file.textureImages[0][0], "PNG").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(png.size(), colour.size());
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb c = colour.pixel(x, y);
            ASSERT_EQ(png.pixel(x, y), qRgba(qRed(c), qGreen(c), qBlue(c), 20 * y + x)) << x << "," << y;
        }
    EXPECT_EQ(file.shaders.size(), 1);
}

TEST(U3dFileTest, LightsOnlySceneWrites)
{
    const U3dExporter exporter = Export({});
    const Written written = WriteAndDecode(exporter);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(written.file.nodes.size(), 6);
    EXPECT_EQ(CountNodes(written.file, block::LightNode), 6);
    EXPECT_EQ(written.file.lights.size(), 1);
    EXPECT_TRUE(written.file.meshDeclarations.isEmpty());
    EXPECT_TRUE(written.file.textures.isEmpty());
    EXPECT_EQ(written.file.continuationStart, written.bytes.size());
}

TEST(U3dFileTest, ClonesShareOneMeshResourceAndMaterialsOneTexture)
{
    Model model = BoxModel(QStringLiteral("Pack"));
    const int clone = ka::testing::AppendNode(model, QStringLiteral("Copy"), 0, {0});
    model.nodes[clone].cloneSource = model.nodes[0].Id();
    const U3dExporter exporter = Export({model, model});
    const Written written = WriteAndDecode(exporter);
    ASSERT_FALSE(HasFailure());
    const U3dFile& file = written.file;
    EXPECT_EQ(CountNodes(file, block::ModelNode), 4);
    ASSERT_EQ(file.meshDeclarations.size(), 1);
    int baseMeshes = 0;
    for (const auto& b : file.blocks)
        baseMeshes += b.type == block::BaseMesh;
    EXPECT_EQ(baseMeshes, 1);
    for (const auto& node : file.nodes) {
        if (node.type == block::ModelNode) {
            EXPECT_EQ(node.resourceName, file.meshDeclarations[0].name);
        }
    }
    EXPECT_EQ(file.shaders.size(), 1);

    // Two materials with the same picture: two shaders, one texture.
    Model two = ka::testing::SingleNodeModel({ka::testing::BuildBoxMesh(1), ka::testing::BuildBoxMesh(1, {3, 0, 0})});
    two.materials[0].SetSource(Material::Diffuse, Material::ColourSource(Ramp(32, 32), 0));
    two.materials.append(two.materials[0]);
    two.meshes[1].materialIndex = 1;
    const Written shared = WriteAndDecode(Export({two}));
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(shared.file.shaders.size(), 2);
    EXPECT_EQ(shared.file.textures.size(), 1);
    EXPECT_NE(shared.file.shaders[0].name, shared.file.shaders[1].name);
    EXPECT_EQ(shared.file.shaders[0].layers.value(0).textureName, QStringLiteral("Texture0"));
    EXPECT_EQ(shared.file.shaders[1].layers.value(0).textureName, QStringLiteral("Texture0"));
}

// A bottle with a label and a clone of it: the clone's mesh nodes (its own mesh and the label's
// meshes, filed under the source's key) use the source's mesh resources, one of each in the file.
TEST(U3dFileTest, LabelledBottleAndItsClone)
{
    Model model = ka::testing::U3dLabelledBottle(QStringLiteral("Bottle"));
    const int node = model.nodes[0].Id();
    const int copy = ka::testing::AppendNode(model, QStringLiteral("Copy"), 0, {0});
    model.nodes[copy].cloneSource = node;
    model.nodes[copy].transformation.translate(100, 0, 0);

    const Written written = WriteAndDecode(Export({model}));
    ASSERT_FALSE(HasFailure());
    const U3dFile& file = written.file;
    const int copyId = model.nodes[copy].Id();
    QStringList own, cloned;
    for (const auto& n : file.nodes) {
        if (n.type != block::ModelNode)
            continue;
        if (n.name.startsWith(QStringLiteral("Bottle_%1_").arg(node)))
            own.append(n.resourceName);
        else if (n.name.startsWith(QStringLiteral("Copy_%1_").arg(copyId)))
            cloned.append(n.resourceName);
    }
    ASSERT_GE(own.size(), 2); // the bottle and at least the label's front
    EXPECT_EQ(cloned, own);
    EXPECT_EQ(file.meshDeclarations.size(), own.size());
    EXPECT_EQ(CountNodes(file, block::GroupNode), 2);
    EXPECT_EQ(CountNodes(file, block::ModelNode), 2 * own.size());
    const int copyGroup = file.FindNode(QStringLiteral("Copy_%1").arg(copyId));
    ASSERT_GE(copyGroup, 0);
    EXPECT_EQ(file.nodes[copyGroup].parents[0].name, QStringLiteral("Bottle_%1").arg(node));
    EXPECT_EQ(file.nodes[copyGroup].parents[0].matrix[12], 100.0f);
    EXPECT_EQ(file.textures.size(), 2); // the bottle's white picture and the label's art
}

TEST(U3dFileTest, MeshWithoutCoordinatesUsesOneZeroCoordinate)
{
    const Model model = BoxModel(QStringLiteral("Bare"));
    ASSERT_TRUE(model.meshes[0].textureCoords.isEmpty() || model.meshes[0].textureCoords[0].isEmpty());
    const Written written = WriteAndDecode(Export({model}));
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(written.file.baseMeshes.size(), 1);
    const ka::testing::U3dBaseMesh& mesh = written.file.baseMeshes[0];
    ASSERT_EQ(mesh.textureCoords.size(), 1);
    EXPECT_EQ(mesh.textureCoords[0], (std::array<float, 4>{0, 0, 0, 0}));
    ASSERT_EQ(mesh.faces.size(), 12);
    for (const auto& face : mesh.faces)
        EXPECT_EQ(face.textureCoords, (QVector<std::array<uint32_t, 3>>{{0, 0, 0}}));
}

// Face indices go through a static context over the entry count only up to 0x3FFE entries; from
// 0x3FFF entries on they are plain U32s. One mesh on each side of that edge.
TEST(U3dFileTest, IndicesAtTheEdgeOfTheStaticContexts)
{
    // A 128 x 128 grid without its last two vertices (and the faces on them): 0x3FFE positions.
    const Mesh square = ka::testing::GridMesh(127, 127, {0, 0, 0}, {100, 100}, true);
    Mesh last = square;
    last.vertices.resize(0x3FFE);
    last.normals.resize(0x3FFE);
    last.textureCoords[0].resize(0x3FFE);
    last.faces = ka::FaceArray();
    for (int f = 0; f < square.faces.FaceCount(); ++f) {
        const uint* face = square.faces.Face(f);
        if (face[0] < 0x3FFE && face[1] < 0x3FFE && face[2] < 0x3FFE)
            last.faces.AddTriangle(face[0], face[1], face[2]);
    }
    const Mesh first = ka::testing::GridMesh(128, 126, {5, 0, 0}, {100, 100}, true); // 129 x 127 = 0x3FFF
    ASSERT_EQ(last.vertices.size(), 0x3FFE);
    ASSERT_EQ(first.vertices.size(), 0x3FFF);
    const Written written = WriteAndDecode(Export({ka::testing::SingleNodeModel({last, first})}));
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(written.file.meshDeclarations.size(), 2);
    QVector<uint32_t> positions;
    for (const auto& mesh : written.file.meshDeclarations)
        positions.append(mesh.positions);
    std::sort(positions.begin(), positions.end());
    EXPECT_EQ(positions, (QVector<uint32_t>{0x3FFE, 0x3FFF}));
}

TEST(U3dFileTest, WideBakedTextureIsPaddedToASquare)
{
    QImage wide(3000, 1000, QImage::Format_RGB32); // red over blue
    wide.fill(QColor(0, 0, 255));
    QPainter(&wide).fillRect(0, 0, 3000, 500, QColor(255, 0, 0));
    Material baked;
    baked.SetSource(Material::Diffuse, Material::ColourSource(wide, 0));
    U3dExporter::PadTextures(baked, wide.size());
    U3dScene scene;
    U3dExporter::AddTexture(scene, baked.Source(Material::Diffuse).texturevector.value(0));
    const QByteArray bytes = ka::U3dSceneWriter(scene).Encode(ka::DefaultProgress());
    U3dFile file;
    ASSERT_NO_THROW(file = ka::testing::DecodeU3d(bytes));
    ExpectLayout(bytes, file);
    ASSERT_EQ(file.textures.size(), 1);
    EXPECT_EQ(file.textures[0].width, 4096u);
    EXPECT_EQ(file.textures[0].height, 4096u);
    const QImage image = QImage::fromData(file.textureImages[0][0], "JPG");
    ASSERT_EQ(image.size(), QSize(4096, 4096));
    auto near = [](QRgb p, QRgb q) {
        return std::abs(qRed(p) - qRed(q)) < 24 && std::abs(qGreen(p) - qGreen(q)) < 24 && std::abs(qBlue(p) - qBlue(q)) < 24;
    };
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), black = qRgb(0, 0, 0);
    for (int x : {10, 2000, 4000}) {
        EXPECT_TRUE(near(image.pixel(x, 2731 + 8), red)) << x;      // the picture's top, red
        EXPECT_TRUE(near(image.pixel(x, 4095 - 8), blue)) << x;     // its bottom, blue
        EXPECT_TRUE(near(image.pixel(x, 2731 - 8), red)) << x;      // seam rows above it
        EXPECT_TRUE(near(image.pixel(x, 8), blue)) << x;            // seam rows at the top
        EXPECT_TRUE(near(image.pixel(x, 2731 - 40), black)) << x;   // the padding
        EXPECT_TRUE(near(image.pixel(x, 40), black)) << x;
    }
}

// A progress that is cancelled from the start, as when the user cancels at once.
class CancelledProgress : public ka::Progress
{
public:
    bool cancelled() const override { return true; }
};

TEST(U3dFileTest, CancellingOrFailingKeepsTheOldFile)
{
    const QString folder = ka::testing::MakeTempFolder();
    const QString path = folder + QStringLiteral("/kept.u3d");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old file");
    }
    const U3dExporter exporter = Export({BoxModel(QStringLiteral("Box"))});
    CancelledProgress atOnce;
    EXPECT_FALSE(exporter.Write(path, atOnce));
    EXPECT_EQ(ReadAll(path), QByteArray("the old file"));
    ka::testing::CancelOnLabel whileWriting(QStringLiteral("Writing 3D scene"));
    EXPECT_FALSE(exporter.Write(path, whileWriting));
    EXPECT_EQ(ReadAll(path), QByteArray("the old file"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("kept.u3d")});

    // A folder that cannot be written: false with a reason, nothing made.
    QString error;
    EXPECT_FALSE(exporter.Write(folder + QStringLiteral("/missing/new.u3d"), ka::DefaultProgress(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/missing/new.u3d")));
    // An empty handle writes nothing either.
    EXPECT_FALSE(U3dExporter().Write(folder + QStringLiteral("/empty.u3d"), ka::DefaultProgress()));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/empty.u3d")));
}

// The decoder itself refuses damaged files with an error: cut short, a padding byte set, a size
// that runs past the end.
TEST(U3dFileTest, DecoderRefusesDamagedFiles)
{
    const QString path = ka::testing::MakeTempFolder() + QStringLiteral("/scene.u3d");
    ASSERT_TRUE(Export({BoxModel(QStringLiteral("Box"))}).Write(path, ka::DefaultProgress()));
    const QByteArray bytes = ReadAll(path);
    ASSERT_NO_THROW(ka::testing::DecodeU3d(bytes));
    EXPECT_THROW(ka::testing::DecodeU3d(bytes.left(bytes.size() - 5)), ka::Exception);
    QByteArray longer = bytes;
    longer[4] = char(0xFF); // the header block's data size
    longer[5] = char(0xFF);
    EXPECT_THROW(ka::testing::DecodeU3d(longer), ka::Exception);
    // The first block after the header with padding: set its last padding byte.
    const U3dFile file = ka::testing::DecodeU3d(bytes);
    for (const auto& b : file.blocks) {
        if (b.data.size() % 4 != 0) {
            QByteArray padded = bytes;
            padded[int(b.offset + 12 + ((b.data.size() + 3) & ~3) - 1)] = 1;
            EXPECT_THROW(ka::testing::DecodeU3d(padded), ka::Exception);
            break;
        }
    }
}

// Decodes bytes, a file whose blocks were changed, with its header's file size (U64 at data offset
// 12) set to their length: the decode must fail with a message that contains named.
void ExpectDecodeFailsNaming(QByteArray bytes, const char* named)
{
    const quint64 size = quint64(bytes.size());
    for (int i = 0; i < 8; ++i)
        bytes[12 + 12 + i] = char((size >> (8 * i)) & 0xFF);
    try {
        ka::testing::DecodeU3d(bytes);
        ADD_FAILURE() << "decoded";
    } catch (const ka::Exception& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String(named))) << e.Message().toStdString();
    }
}

// A file with a block the decoder does not read must not pass as if that block were not there: a
// progressive mesh continuation of the file's own mesh, a view node, a block type the format does
// not define, appended by our block layer to a file of the blocks it reads, which still decodes.
TEST(U3dFileTest, DecoderFailsNamingABlockItDoesNotDecode)
{
    const QString path = ka::testing::MakeTempFolder() + QStringLiteral("/scene.u3d");
    ASSERT_TRUE(Export({BoxModel(QStringLiteral("Box"))}).Write(path, ka::DefaultProgress()));
    const QByteArray bytes = ReadAll(path);
    const U3dFile control = ka::testing::DecodeU3d(bytes);
    ASSERT_EQ(control.meshDeclarations.size(), 1);
    EXPECT_EQ(control.baseMeshes[0].faces.size(), 12);

    // A continuation as a writer of progressive meshes starts it: the mesh's name, its chain
    // index, the resolution range it adds.
    ka::U3dBitWriter continuation;
    continuation.WriteString(control.meshDeclarations[0].name.toUtf8());
    continuation.WriteU32(control.meshDeclarations[0].chainIndex);
    continuation.WriteU32(8);
    continuation.WriteU32(12);
    ka::U3dBitWriter viewNode;
    viewNode.WriteString(QByteArrayLiteral("Camera"));
    viewNode.WriteU32(0); // no parents
    const struct
    {
        uint32_t type;
        QByteArray data;
        const char* named;
    } cases[] = {
        {block::ProgressiveMesh, continuation.Bytes(), "0xffffff3c (progressive mesh continuation)"},
        {0xFFFFFF24, viewNode.Bytes(), "0xffffff24 (view node)"},
        {0xFFFFFF99, QByteArray(8, '\0'), "0xffffff99 (unknown block type)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        QByteArray longer = bytes;
        ka::U3dBlockWriter::Append(longer, c.type, c.data);
        ExpectDecodeFailsNaming(longer, c.named);
    }
}

// A declaration whose data never comes (a mesh without its base mesh, a texture without one of its
// images) would show as an empty panel in a reader: such a file fails the decode, while the whole
// file still decodes.
TEST(U3dFileTest, DecoderFailsOnADeclarationWhoseDataIsMissing)
{
    Model model = BoxModel(QStringLiteral("Cube"));
    model.materials[0].SetSource(Material::Diffuse, Material::ColourSource(Ramp(64, 48), 0));
    const QString path = ka::testing::MakeTempFolder() + QStringLiteral("/scene.u3d");
    ASSERT_TRUE(Export({model}).Write(path, ka::DefaultProgress()));
    const QByteArray bytes = ReadAll(path);
    const U3dFile control = ka::testing::DecodeU3d(bytes);
    ASSERT_EQ(control.meshDeclarations.size(), 1);
    ASSERT_EQ(control.textures.size(), 1);

    const struct
    {
        uint32_t type;
        const char* named;
    } cases[] = {
        {block::BaseMesh, "no base mesh"},
        {block::TextureContinuation, "image 0 of texture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        QByteArray shorter;
        for (const auto& b : control.blocks) {
            if (b.type == c.type)
                continue;
            shorter += bytes.mid(int(b.offset), int(b.end - b.offset));
        }
        ASSERT_LT(shorter.size(), bytes.size());
        ExpectDecodeFailsNaming(shorter, c.named);
    }
}

} // namespace file_test
} // namespace
