// The bottle profile's inner wall (the bisector offset with its loop removal, run on every drag
// step of the profile editor) on profiles of about 50 and 500 vertices with their arcs flattened,
// beside GEOS's single-sided offset curve (GEOSOffsetCurve, Debian libgeos-dev) of the same
// polylines, in one run. GEOS mitres or rounds the corners and nodes the result, so it does more
// per vertex; it is the yardstick the quadratic loop removal is held against.

#include "BenchTiming.h"

#include "templates/turned/BottleFixtures.h"
#include "templates/turned/BottleScene.h"

#include <benchmark/benchmark.h>

#include <geos_c.h>

#include <QApplication>

#include <map>

namespace {

constexpr float kThickness = 2.0f;

// The flattened profile of a wavy bottle with at least vertices vertices.
const QVector<QPointF>& Profile(int vertices)
{
    static std::map<int, QVector<QPointF>> cache;
    auto found = cache.find(vertices);
    if (found != cache.end())
        return found->second;
    QVector<QPointF> polyline;
    for (int segments = 4; polyline.size() < vertices; segments += 2) {
        ka::BottleScene scene;
        ka::testing::DrawProfile(scene, ka::testing::WavyBottle(segments));
        scene.BuildProfile(polyline, false);
    }
    return cache.emplace(vertices, polyline).first->second;
}

void BM_OffsetProfile(benchmark::State& state)
{
    const QVector<QPointF>& profile = Profile(int(state.range(0)));
    ka::bench::FirstCallThenSteadyState(state, "offset" + std::to_string(state.range(0)), [&] {
        benchmark::DoNotOptimize(ka::BottleScene::OffsetProfile(kThickness, profile));
    });
    state.counters["vertices"] = profile.size();
}

void BM_GeosOffsetCurve(benchmark::State& state)
{
    const QVector<QPointF>& profile = Profile(int(state.range(0)));
    GEOSContextHandle_t context = GEOS_init_r();
    ka::bench::FirstCallThenSteadyState(state, "geos" + std::to_string(state.range(0)), [&] {
        GEOSCoordSequence* points = GEOSCoordSeq_create_r(context, profile.size(), 2);
        for (int i = 0; i < profile.size(); ++i)
            GEOSCoordSeq_setXY_r(context, points, i, profile[i].x(), profile[i].y());
        GEOSGeometry* line = GEOSGeom_createLineString_r(context, points);
        GEOSGeometry* curve = GEOSOffsetCurve_r(context, line, -kThickness, 8, GEOSBUF_JOIN_MITRE, 10.0);
        benchmark::DoNotOptimize(curve);
        GEOSGeom_destroy_r(context, curve);
        GEOSGeom_destroy_r(context, line);
    });
    GEOS_finish_r(context);
    state.counters["vertices"] = profile.size();
}

BENCHMARK(BM_OffsetProfile)->Arg(ka::bench::SmokeOr(50, 20))->Arg(ka::bench::SmokeOr(500, 30))->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GeosOffsetCurve)->Arg(ka::bench::SmokeOr(50, 20))->Arg(ka::bench::SmokeOr(500, 30))->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the profile points are graphics items
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
