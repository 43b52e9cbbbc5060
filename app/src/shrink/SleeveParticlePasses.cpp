#include "shrink/SleeveParticlePasses.h"

#include "geometry/PackScene.h"
#include "model/SegmentHit.h"

#include <cmath>

namespace ka {

using PassParticle = SleevedShrinkwrap::Particle;
using PassSpring = SleevedShrinkwrap::Spring;

namespace {

// QVector3D::length's measure (the squares summed in double), inline: the spring pass measures
// every spring some ten times a tick, and the library call costs more than the sum.
float SpringLength(const QVector3D& d)
{
    return float(std::sqrt(double(d.x()) * double(d.x()) + double(d.y()) * double(d.y()) + double(d.z()) * double(d.z())));
}

} // namespace

SleeveSpringIncidence SleeveSpringIncidence::Build(const QVector<PassSpring>& springs, int particleCount)
{
    SleeveSpringIncidence incidence;
    incidence.offsets.fill(0, particleCount + 1);
    for (const PassSpring& s : springs) {
        ++incidence.offsets[s.p0Index + 1];
        ++incidence.offsets[s.p1Index + 1];
    }
    for (int p = 0; p < particleCount; ++p)
        incidence.offsets[p + 1] += incidence.offsets[p];
    incidence.entries.resize(incidence.offsets[particleCount]);
    QVector<int> fill = incidence.offsets;
    for (int k = 0; k < springs.size(); ++k) {
        incidence.entries[fill[springs[k].p0Index]++] = 2 * k;
        incidence.entries[fill[springs[k].p1Index]++] = 2 * k + 1;
    }
    return incidence;
}

CalculateParticleForces::CalculateParticleForces(float horzTension, float vertTension, QVector<PassSpring>& springs,
                                                 const QVector<PassParticle>& particles, std::atomic<int>& settled,
                                                 QVector<QVector3D>& springForces)
    : m_horzTension(horzTension),
      m_vertTension(vertTension),
      m_springs(springs.data()),
      m_particles(particles.constData()),
      m_settled(settled),
      m_springForces(springForces.data())
{
}

void CalculateParticleForces::operator()(const tbb::blocked_range<int>& range) const
{
    int settled = 0;
    for (int k = range.begin(); k != range.end(); ++k) {
        PassSpring& spring = m_springs[k];
        const PassParticle& a = m_particles[spring.p0Index];
        const PassParticle& b = m_particles[spring.p1Index];
        m_springForces[k] = QVector3D();
        if (a.mass == 0.0f && b.mass == 0.0f) {
            if (spring.state == 0) {
                spring.state = 1;
                ++settled;
            }
            continue;
        }
        const QVector3D d = a.position - b.position;
        const float length = SpringLength(d);
        const QVector3D direction = length > 0.0f ? d / length : QVector3D();
        const float extension = length - spring.restLength;
        if (spring.state == 0 && std::abs(extension) < 0.025f) {
            spring.state = 1;
            ++settled;
        }
        const float tension = spring.orientation == SleevedShrinkwrap::RingSpring ? m_horzTension : m_vertTension;
        m_springForces[k] = -(extension * tension) * direction;
    }
    if (settled)
        m_settled.fetch_add(settled, std::memory_order_relaxed);
}

ApplyParticleForces::ApplyParticleForces(QVector<PassParticle>& particles, const SleeveSpringIncidence& incidence,
                                         const QVector<QVector3D>& springForces, const QVector3D& force)
    : m_particles(particles.data()), m_incidence(incidence), m_springForces(springForces.constData()), m_force(force)
{
}

void ApplyParticleForces::operator()(const tbb::blocked_range<int>& range) const
{
    const int* offsets = m_incidence.offsets.constData();
    const int* entries = m_incidence.entries.constData();
    for (int i = range.begin(); i != range.end(); ++i) {
        PassParticle& p = m_particles[i];
        if (p.mass == 0.0f) {
            p.force = m_force;
            continue;
        }
        QVector3D force = m_force;
        for (int e = offsets[i]; e < offsets[i + 1]; ++e) {
            const QVector3D& f = m_springForces[entries[e] >> 1];
            if (entries[e] & 1)
                force -= f;
            else
                force += f;
        }
        p.force = force;
        // A move past the float range (a stiffness far too high) is dropped rather than spreading
        // infinities over the net.
        const QVector3D moved = p.position + force * 0.25f;
        if (std::isfinite(moved.x()) && std::isfinite(moved.y()) && std::isfinite(moved.z()))
            p.position = moved;
    }
}

ParticleCollisions::ParticleCollisions(const QVector<const PackScene*>& pack, QVector<PassParticle>& particles)
    : m_pack(pack.constData()), m_packCount(pack.size()), m_particles(particles.data())
{
}

void ParticleCollisions::operator()(const tbb::blocked_range<int>& range) const
{
    for (int i = range.begin(); i != range.end(); ++i) {
        PassParticle& p = m_particles[i];
        if (p.mass == 0.0f)
            continue;
        const QVector3D from = p.previousPosition;
        const QVector3D to = p.position + (p.position - from).normalized() * 0.2f;
        bool found = false;
        SegmentHit nearest;
        for (int m = 0; m < m_packCount; ++m) {
            SegmentHit hit;
            if (m_pack[m]->Nearest(from, to, 1, hit) && (!found || hit.t < nearest.t)) {
                nearest = hit;
                found = true;
            }
        }
        if (!found)
            continue;
        p.position = nearest.point - (nearest.point - from).normalized() * 0.2f;
        p.mass = 0.0f;
    }
}

} // namespace ka
