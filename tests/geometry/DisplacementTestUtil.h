#pragma once

// Meshes, images, UV sources and progress sinks for the displacement tests and their benchmark.

#include "geometry/MeshDisplacer.h"
#include "model/Mesh.h"
#include "model/Progress.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <random>

namespace ka::testing {

/// UVs from a mesh's first texture channel, corner by corner.
class ChannelUVs : public ka::MeshDisplacer::DisplacementUV
{
public:
    explicit ChannelUVs(const ka::Mesh& mesh, bool clamp = true) : m_mesh(&mesh), m_clamp(clamp) {}
    QVector<QVector3D> FaceUVs(int, const int* v) const override
    {
        const auto& uv = m_mesh->textureCoords[0];
        return {uv[v[0]], uv[v[1]], uv[v[2]]};
    }
    bool ClampToEdge() const override { return m_clamp; }
    int SourceKind() const override { return 2; }

private:
    const ka::Mesh* m_mesh;
    bool m_clamp;
};

/// A flat rectangle in z = 0 from (0, 0) to (size, size) cut into cells × cells squares of two
/// triangles each (counter-clockwise from +z), normals +z, UVs 0..1 in channel 0.
inline ka::Mesh GridPlane(float size, int cells)
{
    ka::Mesh mesh;
    mesh.name = QStringLiteral("Plane");
    mesh.primitiveTypes = 4;
    mesh.numUVComponents = {2};
    mesh.textureCoords.resize(1);
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
            const float u = float(i) / float(cells), v = float(j) / float(cells);
            mesh.vertices.append(QVector3D(u * size, v * size, 0.0f));
            mesh.normals.append(QVector3D(0, 0, 1));
            mesh.textureCoords[0].append(QVector3D(u, v, 0.0f));
        }
    const auto at = [cells](int i, int j) { return uint(j * (cells + 1) + i); };
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            mesh.faces.AddTriangle(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            mesh.faces.AddTriangle(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    return mesh;
}

/// A black square image with a white disc; centre and radius in pixels.
inline QImage DiscImage(int size, float cx, float cy, float radius)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(cx, cy), radius, radius);
    return image;
}

/// Answers cancelled() with true from its limit-th question on (counting from 1).
class CancelAfter : public ka::Progress
{
public:
    explicit CancelAfter(int limit) : m_limit(limit) {}
    bool cancelled() const override { return ++m_asked >= m_limit; }

private:
    int m_limit;
    mutable int m_asked = 0;
};

/// A gently waving height field of cells × cells squares (two triangles each) with its vertices
/// jittered in the plane, so edge lengths vary; spacing in millimetres.
inline ka::Mesh WavySheet(int cells, float spacing, unsigned seed)
{
    ka::Mesh mesh = GridPlane(float(cells) * spacing, cells);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> jitter(-0.3f * spacing, 0.3f * spacing);
    const float size = float(cells) * spacing;
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
            QVector3D& p = mesh.vertices[j * (cells + 1) + i];
            if (i > 0 && i < cells && j > 0 && j < cells)
                p += QVector3D(jitter(rng), jitter(rng), 0.0f);
            const float a = 6.2831853f * p.x() / size, b = 6.2831853f * p.y() / size;
            p.setZ(0.05f * size * std::sin(a) * std::cos(b));
            const QVector3D n(-0.05f * 6.2831853f * std::cos(a) * std::cos(b),
                              0.05f * 6.2831853f * std::sin(a) * std::sin(b), 1.0f);
            mesh.normals[j * (cells + 1) + i] = n.normalized();
        }
    return mesh;
}

} // namespace ka::testing
