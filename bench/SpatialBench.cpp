// Spatial trees and the convex hull, in one run:
// - the quantised tree over a 200k-triangle mesh: build time, and ray queries per second beside a
//   brute-force pass over every face's box and beside Embree 3 (Debian libembree-dev), all giving
//   the same answer. Embree's tree is built over the same leaf boxes (a user geometry of one box a
//   face) and its query lists every box the segment crosses, as the tree's does, by a slab test in
//   its intersect callback that never ends the ray; both build and query on one thread;
// - the convex hull of 100k points beside libqhull (Debian libqhull-dev) in the same process on
//   the same points; both give their first call and their steady state after a warm-up.

#include "BenchTiming.h"

#include "geometry/ConvexHullComputer.h"
#include "model/QuantizedBvh.h"
#include "model/SpatialTestMeshes.h"
#include "model/Progress.h"

#include <benchmark/benchmark.h>

#include <embree3/rtcore.h>
#include <libqhull_r/libqhull_r.h>


#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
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

/// The slab test of one segment against leaf boxes, as RayTest makes it.
struct Slab
{
    explicit Slab(const Segment& s) : from(s.from)
    {
        const QVector3D delta = s.to - s.from;
        const QVector3D dir = delta.normalized();
        reach = QVector3D::dotProduct(dir, delta);
        for (int a = 0; a < 3; ++a)
            inv[a] = dir[a] == 0.0f ? 1e18f : 1.0f / dir[a];
    }
    bool Crosses(const LeafBoxes& boxes, int f) const
    {
        float entry = -INFINITY, exit = INFINITY;
        for (int a = 0; a < 3; ++a) {
            const float t0 = (boxes.lo[size_t(f)][a] - from[a]) * inv[a];
            const float t1 = (boxes.hi[size_t(f)][a] - from[a]) * inv[a];
            entry = std::max(entry, std::min(t0, t1));
            exit = std::min(exit, std::max(t0, t1));
        }
        return entry <= exit && entry < reach && exit > 0.0f;
    }

    QVector3D from;
    float inv[3];
    float reach;
};

/// The segment tested against every face's box in turn.
void BruteForceRay(const LeafBoxes& boxes, const Segment& s, QVector<int>& hits)
{
    const Slab slab(s);
    hits.clear();
    for (int f = 0; f < kMeshFaces; ++f)
        if (slab.Crosses(boxes, f))
            hits.append(f);
}

/// The segments through query (from, to, hits) in the timing, after the first checked of them were
/// answered as the tree answers outside it; the mismatches found are counted and returned.
template <typename Query>
int TimedRayQueries(benchmark::State& state, std::size_t checked, Query&& query)
{
    const ka::QuantizedBvh& tree = Tree();
    const std::vector<Segment>& segments = Segments();
    QVector<int> hits, treeHits;
    int mismatches = 0;
    for (std::size_t k = 0; k < std::min(checked, segments.size()); ++k) {
        query(segments[k], hits);
        tree.RayTest(segments[k].from, segments[k].to, treeHits);
        std::sort(hits.begin(), hits.end());
        std::sort(treeHits.begin(), treeHits.end());
        mismatches += hits == treeHits ? 0 : 1;
    }
    std::size_t i = 0;
    int64_t found = 0;
    for (auto _ : state) {
        query(segments[i++ % segments.size()], hits);
        found += hits.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hits/query"] = benchmark::Counter(double(found) / double(state.iterations()));
    state.counters["mismatches"] = mismatches;
    return mismatches;
}

void BM_BruteForceRayTest(benchmark::State& state)
{
    const LeafBoxes boxes = WidenedLeafBoxes(Tree(), Mesh());
    // A pass over every box is slow: the first segments are checked.
    TimedRayQueries(state, 64, [&](const Segment& s, QVector<int>& hits) { BruteForceRay(boxes, s, hits); });
}
BENCHMARK(BM_BruteForceRayTest)->Unit(benchmark::kMicrosecond);

/// A segment's query through Embree: the ray's own context first, as Embree hands it to the
/// callbacks, then the segment's test and the list its crossed boxes go to.
struct EmbreeBoxQuery
{
    RTCIntersectContext context;
    const Slab* slab;
    QVector<int>* hits;
};

/// Embree's tree over the leaf boxes (one user primitive a face), built on one thread; the caller
/// releases the scene and the device.
RTCScene EmbreeBoxScene(RTCDevice device, const LeafBoxes& boxes)
{
    RTCScene scene = rtcNewScene(device);
    // Robust traversal: a box the segment only grazes is still handed to the callback's test.
    rtcSetSceneFlags(scene, RTC_SCENE_FLAG_ROBUST);
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_USER);
    rtcSetGeometryUserPrimitiveCount(geometry, unsigned(boxes.lo.size()));
    rtcSetGeometryUserData(geometry, const_cast<LeafBoxes*>(&boxes));
    rtcSetGeometryBoundsFunction(
        geometry,
        [](const RTCBoundsFunctionArguments* args) {
            const auto* b = static_cast<const LeafBoxes*>(args->geometryUserPtr);
            const QVector3D& lo = b->lo[args->primID];
            const QVector3D& hi = b->hi[args->primID];
            *args->bounds_o = RTCBounds{lo.x(), lo.y(), lo.z(), 0.0f, hi.x(), hi.y(), hi.z(), 0.0f};
        },
        nullptr);
    rtcSetGeometryIntersectFunction(geometry, [](const RTCIntersectFunctionNArguments* args) {
        if (!args->valid[0])
            return;
        const auto* query = reinterpret_cast<const EmbreeBoxQuery*>(args->context);
        const auto* b = static_cast<const LeafBoxes*>(args->geometryUserPtr);
        // Listed, never taken as the hit: the ray goes on to every other box it crosses.
        if (query->slab->Crosses(*b, int(args->primID)))
            query->hits->append(int(args->primID));
    });
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    rtcReleaseGeometry(geometry);
    rtcCommitScene(scene);
    return scene;
}

/// Every face whose box the segment crosses, through Embree's tree.
void EmbreeRay(RTCScene scene, const Segment& s, QVector<int>& hits)
{
    hits.clear();
    const Slab slab(s);
    EmbreeBoxQuery query{{}, &slab, &hits};
    rtcInitIntersectContext(&query.context);
    const QVector3D dir = (s.to - s.from).normalized();
    RTCRayHit ray{};
    ray.ray.org_x = s.from.x();
    ray.ray.org_y = s.from.y();
    ray.ray.org_z = s.from.z();
    ray.ray.dir_x = dir.x();
    ray.ray.dir_y = dir.y();
    ray.ray.dir_z = dir.z();
    // From the start (Embree takes no negative start) to a little past the end: the callback's
    // test decides there.
    ray.ray.tnear = 0.0f;
    ray.ray.tfar = slab.reach + 0.01f;
    ray.ray.mask = 0xFFFFFFFFu;
    ray.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(scene, &query.context, &ray);
}

RTCDevice OneThreadEmbree()
{
    return rtcNewDevice("threads=1");
}

void BM_EmbreeBoxTreeBuild(benchmark::State& state)
{
    const LeafBoxes boxes = WidenedLeafBoxes(Tree(), Mesh());
    RTCDevice device = OneThreadEmbree();
    for (auto _ : state) {
        RTCScene scene = EmbreeBoxScene(device, boxes);
        benchmark::DoNotOptimize(scene);
        rtcReleaseScene(scene);
    }
    rtcReleaseDevice(device);
    state.counters["faces"] = kMeshFaces;
}
BENCHMARK(BM_EmbreeBoxTreeBuild)->Unit(benchmark::kMillisecond);

void BM_EmbreeBoxRayTest(benchmark::State& state)
{
    const LeafBoxes boxes = WidenedLeafBoxes(Tree(), Mesh());
    RTCDevice device = OneThreadEmbree();
    RTCScene scene = EmbreeBoxScene(device, boxes);
    // Every segment is checked.
    const int mismatches = TimedRayQueries(state, Segments().size(),
                                           [&](const Segment& s, QVector<int>& hits) { EmbreeRay(scene, s, hits); });
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
    if (mismatches > 0)
        state.SkipWithError("Embree's boxes differ from the tree's: the pair would not answer the same");
}
BENCHMARK(BM_EmbreeBoxRayTest)->Unit(benchmark::kMicrosecond);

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
