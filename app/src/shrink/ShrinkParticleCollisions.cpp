#include "shrink/ShrinkParticleCollisions.h"

#include "model/Model.h"
#include "model/SegmentHit.h"

namespace ka {

bool NearestSegmentHit(const Model& model, const QVector3D& from, const QVector3D& to, int sides, SegmentHit& hit)
{
    const QList<SegmentHit*> hits = model.RayIntersectBuilt(from, to, Model::NoOverrides(), sides);
    const SegmentHit* nearest = nullptr;
    for (const SegmentHit* h : hits) {
        if (!nearest || h->t < nearest->t)
            nearest = h;
    }
    if (nearest)
        hit = *nearest;
    qDeleteAll(hits);
    return nearest != nullptr;
}

const Model& ContentsWithTrees(const Model& contents, std::unique_ptr<Model>& holder)
{
    if (contents.MeshTreesCurrent())
        return contents;
    holder = std::make_unique<Model>(contents);
    holder->RebuildMeshTrees();
    return *holder;
}

ShrinkParticleCollisions::ShrinkParticleCollisions(const Model& contents,
                                                   const QVector<SealedShrinkwrapPhysics::Particle>& previous,
                                                   QVector<SealedShrinkwrapPhysics::Particle>& particles)
    : m_contents(contents), m_previous(previous.constData()), m_particles(particles.data())
{
}

void ShrinkParticleCollisions::operator()(const tbb::blocked_range<int>& range) const
{
    for (int i = range.begin(); i != range.end(); ++i) {
        SealedShrinkwrapPhysics::Particle& particle = m_particles[i];
        if (particle.state == 2)
            continue;
        const QVector3D prev = m_previous[i].position;
        const QVector3D cur = particle.position;
        const QVector3D d = (cur - prev).normalized();
        SegmentHit hit;
        if (!NearestSegmentHit(m_contents, prev, cur + 0.2f * d, 1, hit))
            continue;
        const QVector3D u = (hit.point - prev).normalized();
        particle.position = hit.point - 0.2f * u;
        particle.state = 2;
    }
}

} // namespace ka
