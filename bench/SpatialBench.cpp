// Spatial trees and the convex hull, in one run:
// - the quantised tree over a 200k-triangle mesh: build time, and ray queries per second beside a
//   brute-force pass over every face's box giving the same answer;
// - the convex hull of 100k points beside libqhull (Debian libqhull-dev) in the same process on
//   the same points; both give their first call and their steady state after a warm-up.

#include "BenchTiming.h"

#include "geometry/ConvexHullComputer.h"
#include "model/QuantizedBvh.h"
#include "model/SpatialTestMeshes.h"
#include "model/Progress.h"

#include <benchmark/benchmark.h>

#include <libqhull_r/libqhull_r.h>


#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// The smoke run takes a hundredth.
const int kMeshFaces = ka::bench::SmokeOr(200000, 2000);
const int kHullPoints = ka::bench::SmokeOr(100000, 1000);

const ka::Mesh& Mesh()
{
    static const ka::Mesh mesh = ka::testing::RandomTriangleSoup(kMeshFaces, 100.0f, 1.5f, 7);
    return mesh;
}

const ka::QuantizedBvh& Tree()
{
    static const ka::QuantizedBvh tree(Mesh(), ka::AABoundingBox(), ka::DefaultProgress());
    return tree;
}

struct Segment
{
    QVector3D from, to;
};

/// Picking-like segments: across the whole scene in random directions.
const std::vector<Segment>& Segments()
{
    static const std::vector<Segment> segments = [] {
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> where(0.0f, 100.0f);
        std::vector<Segment> s;
        for (int i = 0; i < 1024; ++i)
            s.push_back({QVector3D(where(rng), where(rng), where(rng)), QVector3D(where(rng), where(rng), where(rng))});
        return s;
    }();
    return segments;
}

void BM_QuantizedBvhBuild(benchmark::State& state)
{
    const ka::Mesh& mesh = Mesh();
    for (auto _ : state) {
        ka::QuantizedBvh tree(mesh, ka::AABoundingBox(), ka::DefaultProgress());
        benchmark::DoNotOptimize(tree.NodeCount());
    }
    state.counters["faces"] = kMeshFaces;
}
BENCHMARK(BM_QuantizedBvhBuild)->Unit(benchmark::kMillisecond);

void BM_QuantizedBvhRayTest(benchmark::State& state)
{
    const ka::QuantizedBvh& tree = Tree();
    const std::vector<Segment>& segments = Segments();
    QVector<int> hits;
    size_t i = 0;
    int64_t found = 0;
    for (auto _ : state) {
        const Segment& s = segments[i++ % segments.size()];
        tree.RayTest(s.from, s.to, hits);
        found += hits.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hits/query"] = benchmark::Counter(double(found) / double(state.iterations()));
}
BENCHMARK(BM_QuantizedBvhRayTest)->Unit(benchmark::kMicrosecond);

/// Every face's leaf box as the tree stores it, widened as RayTest widens it.
struct LeafBoxes
{
    std::vector<QVector3D> lo, hi;
};

LeafBoxes WidenedLeafBoxes(const ka::QuantizedBvh& tree, const ka::Mesh& mesh)
{
    LeafBoxes boxes;
    const QVector3D pad(0.01f, 0.01f, 0.01f);
    for (int f = 0; f < kMeshFaces; ++f) {
        ka::AABoundingBox box;
        for (int k = 0; k < 3; ++k)
            box.AddPoint(ka::testing::Corner(mesh, f, k));
        box.PadThinAxes(0.002f, 0.001f);
        boxes.lo.push_back(tree.UnquantizePoint(tree.QuantizePoint(box.minima, false).data()) - pad);
        boxes.hi.push_back(tree.UnquantizePoint(tree.QuantizePoint(box.maxima, true).data()) + pad);
    }
    return boxes;
}

/// The segment tested against every face's box in turn (slab test).
void BruteForceRay(const LeafBoxes& boxes, const Segment& s, QVector<int>& hits)
{
    const QVector3D delta = s.to - s.from;
    const QVector3D dir = delta.normalized();
    const float reach = QVector3D::dotProduct(dir, delta);
    float inv[3];
    for (int a = 0; a < 3; ++a)
        inv[a] = dir[a] == 0.0f ? 1e18f : 1.0f / dir[a];
    hits.clear();
    for (int f = 0; f < kMeshFaces; ++f) {
        float entry = -INFINITY, exit = INFINITY;
        for (int a = 0; a < 3; ++a) {
            const float t0 = (boxes.lo[size_t(f)][a] - s.from[a]) * inv[a];
            const float t1 = (boxes.hi[size_t(f)][a] - s.from[a]) * inv[a];
            entry = std::max(entry, std::min(t0, t1));
            exit = std::min(exit, std::max(t0, t1));
        }
        if (entry <= exit && entry < reach && exit > 0.0f)
            hits.append(f);
    }
}

void BM_BruteForceRayTest(benchmark::State& state)
{
    const ka::QuantizedBvh& tree = Tree();
    const LeafBoxes boxes = WidenedLeafBoxes(tree, Mesh());
    const std::vector<Segment>& segments = Segments();
    QVector<int> hits, treeHits;
    // Both answer alike: checked on the first segments, outside the timing.
    int mismatches = 0;
    for (size_t k = 0; k < 64; ++k) {
        BruteForceRay(boxes, segments[k], hits);
        tree.RayTest(segments[k].from, segments[k].to, treeHits);
        std::sort(treeHits.begin(), treeHits.end());
        mismatches += hits == treeHits ? 0 : 1;
    }
    size_t i = 0;
    int64_t found = 0;
    for (auto _ : state) {
        BruteForceRay(boxes, segments[i++ % segments.size()], hits);
        found += hits.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hits/query"] = benchmark::Counter(double(found) / double(state.iterations()));
    state.counters["mismatches"] = mismatches;
}
BENCHMARK(BM_BruteForceRayTest)->Unit(benchmark::kMicrosecond);

/// Uniform in the unit ball, scaled; single precision as the program's meshes are.
const QVector<QVector3D>& HullPoints()
{
    static const QVector<QVector3D> points = [] {
        std::mt19937 rng(8);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        QVector<QVector3D> p;
        while (p.size() < kHullPoints) {
            const QVector3D v(u(rng), u(rng), u(rng));
            if (v.lengthSquared() <= 1.0f)
                p.append(v * 250.0f);
        }
        return p;
    }();
    return points;
}

void BM_ConvexHullComputer(benchmark::State& state)
{
    const QVector<QVector3D>& points = HullPoints();
    ka::ConvexHullComputer hull;
    ka::bench::FirstCallThenSteadyState(state, "hull", [&] {
        hull.Compute(points.constData(), false, int(sizeof(QVector3D)), points.size(), 0.0f, 0.0f);
    });
    state.counters["points"] = kHullPoints;
    state.counters["vertices"] = hull.vertices.size();
}
BENCHMARK(BM_ConvexHullComputer)->Unit(benchmark::kMillisecond);

// The reference: libqhull (reentrant) in this process on the same points, converted to the
// doubles it takes inside the timing as the program's hull converts its floats.
void BM_QhullInProcess(benchmark::State& state)
{
    const QVector<QVector3D>& points = HullPoints();
    std::vector<coordT> coordinates(size_t(3 * points.size()));
    char options[] = "qhull";
    int vertices = 0, failures = 0;
    ka::bench::FirstCallThenSteadyState(state, "qhull", [&] {
        for (int i = 0; i < points.size(); ++i)
            for (int k = 0; k < 3; ++k)
                coordinates[size_t(3 * i + k)] = coordT(points[i][k]);
        qhT context;
        qhT* qh = &context;
        qh_zero(qh, stderr);
        const int result = qh_new_qhull(qh, 3, points.size(), coordinates.data(), False, options, nullptr, stderr);
        if (result == 0)
            vertices = qh->num_vertices;
        else
            ++failures;
        qh_freeqhull(qh, !qh_ALL);
        int shortLeft = 0, longLeft = 0;
        qh_memfreeshort(qh, &shortLeft, &longLeft);
    });
    if (failures)
        state.SkipWithError("qhull failed");
    state.counters["points"] = kHullPoints;
    state.counters["vertices"] = vertices;
}
BENCHMARK(BM_QhullInProcess)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
