#pragma once

#include <QRectF>
#include <QVector>
#include <QVector2D>
#include <QVector3D>

namespace ka {

class MeshTopology;
class Model;

/// One membrane vertex a label reaches, for the mesh vertices of one node key it stands for.
struct UnwrappedVertex
{
    /// The clone source of the node, or its id (`ka::Node::Key`).
    int nodeKey = 0;
    /// Entry i: vertex vertexIndices[i] of the mesh with id meshIds[i]. A node's meshes number their
    /// vertices each from 0, so the index alone would not say which mesh it belongs to.
    QVector<int> vertexIndices;
    QVector<int> meshIds;
    /// In the label's plane, world units from the label's origin.
    QVector2D position;
};

/// \brief Lays a label over its membrane and returns its two coordinate sets, per reached
/// membrane vertex and node key: one per half of the wrap, each wherever its half reaches, the
/// first the half that lies underneath where the label reaches round onto itself (both sets hold
/// a vertex there, and along the line between the halves, where they agree).
///
/// The wrap is the membrane's own (`ka::MeshTopology::WrapLabel`, through `ka::LabelSurfaceMapping`),
/// so exports and the view place labels alike. Both sets are empty when the origin face is not a
/// usable triangle. originFace counts from the first face of the origin's mesh (of id originMeshId).
QVector<QVector<UnwrappedVertex>> UnwrapLabel(const Model& model, MeshTopology& membrane, const QVector3D& surfacePoint,
                                              const QVector3D& up, float width, float height, int originNodeId,
                                              int originMeshId, int originFace, const QRectF& clipRegion,
                                              bool overlapRight);

} // namespace ka
