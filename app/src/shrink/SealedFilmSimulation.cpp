// The activities of the sealed film and the passes they run: position-based relaxation of the
// links, normals, the triangle tree and the contact states.

#include "shrink/SealedShrinkwrapPhysics.h"

#include "model/Model.h"
#include "model/SegmentHit.h"
#include "geometry/PackScene.h"
#include "shrink/ShrinkChunkRunner.h"
#include "shrink/ShrinkParticleCollisions.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace ka {

namespace {

DynamicAabbTreeBox FilmTriangleBox(const QVector3D& a, const QVector3D& b, const QVector3D& c)
{
    DynamicAabbTreeBox box;
    for (int k = 0; k < 3; ++k) {
        box.minimum[k] = std::min({a[k], b[k], c[k]});
        box.maximum[k] = std::max({a[k], b[k], c[k]});
    }
    box.minimum[3] = box.maximum[3] = 0.0f;
    return box;
}

QVector3D FaceNormal(const QVector3D& a, const QVector3D& b, const QVector3D& c)
{
    return QVector3D::crossProduct(c - b, a - b).normalized();
}

// Film passes split into chunks of this many elements: enough work per task to pay for handing
// it out, and still a few hundred tasks on a large film.
constexpr int kFilmGrain = 512;

// Runs body(i) for every i in [0, count) in parallel. Every use writes element i only, so the
// result does not depend on the number of threads.
template <class Body>
void ForEachFilmElement(int count, const Body& body)
{
    tbb::parallel_for(tbb::blocked_range<int>(0, count, kFilmGrain), [&body](const tbb::blocked_range<int>& range) {
        for (int i = range.begin(); i != range.end(); ++i)
            body(i);
    });
}

} // namespace

int SealedShrinkwrapPhysics::ReportedChanges(bool pushOutReset) const
{
    return pushOutReset ? PositionsChanged | NormalsChanged | UVsChanged | TrianglesChanged
                        : PositionsChanged | NormalsChanged;
}

void SealedShrinkwrapPhysics::ResetPushOut()
{
    FilmData& f = *d;
    for (Particle& p : f.particles)
        p.offset = QVector3D();
    f.potris.clear();
    f.poverts.clear();
    f.ponorms.clear();
    f.pouvs.clear();
    for (RenderTriangle& t : f.rtriangles)
        t.visible = true;
    f.visibleTriangleCount = f.rtriangles.size();
    f.dirty = (f.dirty & ~uint(PushOutApplied)) | VisibleCountStale;
}

// The stored-order relaxation sweep shared out over threads. The particles are numbered in
// Morton order of their positions and cut into blocks of nearby particles, a few per thread; a
// link belongs to the block of its first end. Each block sweeps its links pass after pass, each
// link after the block's earlier links at its ends, on a copy of the positions laid out in the
// new numbering, written back at the end. A link whose end was last touched (in stored order, or
// in the pass before for its first link there) by a link of another block waits until that link
// is done. So every link sees exactly what the plain sweep shows it: the same bits on any number
// of threads, and all passes in one parallel region. A thread runs whichever block no other
// thread holds as far as it can go, so the sweep does not depend on how many threads the
// scheduler hands out: every wait is on an earlier link, and the block of the earliest link not
// yet done can always go on.
struct SealedShrinkwrapPhysics::RelaxSchedule
{
    struct Job
    {
        /// The link's ends as places in the working copy.
        int a = 0;
        int b = 0;
        int link = 0;
        /// At each end, the job of another block to wait for: its index × 2, plus 1 when its link
        /// comes later in stored order (it must be done with the previous pass); -1 for none.
        int wait[2] = {-1, -1};
    };

    int blocks = 0;
    int particleCount = 0;
    /// The particle at each place of the working copy.
    std::vector<int> particleAt;
    /// Each block's jobs are jobs[blockStart[k]] up to blockStart[k + 1], in the order it runs them.
    std::vector<int> blockStart;
    std::vector<Job> jobs;
    std::vector<int> blockOfLink;

    RelaxSchedule(const QVector<Particle>& particles, const QVector<Link>& links, int blockCount);

    /// One link's relaxation, the same arithmetic in every sweep.
    static void Relax(QVector3D& a, QVector3D& b, float restLength)
    {
        QVector3D dv = b - a;
        if (restLength > 0.0f) {
            const float length = LinkLength(dv);
            // Coincident ends have no direction to be pushed apart along.
            if (length < 1e-12f)
                return;
            dv *= 1.0f - restLength / length;
        }
        a += dv / 2.0f;
        b -= dv / 2.0f;
    }

    void Run(Particle* particles, const Link* links, int passes) const;
};

namespace {

// The bits of v spread three apart, for a Morton code of three 10-bit coordinates.
quint32 SpreadBits(quint32 v)
{
    v &= 0x3ff;
    v = (v | (v << 16)) & 0x030000ff;
    v = (v | (v << 8)) & 0x0300f00f;
    v = (v | (v << 4)) & 0x030c30c3;
    v = (v | (v << 2)) & 0x09249249;
    return v;
}

} // namespace

SealedShrinkwrapPhysics::RelaxSchedule::RelaxSchedule(const QVector<Particle>& particles, const QVector<Link>& links,
                                                      int blockCount)
    : blocks(blockCount), particleCount(particles.size())
{
    const int n = particles.size();
    const int linkCount = links.size();
    AABoundingBox box;
    for (const Particle& p : particles) {
        if (std::isfinite(p.position.x()) && std::isfinite(p.position.y()) && std::isfinite(p.position.z()))
            box.AddPoint(p.position);
    }
    const QVector3D low = box.valid ? box.minima : QVector3D();
    const QVector3D size = box.valid ? box.maxima - box.minima : QVector3D();
    auto cell = [](float v, float from, float extent) {
        const float t = extent > 0.0f ? (v - from) / extent : 0.0f;
        return std::isfinite(t) ? quint32(std::clamp(t, 0.0f, 1.0f) * 1023.0f) : 0u;
    };
    std::vector<quint64> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const QVector3D& p = particles[i].position;
        const quint32 code = SpreadBits(cell(p.x(), low.x(), size.x()))
                             | (SpreadBits(cell(p.y(), low.y(), size.y())) << 1)
                             | (SpreadBits(cell(p.z(), low.z(), size.z())) << 2);
        keys[size_t(i)] = (quint64(code) << 32) | quint32(i);
    }
    std::sort(keys.begin(), keys.end());
    particleAt.resize(size_t(n));
    std::vector<int> placeOf(static_cast<size_t>(n));
    std::vector<int> blockOfPlace(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
        particleAt[size_t(r)] = int(keys[size_t(r)] & 0xffffffffu);
        placeOf[size_t(particleAt[size_t(r)])] = r;
        blockOfPlace[size_t(r)] = int(qint64(r) * blocks / n);
    }

    blockOfLink.resize(size_t(linkCount));
    std::vector<int> jobOfLink(static_cast<size_t>(linkCount));
    blockStart.assign(size_t(blocks) + 1, 0);
    for (int k = 0; k < linkCount; ++k) {
        blockOfLink[size_t(k)] = blockOfPlace[size_t(placeOf[size_t(links[k].a)])];
        ++blockStart[size_t(blockOfLink[size_t(k)]) + 1];
    }
    for (int b = 0; b < blocks; ++b)
        blockStart[size_t(b) + 1] += blockStart[size_t(b)];
    jobs.resize(size_t(linkCount));
    std::vector<int> fill(blockStart.begin(), blockStart.end() - 1);
    for (int k = 0; k < linkCount; ++k) {
        const int b = blockOfLink[size_t(k)];
        jobOfLink[size_t(k)] = fill[size_t(b)] - blockStart[size_t(b)];
        Job& job = jobs[size_t(fill[size_t(b)]++)];
        job.a = placeOf[size_t(links[k].a)];
        job.b = placeOf[size_t(links[k].b)];
        job.link = k;
    }

    // The links at each particle in stored order; a link's predecessor at an end is the one before
    // it there, or for the first the last (of the pass before).
    std::vector<int> offsets(static_cast<size_t>(n) + 1, 0);
    for (const Link& l : links) {
        ++offsets[size_t(l.a) + 1];
        ++offsets[size_t(l.b) + 1];
    }
    for (int i = 0; i < n; ++i)
        offsets[size_t(i) + 1] += offsets[size_t(i)];
    std::vector<int> incidence(static_cast<size_t>(offsets[size_t(n)]));
    std::vector<int> next(offsets.begin(), offsets.end() - 1);
    for (int k = 0; k < linkCount; ++k) {
        incidence[size_t(next[size_t(links[k].a)]++)] = 2 * k;
        incidence[size_t(next[size_t(links[k].b)]++)] = 2 * k + 1;
    }
    for (int i = 0; i < n; ++i) {
        const int first = offsets[size_t(i)], count = offsets[size_t(i) + 1] - first;
        for (int e = 0; e < count; ++e) {
            const int entry = incidence[size_t(first + e)];
            const int k = entry >> 1;
            const int before = incidence[size_t(first + (e + count - 1) % count)] >> 1;
            const int b = blockOfLink[size_t(k)];
            if (blockOfLink[size_t(before)] != b)
                jobs[size_t(blockStart[size_t(b)] + jobOfLink[size_t(k)])].wait[entry & 1] =
                    2 * before + (before > k ? 1 : 0);
        }
    }

    // Any order that keeps each link after the earlier links at its ends gives the same bits. A
    // block takes its links by round (a link's round comes after the rounds of the earlier links
    // at its ends), and in each round those that wait for other blocks last, so that it seldom
    // stands still while its neighbours catch up.
    std::vector<int> latest(static_cast<size_t>(n), 0);
    std::vector<int> round(static_cast<size_t>(linkCount));
    for (int k = 0; k < linkCount; ++k) {
        const int r = std::max(latest[size_t(links[k].a)], latest[size_t(links[k].b)]) + 1;
        latest[size_t(links[k].a)] = latest[size_t(links[k].b)] = r;
        round[size_t(k)] = r;
    }
    auto key = [&round](const Job& j) {
        return (qint64(round[size_t(j.link)]) << 33) | (qint64(j.wait[0] >= 0 || j.wait[1] >= 0) << 32) | j.link;
    };
    for (int b = 0; b < blocks; ++b)
        std::sort(jobs.begin() + blockStart[size_t(b)], jobs.begin() + blockStart[size_t(b) + 1],
                  [&key](const Job& x, const Job& y) { return key(x) < key(y); });
    // The waits name the job, so that each block marks its progress in a stretch of its own.
    std::vector<int> jobAt(static_cast<size_t>(linkCount));
    for (int j = 0; j < linkCount; ++j)
        jobAt[size_t(jobs[size_t(j)].link)] = j;
    for (Job& job : jobs) {
        for (int& w : job.wait) {
            if (w >= 0)
                w = 2 * jobAt[size_t(w >> 1)] + (w & 1);
        }
    }
}

void SealedShrinkwrapPhysics::RelaxSchedule::Run(Particle* particles, const Link* links, int passes) const
{
    const int n = particleCount;
    const int linkCount = int(jobs.size());
    std::vector<QVector3D> at(static_cast<size_t>(n));
    std::vector<float> rest(jobs.size());
    ForEachFilmElement(n, [&](int r) { at[size_t(r)] = particles[particleAt[size_t(r)]].position; });
    ForEachFilmElement(linkCount, [&](int j) { rest[size_t(j)] = links[jobs[size_t(j)].link].restLength; });
    // done[j]: the passes job j has finished.
    std::unique_ptr<std::atomic<int>[]> done(new std::atomic<int>[size_t(linkCount)]);
    ForEachFilmElement(linkCount, [&done](int k) { done[size_t(k)].store(0, std::memory_order_relaxed); });
    // Pass × the block's job count + the next job, of each block.
    std::vector<qint64> steps(static_cast<size_t>(blocks), 0);
    // Runs block b until it is finished or its next link must wait for one not done yet.
    auto advance = [&](int b) {
        const int first = blockStart[size_t(b)];
        const int count = blockStart[size_t(b) + 1] - first;
        const qint64 end = qint64(passes) * count;
        const qint64 from = steps[size_t(b)];
        qint64 step = from;
        int pass = count > 0 ? int(step / count) : 0;
        int job = count > 0 ? int(step % count) : 0;
        for (; step < end; ++step) {
            const Job& j = jobs[size_t(first + job)];
            bool ready = true;
            for (const int w : j.wait) {
                const int need = w < 0 ? 0 : pass + ((w & 1) ? 0 : 1);
                ready = ready && (need == 0 || done[size_t(w >> 1)].load(std::memory_order_acquire) >= need);
            }
            if (!ready)
                break;
            Relax(at[size_t(j.a)], at[size_t(j.b)], rest[size_t(first + job)]);
            done[size_t(first + job)].store(pass + 1, std::memory_order_release);
            if (++job == count) {
                job = 0;
                ++pass;
            }
        }
        steps[size_t(b)] = step;
        return step == end ? ShrinkChunkRunner::Finished : step > from ? ShrinkChunkRunner::Moved : ShrinkChunkRunner::Waits;
    };
    // The earliest link not yet done (by pass, then round) waits for nothing, so its block can
    // always go on.
    ShrinkChunkRunner::Run(blocks, ShrinkChunkRunner::Threads(), advance);
    ForEachFilmElement(n, [&](int r) { particles[particleAt[size_t(r)]].position = at[size_t(r)]; });
}

const SealedShrinkwrapPhysics::RelaxSchedule& SealedShrinkwrapPhysics::EnsureRelaxSchedule(int blocks)
{
    FilmData& f = *d;
    const std::shared_ptr<const RelaxSchedule>& s = f.relaxSchedule;
    if (!s || s->blocks != blocks || s->particleCount != f.particles.size() || int(s->jobs.size()) != f.links.size())
        f.relaxSchedule = std::make_shared<const RelaxSchedule>(f.particles, f.links, blocks);
    return *f.relaxSchedule;
}

void SealedShrinkwrapPhysics::RelaxLinks(int passes)
{
    FilmData& f = *d;
    // Blocks of nearby particles, each with links enough to outweigh its waits at the block's
    // edges; one thread, or a film too small to share out, sweeps in stored order.
    constexpr int kBlockLinks = 2048;
    // More blocks than threads, so that a thread whose block must wait for a neighbour (or whose
    // neighbour's thread was put off its core) finds another to go on with.
    constexpr int kBlocksPerThread = 2;
    const int threads = ShrinkChunkRunner::Threads();
    const int blocks = threads < 2 ? 1 : std::min(kBlocksPerThread * threads, f.links.size() / kBlockLinks);
    Particle* p = f.particles.data();
    const Link* links = f.links.constData();
    if (blocks < 2 || passes <= 0) {
        for (int pass = 0; pass < passes; ++pass) {
            for (int k = 0; k < f.links.size(); ++k)
                RelaxSchedule::Relax(p[links[k].a].position, p[links[k].b].position, links[k].restLength);
        }
    } else {
        EnsureRelaxSchedule(blocks).Run(p, links, passes);
    }
    PlaceConnectedParticles();
}

void SealedShrinkwrapPhysics::EnsureLinkIncidence()
{
    FilmData& f = *d;
    const int particleCount = f.particles.size();
    if (f.linkIncidenceOffsets.size() == particleCount + 1 && f.linkIncidence.size() == 2 * f.links.size())
        return;
    f.linkIncidenceOffsets.fill(0, particleCount + 1);
    f.linkIncidence.resize(2 * f.links.size());
    int* offsets = f.linkIncidenceOffsets.data();
    for (const Link& l : qAsConst(f.links)) {
        ++offsets[l.a + 1];
        ++offsets[l.b + 1];
    }
    for (int p = 0; p < particleCount; ++p)
        offsets[p + 1] += offsets[p];
    QVector<int> fill = f.linkIncidenceOffsets;
    int* entries = f.linkIncidence.data();
    for (int k = 0; k < f.links.size(); ++k) {
        entries[fill[f.links[k].a]++] = 2 * k;
        entries[fill[f.links[k].b]++] = 2 * k + 1;
    }
}

void SealedShrinkwrapPhysics::RelaxLinksAveraged(int passes)
{
    FilmData& f = *d;
    const int n = f.connections.isEmpty() ? f.particles.size() : qMin(f.firstconnection, f.particles.size());
    EnsureLinkIncidence();
    f.corrections.resize(n);
    f.linkCorrections.resize(f.links.size());
    Particle* p = f.particles.data();
    QVector3D* c = f.corrections.data();
    QVector3D* linkCorrection = f.linkCorrections.data();
    const Link* links = f.links.constData();
    const int* offsets = f.linkIncidenceOffsets.constData();
    const int* incidence = f.linkIncidence.constData();
    // A link takes part unless it shears, leaves the simulated particles or joins two resting ones.
    auto active = [links, p, n](int k) {
        const Link& l = links[k];
        return l.kind != Shear && l.a < n && l.b < n && !(p[l.a].state == 2 && p[l.b].state == 2);
    };
    for (int pass = 0; pass <= passes; ++pass) {
        // Each link's correction from the positions at the start of the iteration...
        ForEachFilmElement(f.links.size(), [&](int k) {
            if (!active(k))
                return;
            const Link& l = links[k];
            const QVector3D dv = p[l.a].position - p[l.b].position;
            const float length = LinkLength(dv);
            const QVector3D u = length > 0.0f ? dv / length : QVector3D();
            linkCorrection[k] = -(length - l.restLength) * u;
        });
        // ...summed at each free particle in ascending link order, the order a serial sweep over
        // the links adds them in, so the sums are the same bits; then the particle moves.
        ForEachFilmElement(n, [&](int i) {
            QVector3D sum;
            if (p[i].state != 2) {
                for (int e = offsets[i]; e < offsets[i + 1]; ++e) {
                    const int k = incidence[e] >> 1;
                    if (!active(k))
                        continue;
                    if (incidence[e] & 1)
                        sum -= linkCorrection[k];
                    else
                        sum += linkCorrection[k];
                }
                p[i].position += 0.25f * sum;
            }
            c[i] = sum;
        });
    }
    PlaceConnectedParticles();
}

void SealedShrinkwrapPhysics::PlaceConnectedParticles()
{
    FilmData& f = *d;
    if (f.connections.isEmpty())
        return;
    for (int i = f.firstconnection, k = 0; i < f.particles.size() && k < f.connections.size(); ++i, ++k) {
        const Connection& c = f.connections[k];
        f.particles[i].position = c.w0 * f.particles[c.p0].position + c.w1 * f.particles[c.p1].position
                                  + c.w2 * f.particles[c.p2].position;
    }
}

void SealedShrinkwrapPhysics::ComputeNormals()
{
    FilmData& f = *d;
    const Particle* p = f.particles.constData();
    Triangle* triangles = f.triangles.data();
    ForEachFilmElement(f.triangles.size(), [triangles, p](int t) {
        Triangle& tri = triangles[t];
        tri.normal = FaceNormal(p[tri.a].position, p[tri.b].position, p[tri.c].position);
    });
    const int* rparticles = f.rparticles.constData();
    RenderTriangle* rtriangles = f.rtriangles.data();
    const int seamStart = qMax(0, f.seamtstart);
    auto rp = [rparticles, p](int r) { return p[rparticles[r]].position; };
    ForEachFilmElement(qMax(0, f.rtriangles.size() - seamStart), [&](int k) {
        RenderTriangle& tri = rtriangles[seamStart + k];
        tri.normal = FaceNormal(rp(tri.a), rp(tri.b), rp(tri.c));
    });
    std::fill(f.normals.begin(), f.normals.end(), QVector3D());
    QVector3D* normals = f.normals.data();
    const int particles = qMin(f.particles.size(), f.verts2trioffs.size());
    const int* offsets = f.verts2trioffs.constData();
    const int* adjacency = f.verts2tris.constData();
    ForEachFilmElement(particles, [&](int i) {
        const int at = offsets[i];
        const int count = adjacency[at];
        QVector3D sum;
        for (int k = 1; k <= count; ++k)
            sum += triangles[adjacency[at + k]].normal;
        normals[i] = sum;
    });
    // The seam's few vertices: copies of bag normals and sums over the render triangles, in the
    // order that lets a copy read a normal written before it.
    for (int j = 0; j < f.seamedgenormaltobag.size(); ++j)
        normals[f.seampparticlesstart + j] = normals[f.seamedgenormaltobag[j]];
    for (int at = 0, k = 0; at < f.renderAdjacency.size(); ++k) {
        const int count = f.renderAdjacency[at];
        QVector3D sum;
        for (int m = 1; m <= count; ++m)
            sum += rtriangles[f.renderAdjacency[at + m]].normal;
        normals[f.seamnstart + k] = sum;
        at += count + 1;
    }
    ForEachFilmElement(f.normals.size(), [normals](int i) { normals[i].normalize(); });
}

void SealedShrinkwrapPhysics::UpdateTriangleTree()
{
    FilmData& f = *d;
    if (f.triangles.isEmpty()) {
        f.dirty &= ~uint(TreeStale);
        return;
    }
    const Particle* p = f.particles.constData();
    Triangle* triangles = f.triangles.data();
    std::vector<DynamicAabbTreeBox> boxes(static_cast<size_t>(f.triangles.size()));
    ForEachFilmElement(f.triangles.size(), [&boxes, triangles, p](int t) {
        const Triangle& tri = triangles[t];
        boxes[size_t(t)] = FilmTriangleBox(p[tri.a].position, p[tri.b].position, p[tri.c].position);
    });
    // A step moves every triangle a little: the tree keeps its shape and takes the new boxes, and
    // is built anew over them once the walk has grown a good deal costlier than when it was built.
    constexpr double kRebuildGrowth = 1.3;
    if (triangles[0].leaf != nullptr) {
        const double area = f.triangleTree.Refit(
            [&boxes](void* value) { return boxes[size_t(reinterpret_cast<quintptr>(value))]; });
        if (area <= kRebuildGrowth * f.triangleTree.BuiltArea()) {
            f.dirty &= ~uint(TreeStale);
            return;
        }
    }
    std::vector<void*> values(static_cast<size_t>(f.triangles.size()));
    std::vector<DynamicAabbTreeNode*> leaves(values.size());
    for (int t = 0; t < f.triangles.size(); ++t)
        values[size_t(t)] = reinterpret_cast<void*>(quintptr(t));
    f.triangleTree.Build(boxes.data(), values.data(), f.triangles.size(), leaves.data());
    for (int t = 0; t < f.triangles.size(); ++t)
        triangles[t].leaf = leaves[size_t(t)];
    f.dirty &= ~uint(TreeStale);
}

void SealedShrinkwrapPhysics::ClassifyContacts(const Model& contents) { ClassifyContacts(m_scenes.For(contents)); }

void SealedShrinkwrapPhysics::ClassifyContacts(const PackScene& contents)
{
    if (d->dirty & NormalsStale)
        ComputeNormals();
    FilmData& f = *d;
    Particle* particles = f.particles.data();
    const QVector3D* normals = f.normals.constData();
    ForEachFilmElement(f.particles.size(), [&contents, particles, normals](int i) {
        const QVector3D p = particles[i].position;
        const QVector3D n = normals[i];
        particles[i].state = contents.Any(p + 0.1f * n, p - 0.1f * n, 1) ? 2 : 1;
    });
    f.dirty &= ~uint(ContactsStale);
}

void SealedShrinkwrapPhysics::Inflate(float distance)
{
    const bool reset = d->dirty & PushOutApplied;
    if (reset)
        ResetPushOut();
    if (d->dirty & RestLengthsStale)
        MeasureLinkRestLengths();
    FilmData& f = *d;
    for (int i = 0; i < f.particles.size(); ++i)
        f.particles[i].position += f.normals[i] * distance;
    RelaxLinks(10);
    ComputeNormals();
    d->dirty |= TreeStale;
    SetChangeFlags(ChangeFlags() | ReportedChanges(reset));
}

void SealedShrinkwrapPhysics::Deflate(float distance, const Model& contents)
{
    const PackScene& scene = m_scenes.For(contents);
    const bool reset = d->dirty & PushOutApplied;
    if (reset)
        ResetPushOut();
    if (d->dirty & NormalsStale)
        ComputeNormals();
    if (d->dirty & RestLengthsStale)
        MeasureLinkRestLengths();
    FilmData& f = *d;
    f.previousParticles = f.particles;
    for (int i : qAsConst(f.novac))
        f.particles[i].position -= f.normals[i] * distance;
    RelaxLinks(10);
    if (f.dirty & TreeStale)
        UpdateTriangleTree();
    VacuumCollisions(scene);
    ComputeNormals();
    f.dirty |= TreeStale | ContactsStale;
    SetChangeFlags(ChangeFlags() | ReportedChanges(reset));
}

void SealedShrinkwrapPhysics::InsertContents(float fraction, const QVector<QVector3D>& points, const QVector3D& origin)
{
    if (d->dirty & TreeStale)
        UpdateTriangleTree();
    if (!BlockContents(fraction, points, origin))
        return;
    RelaxLinks(10);
    ComputeNormals();
    d->dirty |= TreeStale;
    SetChangeFlags(ChangeFlags() | ReportedChanges(false));
}

void SealedShrinkwrapPhysics::Settle(const Model& contents)
{
    const bool reset = d->dirty & PushOutApplied;
    if (reset)
        ResetPushOut();
    if (d->dirty & RestLengthsStale)
        MeasureLinkRestLengths();
    RelaxLinks(10);
    FilmData& f = *d;
    if (!contents.nodes.isEmpty()) {
        const PackScene& scene = m_scenes.For(contents);
        for (int i : qAsConst(f.novac)) {
            QVector3D& p = f.particles[i].position;
            SegmentHit hit;
            if (scene.Nearest(p + 7.0f * f.normals[i], p, 1, hit))
                p -= QVector3D::dotProduct(p - hit.point, hit.normal) * hit.normal;
        }
    }
    ComputeNormals();
    f.dirty |= TreeStale;
    SetChangeFlags(ChangeFlags() | ReportedChanges(reset));
}

void SealedShrinkwrapPhysics::Shrink(float xShrink, float yShrink, const Model& contents)
{
    const PackScene& scene = m_scenes.For(contents);
    const bool reset = d->dirty & PushOutApplied;
    if (reset)
        ResetPushOut();
    if (d->dirty & ContactsStale)
        ClassifyContacts(scene);
    if (d->dirty & NormalsStale)
        ComputeNormals();
    FilmData& f = *d;
    f.shrunk += QVector2D(xShrink, yShrink) / kShrinkRateDivisor;
    Link* links = f.links.data();
    ForEachFilmElement(f.links.size(), [links, xShrink, yShrink](int k) {
        Link& l = links[k];
        switch (l.kind) {
        case Horizontal: l.restLength = qMax(0.0f, l.restLength - l.horizontalRate * xShrink); break;
        case Vertical: l.restLength = qMax(0.0f, l.restLength - l.horizontalRate * yShrink); break;
        case Diagonal:
            l.horizontalLength = qMax(0.0f, l.horizontalLength - l.horizontalRate * xShrink);
            l.verticalLength = qMax(0.0f, l.verticalLength - l.verticalRate * yShrink);
            l.restLength = l.horizontalLength == 0.0f && l.verticalLength == 0.0f
                               ? 0.0f
                               : std::sqrt(l.horizontalLength * l.horizontalLength
                                           + l.verticalLength * l.verticalLength);
            break;
        default: break;
        }
    });
    f.previousParticles = f.particles;
    RelaxLinksAveraged(1);
    // The block and its vectors are unique here, so the loop never detaches.
    tbb::parallel_for(tbb::blocked_range<int>(0, f.particles.size(), kFilmGrain),
                      ShrinkParticleCollisions(scene, f.previousParticles, f.particles), tbb::auto_partitioner());
    f.dirty |= TreeStale | NormalsStale | RestLengthsStale;
    SetChangeFlags(ChangeFlags() | ReportedChanges(reset));
}

} // namespace ka
