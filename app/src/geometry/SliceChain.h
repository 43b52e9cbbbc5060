#pragma once

#include "geometry/primitives/AABoundingBox.h"
#include "model/core/Plane.h"

#include <QHash>
#include <QList>
#include <QMatrix4x4>
#include <QVector>
#include <QVector2D>
#include <QVector3D>

namespace ka {

class Model;

// Plane cuts through the meshes that carry a label, turned into ordered curves across the
// surface: the distortion grid uses them to find where evenly spaced positions lie on a curved
// pack and which artwork position (texture coordinate) sits there. Everything is expressed in the
// label view frame, a rotation that turns the label's surface normal to +Z and its upward
// direction to +Y; planes are given in that frame. Nothing here fails: missing results are
// records marked absent or not found.

/// One point where a triangle's edge crosses the plane: the mesh's vertex indices of the edge's
/// first and second vertex in the triangle's own order. A vertex lying exactly on the plane counts
/// as lying on its positive side.
struct SliceCrossing
{
    QVector3D position;
    QVector2D textureCoordinate;
    int first = 0;
    int second = 0;
};

/// The crossings of one triangle (normally two, at most three); its segment runs from the first
/// crossing to the last.
struct FaceCut
{
    QList<SliceCrossing> crossings;
    int face = 0;
};

/// Where an end of a chain comes back onto the chain (a cut all round a bottle or can).
struct ChainClosure
{
    QVector3D position;
    QVector2D textureCoordinate;
    /// The face cut of the chain on which the end lands.
    int index = 0;
    bool found = false;
};

/// Face cuts linked through shared edges into one curve. seedIndex is the position of the face
/// cut the chain grew from; -1 marks a chain that does not exist.
struct SliceChain
{
    QList<FaceCut> cuts;
    int seedIndex = -1;
    ChainClosure front;
    ChainClosure back;
};

/// A point on a chain; one that was not found has zero position and coordinate.
struct ChainSample
{
    QVector3D position;
    QVector2D textureCoordinate;
    bool found = false;
};

/// A point of a walk along a chain, with the unit direction it was walked in.
struct ChainPathPoint
{
    QVector3D position;
    QVector3D direction;
    QVector2D textureCoordinate;
};

/// Cuts the triangles of the carrying nodes that lie near the plane (the model's box cut by the
/// plane, widened by 1) with the plane; one face cut per crossed triangle. Meshes without
/// texture coordinates carry no artwork and are left out.
QList<FaceCut> SliceModel(Model& model, const QVector<int>& nodeIds, const AABoundingBox& modelBox,
                          const Plane& plane, const QMatrix4x4& frame, const QHash<int, QMatrix4x4>& worldTransforms);

/// Grows a chain from the face cut nearest point (among those whose texture segment lies within
/// 0.25 of textureCoordinate, when one is given) through the face cuts sharing its end edges.
SliceChain BuildSliceChain(const QList<FaceCut>& slice, const QVector3D& point);
SliceChain BuildSliceChain(const QList<FaceCut>& slice, const QVector3D& point, const QVector2D& textureCoordinate);

/// Where the front (end 0, endIndex 0) or back (end 1, endIndex n - 1) end of the chain comes
/// back within 0.25 of a face cut more than three positions away; not found otherwise.
ChainClosure FindChainClosure(const SliceChain& chain, int endIndex, int end);

/// For each plane, where the chain first crosses it searching outwards from the seed (through the
/// closures of a closed chain); exactly one sample per plane.
QVector<ChainSample> IntersectChainWithPlanes(const SliceChain& chain, const QVector<Plane>& planes);

/// count points at equal distances along the chain, spanning length, centred where the seed face
/// cut meets startPlane and ordered along the plane's normal. An open chain that is too short is
/// padded with copies of its end. An absent chain gives no points.
QVector<ChainPathPoint> WalkChainPath(float length, const SliceChain& chain, const Plane& startPlane, int count);

/// The same walk as samples: a side that runs off an open chain is padded with samples not found
/// and ends with one found sample at the chain's end. An absent chain gives count samples not
/// found.
QVector<ChainSample> WalkChainSamples(float length, const SliceChain& chain, const Plane& startPlane, int count);

} // namespace ka
