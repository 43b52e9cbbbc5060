#pragma once

#include "shrink/SealedShrinkwrapPhysics.h"

#include <QVector3D>
#include <QVector>

#include <tbb/blocked_range.h>

#include <memory>


namespace ka {

class Model;
struct SegmentHit;

/// The nearest hit of the segment on the model (sides: 1 front faces, 3 both), through the
/// read-only query, so threads may call it at once on a model whose trees are built.
bool NearestSegmentHit(const Model& model, const QVector3D& from, const QVector3D& to, int sides, SegmentHit& hit);

/// contents itself when its mesh trees are current, else a copy (kept in holder) that built them.
const Model& ContentsWithTrees(const Model& contents, std::unique_ptr<Model>& holder);

/// \brief The contents collision of one shrink step, run in parallel over the particles: a particle
/// whose motion this step enters the contents stops 0.2 short of the surface and rests there.
///
/// Iteration i reads entry i of the step's start positions and the contents and writes only
/// particle i; the contents model is only read.
class ShrinkParticleCollisions
{
public:
    ShrinkParticleCollisions(const Model& contents, const QVector<SealedShrinkwrapPhysics::Particle>& previous,
                             QVector<SealedShrinkwrapPhysics::Particle>& particles);

    void operator()(const tbb::blocked_range<int>& range) const;

private:
    const Model& m_contents;
    const SealedShrinkwrapPhysics::Particle* m_previous;
    SealedShrinkwrapPhysics::Particle* m_particles;
};

} // namespace ka
