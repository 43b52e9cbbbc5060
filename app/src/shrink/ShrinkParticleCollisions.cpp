#include "shrink/ShrinkParticleCollisions.h"

#include "geometry/PackScene.h"
#include "model/SegmentHit.h"

namespace ka {

ShrinkParticleCollisions::ShrinkParticleCollisions(const PackScene& contents,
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
        if (!m_contents.Nearest(prev, cur + 0.2f * d, 1, hit))
            continue;
        const QVector3D u = (hit.point - prev).normalized();
        particle.position = hit.point - 0.2f * u;
        particle.state = 2;
    }
}

} // namespace ka
