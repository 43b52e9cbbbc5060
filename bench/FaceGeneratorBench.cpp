// The die-line face generator on a loose die-line of about 2,000 edges (an 18 x 18 grid of panels
// joined by folds, each panel with a window) beside GEOS's polygonize (Debian libgeos-dev) of the
// same lines, in one run. Both find the same faces and holes; both give their first call and their
// steady state after a warm-up.

#include "BenchTiming.h"

#include "carton/records/CartonEdge.h"
#include "carton/engine/DielineFaceGenerator.h"

#include <benchmark/benchmark.h>

#include <geos_c.h>

#include <QApplication>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kPanels = 18;

struct BenchDieline
{
    std::vector<std::unique_ptr<ka::CartonEdge>> edges;
    QVector<ka::CartonEdge*> list;

    void Add(const QPointF& a, const QPointF& b, int type)
    {
        edges.push_back(std::make_unique<ka::CartonEdge>(quint32(edges.size())));
        edges.back()->edgeType = type;
        edges.back()->edgeLines.append(QLineF(a, b));
        list.append(edges.back().get());
    }
};

const BenchDieline& Dieline()
{
    static const BenchDieline dieline = [] {
        BenchDieline d;
        const int n = kPanels;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j < n; ++j)
                d.Add(QPointF(i * 100, j * 100), QPointF(i * 100, j * 100 + 100),
                      i == 0 || i == n ? ka::CartonEdge::EdgeCut : ka::CartonEdge::EdgeFold);
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i < n; ++i)
                d.Add(QPointF(i * 100 + 100, j * 100), QPointF(i * 100, j * 100),
                      j == 0 || j == n ? ka::CartonEdge::EdgeCut : ka::CartonEdge::EdgeFold);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const double x = i * 100, y = j * 100;
                const QPointF c[4] = {QPointF(x + 20, y + 30), QPointF(x + 70, y + 30), QPointF(x + 70, y + 60),
                                      QPointF(x + 20, y + 60)};
                for (int k = 0; k < 4; ++k)
                    d.Add(c[k], c[(k + 1) % 4], ka::CartonEdge::EdgeCut);
            }
        return d;
    }();
    return dieline;
}

void BM_Generate(benchmark::State& state)
{
    int faces = 0;
    int holes = 0;
    ka::bench::FirstCallThenSteadyState(state, "generate", [&] {
        ka::DielineFaceGenerator generator(Dieline().list);
        if (!generator.Generate())
            state.SkipWithError(generator.errorMessage.toStdString().c_str());
        faces = generator.faces.size();
        holes = 0;
        for (const ka::DielineFace& face : generator.faces)
            holes += face.children.size();
        benchmark::DoNotOptimize(faces);
    });
    state.counters["edges"] = double(Dieline().list.size());
    state.counters["faces"] = faces;
    state.counters["holes"] = holes;
}

void BM_GeosPolygonize(benchmark::State& state)
{
    GEOSContextHandle_t context = GEOS_init_r();
    int faces = 0;
    int holes = 0;
    ka::bench::FirstCallThenSteadyState(state, "geos", [&] {
        std::vector<GEOSGeometry*> lines;
        for (const ka::CartonEdge* edge : Dieline().list) {
            const QLineF l = edge->edgeLines.first();
            GEOSCoordSequence* points = GEOSCoordSeq_create_r(context, 2, 2);
            GEOSCoordSeq_setXY_r(context, points, 0, l.x1(), l.y1());
            GEOSCoordSeq_setXY_r(context, points, 1, l.x2(), l.y2());
            lines.push_back(GEOSGeom_createLineString_r(context, points));
        }
        GEOSGeometry* polygons = GEOSPolygonize_r(context, lines.data(), unsigned(lines.size()));
        const int count = GEOSGetNumGeometries_r(context, polygons);
        holes = 0;
        for (int i = 0; i < count; ++i)
            holes += GEOSGetNumInteriorRings_r(context, GEOSGetGeometryN_r(context, polygons, i));
        faces = count - holes;
        GEOSGeom_destroy_r(context, polygons);
        for (GEOSGeometry* line : lines)
            GEOSGeom_destroy_r(context, line);
    });
    GEOS_finish_r(context);
    state.counters["faces"] = faces;
    state.counters["holes"] = holes;
}

BENCHMARK(BM_Generate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosPolygonize)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the edges are graphics items
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
