#pragma once

#include "geometry/PackScene.h"
#include "templates/interior/InteriorGeometry.h"
#include "templates/interior/InteriorParameters.h"

#include <QVector>

namespace ka {

class Model;
class Progress;

/// Builds the interior wall and the liquid fill of a container. The reference model is the
/// container as it was when the dialog opened (it is sliced); the working model's first mesh is
/// the container copy that the plastic builder reads and the opening cut edits.
class InteriorBuilder
{
public:
    using Ring = InteriorGeometry::Ring;

    InteriorBuilder(Model& reference, Model& working, const InteriorParameters& parameters);

    /// The interior or the fill for the chosen material, as the Apply buttons build them.
    InteriorBuild BuildInterior(Progress& progress);
    InteriorBuild BuildFill(Progress& progress);

    InteriorBuild BuildGlassMesh(bool interior, bool closeTop, float fillInset, Progress& progress);
    InteriorBuild BuildPlasticMesh(bool interior, float fillInset, Progress& progress);

    /// One ring of 361 points at height, set in by the wall thickness; an empty ring and an invalid
    /// box when no ray meets the container ("no section").
    AABoundingBox SliceContainer(float height, Ring& ring, bool backFacesOnly);
    /// Appends the container's section stack and returns the sampled span; nothing is appended when
    /// the span is negative or no height meets the container.
    float BuildSectionStack(bool interior, float fillInset, QVector<AABoundingBox>& boxes, QVector<Ring>& rings,
                            QVector<float>& heights, bool applyHeadSpace, int& baseRingCount);
    /// Replaces the flat top cap of the working model's first mesh by a ring face reaching in to
    /// innerTopRing; false and the mesh unchanged when there is no single closed cap outline.
    bool CutOpening(const Ring& innerTopRing);
    /// Smooths the normals across neighbouring wall strips of the glass builder's section normals.
    void SmoothWallNormals();

    QVector<QVector<QVector3D>>& SectionNormals() { return m_sectionNormals; }

private:
    /// SliceContainer on the reference model's scene and box, which a stack finds once.
    AABoundingBox SliceContainer(float height, Ring& ring, bool backFacesOnly, const PackScene& scene,
                                 const AABoundingBox& box);
    void BuildBaseDisc(const Ring& ring, QVector<QVector3D>& V, QVector<QVector3D>& N, QVector<QVector3D>& T,
                       QVector<uint>& I, float height, float vRim);
    void BuildTopDisc(const Ring& ring, QVector<QVector3D>& V, QVector<QVector3D>& N, QVector<QVector3D>& T,
                      QVector<uint>& I, float height, float vTop);
    void BuildWallStrip(const Ring& lower, const Ring& upper, QVector<QVector3D>& V, QVector<QVector3D>& N,
                        QVector<QVector3D>& T, QVector<uint>& I, float lowerHeight, float upperHeight, float lowerV,
                        float upperV);
    /// The fill label's volume: the interior stack up to the fill point.
    void SetFillVolume(InteriorBuild& build);

    Model& m_reference;
    Model& m_working;
    InteriorParameters m_parameters;
    QVector<QVector<QVector3D>> m_sectionNormals;
    /// The reference model's segment casts, kept while it is unchanged.
    PackScenes m_scenes{1};
};

} // namespace ka
