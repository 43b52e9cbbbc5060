// Builds the material editor's preview model (":/resource/matpreviewmodel.mdl"): a UV sphere with
// one texture-coordinate set, so every channel of a material (textures, bump, holographic) has
// something to show on. The build runs it and compiles the result in.
//
//     zuno_make_preview_model OUTPUT.mdl

#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdio>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kRadius = 60.0f;
constexpr int kRings = 48;
constexpr int kSegments = 96;

ka::Model BuildSphere()
{
    ka::Mesh mesh;
    QVector<QVector3D> uvs;
    for (int ring = 0; ring <= kRings; ++ring) {
        const float v = float(ring) / kRings;
        const float theta = v * kPi;
        // The inclusive bound repeats the first column at the seam, where u is 1 instead of 0, so
        // the last segment does not run the texture backwards. With both poles counted as rings
        // this gives 49 * 97 = 4753 vertices.
        for (int segment = 0; segment <= kSegments; ++segment) {
            const float u = float(segment) / kSegments;
            const float phi = u * 2.0f * kPi;
            // Unit length by construction with the poles on the y axis, so it serves as the normal
            // and, scaled by the radius, as the position.
            const QVector3D normal(std::sin(theta) * std::sin(phi), std::cos(theta), std::sin(theta) * std::cos(phi));
            mesh.vertices.append(normal * kRadius);
            mesh.normals.append(normal);
            // The texture coordinate spans 0 to 2 around and 0 to 1 from pole to pole. The equator
            // is twice as long as a meridian, so a unit square of texture stays square there.
            uvs.append(QVector3D(u * 2.0f, 1.0f - v, 0.0f));
        }
    }
    QVector<uint> triangles;
    const int row = kSegments + 1;
    for (int ring = 0; ring < kRings; ++ring) {
        for (int segment = 0; segment < kSegments; ++segment) {
            // Corners a and b lie on this ring, c and d below them on the next: ring 1, segment 0
            // gives 97, 98, 194, 195. Both triangles run counter-clockwise seen from outside.
            const uint a = uint(ring * row + segment), b = a + 1, c = a + uint(row), d = c + 1;
            // At the first ring a and b meet in the pole, at the last c and d do, so the triangle
            // that would have no area is left out. That leaves 2 * 96 * 47 = 9024 triangles.
            if (ring > 0)
                triangles << a << c << b;
            if (ring < kRings - 1)
                triangles << b << c << d;
        }
    }
    mesh.textureCoords = {uvs};
    mesh.numUVComponents = {2, 0};
    mesh.faces.SetTriangles(triangles.constData(), triangles.size() / 3);
    mesh.primitiveTypes = 4;
    mesh.materialIndex = 0;

    ka::Model model;
    model.meshes = {mesh};
    ka::Node root;
    root.parent = -1;
    // An index into the nodes list assembled below, so the order there matters.
    root.children = {1};
    root.baseArtworkIndex = -1;
    ka::Node sphere;
    sphere.name = QStringLiteral("Sphere");
    sphere.parent = 0;
    sphere.meshes = {0};
    sphere.baseArtworkIndex = -1;
    model.nodes = {root, sphere};
    model.rootNode = 0;
    model.materials = {ka::Material(false, false)};
    model.ComputeTangents(1, 0);
    return model;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zuno_make_preview_model OUTPUT.mdl\n");
        return 2;
    }
    try {
        // The sphere is built inside the try too, so an exception from either step ends in exit
        // code 1.
        ka::SaveSingleObject(QString::fromLocal8Bit(argv[1]), BuildSphere());
    } catch (const ka::Exception& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.Message()));
        return 1;
    }
    return 0;
}
