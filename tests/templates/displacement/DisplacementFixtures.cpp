#include "templates/displacement/DisplacementFixtures.h"

#include "support/LayerRasters.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>

namespace ka::testing {

QImage FlatImage(int size, int grey)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(QColor(grey, grey, grey));
    return image;
}

QImage SquareImage(int size, float from, float to)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    const int a = int(std::lround(from * size));
    const int b = int(std::lround(to * size));
    painter.fillRect(QRect(a, a, b - a, b - a), Qt::white);
    return image;
}

Material BumpMaterial(const QImage& image, int textureType, float scale, bool enabled)
{
    Material material(false, false);
    // A light board colour, so that the relief shows in the previews.
    Material::ColourSource diffuse = material.Source(0);
    diffuse.SetColour(QColor(225, 210, 180));
    material.SetSource(0, diffuse);
    Material::ColourSource bump = material.Source(Material::Bump);
    bump.SetTexture(image, textureType);
    bump.textureenabled = enabled;
    bump.SetHeightmapScale(scale);
    material.SetSource(Material::Bump, bump);
    return material;
}

Layer BumpLayer(const QImage& image, const QRectF& bounds, float scale, bool back)
{
    Layer layer(QStringLiteral("Emboss"), Layer::EffectLayer);
    LayerArtwork art;
    art.artwork = CompressedArgb(image);
    art.numcolors = 4;
    art.rasterWidth = quint32(image.width());
    art.rasterHeight = quint32(image.height());
    art.artBounds = bounds;
    art.renderType = 0;
    layer.frontLayerArt = {art};
    if (back)
        layer.backLayerArt = {art};
    Material::ColourSource bump = layer.effectMaterial.Source(Material::Bump);
    bump.SetHeightmapScale(scale);
    layer.effectMaterial.SetSource(Material::Bump, bump);
    return layer;
}

Model NodesModel(const QVector<Mesh>& meshes, const QVector<int>& materialIndices)
{
    Model model;
    Node root;
    root.name = QStringLiteral("Root");
    model.nodes.append(root);
    model.rootNode = 0;
    for (int i = 0; i < meshes.size(); ++i) {
        Mesh mesh = meshes[i];
        mesh.materialIndex = quint32(materialIndices.value(i, 0));
        model.meshes.append(mesh);
        Node node;
        node.name = QStringLiteral("Node %1").arg(i);
        node.parent = 0;
        node.meshes = {quint32(i)};
        model.nodes.append(node);
        model.nodes[0].children.append(quint32(model.nodes.size() - 1));
    }
    return model;
}

Mesh PlaneGrid(float size, int cells)
{
    Mesh mesh;
    mesh.name = QStringLiteral("Plane");
    mesh.primitiveTypes = 4;
    mesh.numUVComponents = {2};
    mesh.textureCoords.resize(1);
    for (int j = 0; j <= cells; ++j) {
        for (int i = 0; i <= cells; ++i) {
            const float u = float(i) / float(cells);
            const float v = float(j) / float(cells);
            mesh.vertices.append(QVector3D(u * size, v * size, 0.0f));
            mesh.normals.append(QVector3D(0, 0, 1));
            mesh.textureCoords[0].append(QVector3D(u, v, 0.0f));
        }
    }
    const auto at = [cells](int i, int j) { return uint(j * (cells + 1) + i); };
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            mesh.faces.AddTriangle(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            mesh.faces.AddTriangle(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    }
    return mesh;
}

::testing::AssertionResult MeshIsSound(const Mesh& mesh)
{
    const int n = mesh.vertices.size();
    if (mesh.normals.size() != n)
        return ::testing::AssertionFailure() << "normals " << mesh.normals.size() << " for " << n;
    if (!mesh.tangents.isEmpty() && mesh.tangents.size() != n)
        return ::testing::AssertionFailure() << "tangents " << mesh.tangents.size();
    if (!mesh.bitangents.isEmpty() && mesh.bitangents.size() != n)
        return ::testing::AssertionFailure() << "bitangents " << mesh.bitangents.size();
    for (const QVector<QVector3D>& channel : mesh.textureCoords) {
        if (channel.size() != n)
            return ::testing::AssertionFailure() << "texture channel " << channel.size();
    }
    for (const FaceArray* faces : {&mesh.faces, &mesh.facesHD}) {
        for (int f = 0; f < faces->FaceCount(-1); ++f) {
            for (int k = 0; k < faces->FaceVertexCount(f); ++k) {
                if (faces->Face(f)[k] >= uint(n))
                    return ::testing::AssertionFailure() << "face " << f << " names vertex " << faces->Face(f)[k];
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        const QVector3D& p = mesh.vertices[i];
        const QVector3D& q = mesh.normals[i];
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(p.z()) || !std::isfinite(q.x()) ||
            !std::isfinite(q.y()) || !std::isfinite(q.z()))
            return ::testing::AssertionFailure() << "vertex " << i << " not finite";
    }
    return ::testing::AssertionSuccess();
}

} // namespace ka::testing
