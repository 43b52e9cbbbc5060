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
    auto drawn = [&f](int p) { return f.particles[p].position + f.particles[p].offset; };
    // Built top down over all faces at once: inserting them one by one took most of the push-out.
    const int triangleCount = f.triangles.size();
    std::vector<DynamicAabbTreeBox> boxes(static_cast<size_t>(triangleCount));
    std::vector<void*> values(boxes.size());
    std::vector<DynamicAabbTreeNode*> treeLeaves(boxes.size());
    for (int t = 0; t < triangleCount; ++t) {
        const Triangle& tri = f.triangles[t];
        boxes[size_t(t)] = TriangleBox(drawn(tri.a), drawn(tri.b), drawn(tri.c));
        values[size_t(t)] = reinterpret_cast<void*>(quintptr(t));
    }
    DynamicAabbTree tree;
    tree.Build(boxes.data(), values.data(), triangleCount, treeLeaves.data());

    // The pack's sharp corners, as the contents are inflated. The contents model is built in world
    // space on one node, so its mesh vertices are where the pack is.
    QVector<const DynamicAabbTreeNode*> stack;
    QVector<const DynamicAabbTreeNode*> leaves;
    QSet<int> laid;
    for (const PackScene::Corner& sharp : edges.SharpCorners(edgeModel)) {
        const QVector3D out = sharp.out;
        const QVector3D corner = sharp.point;
        const QVector3D inside = corner - kMaxDepth * out;
        // The film face nearest the corner between it and the pack's inside covers the corner (of
        // two at the same place the lower, whatever order the tree lists them in).
        float best = -1.0f;
        int covering = -1;
        tree.QuerySegment(inside, corner, stack, leaves);
        for (const DynamicAabbTreeNode* leaf : qAsConst(leaves)) {
            const int t = int(reinterpret_cast<quintptr>(leaf->value));
            const Triangle& tri = f.triangles[t];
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
            continue;
        // That face cuts the corner off only when it crosses inside the pack; a crossing before
        // the segment has entered the pack is film beyond a thin part of it.
        const QVector3D crossing = inside + best * (corner - inside);
        SegmentHit hit;
        if (edges.Nearest(crossing, corner, 3, hit) && hit.t < 0.999f)
            continue;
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
        particle.offset = corner + kPushOutClearance * out - particle.position;
    }
}

} // namespace ka
