#pragma once

// The two ways the displacement template places a mesh's triangles on the height image.

#include "geometry/MeshDisplacer.h"
#include "model/LabelMeshes.h"

#include <QHash>
#include <QVector>
#include <QVector3D>

namespace ka {

class FaceArray;

/// \brief Coordinates from the mesh's own last texture channel, where base artwork and material
/// textures are mapped.
///
/// With seam correction a triangle running against the mesh's majority UV winding (one that
/// straddles the seam of a wrapped mapping) has its u of 0 taken as 1 and of 1 as 0; with mirror
/// u becomes 1 - u (the back of a carton face).
class DisplacementUVSourceBaseLabel : public MeshDisplacer::DisplacementUV
{
public:
    DisplacementUVSourceBaseLabel(bool seamCorrection, bool mirror);

    /// Takes the channel and counts the faces' windings. Done once, before the first displacement.
    void Setup(const FaceArray& faces, const QVector<QVector3D>& channel);
    /// Empty when a vertex index lies outside the channel (a mesh without one gives none).
    QVector<QVector3D> FaceUVs(int faceIndex, const int* faceVertices) const override;
    bool ClampToEdge() const override { return !m_seamCorrection; }
    int SourceKind() const override { return 1; }

    int Orientation() const { return m_orientation; }
    /// (vc - va)(uc + ua) + (vb - vc)(ub + uc) + (va - vb)(ua + ub): below 0 for one winding.
    static float WindingSign(const QVector3D& a, const QVector3D& b, const QVector3D& c);

private:
    QVector<QVector3D> m_uvs;
    int m_orientation = 0;
    bool m_seamCorrection;
    bool m_mirror;
};

/// \brief Coordinates of an ordinary placed label on one mesh of one node, as the exporter
/// computes them per vertex; reverse negates u for the back of a carton face.
class DisplacementUVSourceLabelUVs : public MeshDisplacer::DisplacementUV
{
public:
    DisplacementUVSourceLabelUVs(const QHash<int, LabelCoordinateEntry>& vertexUVs, bool reverse);

    /// Empty unless all three vertices have a label coordinate.
    QVector<QVector3D> FaceUVs(int faceIndex, const int* faceVertices) const override;
    bool ClampToEdge() const override { return true; }
    int SourceKind() const override { return 2; }

private:
    QHash<int, LabelCoordinateEntry> m_vertexUVs;
    bool m_reverse;
};

} // namespace ka
