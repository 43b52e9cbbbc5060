// Collisions of the sealed film with the contents and with itself, the blocking test that pushes
// the bag open round the contents, and the push-out that moves what ended up inside back out.

#include "shrink/SealedShrinkwrapPhysics.h"

#include "geometry/primitives/Intersection.h"
#include "model/Model.h"
#include "model/Progress.h"
#include "model/SegmentHit.h"
#include "geometry/PackScene.h"
#include "geometry/VertexWelder.h"

#include <QMatrix4x4>

#include <tbb/parallel_for.h>

#include <atomic>
#include <vector>

namespace ka {

namespace {

int FilmTriangleIndex(const DynamicAabbTreeNode* leaf) { return int(reinterpret_cast<quintptr>(leaf->value)); }

// Collision passes hand out chunks of this many particles or triangles.
constexpr int kCollisionGrain = 256;

// True, with the nearest hit's point, only when the nearest hit (front or back) is a back face.
bool FindBackFaceHit(const PackScene& model, const QVector3D& from, const QVector3D& to, QVector3D& point)
{
    SegmentHit hit;
    if (!model.Nearest(from, to, 3, hit) || hit.side != 2)
        return false;
    point = hit.point;
    return true;
}

// Where the edge from a to b crosses the model's surface, as a fraction of the edge: the mean of
// the crossings seen from both ends, 0.5 when the forward query finds none.
float EdgeCrossingFraction(const PackScene& model, const QVector3D& a, const QVector3D& b)
{
    SegmentHit forward;
    if (!model.Nearest(a, b, 3, forward))
        return 0.5f;
    SegmentHit backward;
    if (!model.Nearest(b, a, 3, backward))
        return forward.t;
    return (forward.t + (1.0f - backward.t)) / 2.0f;
}

struct SplitPoint
{
    QVector3D position;
    QVector3D normal;
    QVector2D uv;
};

// The point where the edge from a to b crosses the pack, with the normal and texture coordinate
// taken along the edge, moved out of the pack along push (clear of it by the push-out's clearance).
SplitPoint SplitEdge(const PackScene& model, const QVector3D& a, const QVector3D& b, const QVector3D& na,
                     const QVector3D& nb, const QVector2D& uva, const QVector2D& uvb, const QVector3D& push)
{
    const float fraction = EdgeCrossingFraction(model, a, b);
    SplitPoint split{a + fraction * (b - a), (na + fraction * (nb - na)).normalized(), uva + fraction * (uvb - uva)};
    QVector3D exit;
    if (FindBackFaceHit(model, split.position, split.position + 5.0f * push, exit))
        split.position = exit + SealedShrinkwrapPhysics::kPushOutClearance * push;
    return split;
}

// Runs body(first, end) over [0, count) in chunks of kCollisionGrain, chunk k always covering the
// same elements, so a body that keeps a buffer per chunk finds it in the same place on any number
// of threads.
template <class Body>
void ForEachCollisionChunk(int count, const Body& body)
{
    const int chunks = (count + kCollisionGrain - 1) / kCollisionGrain;
    tbb::parallel_for(tbb::blocked_range<int>(0, chunks, 1), [&body, count](const tbb::blocked_range<int>& range) {
        for (int k = range.begin(); k != range.end(); ++k)
            body(k, k * kCollisionGrain, std::min(count, (k + 1) * kCollisionGrain));
    });
}

} // namespace

// The self collision of particle i moving from `from` to cur: the smallest segment parameter
// below 2 among the film triangles the motion crosses that do not contain i, corners read through
// corner(j). Returns 2 when none is crossed; each tested triangle with a corner below i goes to
// tested, when given.
template <class Corner>
float SealedShrinkwrapPhysics::SelfCollision(int i, const QVector3D& from, const QVector3D& cur, const Corner& corner,
                                             QVector<const DynamicAabbTreeNode*>& stack,
                                             QVector<const DynamicAabbTreeNode*>& leaves, std::vector<int>* tested) const
{
    const FilmData& f = *d;
    float best = 2.0f;
    f.triangleTree.QuerySegment(from, cur, stack, leaves);
    const int at = i < f.verts2trioffs.size() ? f.verts2trioffs[i] : -1;
    for (const DynamicAabbTreeNode* leaf : qAsConst(leaves)) {
        const int t = FilmTriangleIndex(leaf);
        bool own = false;
        for (int k = 1; at >= 0 && k <= f.verts2tris[at] && !own; ++k)
            own = f.verts2tris[at + k] == t;
        if (own)
            continue;
        const Triangle& tri = f.triangles[t];
        if (tested && (tri.a < i || tri.b < i || tri.c < i))
            tested->push_back(t);
        float u = 0, v = 0, w = 0, s = 0;
        if (IntersectSegmentTriangle(from, cur, corner(tri.c), corner(tri.b), corner(tri.a), u, v, w, s) && s < best)
            best = s;
    }
    return best;
}

void SealedShrinkwrapPhysics::VacuumCollisions(const PackScene& contents)
{
    FilmData& f = *d;
    const int count = f.particles.size();
    Particle* particles = f.particles.data();
    const Particle* previous = f.previousParticles.constData();

    // The contents: slide along a front face instead of entering it. Each particle on its own.
    std::vector<QVector3D> start(static_cast<size_t>(count)), slid(static_cast<size_t>(count));
    ForEachCollisionChunk(count, [&](int, int first, int end) {
        for (int i = first; i < end; ++i) {
            const QVector3D prev = previous[i].position;
            QVector3D cur = particles[i].position;
            start[size_t(i)] = cur;
            const QVector3D dir = (cur - prev).normalized();
            SegmentHit hit;
            if (contents.Nearest(prev - 0.01f * dir, cur, 3, hit) && hit.side == 1) {
                const QVector3D planePoint = hit.point - 0.02f * dir;
                cur -= QVector3D::dotProduct(cur - planePoint, hit.normal) * hit.normal;
            }
            slid[size_t(i)] = cur;
        }
    });

    // The film itself: stop short of the first triangle the motion crosses. The sweep is serial
    // by rule: particle i meets the particles before it where the sweep has put them and those
    // after it where the relaxation left them. Every particle is first tested in parallel on the
    // guess that those before it only slid (true unless they hit the film themselves); the serial
    // sweep then keeps each guess whose tested triangles have no corner that did hit, and tests
    // the rest again on the positions the sweep has reached.
    auto stop = [&](int i, float best) {
        const QVector3D prev = previous[i].position;
        const QVector3D cur = slid[size_t(i)];
        return best < 2.0f ? prev + best * (cur - prev) - 0.2f * (cur - prev).normalized() : cur;
    };
    auto motionStart = [&](int i) {
        const QVector3D prev = previous[i].position;
        return prev - 0.2f * (start[size_t(i)] - prev).normalized();
    };
    std::vector<float> guess(static_cast<size_t>(count));
    const int chunks = (count + kCollisionGrain - 1) / kCollisionGrain;
    std::vector<std::vector<int>> tested(static_cast<size_t>(chunks));
    std::vector<std::vector<int>> testedEnd(static_cast<size_t>(chunks));
    ForEachCollisionChunk(count, [&](int chunk, int first, int end) {
        QVector<const DynamicAabbTreeNode*> stack, leaves;
        std::vector<int>& list = tested[size_t(chunk)];
        std::vector<int>& ends = testedEnd[size_t(chunk)];
        for (int i = first; i < end; ++i) {
            auto corner = [&](int j) { return j < i ? slid[size_t(j)] : start[size_t(j)]; };
            guess[size_t(i)] = SelfCollision(i, motionStart(i), slid[size_t(i)], corner, stack, leaves, &list);
            ends.push_back(int(list.size()));
        }
    });
    std::vector<char> hitFilm(static_cast<size_t>(count), 0);
    QVector<const DynamicAabbTreeNode*> stack, leaves;
    auto current = [particles](int j) { return particles[j].position; };
    for (int i = 0; i < count; ++i) {
        const int chunk = i / kCollisionGrain;
        const int local = i - chunk * kCollisionGrain;
        const std::vector<int>& list = tested[size_t(chunk)];
        const int* ends = testedEnd[size_t(chunk)].data();
        bool stale = false;
        for (int e = local > 0 ? ends[local - 1] : 0; e < ends[local] && !stale; ++e) {
            const Triangle& tri = f.triangles[list[size_t(e)]];
            stale = (tri.a < i && hitFilm[size_t(tri.a)]) || (tri.b < i && hitFilm[size_t(tri.b)])
                    || (tri.c < i && hitFilm[size_t(tri.c)]);
        }
        const float best = stale ? SelfCollision(i, motionStart(i), slid[size_t(i)], current, stack, leaves, nullptr)
                                 : guess[size_t(i)];
        hitFilm[size_t(i)] = best < 2.0f;
        particles[i].position = stop(i, best);
    }
}

bool SealedShrinkwrapPhysics::BlockContents(float fraction, const QVector<QVector3D>& points, const QVector3D& origin)
{
    FilmData& f = *d;
    QVector<bool> pushed(f.particles.size(), false);
    QVector<const DynamicAabbTreeNode*> stack;
    QVector<const DynamicAabbTreeNode*> leaves;
    bool any = false;
    for (const QVector3D& point : points) {
        const QVector3D u = (point - origin).normalized();
        const QVector3D end = origin + fraction * (point - origin) + 3.0f * u;
        float best = 2.0f;
        int found = -1;
        f.triangleTree.QuerySegment(origin, end, stack, leaves);
        for (const DynamicAabbTreeNode* leaf : qAsConst(leaves)) {
            const int t = FilmTriangleIndex(leaf);
            const Triangle& tri = f.triangles[t];
            float a = 0, b = 0, c = 0, s = 0;
            // Equal parameters go to the lower triangle, whatever order the tree lists them in.
            if (IntersectSegmentTriangle(origin, end, f.particles[tri.c].position, f.particles[tri.b].position,
                                         f.particles[tri.a].position, a, b, c, s)
                && (s < best || (s == best && t < found))) {
                best = s;
                found = t;
            }
        }
        if (found < 0)
            continue;
        const QVector3D push = (end - (origin + best * (end - origin))) + 3.0f * u;
        const Triangle& tri = f.triangles[found];
        for (int p : {tri.a, tri.b, tri.c}) {
            if (pushed[p])
                continue;
            pushed[p] = true;
            f.particles[p].position += push;
            any = true;
        }
    }
    return any;
}

void SealedShrinkwrapPhysics::CheckShrinkIntegrity(const Model& edgeModel, const Model& contents, Progress& progress)
{
    const PackScene& edges = m_scenes.For(edgeModel);
    const PackScene& model = m_scenes.For(contents);
    progress.BeginSection(d->particles.size() + d->rtriangles.size(), QString());
    if (d->dirty & PushOutApplied)
        ResetPushOut();
    if (d->dirty & NormalsStale)
        ComputeNormals();
    if (d->dirty & ContactsStale)
        ClassifyContacts(model);
    ApplyPushOut(edgeModel, edges, model, progress);
    progress.EndSection();
    SetChangeFlags(ChangeFlags() | PositionsChanged | NormalsChanged | UVsChanged | TrianglesChanged);
}

int SealedShrinkwrapPhysics::ParticlesInside(const Model& contents)
{
    const AABoundingBox bounds = contents.BoundingBox();
    if (!bounds.valid || d->particles.isEmpty())
        return 0;
    const PackScene& scene = m_scenes.For(contents);
    // Far enough to leave the contents from anywhere in their box.
    const float reach = 2.0f * (bounds.Size().length() + 1.0f);
    const Particle* particles = d->particles.constData();
    std::atomic<int> inside{0};
    ForEachCollisionChunk(d->particles.size(), [&](int, int first, int end) {
        int count = 0;
        for (int i = first; i < end; ++i) {
            count += scene.Encloses(particles[i].position + particles[i].offset, reach) ? 1 : 0;
        }
        inside.fetch_add(count, std::memory_order_relaxed);
    });
    return inside.load();
}

void SealedShrinkwrapPhysics::ApplyPushOut(const Model& edgeMeshes, const PackScene& edgeModel,
                                           const PackScene& contents, Progress& progress)
{
    FilmData& f = *d;
    auto cancelled = [&progress, this]() {
        if (!progress.cancelled())
            return false;
        ResetPushOut();
        return true;
    };
    // Progress and cancelling stay on the caller's thread, between slices of parallel work.
    constexpr int kSlice = 16 * kCollisionGrain;

    // Particles inside the contents move to the nearer exit along their normal, and on past it by
    // the clearance: lying in the contents' faces, the film would be drawn in them.
    Particle* particles = f.particles.data();
    const QVector3D* normals = f.normals.constData();
    for (int first = 0; first < f.particles.size(); first += kSlice) {
        const int end = std::min(f.particles.size(), first + kSlice);
        ForEachCollisionChunk(end - first, [&](int, int from, int to) {
            for (int i = first + from; i < first + to; ++i) {
                Particle& particle = particles[i];
                const QVector3D p = particle.position;
                const QVector3D n = normals[i];
                QVector3D up, down;
                const bool alongN = FindBackFaceHit(contents, p, p + 10.0f * n, up);
                const bool againstN = FindBackFaceHit(contents, p, p - 10.0f * n, down);
                if (alongN && (!againstN || (up - p).lengthSquared() < (down - p).lengthSquared()))
                    particle.offset = up + kPushOutClearance * n - p;
                else if (againstN)
                    particle.offset = down - kPushOutClearance * n - p;
            }
        });
        for (int i = first; i < end; ++i)
            progress.Step();
        if (cancelled())
            return;
    }

    LayFilmOverCorners(edgeMeshes, edgeModel);

    // Render triangles that cut the pack are replaced by four, split at the crossings.
    const int* rparticles = f.rparticles.constData();
    const QVector2D* uvs = f.uvs.constData();
    auto drawn = [particles, rparticles](int r) {
        const Particle& p = particles[rparticles[r]];
        return p.position + p.offset;
    };
    const int triangleCount = f.rtriangles.size();
    const RenderTriangle* rtriangles = f.rtriangles.constData();
    std::vector<char> cuts(static_cast<size_t>(triangleCount), 0);
    ForEachCollisionChunk(triangleCount, [&](int, int first, int end) {
        for (int t = first; t < end; ++t) {
            const RenderTriangle& tri = rtriangles[t];
            const QVector3D c[3] = {drawn(tri.a), drawn(tri.b), drawn(tri.c)};
            bool cut = false;
            for (int k = 0; k < 3 && !cut; ++k)
                cut = edgeModel.Any(c[k], c[(k + 1) % 3], 1);
            cuts[size_t(t)] = cut;
        }
    });

    // Each edge of a cut triangle is split once, where the first cut triangle that has it (in
    // triangle order) meets it, in that triangle's direction.
    auto unordered = [](int va, int vb) { return (quint64(quint32(qMin(va, vb))) << 32) | quint32(qMax(va, vb)); };
    auto directed = [](int va, int vb) { return (quint64(quint32(va)) << 32) | quint32(vb); };
    struct EdgeSplit
    {
        int triangle = 0;
        int corner = 0;
        QVector3D position;
        QVector3D normal;
        QVector2D uv;
    };
    std::vector<EdgeSplit> splits;
    QHash<quint64, int> splitOfEdge; // unordered edge -> its entry in splits
    QHash<quint64, int> reversedSlot; // reversed directed edge -> its entry in firstWithEdge
    for (int t = 0; t < triangleCount; ++t) {
        if (!cuts[size_t(t)])
            continue;
        const int v[3] = {rtriangles[t].a, rtriangles[t].b, rtriangles[t].c};
        for (int k = 0; k < 3; ++k) {
            const int va = v[k], vb = v[(k + 1) % 3];
            if (splitOfEdge.contains(unordered(va, vb)))
                continue;
            splitOfEdge.insert(unordered(va, vb), int(splits.size()));
            splits.push_back(EdgeSplit{t, k, {}, {}, {}});
            if (!reversedSlot.contains(directed(vb, va)))
                reversedSlot.insert(directed(vb, va), reversedSlot.size());
        }
    }
    // The first render triangle having each reversed edge among its consecutive corner pairs.
    std::vector<std::atomic<int>> firstWithEdge(static_cast<size_t>(reversedSlot.size()));
    for (std::atomic<int>& first : firstWithEdge)
        first.store(triangleCount, std::memory_order_relaxed);
    if (!reversedSlot.isEmpty()) {
        ForEachCollisionChunk(triangleCount, [&](int, int first, int end) {
            for (int t = first; t < end; ++t) {
                const int v[3] = {rtriangles[t].a, rtriangles[t].b, rtriangles[t].c};
                for (int k = 0; k < 3; ++k) {
                    const auto slot = reversedSlot.constFind(directed(v[k], v[(k + 1) % 3]));
                    if (slot == reversedSlot.constEnd())
                        continue;
                    std::atomic<int>& lowest = firstWithEdge[size_t(slot.value())];
                    int seen = lowest.load(std::memory_order_relaxed);
                    while (t < seen && !lowest.compare_exchange_weak(seen, t, std::memory_order_relaxed)) {
                    }
                }
            }
        });
    }
    const int splitCount = int(splits.size());
    ForEachCollisionChunk(splitCount, [&](int, int first, int end) {
        for (int e = first; e < end; ++e) {
            EdgeSplit& split = splits[size_t(e)];
            const RenderTriangle& tri = rtriangles[split.triangle];
            const int v[3] = {tri.a, tri.b, tri.c};
            const QVector3D c[3] = {drawn(v[0]), drawn(v[1]), drawn(v[2])};
            const int k = split.corner;
            const int va = v[k], vb = v[(k + 1) % 3];
            QVector3D push = QVector3D::crossProduct(c[2] - c[1], c[0] - c[1]).normalized();
            const int neighbour = firstWithEdge[size_t(reversedSlot.value(directed(vb, va)))].load();
            if (neighbour < triangleCount) {
                const RenderTriangle& o = rtriangles[neighbour];
                push += QVector3D::crossProduct(drawn(o.c) - drawn(o.b), drawn(o.a) - drawn(o.b)).normalized();
            }
            const SplitPoint point = SplitEdge(edgeModel, c[k], c[(k + 1) % 3], normals[va], normals[vb], uvs[va],
                                               uvs[vb], push.normalized());
            split.position = point.position;
            split.normal = point.normal;
            split.uv = point.uv;
        }
    });

    // Welding runs in triangle order, as the vertices are numbered by it.
    VertexWelder welder(QVector3D(), 0.000001f, QVector2D(0.001f, 0.001f));
    QVector<QVector2D> welderUvs;
    std::vector<int> welded(splits.size(), -1);
    auto weld = [&](const QVector3D& p, const QVector3D& n, const QVector2D& uv) {
        const int before = welder.Points().size();
        const int index = welder.AddVertex(p, n, 0.9f);
        if (index == before)
            welderUvs.append(uv);
        return index;
    };
    for (int t = 0; t < triangleCount; ++t) {
        if (cuts[size_t(t)]) {
            RenderTriangle& tri = f.rtriangles[t];
            tri.visible = false;
            const int v[3] = {tri.a, tri.b, tri.c};
            int split[3];
            for (int k = 0; k < 3; ++k) {
                const int e = splitOfEdge.value(unordered(v[k], v[(k + 1) % 3]));
                if (welded[size_t(e)] < 0) {
                    const EdgeSplit& s = splits[size_t(e)];
                    welded[size_t(e)] = weld(s.position, s.normal, s.uv);
                }
                split[k] = welded[size_t(e)];
            }
            int corner[3];
            for (int k = 0; k < 3; ++k)
                corner[k] = weld(drawn(v[k]), f.normals[v[k]], f.uvs[v[k]]);
            f.potris << PushOutTriangle{corner[0], split[0], split[2]} << PushOutTriangle{split[0], corner[1], split[1]}
                     << PushOutTriangle{split[1], corner[2], split[2]} << PushOutTriangle{split[0], split[1], split[2]};
        }
        progress.Step();
        if ((t & 255) == 255 && cancelled())
            return;
    }
    RefinePushOut(edgeModel, welder, welderUvs);
    f.poverts = welder.Points();
    f.ponorms = welder.Normals();
    f.pouvs = welderUvs;

    // Everything grows by one unit on each axis round the film's centre, clear of the surface;
    // a flat axis stays as it is.
    AABoundingBox box;
    for (const Particle& p : qAsConst(f.particles))
        box.AddPoint(p.position);
    const QVector3D centre = box.valid ? box.Centre() : QVector3D();
    const QVector3D size = box.valid ? box.Size() : QVector3D();
    QVector3D scale;
    for (int k = 0; k < 3; ++k)
        scale[k] = size[k] > 0.0f ? (size[k] + 1.0f) / size[k] : 1.0f;
    QMatrix4x4 grow;
    grow.translate(centre);
    grow.scale(scale);
    grow.translate(-centre);
    ForEachCollisionChunk(f.particles.size(), [particles, &grow](int, int first, int end) {
        for (int i = first; i < end; ++i)
            particles[i].offset = grow.map(particles[i].position + particles[i].offset) - particles[i].position;
    });
    QVector3D* poverts = f.poverts.data();
    ForEachCollisionChunk(f.poverts.size(), [poverts, &grow](int, int first, int end) {
        for (int i = first; i < end; ++i)
            poverts[i] = grow.map(poverts[i]);
    });
    f.visibleTriangleCount = 0;
    for (const RenderTriangle& tri : qAsConst(f.rtriangles))
        f.visibleTriangleCount += tri.visible ? 1 : 0;
    f.dirty |= PushOutApplied | VisibleCountStale;
}

// One split leaves a triangle across a ridge of the pack when its split points lie on the ridge
// but its own corners stand off the two faces: its middle still cuts the ridge. The replacement
// triangles are split again the same way until none cuts the pack, a few times at most.
void SealedShrinkwrapPhysics::RefinePushOut(const PackScene& edgeModel, VertexWelder& welder,
                                            QVector<QVector2D>& welderUvs)
{
    FilmData& f = *d;
    constexpr int kLevels = 3;
    for (int level = 0; level < kLevels; ++level) {
        const QVector<QVector3D> points = welder.Points();
        const QVector<QVector3D> normals = welder.Normals();
        auto faceNormal = [&points](const PushOutTriangle& t) {
            return QVector3D::crossProduct(points[t.c] - points[t.b], points[t.a] - points[t.b]).normalized();
        };
        QHash<quint64, int> firstWithEdge;
        for (int t = f.potris.size() - 1; t >= 0; --t) {
            const PushOutTriangle& tri = f.potris[t];
            const int v[3] = {tri.a, tri.b, tri.c};
            for (int k = 0; k < 3; ++k)
                firstWithEdge[(quint64(quint32(v[k])) << 32) | quint32(v[(k + 1) % 3])] = t;
        }
        QHash<quint64, int> splitOfEdge;
        QVector<PushOutTriangle> next;
        next.reserve(f.potris.size());
        bool split = false;
        for (const PushOutTriangle& tri : qAsConst(f.potris)) {
            const int v[3] = {tri.a, tri.b, tri.c};
            bool cuts = false;
            for (int k = 0; k < 3 && !cuts; ++k)
                cuts = edgeModel.Any(points[v[k]], points[v[(k + 1) % 3]], 1);
            if (!cuts) {
                next << tri;
                continue;
            }
            split = true;
            const QVector3D nf = faceNormal(tri);
            int mid[3];
            for (int k = 0; k < 3; ++k) {
                const int va = v[k], vb = v[(k + 1) % 3];
                const quint64 key = (quint64(quint32(qMin(va, vb))) << 32) | quint32(qMax(va, vb));
                const auto known = splitOfEdge.constFind(key);
                if (known != splitOfEdge.constEnd()) {
                    mid[k] = known.value();
                    continue;
                }
                QVector3D push = nf;
                const auto neighbour = firstWithEdge.constFind((quint64(quint32(vb)) << 32) | quint32(va));
                if (neighbour != firstWithEdge.constEnd())
                    push += faceNormal(f.potris[neighbour.value()]);
                const SplitPoint point = SplitEdge(edgeModel, points[va], points[vb], normals[va], normals[vb],
                                                   welderUvs[va], welderUvs[vb], push.normalized());
                const int before = welder.Points().size();
                mid[k] = welder.AddVertex(point.position, point.normal, 0.9f);
                if (mid[k] == before)
                    welderUvs.append(point.uv);
                splitOfEdge.insert(key, mid[k]);
            }
            next << PushOutTriangle{v[0], mid[0], mid[2]} << PushOutTriangle{mid[0], v[1], mid[1]}
                 << PushOutTriangle{mid[1], v[2], mid[2]} << PushOutTriangle{mid[0], mid[1], mid[2]};
        }
        f.potris = next;
        if (!split)
            return;
    }
}

} // namespace ka
