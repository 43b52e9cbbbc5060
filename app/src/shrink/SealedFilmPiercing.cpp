// What the push-out's cut test cannot see: a corner of the pack standing through a film face.
//
// The push-out splits the film triangles whose edges run through the pack. A sharp corner of the
// pack can still stand through the middle of a triangle whose three corners rest on three
// different faces round it: every edge of that triangle passes outside the pack, so nothing is
// split there and the corner shows through the finished film. A real film drapes over such a
// corner, so the nearest corner of that triangle is laid over it (as a push-out offset, removed
// with the rest by the next simulation step); the triangles round it then run from the pack's
// corner down to its faces, and the split test sees them.

#include "shrink/SealedShrinkwrapPhysics.h"

#include "geometry/primitives/Intersection.h"
#include "model/Model.h"
#include "model/SegmentHit.h"
#include "geometry/PackScene.h"

#include <QSet>

#include <tbb/parallel_for.h>

#include <algorithm>
#include <vector>

namespace ka {

namespace {

// Film farther inside than this is not the face cutting the corner off but the far side of the
// bag, or of a thin pack.
constexpr float kMaxDepth = 5.0f;

DynamicAabbTreeBox TriangleBox(const QVector3D& a, const QVector3D& b, const QVector3D& c)
{
    DynamicAabbTreeBox box;
    for (int k = 0; k < 3; ++k) {
        box.minimum[k] = std::min({a[k], b[k], c[k]}) - 0.001f;
        box.maximum[k] = std::max({a[k], b[k], c[k]}) + 0.001f;
    }
    box.minimum[3] = box.maximum[3] = 0.0f;
    return box;
}

} // namespace

void SealedShrinkwrapPhysics::LayFilmOverCorners(const Model& edgeModel, const PackScene& edges)
{
    FilmData& f = *d;
    // Read through a const view, so that the parallel passes below never ask the lists to detach.
    const FilmData& film = f;
    auto drawn = [&film](int p) { return film.particles[p].position + film.particles[p].offset; };
    // Built top down over all faces at once: inserting them one by one took most of the push-out.
    const int triangleCount = f.triangles.size();
    std::vector<DynamicAabbTreeBox> boxes(static_cast<size_t>(triangleCount));
    std::vector<void*> values(boxes.size());
    std::vector<DynamicAabbTreeNode*> treeLeaves(boxes.size());
    tbb::parallel_for(tbb::blocked_range<int>(0, triangleCount, 1024), [&](const tbb::blocked_range<int>& range) {
        for (int t = range.begin(); t != range.end(); ++t) {
            const Triangle& tri = film.triangles[t];
            boxes[size_t(t)] = TriangleBox(drawn(tri.a), drawn(tri.b), drawn(tri.c));
            values[size_t(t)] = reinterpret_cast<void*>(quintptr(t));
        }
    });
    DynamicAabbTree tree;
    tree.Build(boxes.data(), values.data(), triangleCount, treeLeaves.data());

    // The pack's sharp corners, as the contents are inflated. The contents model is built in world
    // space on one node, so its mesh vertices are where the pack is.
    // The film face that covers a corner: the face nearest it between it and the pack's inside (of
    // two at the same place the lower, whatever order the tree lists them in), when it crosses
    // inside the pack (a crossing before the segment has entered the pack is film beyond a thin
    // part of it); -1 for none. The faces tested go to tested, when given.
    auto cover = [&](const PackScene::Corner& sharp, QVector<const DynamicAabbTreeNode*>& stack,
                     QVector<const DynamicAabbTreeNode*>& leaves, std::vector<int>* tested) {
        const QVector3D corner = sharp.point;
        const QVector3D inside = corner - kMaxDepth * sharp.out;
        float best = -1.0f;
        int covering = -1;
        tree.QuerySegment(inside, corner, stack, leaves);
        for (const DynamicAabbTreeNode* leaf : qAsConst(leaves)) {
            const int t = int(reinterpret_cast<quintptr>(leaf->value));
            if (tested)
                tested->push_back(t);
            const Triangle& tri = film.triangles[t];
            const QVector3D a = drawn(tri.a), b = drawn(tri.b), c = drawn(tri.c);
            float u = 0, v = 0, w = 0, s = 0;
            if ((IntersectSegmentTriangle(inside, corner, a, b, c, u, v, w, s)
                 || IntersectSegmentTriangle(inside, corner, c, b, a, u, v, w, s))
                && (s > best || (s == best && t < covering))) {
                best = s;
                covering = t;
            }
        }
        if (covering < 0)
            return -1;
        const QVector3D crossing = inside + best * (corner - inside);
        SegmentHit hit;
        if (edges.Nearest(crossing, corner, 3, hit) && hit.t < 0.999f)
            return -1;
        return covering;
    };

    // The corners run in order, and a corner sees the offsets of those laid before it. Each is
    // first looked at in parallel with the film as it was; the ordered sweep keeps what it found
    // unless a face it tested has a particle an earlier corner laid, and looks again then.
    const QVector<PackScene::Corner>& corners = edges.SharpCorners(edgeModel);
    const int cornerCount = corners.size();
    constexpr int kCornerGrain = 16;
    const int chunks = (cornerCount + kCornerGrain - 1) / kCornerGrain;
    std::vector<int> found(static_cast<size_t>(cornerCount), -1);
    std::vector<std::vector<int>> tested(static_cast<size_t>(chunks));
    std::vector<std::vector<int>> testedEnd(static_cast<size_t>(chunks));
    tbb::parallel_for(tbb::blocked_range<int>(0, chunks, 1), [&](const tbb::blocked_range<int>& range) {
        QVector<const DynamicAabbTreeNode*> stack, leaves;
        for (int chunk = range.begin(); chunk != range.end(); ++chunk) {
            for (int i = chunk * kCornerGrain; i < std::min(cornerCount, (chunk + 1) * kCornerGrain); ++i) {
                found[size_t(i)] = cover(corners[i], stack, leaves, &tested[size_t(chunk)]);
                testedEnd[size_t(chunk)].push_back(int(tested[size_t(chunk)].size()));
            }
        }
    });
    QVector<const DynamicAabbTreeNode*> stack;
    QVector<const DynamicAabbTreeNode*> leaves;
    QSet<int> laid;
    for (int i = 0; i < cornerCount; ++i) {
        const int chunk = i / kCornerGrain;
        const int local = i - chunk * kCornerGrain;
        const std::vector<int>& list = tested[size_t(chunk)];
        const std::vector<int>& ends = testedEnd[size_t(chunk)];
        bool stale = false;
        for (int e = local > 0 ? ends[size_t(local - 1)] : 0; e < ends[size_t(local)] && !stale && !laid.isEmpty();
             ++e) {
            const Triangle& tri = f.triangles[list[size_t(e)]];
            stale = laid.contains(tri.a) || laid.contains(tri.b) || laid.contains(tri.c);
        }
        const int covering = stale ? cover(corners[i], stack, leaves, nullptr) : found[size_t(i)];
        if (covering < 0)
            continue;
        const QVector3D corner = corners[i].point;
        // The nearest corner of that face that no other corner of the pack has taken.
        const Triangle& tri = f.triangles[covering];
        int nearest = -1;
        for (int p : {tri.a, tri.b, tri.c}) {
            if (!laid.contains(p)
                && (nearest < 0 || (drawn(p) - corner).lengthSquared() < (drawn(nearest) - corner).lengthSquared()))
                nearest = p;
        }
        if (nearest < 0)
            continue;
        laid.insert(nearest);
        Particle& particle = f.particles[nearest];
        particle.offset = corner + kPushOutClearance * corners[i].out - particle.position;
    }
}

} // namespace ka
