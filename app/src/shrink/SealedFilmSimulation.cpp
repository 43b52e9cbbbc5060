// The activities of the sealed film and the passes they run: position-based relaxation of the
// links, normals, the triangle tree and the contact states.

#include "shrink/SealedShrinkwrapPhysics.h"

#include "model/Model.h"
#include "model/SegmentHit.h"
#include "geometry/PackScene.h"
#include "shrink/ShrinkParticleCollisions.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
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

void SealedShrinkwrapPhysics::EnsureRelaxRounds()
{
    FilmData& f = *d;
    if (f.relaxOrder.size() == f.links.size() && !f.relaxRounds.isEmpty() && f.relaxRounds.last() == f.links.size())
        return;
    // Round of a link: one past the latest round seen at either of its particles.
    std::vector<int> latest(static_cast<size_t>(f.particles.size()), 0);
    std::vector<int> round(static_cast<size_t>(f.links.size()));
    int rounds = 0;
    for (int k = 0; k < f.links.size(); ++k) {
        const Link& l = f.links[k];
        const int r = std::max(latest[size_t(l.a)], latest[size_t(l.b)]) + 1;
        latest[size_t(l.a)] = latest[size_t(l.b)] = r;
        round[size_t(k)] = r;
        rounds = std::max(rounds, r);
    }
    f.relaxRounds.fill(0, rounds + 1);
    for (int r : round)
        ++f.relaxRounds[r];
    for (int r = 0; r < rounds; ++r)
        f.relaxRounds[r + 1] += f.relaxRounds[r];
    f.relaxOrder.resize(f.links.size());
    QVector<int> fill = f.relaxRounds;
    for (int k = 0; k < f.links.size(); ++k)
        f.relaxOrder[fill[round[size_t(k)] - 1]++] = k;
}

void SealedShrinkwrapPhysics::RelaxLinks(int passes)
{
    FilmData& f = *d;
    Particle* p = f.particles.data();
    const Link* links = f.links.constData();
    auto relax = [p, links](int k) {
        const Link& l = links[k];
        QVector3D dv = p[l.b].position - p[l.a].position;
        if (l.restLength > 0.0f) {
            const float length = LinkLength(dv);
            // Coincident ends have no direction to be pushed apart along.
            if (length < 1e-12f)
                return;
            dv *= 1.0f - l.restLength / length;
        }
        p[l.a].position += dv / 2.0f;
        p[l.b].position -= dv / 2.0f;
    };
    EnsureRelaxRounds();
    const int rounds = f.relaxRounds.size() - 1;
    // The sweep in stored order is kept: rounds run one after another, the links of a round at
    // once. A film whose rounds are too small to share out (links in a chain) runs in order.
    constexpr int kRoundShare = 2 * kFilmGrain;
    const bool parallel = rounds > 0 && f.links.size() / rounds >= kRoundShare;
    const int* order = f.relaxOrder.constData();
    const int* starts = f.relaxRounds.constData();
    for (int pass = 0; pass < passes; ++pass) {
        if (!parallel) {
            for (int k = 0; k < f.links.size(); ++k)
                relax(k);
            continue;
        }
        for (int r = 0; r < rounds; ++r) {
            const int first = starts[r];
            ForEachFilmElement(starts[r + 1] - first, [&relax, order, first](int e) { relax(order[first + e]); });
        }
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
