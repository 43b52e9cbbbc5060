// The label distortion grid on a 500k-triangle can (500 facets round, 500 rings, texture seam at
// the back, the artwork wrapped once round it), as an artwork editor asks for it:
// - projected and wrapped grids of 100 x 100 points over a label a little narrower than the can;
// - the largest grid a request may ask for, 1000 x 1000 points, wrapped.

#include "BenchTiming.h"
#include "geometry/DistortionGrid.h"
#include "model/SurfaceTestModels.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// The smoke run takes a 40 x 40 can and grids of 10 and 20 points a side.
const int kSegments = ka::bench::SmokeOr(500, 40);
const int kRings = ka::bench::SmokeOr(500, 40);
constexpr float kRadius = 30.0f;
constexpr float kHeight = 100.0f;

ka::Model& CanModel()
{
    static ka::Model model =
        ka::testing::SingleNodeModel({ka::testing::CylinderMesh(kSegments, kRings, kRadius, kHeight, true)});
    return model;
}

float LabelWidth()
{
    return float(kSegments) * 2.0f * kRadius * float(std::sin(M_PI / kSegments));
}

void RunGrid(benchmark::State& state, bool wrapped)
{
    ka::Model& model = CanModel();
    const QVector<int> nodes{model.nodes[0].Id()};
    const quint32 size = quint32(state.range(0));
    const float W = LabelWidth();
    // 40 across the front (projected) or 90 % of the way round (wrapped), 80 high.
    const float w = wrapped ? 0.9f * W : 40.0f;
    const QRectF rect(W / 2 - w / 2, 90, w, -80);
    QVector<QVector2D> out;
    int result = 0;
    for (auto _ : state) {
        result = wrapped ? ka::WrappedDistortionGrid(rect, model, nodes, 0, size, size, W, kHeight, 1.0f, out)
                         : ka::ProjectedDistortionGrid(rect, model, nodes, 0, size, size, W, kHeight, 1.0f, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["points"] = double(out.size());
    state.counters["result"] = result;
}

void BM_ProjectedDistortionGrid(benchmark::State& state)
{
    RunGrid(state, false);
}
BENCHMARK(BM_ProjectedDistortionGrid)->Arg(ka::bench::SmokeOr(100, 10))->Unit(benchmark::kMillisecond);

void BM_WrappedDistortionGrid(benchmark::State& state)
{
    RunGrid(state, true);
}
BENCHMARK(BM_WrappedDistortionGrid)->Arg(ka::bench::SmokeOr(100, 10))->Arg(ka::bench::SmokeOr(1000, 20))->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
