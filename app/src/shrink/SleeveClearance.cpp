// The sleeve's last fitting step: where the film rests on the pack it is lifted to stand clear of
// it everywhere across its triangles, not only at its corners, so that neither the pack nor the
// labels drawn a little over it show through the film; and the count of what the fitting left inside.

#include "shrink/SleevedShrinkwrap.h"

#include "geometry/primitives/Intersection.h"
#include "model/Model.h"
#include "model/Progress.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <vector>

namespace ka {

namespace {

using ClearData = SleevedShrinkwrap::SleeveData;

// A film triangle with the pack closer under it than this (mm) is lifted to kStandClear: labels are
// drawn up to 0.05 over their pack, and the film must stay well above them.
constexpr float kLeastClearance = 0.1f;
constexpr float kStandClear = 0.2f;
// Each round measures every triangle from the nudges of the round before; a corner shared by
// triangles of different tilt may need a second look.
constexpr int kClearanceRounds = 4;
constexpr float kLiftTolerance = 1.0e-4f;

// How far film triangle t, as shown, must rise along its normal n to stand kStandClear over the
// pack parts under it that come within kLeastClearance of it (0 when none do).
float ClearanceLift(const ClearData& s, const QVector<Model>& pack, const SleevedShrinkwrap::NodeTransforms& transforms,
                    int t, QVector<QVector3D>& corners, QVector<QVector3D>& clipped, QVector3D& n)
{
    const SleevedShrinkwrap::Triangle& triangle = s.triangles[t];
    const SleevedShrinkwrap::Particle& a = s.particles[triangle.p0];
    const SleevedShrinkwrap::Particle& b = s.particles[triangle.p1];
    const SleevedShrinkwrap::Particle& c = s.particles[triangle.p2];
    const QVector3D shown[3] = {a.position + a.nudge, b.position + b.nudge, c.position + c.nudge};
    n = TriangleNormal(shown[0], shown[1], shown[2]);
    if (n.isNull())
        return 0.0f;
    AABoundingBox box(QVector<QVector3D>{shown[0], shown[1], shown[2]}, 0, -1);
    box.Inflate(kStandClear + kLeastClearance);
    corners.clear();
    for (const Model& model : pack)
        model.CollectTrianglesInBoxBuilt(box, transforms, corners, false);
    if (corners.isEmpty())
        return 0.0f;
    // The pack's parts over the level kLeastClearance under the film, inside the triangle's prism.
    QVector<Plane> planes = {Plane(-n, shown[0] - kLeastClearance * n)};
    for (int k = 0; k < 3; ++k)
        planes.append(Plane(QVector3D::crossProduct(shown[(k + 1) % 3] - shown[k], n).normalized(), shown[k]));
    clipped.clear();
    ClipTrianglesByPlanes(corners, planes, clipped);
    float highest = -kLeastClearance;
    for (const QVector3D& p : qAsConst(clipped))
        highest = std::max(highest, QVector3D::dotProduct(p - shown[0], n));
    return highest > -kLeastClearance ? highest + kStandClear : 0.0f;
}

} // namespace

void SleevedShrinkwrap::StandClearOfPack(const QVector<Model>& models, const QVector<int>& indices,
                                         const NodeTransforms& nodeTransforms, Progress* progress)
{
    if (!d)
        return;
    const QVector<Model>& pack = m_trees.For(models, indices);
    SleeveData& s = *d;
    s.particles.detach();
    const int count = s.triangles.size();
    std::vector<float> lifts(static_cast<size_t>(count), 0.0f);
    std::vector<QVector3D> normals(static_cast<size_t>(count));
    std::vector<float> best(static_cast<size_t>(s.particles.size()));
    std::vector<int> by(static_cast<size_t>(s.particles.size()));
    if (progress)
        progress->BeginSection(kClearanceRounds, QString());
    for (int round = 0; round < kClearanceRounds; ++round) {
        // Every triangle is measured from the nudges the round starts with, so the lifts do not
        // depend on how the triangles are shared out...
        tbb::parallel_for(tbb::blocked_range<int>(0, count, 16), [&](const tbb::blocked_range<int>& range) {
            QVector<QVector3D> corners, clipped;
            for (int t = range.begin(); t != range.end(); ++t)
                lifts[size_t(t)] = ClearanceLift(s, pack, nodeTransforms, t, corners, clipped, normals[size_t(t)]);
        });
        // ...and each corner rises with the triangle that needs it most, the first of equals.
        std::fill(best.begin(), best.end(), kLiftTolerance);
        std::fill(by.begin(), by.end(), -1);
        for (int t = 0; t < count; ++t) {
            const Triangle& triangle = s.triangles[t];
            for (const int j : {triangle.p0, triangle.p1, triangle.p2}) {
                if (lifts[size_t(t)] > best[size_t(j)]) {
                    best[size_t(j)] = lifts[size_t(t)];
                    by[size_t(j)] = t;
                }
            }
        }
        bool lifted = false;
        for (int j = 0; j < s.particles.size(); ++j) {
            if (by[size_t(j)] < 0)
                continue;
            s.particles[j].nudge += best[size_t(j)] * normals[size_t(by[size_t(j)])];
            lifted = true;
        }
        if (progress)
            progress->Step();
        if (!lifted)
            break;
    }
    if (progress)
        progress->EndSection();
    SetChangeFlags(ChangeFlags() | PositionsChanged);
}

int SleevedShrinkwrap::ParticlesInside(const QVector<Model>& models)
{
    if (!d)
        return 0;
    // A model at a time: the scenes kept are few, and a particle counts once however many models
    // hold it.
    std::vector<char> enclosed(static_cast<size_t>(d->particles.size()), 0);
    for (const Model& model : models) {
        const AABoundingBox bounds = model.BoundingBox();
        if (!bounds.valid)
            continue;
        const PackScene& scene = m_scenes.For(model);
        // Far enough to leave the model from anywhere in its box.
        const float reach = 2.0f * (bounds.Size().length() + 1.0f);
        for (int i = 0; i < d->particles.size(); ++i) {
            const Particle& p = d->particles[i];
            if (!enclosed[size_t(i)])
                enclosed[size_t(i)] = scene.Encloses(p.position + p.nudge, reach);
        }
    }
    return int(std::count(enclosed.begin(), enclosed.end(), 1));
}

} // namespace ka
