// Shrinking the sleeve's net onto the pack: a fixed-step mass-spring relaxation whose particles
// stick where they touch the pack, and the fitting that pushes the drawn film out of the pack's
// surface.

#include "shrink/SleevedShrinkwrap.h"

#include "geometry/primitives/Intersection.h"
#include "model/Model.h"
#include "model/Progress.h"
#include "geometry/PackScene.h"
#include "shrink/SleeveParticlePasses.h"

#include <QElapsedTimer>

#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

namespace ka {

namespace {

using SimData = SleevedShrinkwrap::SleeveData;

// The first triangle of the next tick's fitting batch; touched on the GUI thread only.
int g_sleeveFitCursor = 0;
constexpr int kSleeveFitBatch = 10;
// How far a fitted triangle stands clear of the pack that poked through it, as far as a particle
// stops short of the pack it touches: the film is drawn over the pack and the labels printed on it
// (drawn a little over its surface), not through them.
constexpr float kSleeveClearance = 0.2f;
constexpr int kSleeveGrain = 1024;

// How close to the film plane a clipped corner must lie to count as cut there: a small share of
// the pack's size, since interpolated clip points rarely land on the plane exactly.
float FilmPlaneTolerance(const QVector<Model>& pack, const SleevedShrinkwrap::NodeTransforms& nodeTransforms)
{
    AABoundingBox box;
    for (const Model& model : pack)
        box = box.United(model.BoundingBox(nodeTransforms));
    return box.valid ? 1.0e-5f * (box.maxima - box.minima).length() : 0.0f;
}

// How far the pack reaches out of the plane of film triangle t, and the clearance the film keeps
// over it, its corners shown at position plus nudge(particle). False when nothing of the pack is
// near or the triangle has no normal: then the triangle nudges nothing. n1 is the normal of the
// triangle's simulated corners, the nudges' direction.
template <class Nudge>
bool SleeveFitDepth(const SimData& s, const QVector<Model>& pack, const SleevedShrinkwrap::NodeTransforms& nodeTransforms,
                    float tolerance, int t, const Nudge& nudge, QVector<QVector3D>& corners, QVector<QVector3D>& clipped,
                    float& depth, QVector3D& n1)
{
    const SleevedShrinkwrap::Triangle& triangle = s.triangles[t];
    const SleevedShrinkwrap::Particle* p[3] = {&s.particles[triangle.p0], &s.particles[triangle.p1],
                                               &s.particles[triangle.p2]};
    const QVector3D shown[3] = {p[0]->position + nudge(triangle.p0), p[1]->position + nudge(triangle.p1),
                                p[2]->position + nudge(triangle.p2)};
    AABoundingBox box(QVector<QVector3D>{shown[0], shown[1], shown[2]}, 0, -1);
    box.Inflate(0.5f);
    corners.clear();
    for (const Model& model : pack)
        model.CollectTrianglesInBoxBuilt(box, nodeTransforms, corners, false);
    const QVector3D n = TriangleNormal(shown[0], shown[1], shown[2]);
    if (corners.isEmpty() || n.isNull())
        return false;
    const Plane filmPlane(-n, shown[0]);
    QVector<Plane> planes = {filmPlane};
    for (int k = 0; k < 3; ++k) {
        const int next = (k + 1) % 3;
        planes.append(Plane(QVector3D::crossProduct(shown[next] - shown[k], n).normalized(), shown[k]));
    }
    clipped.clear();
    ClipTrianglesByPlanes(corners, planes, clipped);
    // The pieces cut where the pack crosses the film's plane: how far they reach out of it, and
    // the clearance over them.
    n1 = TriangleNormal(p[0]->position, p[1]->position, p[2]->position);
    const Plane lifted(n1, p[0]->position - n1 * kSleeveClearance);
    depth = 0.0f;
    for (int k = 0; k + 2 < clipped.size(); k += 3) {
        const bool onPlane = std::abs(filmPlane.Distance(clipped[k])) <= tolerance
                             || std::abs(filmPlane.Distance(clipped[k + 1])) <= tolerance
                             || std::abs(filmPlane.Distance(clipped[k + 2])) <= tolerance;
        if (!onPlane)
            continue;
        for (int c = 0; c < 3; ++c)
            depth = std::max(depth, lifted.Distance(clipped[k + c]));
    }
    return true;
}

void FitSleeveTriangles(SimData& s, const QVector<Model>& pack, const SleevedShrinkwrap::NodeTransforms& nodeTransforms,
                        Progress* progress, int mode, int first, int count)
{
    first = std::max(first, 0);
    const int end = count < 0 ? s.triangles.size() : int(std::min<qint64>(qint64(first) + count, s.triangles.size()));
    if (progress)
        progress->BeginSection(std::max(end - first, 0), QString());
    const float tolerance = FilmPlaneTolerance(pack, nodeTransforms);
    auto fitted = [&s, mode](int t) {
        const SleevedShrinkwrap::Triangle& triangle = s.triangles[t];
        if (triangle.state == 1)
            return false;
        return mode != 0
               || (s.particles[triangle.p0].mass == 0.0f && s.particles[triangle.p1].mass == 0.0f
                   && s.particles[triangle.p2].mass == 0.0f);
    };

    // The triangles run in order, and a triangle sees the nudges of those before it. Each is first
    // measured in parallel with the nudges as they were at the start. An ordered sweep keeps each
    // measure whose corners no earlier triangle nudged; a triangle whose corners were nudged must be
    // measured again with the nudges as they stand at its turn. A corner takes a nudge only while it
    // has none, so once nudged it never changes: a triangle's turn is exact as soon as every earlier
    // triangle still waiting has nudged, or left, the corners it finds without a nudge. The sweep
    // applies the kept measures and sets the others aside; the waiting ones then run in rounds, each
    // round those with nothing earlier waiting on their open corners, measured and applied in
    // parallel (they share no open corner). Every triangle sees the nudges the plain order shows it.
    s.particles.detach();
    s.triangles.detach();
    const int total = std::max(end - first, 0);
    std::vector<char> found(static_cast<size_t>(total), 0);
    std::vector<float> depths(static_cast<size_t>(total), 0.0f);
    std::vector<QVector3D> directions(static_cast<size_t>(total));
    SleevedShrinkwrap::Particle* particles = s.particles.data();
    auto startNudge = [particles](int j) { return particles[j].nudge; };
    tbb::parallel_for(tbb::blocked_range<int>(0, total, 16), [&](const tbb::blocked_range<int>& range) {
        QVector<QVector3D> corners, clipped;
        for (int k = range.begin(); k != range.end(); ++k) {
            if (fitted(first + k))
                found[size_t(k)] = SleeveFitDepth(s, pack, nodeTransforms, tolerance, first + k, startNudge, corners,
                                                  clipped, depths[size_t(k)], directions[size_t(k)]);
        }
    });
    const QVector3D none(0.0f, 0.0f, 0.0f);
    std::vector<char> nudged(static_cast<size_t>(s.particles.size()), 0);
    auto cornersOf = [&s](int t) {
        const SleevedShrinkwrap::Triangle& triangle = s.triangles[t];
        return std::array<int, 3>{triangle.p0, triangle.p1, triangle.p2};
    };
    auto apply = [&](int t) {
        const size_t k = size_t(t - first);
        if (!found[k])
            return;
        for (const int j : cornersOf(t)) {
            SleevedShrinkwrap::Particle& particle = particles[j];
            if (particle.nudge == none) {
                particle.nudge += depths[k] * directions[k];
                if (particle.nudge != none)
                    nudged[size_t(j)] = 1;
            }
        }
    };
    auto stale = [&](int t) {
        const std::array<int, 3> c = cornersOf(t);
        const bool open = particles[c[0]].nudge.isNull() || particles[c[1]].nudge.isNull()
                          || particles[c[2]].nudge.isNull();
        return open && (nudged[size_t(c[0])] || nudged[size_t(c[1])] || nudged[size_t(c[2])]);
    };

    // waiting[j]: the waiting triangles with corner j, in order; head[j] the first still waiting.
    std::vector<std::vector<int>> waiting(static_cast<size_t>(s.particles.size()));
    std::vector<int> head(static_cast<size_t>(s.particles.size()), 0);
    std::vector<char> pending(static_cast<size_t>(total), 0), listed(static_cast<size_t>(total), 0);
    auto heldBefore = [&](int t, int j) {
        if (particles[j].nudge != none)
            return false;
        const std::vector<int>& queue = waiting[size_t(j)];
        int& h = head[size_t(j)];
        while (h < int(queue.size()) && !pending[size_t(queue[size_t(h)] - first)])
            ++h;
        return h < int(queue.size()) && queue[size_t(h)] != t;
    };
    auto held = [&](int t) {
        const std::array<int, 3> c = cornersOf(t);
        return heldBefore(t, c[0]) || heldBefore(t, c[1]) || heldBefore(t, c[2]);
    };
    std::vector<int> ready, next;
    for (int t = first; t < end; ++t) {
        if (progress)
            progress->Step();
        if (!fitted(t))
            continue;
        const bool wait = held(t);
        if (!wait && !stale(t)) {
            apply(t);
        } else {
            pending[size_t(t - first)] = 1;
            for (const int j : cornersOf(t))
                waiting[size_t(j)].push_back(t);
            if (!wait)
                ready.push_back(t);
        }
        if (mode == 0)
            s.triangles[t].state = 1;
    }
    auto consider = [&](int u) {
        const size_t k = size_t(u - first);
        if (pending[k] && !listed[k] && !held(u)) {
            listed[k] = 1;
            next.push_back(u);
        }
    };
    while (!ready.empty()) {
        tbb::parallel_for(tbb::blocked_range<size_t>(0, ready.size(), 4), [&](const tbb::blocked_range<size_t>& range) {
            QVector<QVector3D> corners, clipped;
            auto currentNudge = [particles](int j) { return particles[j].nudge; };
            for (size_t i = range.begin(); i != range.end(); ++i) {
                const int t = ready[i];
                const size_t k = size_t(t - first);
                if (stale(t))
                    found[k] = SleeveFitDepth(s, pack, nodeTransforms, tolerance, t, currentNudge, corners, clipped,
                                              depths[k], directions[k]);
                apply(t);
            }
        });
        for (const int t : ready)
            pending[size_t(t - first)] = 0;
        next.clear();
        for (const int t : ready) {
            for (const int j : cornersOf(t)) {
                const std::vector<int>& queue = waiting[size_t(j)];
                int& h = head[size_t(j)];
                if (particles[j].nudge != none) {
                    for (; h < int(queue.size()); ++h)
                        consider(queue[size_t(h)]);
                } else {
                    while (h < int(queue.size()) && !pending[size_t(queue[size_t(h)] - first)])
                        ++h;
                    if (h < int(queue.size()))
                        consider(queue[size_t(h)]);
                }
            }
        }
        for (const int u : next)
            listed[size_t(u - first)] = 0;
        ready.swap(next);
    }
    if (progress)
        progress->EndSection();
}

} // namespace

void SleevedShrinkwrap::ApplyShrinkScales()
{
    if (!d || d->shrinkstarted)
        return;
    SleeveData& s = *d;
    s.activesprings = 0;
    for (Spring& spring : s.springs) {
        const float scale = spring.orientation == ColumnSpring ? s.vertscale : s.horzscale;
        spring.restLength =
            (s.particles[spring.p0Index].position - s.particles[spring.p1Index].position).length() * scale;
        spring.state = scale == 1.0f ? 1 : 0;
        if (spring.state == 0)
            ++s.activesprings;
    }
}

void SleevedShrinkwrap::PrepareSimulation()
{
    if (!d)
        return;
    SleeveData& s = *d;
    QVector<bool> used(s.particles.size(), false);
    for (const Triangle& t : s.triangles)
        used[t.p0] = used[t.p1] = used[t.p2] = true;
    for (int i = 0; i < s.particles.size(); ++i) {
        if (!used[i])
            s.particles[i].nudge = QVector3D();
    }
}

int SleevedShrinkwrap::FitBatchCursor() { return g_sleeveFitCursor; }

void SleevedShrinkwrap::Step(int iterations, const QVector<Model>& models, const QVector<int>& indices,
                             const NodeTransforms& nodeTransforms, int* activePercent, int* forcesPercent,
                             int* collisionsPercent, int* fitPercent)
{
    if (!d)
        return;
    QElapsedTimer timer;
    timer.start();
    SleeveData& s = *d;
    QVector<Particle>& particles = s.particles;
    particles.detach();
    for (Particle& p : particles)
        p.previousPosition = p.position;
    const int particleCount = particles.size();
    const int springCount = s.springs.size();

    const QVector<Model>& pack = m_trees.For(models, indices);
    // The springs' ends never change during a shrink: their incidence is built on the first tick.
    SleeveSpringIncidence incidence;
    if (s.springIncidenceOffsets.size() == particleCount + 1 && s.springIncidence.size() == 2 * springCount) {
        incidence.offsets = s.springIncidenceOffsets;
        incidence.entries = s.springIncidence;
    } else {
        incidence = SleeveSpringIncidence::Build(s.springs, particleCount);
        s.springIncidenceOffsets = incidence.offsets;
        s.springIncidence = incidence.entries;
    }
    QVector<QVector3D> springForces(springCount);
    std::atomic<int> settled{0};
    // Two sweeps a pass (springs, then particles), in chunks large enough to outweigh handing
    // them out.
    const tbb::blocked_range<int> particleRange(0, particleCount, kSleeveGrain);
    const tbb::blocked_range<int> springRange(0, springCount, kSleeveGrain);
    for (int pass = 0; pass <= std::max(iterations, 0); ++pass) {
        tbb::parallel_for(springRange, CalculateParticleForces(s.horztension, s.verttension, s.springs, particles,
                                                               settled, springForces));
        tbb::parallel_for(particleRange, ApplyParticleForces(particles, incidence, springForces, QVector3D()));
    }
    s.activesprings -= std::min(s.activesprings, quint32(settled.load()));
    const double forcesMs = timer.nsecsElapsed() / 1.0e6;
    timer.restart();

    QVector<const PackScene*> scenes;
    for (const Model& model : qAsConst(pack))
        scenes.append(&m_scenes.For(model, nodeTransforms));
    tbb::parallel_for(particleRange, ParticleCollisions(scenes, particles));
    const double collisionsMs = timer.nsecsElapsed() / 1.0e6;
    timer.restart();

    FitSleeveTriangles(s, pack, nodeTransforms, nullptr, 0, g_sleeveFitCursor, kSleeveFitBatch);
    g_sleeveFitCursor += kSleeveFitBatch;
    if (g_sleeveFitCursor >= s.triangles.size())
        g_sleeveFitCursor = 0;
    if (activePercent)
        *activePercent = springCount > 0 ? int(float(s.activesprings) / float(springCount) * 100.0f) : 0;
    s.shrinkstarted = true;
    const double fitMs = timer.nsecsElapsed() / 1.0e6;
    const double total = forcesMs + collisionsMs + fitMs;
    auto share = [total](double ms) { return total > 0.0 ? int(ms / total * 100.0) : 0; };
    if (forcesPercent)
        *forcesPercent = share(forcesMs);
    if (collisionsPercent)
        *collisionsPercent = share(collisionsMs);
    if (fitPercent)
        *fitPercent = share(fitMs);
    // Positions moved; flags the drawing has not taken yet stay raised.
    SetChangeFlags(ChangeFlags() | PositionsChanged);
}

void SleevedShrinkwrap::FitToPack(const QVector<Model>& models, const QVector<int>& indices,
                                  const NodeTransforms& nodeTransforms, Progress* progress, int mode, int first,
                                  int count)
{
    if (!d)
        return;
    const QVector<Model>& pack = m_trees.For(models, indices);
    FitSleeveTriangles(*d, pack, nodeTransforms, progress, mode, first, count);
    SetChangeFlags(ChangeFlags() | PositionsChanged);
}

} // namespace ka
