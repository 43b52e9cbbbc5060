#pragma once

#include "model/core/PhysicsConstraint.h"
#include "model/core/Serialise.h"

#include <QMap>
#include <QVector>

namespace ka {

/// \brief The fold data of one die-line face: its vertices in the carton mesh, the folds on its
/// edges and its free edges.
///
/// Vertex indexes are positions in the carton mesh's vertex list, except triIndices, which count
/// from the face's first vertex. A plain value stored in the "faces" list of the carton's fold data.
class PFaceData : public Serialise
{
public:
    PFaceData() = default;
    PFaceData(const PFaceData& other) = default;
    PFaceData& operator=(const PFaceData& other) = default;

    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    /// The die-line face's ID.
    quint32 faceID = 0;
    /// Mesh indexes of every vertex of the face.
    QVector<int> faceIndexes;
    /// Per fold edge of the face (keyed by the edge's ID), the mesh indexes of the fold's vertices.
    QMap<int, QVector<int>> faceFoldIndexes;
    QMap<int, QVector<int>> baseFaceFoldIndexes;
    /// Positions, in the carton's fold records, of the folds on the face's edges.
    QVector<int> connectedFolds;
    QVector<PhysicsConstraint> faceConstraints;
    /// Straight folds (fewer than three points) and curved folds on the face and its inner faces.
    qint32 numFlatFolds = 0;
    qint32 numCurveFolds = 0;
    /// 0 for a face without curved folds, otherwise the kind (1 to 7) the curved-fold splitter gave.
    qint32 faceFoldType = 0;
    /// The face's triangles, three local indexes each.
    QVector<quint32> triIndices;
    /// Chains of the face's free (cut) edges, as mesh indexes.
    QVector<QVector<int>> edgeVertIndexes;
    /// Positions in the model's meshes of the face's front, back and side meshes; -1 none.
    qint32 frontMeshIndex = -1;
    qint32 backMeshIndex = -1;
    qint32 sideMeshIndex = -1;
    float xScale = 1.0f;
    float yScale = 1.0f;
};

} // namespace ka
