#include "model/Model.h"

#include <QSet>

namespace ka {

void Model::RemoveUnusedMaterials()
{
    // Meshes must name a material; a model without any gets a default one.
    if (materials.isEmpty() && !meshes.isEmpty())
        materials.append(Material());
    const quint32 count = quint32(materials.size());
    QSet<quint32> used;
    for (Mesh& mesh : meshes) {
        if (mesh.materialIndex >= count)
            mesh.materialIndex = count - 1;
        used.insert(mesh.materialIndex);
    }
    for (int m = materials.size() - 1; m >= 0; --m) {
        if (used.contains(quint32(m)))
            continue;
        for (Mesh& mesh : meshes) {
            if (mesh.materialIndex > quint32(m))
                --mesh.materialIndex;
        }
        for (MissingTexture& missing : missingTextures) {
            if (missing.materialIndex > m)
                --missing.materialIndex;
        }
        materials.removeAt(m);
    }
}

} // namespace ka
