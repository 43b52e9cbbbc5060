// Soft selection on a 300 000-vertex grid mesh (548 × 548 points 4 units apart, two triangles per
// cell), radius 2048 from the centre, grown and coloured as the point editor does it, beside a
// breadth-first ring walk over CGAL's Surface_mesh (libcgal-dev, this benchmark only) that admits
// the same vertices by the same rule. The growth also runs once on a thread with a 1 MB stack.
// Counters: points selected by each.

#include "BenchTiming.h"
#include "editors/points/PointColourSink.h"
#include "editors/points/SoftSelection.h"

#include <benchmark/benchmark.h>

#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>

#include <QThread>

#include <cmath>
#include <queue>
#include <vector>

namespace {

using Kernel = CGAL::Simple_cartesian<double>;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;

const int kSide = ka::bench::SmokeOr(548, 40); // the smoke run takes 40
constexpr float kSpacing = 4.0f;
constexpr float kRadius = 2048.0f;

struct GridMesh
{
    QVector<QVector3D> points;
    ka::FaceArray faces;
    int origin = 0;
};

const GridMesh& Grid()
{
    static const GridMesh grid = [] {
        GridMesh g;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                g.points.append(QVector3D(kSpacing * x, kSpacing * y, 0.3f * std::sin(0.05f * (x + y))));
        auto at = [](int x, int y) { return uint(y * kSide + x); };
        for (int y = 0; y + 1 < kSide; ++y)
            for (int x = 0; x + 1 < kSide; ++x) {
                g.faces.AddTriangle(at(x, y), at(x + 1, y), at(x + 1, y + 1));
                g.faces.AddTriangle(at(x, y), at(x + 1, y + 1), at(x, y + 1));
            }
        g.origin = int(at(kSide / 2, kSide / 2));
        return g;
    }();
    return grid;
}

struct ColourArray : ka::PointColourSink
{
    std::vector<QVector4D> colours;
    void Fill(int count, const QVector4D& colour) override { colours.assign(size_t(count), colour); }
    void Set(int point, const QVector4D& colour) override { colours[size_t(point)] = colour; }
};

/// The selection over the grid, its position index and face adjacency built, as after the first
/// colouring of a loaded mesh.
ka::SoftSelection& Selection()
{
    static ka::SoftSelection selection = [] {
        const GridMesh& g = Grid();
        ka::SoftSelection s;
        s.SetGeometry(g.points, g.faces, ka::AABoundingBox(g.points, 0, g.points.size()));
        s.softRadius = kRadius;
        s.softOrigins = {g.origin};
        return s;
    }();
    return selection;
}

int GrowAndColour(ka::SoftSelection& selection)
{
    ColourArray sink;
    selection.ColourSelection(selection.softOrigins, {}, false, sink);
    return selection.selectedPoints.size();
}

// Loading the mesh: the position index and the face adjacency, then the first colouring.
void BM_SoftSelectionFirstColouring(benchmark::State& state)
{
    const GridMesh& g = Grid();
    int selected = 0;
    for (auto _ : state) {
        ka::SoftSelection s;
        s.SetGeometry(g.points, g.faces, ka::AABoundingBox(g.points, 0, g.points.size()));
        s.softRadius = kRadius;
        s.softOrigins = {g.origin};
        selected = GrowAndColour(s);
    }
    state.counters["selected"] = selected;
}

// Each later colouring, as the radius or the selection changes.
void BM_SoftSelection(benchmark::State& state)
{
    ka::SoftSelection& selection = Selection();
    GrowAndColour(selection);
    int selected = 0;
    for (auto _ : state)
        selected = GrowAndColour(selection);
    state.counters["selected"] = selected;
}

void BM_SoftSelectionOnSmallStack(benchmark::State& state)
{
    int selected = 0;
    for (auto _ : state) {
        QThread* thread = QThread::create([&selected] { selected = GrowAndColour(Selection()); });
        thread->setStackSize(1024 * 1024);
        thread->start();
        thread->wait();
        delete thread;
    }
    state.counters["selected"] = selected;
}

void BM_CgalBreadthFirstRings(benchmark::State& state)
{
    const GridMesh& g = Grid();
    SurfaceMesh mesh;
    std::vector<SurfaceMesh::Vertex_index> vertex;
    for (const QVector3D& p : g.points)
        vertex.push_back(mesh.add_vertex(Kernel::Point_3(p.x(), p.y(), p.z())));
    for (int f = 0; f < g.faces.FaceCount(); ++f) {
        const uint* c = g.faces.Face(f);
        mesh.add_face(vertex[c[0]], vertex[c[1]], vertex[c[2]]);
    }
    int selected = 0;
    for (auto _ : state) {
        const Kernel::Point_3 o = mesh.point(vertex[size_t(g.origin)]);
        std::vector<char> reached(mesh.number_of_vertices(), 0);
        std::queue<SurfaceMesh::Vertex_index> open;
        open.push(vertex[size_t(g.origin)]);
        reached[size_t(g.origin)] = 1;
        selected = 1;
        while (!open.empty()) {
            const SurfaceMesh::Vertex_index r = open.front();
            open.pop();
            const double dr = r == vertex[size_t(g.origin)] ? 0.0 : std::sqrt(CGAL::squared_distance(mesh.point(r), o));
            for (SurfaceMesh::Vertex_index v : CGAL::vertices_around_target(mesh.halfedge(r), mesh)) {
                if (reached[size_t(v)])
                    continue;
                if (dr + std::sqrt(CGAL::squared_distance(mesh.point(v), o)) < kRadius) {
                    reached[size_t(v)] = 1;
                    ++selected;
                    open.push(v);
                }
            }
        }
        benchmark::DoNotOptimize(reached.data());
    }
    state.counters["selected"] = selected;
}

} // namespace

BENCHMARK(BM_SoftSelectionFirstColouring)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SoftSelection)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SoftSelectionOnSmallStack)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CgalBreadthFirstRings)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
