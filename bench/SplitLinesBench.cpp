// "Split Lines" (the die-line clean-up) on a 40-up sheet of a reverse tuck-end box, about 20,000
// lines (the curved flap edges drawn as chains of short lines), beside GEOS's noding
// (GEOSNode, Debian libgeos-dev) of the same lines, in one run. The clean-up does more than nodes
// (loose ends, duplicates, the outline walk, the rebuilt edges), so GEOS is the floor it is held
// against; both give their first call and their steady state after a warm-up.

#include "BenchTiming.h"

#include "carton/editor/CartonEdgeItem.h"
#include "carton/editor/DielineEdgeList.h"
#include "carton/editor/DielineLayout.h"

#include <benchmark/benchmark.h>

#include <geos_c.h>

#include <QApplication>

#include <cmath>
#include <vector>

namespace {

struct Chain
{
    QVector<QLineF> lines;
    int type;
    int pathType;
};

// One box: the outline and creases of the tests' tuck-end box, with the slanted dust-flap sides and
// the tuck ends bowed into curves of 30 steps.
QVector<Chain> Box(double ox, double oy)
{
    const QVector<QPointF> outline{{0, 0},    {60, 0},    {62, -30},  {98, -30},  {100, 0},   {100, -55},
                                   {160, -55}, {160, 0},   {162, -30}, {198, -30}, {200, 0},   {200, 100},
                                   {198, 130}, {162, 130}, {160, 100}, {100, 100}, {98, 130},  {62, 130},
                                   {60, 100},  {60, 155},  {0, 155},   {0, 100},   {-15, 90},  {-15, 10}};
    const QVector<QLineF> creases{{0, 0, 0, 100},      {60, 0, 60, 100},    {100, 0, 100, 100}, {160, 0, 160, 100},
                                  {60, 0, 200, 0},     {0, 100, 100, 100},  {160, 100, 200, 100},
                                  {100, -40, 160, -40}, {0, 140, 60, 140}};
    const QPointF o(ox, oy);
    QVector<Chain> out;
    for (int i = 0; i < outline.size(); ++i) {
        const QPointF a = outline[i] + o;
        const QPointF b = outline[(i + 1) % outline.size()] + o;
        const bool slanted = std::abs(a.x() - b.x()) > 0.5 && std::abs(a.y() - b.y()) > 0.5;
        const bool tuckEnd = std::abs(a.y() - b.y()) < 1e-9 && (a.y() - oy == -55 || a.y() - oy == 155 ||
                                                               a.y() - oy == -30 || a.y() - oy == 130);
        if (!slanted && !tuckEnd) {
            out.append({{QLineF(a, b)}, ka::CartonEdgeItem::EdgeCut, ka::CartonEdgeItem::PathLine});
            continue;
        }
        const QPointF d = b - a;
        const double length = std::hypot(d.x(), d.y());
        const QPointF n(-d.y() / length, d.x() / length);
        Chain chain{{}, ka::CartonEdgeItem::EdgeCut, ka::CartonEdgeItem::PathSpline};
        QPointF previous = a;
        for (int k = 1; k <= 30; ++k) {
            const double t = k / 30.0;
            const QPointF p = a + d * t + n * (std::sin(M_PI * t) * length * 0.06);
            chain.lines.append(QLineF(previous, p));
            previous = p;
        }
        out.append(chain);
    }
    for (const QLineF& c : creases)
        out.append({{c.translated(o)}, ka::CartonEdgeItem::EdgeFold, ka::CartonEdgeItem::PathLine});
    return out;
}

const QVector<Chain>& Sheet()
{
    static const QVector<Chain> sheet = [] {
        QVector<Chain> s;
        // The smoke run takes one box.
        for (int row = 0; row < ka::bench::SmokeOr(5, 1); ++row) {
            for (int column = 0; column < ka::bench::SmokeOr(8, 1); ++column)
                s += Box(column * 230.0, row * 230.0);
        }
        return s;
    }();
    return sheet;
}

int LineCount()
{
    int n = 0;
    for (const Chain& c : Sheet())
        n += c.lines.size();
    return n;
}

void BM_SplitLines(benchmark::State& state)
{
    int edges = 0;
    int markers = 0;
    ka::bench::FirstCallThenSteadyState(state, "split", [&] {
        QVector<ka::CartonEdgeItem*> list;
        for (const Chain& c : Sheet())
            ka::AddEdge(list, c.lines, c.pathType, c.type);
        ka::DielineLayout::ResetCounters();
        ka::DielineLayout layout;
        layout.Build(list);
        edges = list.size();
        markers = layout.markers.size();
        qDeleteAll(list);
    });
    state.counters["lines"] = LineCount();
    state.counters["edges_out"] = edges;
    state.counters["markers"] = markers;
}

void BM_GeosNode(benchmark::State& state)
{
    GEOSContextHandle_t context = GEOS_init_r();
    int segments = 0;
    ka::bench::FirstCallThenSteadyState(state, "geos", [&] {
        std::vector<GEOSGeometry*> lines;
        for (const Chain& c : Sheet()) {
            for (const QLineF& l : c.lines) {
                GEOSCoordSequence* points = GEOSCoordSeq_create_r(context, 2, 2);
                GEOSCoordSeq_setXY_r(context, points, 0, l.x1(), l.y1());
                GEOSCoordSeq_setXY_r(context, points, 1, l.x2(), l.y2());
                lines.push_back(GEOSGeom_createLineString_r(context, points));
            }
        }
        GEOSGeometry* all = GEOSGeom_createCollection_r(context, GEOS_MULTILINESTRING, lines.data(),
                                                        unsigned(lines.size()));
        GEOSGeometry* noded = GEOSNode_r(context, all);
        segments = 0;
        const int count = GEOSGetNumGeometries_r(context, noded);
        for (int i = 0; i < count; ++i)
            segments += GEOSGeomGetNumPoints_r(context, GEOSGetGeometryN_r(context, noded, i)) - 1;
        GEOSGeom_destroy_r(context, noded);
        GEOSGeom_destroy_r(context, all); // owns the lines
    });
    GEOS_finish_r(context);
    state.counters["lines"] = LineCount();
    state.counters["segments_out"] = segments;
}

BENCHMARK(BM_SplitLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosNode)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the edges are graphics items
    return ka::bench::RunSpecified(argc, argv);
}
