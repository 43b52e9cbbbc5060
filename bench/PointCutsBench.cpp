// The point editor's weld and shape cut beside CGAL (libcgal-dev, header-only) in one run:
// - the weld of every vertex of a 1M-triangle grid split into strips (708 rows of 708 cells, each
//   row with vertices of its own) at 0.01 mm, beside merge_duplicate_points_in_polygon_soup on
//   the same soup;
// - a 64-point circle cut through a 200k-triangle grid (316 x 316 cells) seen from the front,
//   beside PMP::clip of the same grid by the circle's prism.
// Each starts from a copy made outside the timing. Counters: vertices after the weld, faces after
// the cut.

#include "BenchTiming.h"
#include "editors/points/MeshCuts.h"
#include "editors/points/VertexTools.h"
#include "model/Progress.h"

#include <benchmark/benchmark.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Surface_mesh.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_3;
using SurfaceMesh = CGAL::Surface_mesh<Point>;

// The smoke run takes 20 x 20 cells.
const int kStripCells = ka::bench::SmokeOr(708, 20);
const int kCutCells = ka::bench::SmokeOr(316, 20);
constexpr int kCirclePoints = 64;

/// rows x rows unit cells; with strips every row of cells has vertices of its own.
ka::Mesh GridMesh(int rows, bool strips)
{
    ka::Mesh mesh;
    mesh.primitiveTypes = 4;
    const int side = rows + 1;
    QVector<uint> triangles;
    triangles.reserve(6 * rows * rows);
    if (strips) {
        for (int row = 0; row < rows; ++row) {
            const uint base = uint(mesh.vertices.size());
            for (int edge = 0; edge < 2; ++edge)
                for (int column = 0; column < side; ++column)
                    mesh.vertices.append(QVector3D(float(column), float(row + edge), 0.0f));
            for (uint c = 0; c < uint(rows); ++c) {
                const uint a = base + c, b = a + 1, d = a + uint(side), e = d + 1;
                triangles << a << b << e << a << e << d;
            }
        }
    } else {
        for (int i = 0; i < side * side; ++i)
            mesh.vertices.append(QVector3D(float(i % side), float(i / side), 0.0f));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < rows; ++x) {
                const uint a = uint(y * side + x), b = a + 1, c = a + uint(side) + 1, d = a + uint(side);
                triangles << a << b << c << a << c << d;
            }
    }
    mesh.normals.fill(QVector3D(0, 0, 1), mesh.vertices.size());
    mesh.faces.SetTriangles(triangles.constData(), triangles.size() / 3);
    return mesh;
}

const ka::Mesh& StripGrid()
{
    static const ka::Mesh mesh = GridMesh(kStripCells, true);
    return mesh;
}

const ka::Mesh& CutGrid()
{
    static const ka::Mesh mesh = GridMesh(kCutCells, false);
    return mesh;
}

/// The front view of the cut grid on a 2000-pixel square.
ka::MeshCuts::CutView FrontView()
{
    ka::MeshCuts::CutView view;
    view.projection.ortho(0, float(kCutCells), 0, float(kCutCells), -10, 10);
    view.viewport = QRect(0, 0, 2000, 2000);
    return view;
}

/// The circle (in mesh units) around the grid's middle, a fifth of it across.
QVector<QVector2D> Circle()
{
    QVector<QVector2D> points;
    for (int i = 0; i < kCirclePoints; ++i) {
        const double a = 2.0 * M_PI * i / kCirclePoints;
        points << QVector2D(float(0.5 * kCutCells + 0.1 * kCutCells * std::cos(a)),
                            float(0.5 * kCutCells + 0.1 * kCutCells * std::sin(a)));
    }
    return points;
}

void BM_WeldStripGrid(benchmark::State& state)
{
    QVector<int> all(StripGrid().vertices.size());
    for (int i = 0; i < all.size(); ++i)
        all[i] = i;
    int vertices = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ka::Mesh mesh = StripGrid();
        mesh.vertices.detach();
        QVector<QVector3D> reference;
        state.ResumeTiming();
        ka::VertexTools::WeldVertices(mesh, all, mesh.vertices, 0.01f, reference);
        vertices = mesh.vertices.size();
    }
    state.counters["vertices"] = vertices;
}

void BM_CgalMergeDuplicatePoints(benchmark::State& state)
{
    std::vector<Point> points;
    for (const QVector3D& p : StripGrid().vertices)
        points.emplace_back(p.x(), p.y(), p.z());
    std::vector<std::array<std::size_t, 3>> triangles;
    for (int f = 0; f < StripGrid().faces.FaceCount(); ++f) {
        const uint* c = StripGrid().faces.Face(f);
        triangles.push_back({c[0], c[1], c[2]});
    }
    std::size_t vertices = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Point> soup = points;
        std::vector<std::array<std::size_t, 3>> polygons = triangles;
        state.ResumeTiming();
        CGAL::Polygon_mesh_processing::merge_duplicate_points_in_polygon_soup(soup, polygons);
        vertices = soup.size();
    }
    state.counters["vertices"] = double(vertices);
}

void BM_CutCircle(benchmark::State& state)
{
    const ka::MeshCuts::CutView view = FrontView();
    QVector<QVector2D> outline;
    for (const QVector2D& p : Circle())
        outline << view.Project(QVector3D(p, 0.0f));
    outline << outline.first();
    int faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ka::Mesh mesh = CutGrid();
        mesh.vertices.detach();
        ka::Progress progress;
        ka::MeshCuts::CutResult result;
        state.ResumeTiming();
        ka::MeshCuts::CutShape(mesh, outline, view, {}, false, result, progress);
        faces = mesh.faces.FaceCount();
    }
    state.counters["faces"] = faces;
}

void BM_CgalClipByPrism(benchmark::State& state)
{
    SurfaceMesh grid;
    {
        std::vector<SurfaceMesh::Vertex_index> v;
        for (const QVector3D& p : CutGrid().vertices)
            v.push_back(grid.add_vertex(Point(p.x(), p.y(), p.z())));
        for (int f = 0; f < CutGrid().faces.FaceCount(); ++f) {
            const uint* c = CutGrid().faces.Face(f);
            grid.add_face(v[c[0]], v[c[1]], v[c[2]]);
        }
    }
    SurfaceMesh prism;
    {
        const QVector<QVector2D> circle = Circle();
        std::vector<SurfaceMesh::Vertex_index> low, high;
        for (const QVector2D& p : circle) {
            low.push_back(prism.add_vertex(Point(p.x(), p.y(), -1.0)));
            high.push_back(prism.add_vertex(Point(p.x(), p.y(), 1.0)));
        }
        const auto lowCentre = prism.add_vertex(Point(0.5 * kCutCells, 0.5 * kCutCells, -1.0));
        const auto highCentre = prism.add_vertex(Point(0.5 * kCutCells, 0.5 * kCutCells, 1.0));
        for (int i = 0; i < kCirclePoints; ++i) {
            const int j = (i + 1) % kCirclePoints;
            prism.add_face(low[i], low[j], high[j]);
            prism.add_face(low[i], high[j], high[i]);
            prism.add_face(lowCentre, low[j], low[i]);
            prism.add_face(highCentre, high[i], high[j]);
        }
    }
    std::size_t faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SurfaceMesh mesh = grid;
        SurfaceMesh clipper = prism;
        state.ResumeTiming();
        CGAL::Polygon_mesh_processing::clip(mesh, clipper);
        faces = mesh.number_of_faces();
    }
    state.counters["faces"] = double(faces);
}

} // namespace

BENCHMARK(BM_WeldStripGrid)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CgalMergeDuplicatePoints)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CutCircle)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CgalClipByPrism)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
