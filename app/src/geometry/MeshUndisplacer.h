#pragma once

#include <QExplicitlySharedDataPointer>
#include <QSharedData>
#include <QVector>
#include <QVector3D>

class QMatrix4x4;

namespace ka {

class Mesh;
class Plane;
class QuantizedBvh;

/// \brief Moves the vertices that a displacement added back onto the surface it displaced.
///
/// A displaced mesh holds two triangulations over one vertex list: the base faces (the mesh's face
/// array) and the high-detail faces. Every vertex that no base face uses was added by the
/// displacement; once per mesh this finds where each lies on the replaced base faces and which
/// normal it has there, and afterwards writes the displaced or undisplaced positions and normals of
/// those vertices into the caller's buffers under a transform. The ray tracer builds one per mesh
/// with high-detail faces. Copies share the record, which nothing changes after construction.
class MeshUndisplacer
{
public:
    struct MovingPoint
    {
        int vertexIndex = 0;
        QVector3D displacedPosition;
        QVector3D displacedNormal;
        /// On the base surface; the displaced ones for a vertex that could not be located there.
        QVector3D position;
        QVector3D normal;
        /// The mesh has weights and this vertex's weight is exactly 0.
        bool secondTransform = false;
    };

    /// Nothing to move: the writers write nothing.
    MeshUndisplacer();
    /// Locates every added vertex of mesh; tree must be built over the mesh's base faces. The
    /// location runs as one parallel loop and gives the same result on any number of threads.
    MeshUndisplacer(const Mesh& mesh, const QuantizedBvh& tree);
    MeshUndisplacer(const MeshUndisplacer& other);
    MeshUndisplacer& operator=(const MeshUndisplacer& other);
    virtual ~MeshUndisplacer();

    int MeshId() const;
    /// Centre of the box of all the mesh's vertices; zero when nothing was replaced.
    QVector3D Centre() const;
    const QVector<MovingPoint>& MovingPoints() const;

    /// Writes every moving point's displaced position and normal, transformed by matrix (by
    /// secondMatrix for a point of weight 0 in a mesh with weights), at vertex index × stride
    /// floats. Other entries are left alone.
    bool WriteDisplaced(float* positions, int positionStride, float* normals, int normalStride,
                        const QMatrix4x4& matrix, const QMatrix4x4& secondMatrix) const;
    /// As WriteDisplaced for points whose displaced position is on or in front of the plane; the
    /// undisplaced ones for the others.
    bool WriteSplit(const Plane& plane, float* positions, int positionStride, float* normals, int normalStride,
                    const QMatrix4x4& matrix, const QMatrix4x4& secondMatrix) const;

    /// Whether the mesh holds at least one high-detail face.
    static bool HasDisplacement(const Mesh& mesh);

    /// The base faces that the high-detail faces replaced (no high-detail face has their three
    /// indices), in ascending order.
    static QVector<int> FindReplacedFaces(const Mesh& mesh);

private:
    struct Data : public QSharedData
    {
        int meshId = 0;
        QVector3D centre;
        QVector<MovingPoint> movingPoints;
        bool hasWeights = false;
    };

    bool Write(const Plane* plane, float* positions, int positionStride, float* normals, int normalStride,
               const QMatrix4x4& matrix, const QMatrix4x4& secondMatrix) const;

    QExplicitlySharedDataPointer<Data> d;
};

} // namespace ka
