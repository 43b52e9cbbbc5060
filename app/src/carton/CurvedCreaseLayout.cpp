// Crease lines of a curved carton's folds and the layout of its faces along them.

#include "carton/CurvedFold.h"

#include "carton/PFaceData.h"
#include "carton/PFoldData.h"
#include "model/Mesh.h"
#include "model/Model.h"

namespace ka {

void LayOutCurvedCarton(Model& model, Mesh& flatMesh, const QHash<uint, float>& angleOffsets)
{
    const QVector<QVector3D>& v = model.physicsCartonMesh.vertices;
    const auto point = [&v](int index) { return index >= 0 && index < v.size() ? v[index] : QVector3D(); };
    QVector<QVector<QVector3D>> creases;
    creases.reserve(model.physicalFoldData.folds.size());
    for (const PFoldData& fold : model.physicalFoldData.folds) {
        // A straight fold's crease is its two flat end points. Interim: a curved fold (and a fold
        // of any other count, from a damaged file) is laid out as the straight line between its
        // ends until the crease twist is built.
        if (fold.foldIndexes.isEmpty())
            creases.append(QVector<QVector3D>());
        else
            creases.append({point(fold.foldIndexes.first()), point(fold.foldIndexes.last())});
    }
    for (PFaceData& face : model.physicalFoldData.faces) {
        face.faceFoldIndexes = face.baseFaceFoldIndexes;
        LayoutCurvedFace(model, flatMesh, face, angleOffsets, creases);
    }
}

void LayoutCurvedFace(const Model& model, Mesh& flatMesh, const PFaceData& face,
                      const QHash<uint, float>& angleOffsets, const QVector<QVector<QVector3D>>& creases)
{
    // Interim: see the declaration; every face keeps its flat die-line points.
    Q_UNUSED(model)
    Q_UNUSED(flatMesh)
    Q_UNUSED(face)
    Q_UNUSED(angleOffsets)
    Q_UNUSED(creases)
}

} // namespace ka
