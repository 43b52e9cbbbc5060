#pragma once

#include "editors/points/PositionClasses.h"
#include "editors/points/VertexFaceTable.h"
#include "geometry/primitives/AABoundingBox.h"
#include "model/FaceArray.h"

#include <QSet>
#include <QVector>
#include <QVector3D>
#include <QVector4D>

namespace ka {

class PointColourSink;

/// \brief The selection of points that both mesh editors show, with its soft fall-off.
///
/// Points within softRadius of an origin, reached across the faces, join the selection with a weight
/// from 0 at the origin to 1 at the radius; the weight is shown through an 18-colour ramp. The point
/// editor runs it over mesh vertices in scene units, the UV editor over UV points in label pixels.
/// It holds no GPU resource: the colours go to a PointColourSink.
class SoftSelection
{
public:
    /// The ramp, index 0 (weight 0, red) first; a weight w below 1 takes entry floor(18 w).
    static const QVector<QVector3D>& ColourRamp();
    static QVector3D RampColour(float weight);

    /// The points, faces (only the first three corners of a face are used) and the points' box.
    /// The face adjacency is rebuilt only when the faces change; the positions' index always.
    void SetGeometry(const QVector<QVector3D>& points, const FaceArray& faces, const AABoundingBox& bounds);
    const QVector<QVector3D>& Points() const { return m_points; }
    /// Moves the listed points; the faces, weights and selection stay, and the coincidence classes
    /// are found again when next needed.
    void MovePoints(const QVector<int>& indices, const QVector<QVector3D>& positions);

    /// Resets every weight to 1 and every colour to blue, then selects and colours from origins: with
    /// no radius the origins themselves at weight 0, else the soft selection grown from softOrigins
    /// (or, when weights holds one weight per selected point, those weights). A weights list of
    /// another length is ignored. With matchCoincident every point at a coloured point's position
    /// whose weight is not lower takes its colour too.
    void ColourSelection(const QVector<int>& origins, const QVector<float>& weightList, bool matchCoincident,
                         PointColourSink& sink, float alpha = 1.0f);
    /// Grows the rings of every origin in softOrigins and sets the selection from them.
    void ComputeSoftSelection();
    /// Every point at exactly the position of point (itself included; not a number equals nothing).
    void CoincidentVertices(int point, QSet<int>& out);
    /// weights of ring k's points = min(their weight, min(1, distance / softRadius)).
    void WeighRing(float distance, int ring);
    /// Admits and weighs every ring reachable from ring across faces whose summed distance from
    /// origin stays below softRadius.
    void GrowRing(float distance, const QVector<int>& ring, int origin);
    bool InAnyRing(int point) const;
    /// The points sharing point's position, in point order (empty for a position that is not a number
    /// or a point that does not exist).
    QVector<int> PointsAt(int point);

    float softRadius = 0.0f;
    QVector<int> softOrigins;
    QVector<int> selectedPoints;
    QVector<QVector3D> selectedPositions;
    QVector<float> weights;
    QVector<float> selectionWeights;

    /// The groups of coincident points the last growth reached, in the order reached.
    int RingCount() const { return m_ringStart.size() - 1; }
    QVector<int> Ring(int k) const;
    void ClearRings();

private:
    void IndexPositions();
    void BuildAdjacency();
    /// The members of point's coincidence class (none for a point without one).
    void Members(int point, const int*& first, int& count) const;
    void AppendRing(int point);
    void WeighRing(float distance, int first, int count);
    /// Neighbour positions of the points (one point of each), in the faces' order, into m_neighbours.
    void CollectNeighbours(const int* points, int count);
    void Grow(const int* points, int count, float distance, int origin);

    QVector<QVector3D> m_points;
    FaceArray m_faces;
    AABoundingBox m_bounds;
    bool m_positionsIndexed = false;
    bool m_adjacencyBuilt = false;
    PositionClasses m_classes;       ///< the points by exact position
    VertexFaceTable m_table;         ///< the faces around each point
    QVector<int> m_ringStart{0};     ///< ring k: m_ringPoints[m_ringStart[k] .. m_ringStart[k + 1]]
    QVector<int> m_ringPoints;
    QVector<int> m_neighbours;
    QVector<int> m_faceList;
    QVector<uchar> m_inRing;
    QVector<int> m_classStamp;
    int m_stamp = 0;
};

} // namespace ka
