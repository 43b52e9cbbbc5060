#pragma once

#include "model/LabelMeshes.h"

#include <QRectF>
#include <QVector>
#include <QVector2D>
#include <QVector3D>

namespace ka {

class MeshTopology;

/// Where a point lands after moving across a label's membrane.
struct MembraneWalkResult
{
    /// False when no unfolded face holds the point reached; the other members are then unset.
    bool found = false;
    /// Counted from the first face of the start node's mesh, as faceIndex is.
    int face = -1;
    /// Barycentric weights of the point in that face.
    float b0 = 0.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
};

/// \brief Moving points over the surface a label is wrapped on.
class LabelMembrane
{
public:
    /// Moves a point lying on the membrane by step (x along the label's width direction, y along
    /// up, in label units) across its triangles, unfolding them as a label laid there would be.
    static MembraneWalkResult Walk(MeshTopology& membrane, const QVector3D& surfacePoint, const QVector3D& up,
                                   int nodeId, int faceIndex, const QVector2D& step);
};

/// Lays a label of width x height onto its membrane, centred on the origin point of the node's
/// face with its y axis following up, and returns the two coordinate sets (left and right half,
/// in the order the overlap flag gives): per reached vertex the nodes and vertex indices it
/// stands for and its label-space point from the label's centre. region is the label's clip
/// region (all zero: the whole label). Both sets are empty when the origin face is not a usable
/// triangle. The normal is not needed by the unwrap, which takes it from the face.
QVector<QVector<LabelLayoutPoint>> LabelSurfaceMapping(MeshTopology& membrane, float width, float height,
                                                       const QVector3D& origin, const QVector3D& normal,
                                                       const QVector3D& up, int nodeId, int faceIndex,
                                                       const QRectF& region, bool overlapRight);

} // namespace ka
