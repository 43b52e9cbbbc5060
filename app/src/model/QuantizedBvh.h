#pragma once

#include "geometry/primitives/AABoundingBox.h"

#include <QSharedData>
#include <QSharedDataPointer>
#include <QVector>
#include <QVector3D>

#include <array>

namespace ka {

class Mesh;
class Progress;

/// One node of the quantised tree: a 16-bit box (minima even, maxima odd) and either the face index
/// of a leaf or, for an internal node, minus the number of nodes of its subtree (itself included),
/// so that a walk skips the whole subtree by adding that count to its position.
struct QuantizedBvhNode
{
    quint16 quantizedMin[3];
    quint16 quantizedMax[3];
    qint32 faceOrEscape;

    bool IsLeaf() const { return faceOrEscape >= 0; }
    /// Number of nodes of the subtree rooted here (1 for a leaf).
    int SubtreeSize() const { return faceOrEscape >= 0 ? 1 : -faceOrEscape; }
};

/// A subtree of at most 128 nodes with its quantised box, recorded while building.
struct QuantizedBvhSubtree
{
    quint16 quantizedMin[3];
    quint16 quantizedMax[3];
    qint32 rootIndex;
    qint32 size;
};

/// The shared data of a quantised tree.
class QuantizedBvhData : public QSharedData
{
public:
    /// Box of the input points (or the bounds the builder was given).
    AABoundingBox rawBounds;
    /// The raw bounds inflated by 0.1 on every side: the range mapped onto 0..65533.
    AABoundingBox quantizationBounds;
    /// Per axis 65533 / (qmax - qmin).
    float factors[3] = {0.0f, 0.0f, 0.0f};
    /// One node per face while building; empty in a finished tree.
    QVector<QuantizedBvhNode> leafNodes;
    /// The tree, depth first, left subtree before right subtree.
    QVector<QuantizedBvhNode> nodes;
    QVector<QuantizedBvhSubtree> subtreeHeaders;
    qint64 leafCount = 0;
    qint64 nodeCount = 0;
};

/// \brief Static bounding-volume hierarchy over the faces of one mesh, in the mesh's own space.
///
/// Answers which faces have boxes that meet a box, a segment or a box swept along a segment; the
/// answers are face indices and the exact triangle tests are left to the caller. Node boxes are
/// quantised to 16 bits conservatively (minima round down, maxima up), so a query never misses a
/// face whose real box it meets, but may report faces that only come close. Nodes are stored depth
/// first with escape counts, so queries walk the array forward without a stack. Face indices come
/// back in the order of the node array.
///
/// The tree is built once and never changed; copies share the data (atomically counted), and a
/// built tree may be queried from several threads at once.
class QuantizedBvh
{
public:
    using QuantizedPoint = std::array<quint16, 3>;

    /// An empty tree: no nodes, empty bounds, every query finds nothing.
    QuantizedBvh();

    /// Builds over the mesh's own vertices and faces. A valid bounds becomes the raw bounds as
    /// given; an empty one (what callers pass) makes the raw bounds the box of all vertices.
    QuantizedBvh(const Mesh& mesh, const AABoundingBox& bounds, Progress& progress);

    /// The same over faces (any face list with FaceCount(-1), FaceVertexCount(i) and Face(i), as
    /// ka::FaceArray has) whose indices refer to vertices, for positions other than the mesh's own
    /// (the blended positions a model shows).
    template <class FaceList>
    QuantizedBvh(const QVector<QVector3D>& vertices, const FaceList& faces, const AABoundingBox& bounds,
                 Progress& progress)
    {
        Build(vertices, faces.FaceCount(-1), &ReadFace<FaceList>, &faces, bounds, progress);
    }

    QuantizedBvh(const QuantizedBvh& other);
    QuantizedBvh& operator=(const QuantizedBvh& other);
    ~QuantizedBvh();

    /// Appends every face whose leaf box overlaps box (quantised test; box's flag is not looked
    /// at). hits is not cleared first; returns whether hits is non-empty afterwards.
    bool FindOverlapping(const AABoundingBox& box, QVector<int>& hits) const;
    /// BoxCast with a box of half-size 0.01 on every axis.
    bool RayTest(const QVector3D& from, const QVector3D& to, QVector<int>& hits) const;
    /// Clears hits, then lists every face whose leaf box, widened by box (corners relative to the
    /// moving point), is crossed by the segment from from to to. Returns whether any was found.
    bool BoxCast(const QVector3D& from, const QVector3D& to, const AABoundingBox& box, QVector<int>& hits) const;

    /// The raw bounds (not inflated).
    const AABoundingBox& Bounds() const;

    QuantizedPoint QuantizePoint(const QVector3D& p, bool isMax) const;
    /// As QuantizePoint, after clamping p into the quantisation bounds (used for query boxes).
    QuantizedPoint QuantizePointClamped(const QVector3D& p, bool isMax) const;
    QVector3D UnquantizePoint(const quint16* q) const;

    /// The nodes written (depth first); queries walk exactly these.
    const QVector<QuantizedBvhNode>& Nodes() const { return d->nodes; }
    const QVector<QuantizedBvhSubtree>& SubtreeHeaders() const { return d->subtreeHeaders; }
    qint64 NodeCount() const { return d->nodeCount; }
    qint64 LeafCount() const { return d->leafCount; }

private:
    /// Hands out face i of the list given as context: its first index, and its vertex count (-1
    /// for a face that does not exist).
    using FaceReader = const uint* (*)(const void* context, int face, int& vertexCount);

    template <class FaceList>
    static const uint* ReadFace(const void* context, int face, int& vertexCount)
    {
        const FaceList& faces = *static_cast<const FaceList*>(context);
        vertexCount = faces.FaceVertexCount(face);
        return faces.Face(face);
    }

    void Build(const QVector<QVector3D>& vertices, int faceCount, FaceReader readFace, const void* context,
               const AABoundingBox& bounds, Progress& progress);

    QSharedDataPointer<QuantizedBvhData> d;
};

} // namespace ka
