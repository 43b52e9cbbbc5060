#pragma once

// Meshes, materials and an owner's target shared by the scene renderer suites.

#include "gl/FrameBuffer.h"
#include "gl/RenderContext.h"
#include "gl/SceneRenderer.h"
#include "gl/Texture.h"
#include "gl/Viewport.h"
#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"

#include "support/GLTestFixture.h"

#include <QColor>
#include <QSettings>

#include <cmath>

namespace {

using ka::Material;
using ka::Mesh;
using ka::SceneRenderer;

/// A grid of n x n quads (two triangles each) over x, y in [-s, s] at depth z, facing +z, with
/// normals and one coordinate set.
inline Mesh PassGrid(float s, float z, int n = 1)
{
    Mesh mesh;
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            const float u = float(i) / float(n);
            const float v = float(j) / float(n);
            mesh.vertices.append({-s + 2 * s * u, -s + 2 * s * v, z});
            mesh.normals.append({0, 0, 1});
        }
    }
    QVector<QVector3D> uv;
    for (const QVector3D& p : mesh.vertices)
        uv.append({(p.x() + s) / (2 * s), (p.y() + s) / (2 * s), 0});
    mesh.textureCoords = {uv};
    mesh.numUVComponents = {2};
    mesh.primitiveTypes = 4;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const uint a = uint(j * (n + 1) + i);
            mesh.faces.AddTriangle(a, a + 1, a + uint(n) + 2);
            mesh.faces.AddTriangle(a, a + uint(n) + 2, a + uint(n) + 1);
        }
    }
    return mesh;
}

/// A unit sphere of rings x segments quads around centre.
inline Mesh PassSphere(const QVector3D& centre, float r, int rings = 12, int segments = 16)
{
    Mesh mesh;
    QVector<QVector3D> uv;
    for (int j = 0; j <= rings; ++j) {
        const double theta = M_PI * j / rings;
        for (int i = 0; i <= segments; ++i) {
            const double phi = 2 * M_PI * i / segments;
            const QVector3D n(float(std::sin(theta) * std::cos(phi)), float(std::cos(theta)),
                              float(std::sin(theta) * std::sin(phi)));
            mesh.vertices.append(centre + r * n);
            mesh.normals.append(n);
            uv.append({float(i) / segments, float(j) / rings, 0});
        }
    }
    mesh.textureCoords = {uv};
    mesh.numUVComponents = {2};
    mesh.primitiveTypes = 4;
    for (int j = 0; j < rings; ++j) {
        for (int i = 0; i < segments; ++i) {
            const uint a = uint(j * (segments + 1) + i);
            const uint b = a + uint(segments) + 1;
            mesh.faces.AddTriangle(a, a + 1, b + 1);
            mesh.faces.AddTriangle(a, b + 1, b);
        }
    }
    return mesh;
}

/// A box of half size h: six faces of one quad each, outward normals, coordinates per face.
inline Mesh PassBox(float h)
{
    Mesh mesh;
    QVector<QVector3D> uv;
    const QVector3D axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a) {
        for (float sign : {1.0f, -1.0f}) {
            const QVector3D n = axes[a] * sign;
            const QVector3D t = axes[(a + 1) % 3] * sign;
            const QVector3D b = QVector3D::crossProduct(n, t);
            const uint first = uint(mesh.vertices.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners) {
                mesh.vertices.append(h * (n + c[0] * t + c[1] * b));
                mesh.normals.append(n);
                uv.append({(c[0] + 1) / 2, (c[1] + 1) / 2, 0});
            }
            mesh.faces.AddTriangle(first, first + 1, first + 2);
            mesh.faces.AddTriangle(first, first + 2, first + 3);
        }
    }
    mesh.textureCoords = {uv};
    mesh.numUVComponents = {2};
    mesh.primitiveTypes = 4;
    return mesh;
}

/// A matte material of colour c (no specular, no shine), opaque or with opacity a.
inline Material PassMatte(const QColor& c, float opacity = 1.0f)
{
    Material m(opacity < 1.0f);
    m.SetSource(Material::Diffuse, Material::ColourSource(c));
    m.SetSource(Material::Specular, Material::ColourSource(Qt::black));
    m.SetSource(Material::Shininess, Material::ColourSource(0.0f));
    if (opacity < 1.0f)
        m.SetSource(Material::Opacity, Material::ColourSource(opacity));
    return m;
}

/// A root with one child node per mesh; mesh i uses material i.
inline ka::Model PassScene(const QVector<Mesh>& meshes, const QVector<Material>& materials)
{
    ka::Model model;
    model.meshes = meshes;
    model.materials = materials;
    model.nodes.append(ka::Node());
    model.rootNode = 0;
    for (int i = 0; i < meshes.size(); ++i) {
        model.meshes[i].materialIndex = quint32(i);
        ka::Node child;
        child.meshes = {quint32(i)};
        child.parent = 0;
        model.nodes[0].children.append(quint32(model.nodes.size()));
        model.nodes.append(child);
    }
    return model;
}

class SceneTargetFixture : public ka::testing::GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        QSettings().setValue(QStringLiteral("Preferences/3DOptions/CompressTextures"), false);
    }
    void TearDown() override
    {
        QSettings().remove(QStringLiteral("Preferences/3DOptions/CompressTextures"));
        ka::RenderContext::UseProgram({});
        while (ka::RenderContext::GetFrameBuffer())
            ka::RenderContext::PopFrameBuffer();
        GLTestFixture::TearDown();
    }

    /// An owner's target of size x size: colour 0 a 2D RGBA8 texture, colour 1 a 2D texture for
    /// normals, the depth a float rectangle texture; pushed, viewport set, identity matrices.
    void PushTarget(int size)
    {
        m_target = ka::FrameBuffer::Create();
        m_target->AttachTexture(ka::Texture::Make(size, size, 2, 0, 0), 0, 0);
        m_target->AttachTexture(ka::Texture::Make(size, size, 2, 0, 0), 1, 0);
        m_target->AttachTexture(ka::Texture::Make(size, size, 8, 0, ka::Texture::Rectangle), 5, 0);
        ka::RenderContext::PushFrameBuffer(m_target);
        ka::RenderContext::SetViewport(QRect(0, 0, size, size));
        for (int type : {ka::RenderContext::Projection, ka::RenderContext::View, ka::RenderContext::Model})
            ka::RenderContext::SetMatrix(type, QMatrix4x4());
        m_size = size;
    }

    /// Frame inputs whose three environment maps are one grey cube.
    SceneRenderer::SceneFrame ConstantFrame(int grey)
    {
        QImage cross(64, 48, QImage::Format_RGB32);
        cross.fill(QColor(grey, grey, grey));
        SceneRenderer::SceneFrame frame;
        frame.inputs.ambientSpecular = ka::Texture::MakeCubeFromCross(cross, 0, 32);
        frame.inputs.ambientDiffuse = frame.inputs.ambientSpecular;
        frame.inputs.background = frame.inputs.ambientSpecular;
        frame.inputs.diffuseBrightness = 0.1f;
        frame.viewport = ka::Viewport(QRect(0, 0, m_size, m_size), QRect(0, 0, m_size, m_size), {}, 0);
        return frame;
    }

    QImage Draw(SceneRenderer& renderer, const ka::Model& model, SceneRenderer::SceneFrame& frame,
                const QColor& clear = QColor(0, 0, 0, 255))
    {
        ka::RenderContext::ClearColour(0, clear);
        ka::RenderContext::ClearDepth(1.0f);
        frame.frameId += 1;
        renderer.DrawScene(&model, 1, frame);
        return ReadPixels(m_size, m_size);
    }

    QSharedPointer<ka::FrameBuffer> m_target;
    int m_size = 0;
};

} // namespace
