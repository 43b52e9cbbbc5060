#pragma once

#include "shrink/SealedShrinkwrapLine.h"
#include "shrink/Shrinkwrap.h"

#include <QLineF>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QVector2D>
#include <QVector3D>
#include <QVector>

namespace ka {

/// \brief The flat, two-sided membrane of a sealed shrink bag while it is only designed: the bag
/// outline, its seal flange and the holes cut in the flange, without any simulation.
///
/// The bag area carries u = 0.1 and the flange u = 0, so the film drawing shows the flange more
/// opaque than the label area. Copies share their arrays until one of them changes.
class SealedShrinkwrapNoPhysics : public Shrinkwrap
{
public:
    struct MembraneData : QSharedData
    {
        /// Front layer first, then the back layer in the same order.
        QVector<QVector3D> positions;
        QVector<QVector3D> normals;
        QVector<QVector2D> uvs;
        /// Front triangles, then back triangles.
        QVector<quint32> indices;
        AABoundingBox box;
    };

    SealedShrinkwrapNoPhysics();
    SealedShrinkwrapNoPhysics(const SealedShrinkwrapNoPhysics& other);
    SealedShrinkwrapNoPhysics& operator=(const SealedShrinkwrapNoPhysics& other);
    ~SealedShrinkwrapNoPhysics() override;

    /// Rebuilds every array from the bag description. weaknesses only matters to the simulated
    /// film. Both layers lie at centre's z; an outline point whose seal ray meets no seal edge is
    /// treated as unsealed.
    void Build(const QVector<SealedShrinkwrapLine>& lines, const QVector<QVector2D>& seamvecs, int weaknesses,
               const QVector3D& centre, const QVector<QLineF>& seamlines, const QVector<QVector<QVector2D>>& holes);
    /// Empties the arrays, keeping their capacity, when the simulated film takes over.
    void Clear();

    QVector2D LabelURange() const override;
    QMatrix4x4 TextureMatrix() const override;
    int VertexCount() const override;
    void GetVertices(float* xyz) const override;
    bool HasNormals() const override;
    void GetNormals(float* xyz) const override;
    void GetUVs(float* uv) const override;
    int TriangleCount() const override;
    void GetTriangles(quint32* indices) const override;
    int LineCount() const override;
    void GetLines(quint32* indices) const override;
    AABoundingBox BoundingBox() const override;

    const MembraneData& Data() const { return *d; }

private:
    QSharedDataPointer<MembraneData> d;
};

} // namespace ka
