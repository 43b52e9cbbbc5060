// The die-line face generator on loose die-lines of about 500 to 8,000 edges (an n x n grid of
// panels joined by folds, each panel with a window; n = 18 gives the 1,980-edge sheet) beside
// GEOS's polygonize (Debian libgeos-dev) of the same lines, in one run: a row per size on each
// side, so the growth of both can be read off. Both find the same faces and holes; both give their
// first call and their steady state after a warm-up.

#include "BenchTiming.h"

#include "carton/records/CartonEdge.h"
#include "carton/engine/DielineFaceGenerator.h"

#include <benchmark/benchmark.h>

#include <geos_c.h>

#include <QApplication>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Seconds per n log2 n of the row's edges: flat from size to size when the time grows as n log n.
void ReportGrowth(benchmark::State& state, int edges)
{
    state.counters["edges"] = double(edges);
    state.counters["s_per_nlog2n"] = benchmark::Counter(double(edges) * std::log2(double(edges)),
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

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

// The sheet of n x n panels, made once per size.
const BenchDieline& Dieline(int n)
{
    static std::map<int, std::unique_ptr<BenchDieline>> sheets;
    std::unique_ptr<BenchDieline>& sheet = sheets[n];
    if (!sheet) {
        sheet = std::make_unique<BenchDieline>();
        BenchDieline& d = *sheet;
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
    }
    return *sheet;
}

void BM_Generate(benchmark::State& state)
{
    const BenchDieline& dieline = Dieline(int(state.range(0)));
    int faces = 0;
    int holes = 0;
    ka::bench::FirstCallThenSteadyState(state, "generate" + std::to_string(state.range(0)), [&] {
        ka::DielineFaceGenerator generator(dieline.list);
        if (!generator.Generate())
            state.SkipWithError(generator.errorMessage.toStdString().c_str());
        faces = generator.faces.size();
        holes = 0;
        for (const ka::DielineFace& face : generator.faces)
            holes += face.children.size();
        benchmark::DoNotOptimize(faces);
    });
    ReportGrowth(state, dieline.list.size());
    state.counters["faces"] = faces;
    state.counters["holes"] = holes;
}

void BM_GeosPolygonize(benchmark::State& state)
{
    const BenchDieline& dieline = Dieline(int(state.range(0)));
    GEOSContextHandle_t context = GEOS_init_r();
    int faces = 0;
    int holes = 0;
    ka::bench::FirstCallThenSteadyState(state, "geos" + std::to_string(state.range(0)), [&] {
        std::vector<GEOSGeometry*> lines;
        for (const ka::CartonEdge* edge : dieline.list) {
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
    ReportGrowth(state, dieline.list.size());
    state.counters["faces"] = faces;
    state.counters["holes"] = holes;
}

// Panels a side: 504, 1,040, 1,980, 4,108 and 7,848 edges. The two sides alternate size by size,
// so a change in the machine's load falls on both alike.
void RegisterSizes()
{
    // The smoke run takes the two smallest.
    for (int n : ka::bench::Smoke() ? std::vector<int>{3, 4} : std::vector<int>{9, 13, 18, 26, 36}) {
        benchmark::RegisterBenchmark("BM_Generate", BM_Generate)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_GeosPolygonize", BM_GeosPolygonize)->Arg(n)->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the edges are graphics items
    RegisterSizes();
    return ka::bench::RunSpecified(argc, argv);
}
