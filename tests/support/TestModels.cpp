#include "support/TestModels.h"

#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Node.h"

#include <QVector2D>

namespace ka::testing {

ka::Model BoxModel(const QVector3D& size, const QVector3D& centre, const QColor& diffuse, const QColor& specular)
{
    ka::Mesh mesh;
    const QVector3D axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a) {
        for (float sign : {1.0f, -1.0f}) {
            const QVector3D n = sign * axes[a];
            const QVector3D u = axes[(a + 1) % 3] * sign;
            const QVector3D v = axes[(a + 2) % 3];
            const uint first = uint(mesh.vertices.size());
            for (const QVector2D corner : {QVector2D(-1, -1), QVector2D(1, -1), QVector2D(1, 1), QVector2D(-1, 1)}) {
                mesh.vertices.append(centre + 0.5f * size * (n + corner.x() * u + corner.y() * v));
                mesh.normals.append(n);
            }
            mesh.faces.AddTriangle(first, first + 1, first + 2);
            mesh.faces.AddTriangle(first, first + 2, first + 3);
        }
    }
    mesh.primitiveTypes = 4;
    ka::Model model;
    model.meshes = {mesh};
    ka::Material material;
    material.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(diffuse));
    material.SetSource(ka::Material::Specular, ka::Material::ColourSource(specular));
    material.SetSource(ka::Material::Shininess, ka::Material::ColourSource(0.3f));
    model.materials = {material};
    ka::Node root;
    root.meshes = {0};
    model.nodes = {root};
    model.rootNode = 0;
    return model;
}

} // namespace ka::testing
