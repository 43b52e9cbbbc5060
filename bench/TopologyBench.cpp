// The welded surface of a 500k-triangle model and a label wrapped over it, in one run:
// - building the topology (welding, twin linking, face frames) of a cylinder of 500 x 500 quads
//   whose texture seam doubles one column of vertices, as a bottle body comes from its builder;
// - wrapping a 100 x 50 label round its front (both passes).

#include "BenchTiming.h"
#include "model/MeshTopology.h"
#include "model/SurfaceTestModels.h"

#include <benchmark/benchmark.h>

namespace {

// The smoke run takes 40 x 40 quads.
const int kSegments = ka::bench::SmokeOr(500, 40);
const int kRings = ka::bench::SmokeOr(500, 40);
constexpr float kRadius = 30.0f;
constexpr float kHeight = 100.0f;

const ka::Model& CylinderModel()
{
    static const ka::Model model =
        ka::testing::SingleNodeModel({ka::testing::CylinderMesh(kSegments, kRings, kRadius, kHeight, true)});
    return model;
}

void BM_MeshTopologyBuild(benchmark::State& state)
{
    const ka::Model& model = CylinderModel();
    const int nodeId = model.nodes[0].Id();
    ka::MeshTopology topology;
    for (auto _ : state) {
        topology.Build(model, nodeId);
        benchmark::DoNotOptimize(topology.halfEdges.size());
    }
    state.counters["triangles"] = double(topology.faces.size());
    state.counters["welded"] = double(topology.weldedVertices.size());
}
BENCHMARK(BM_MeshTopologyBuild)->Unit(benchmark::kMillisecond);

void BM_MeshTopologyWrapLabel(benchmark::State& state)
{
    const ka::Model& model = CylinderModel();
    const int nodeId = model.nodes[0].Id();
    ka::MeshTopology topology(model, {nodeId});
    // The first triangle of the front column at mid height starts at (0, 0, radius).
    const int startFace = 2 * (kRings / 2 * kSegments + kSegments / 2);
    const QVector3D origin(0, 0, kRadius);
    qint64 placed = 0;
    for (auto _ : state) {
        const auto& lists = topology.WrapLabel(origin, QVector3D(0, 1, 0), nodeId, startFace, QRectF(), 100, 50, true);
        placed = lists[0].size() + lists[1].size();
        benchmark::DoNotOptimize(placed);
    }
    state.counters["placed"] = double(placed);
}
BENCHMARK(BM_MeshTopologyWrapLabel)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
