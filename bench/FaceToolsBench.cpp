// The point editor's normal tools on a 1M-triangle grid: smoothing the normals of every vertex and
// flipping every face, beside OpenMesh's update_normals on the same mesh, in one run. Each starts
// from a copy made outside the timing. Counters: the faces of the result.

#include "BenchTiming.h"
#include "OpenMeshCopy.h"

#include "editors/points/FaceTools.h"

#include <benchmark/benchmark.h>

namespace {

using TriMesh = ka::bench::OpenTriMesh;

// 708 x 708 cells, two triangles each: 1,002,528 triangles.
const int kCells = ka::bench::SmokeOr(708, 30); // the smoke run takes 30

const ka::Mesh& Grid()
{
    static const ka::Mesh mesh = [] {
        ka::Mesh m;
        const int side = kCells + 1;
        for (int i = 0; i < side * side; ++i) {
            // A gentle wave, so that the normals differ.
            const float x = float(i % side), y = float(i / side);
            m.vertices.append(QVector3D(x, y, 0.05f * float((i * 7) % 13)));
            m.normals.append(QVector3D(0, 0, 1));
        }
        QVector<uint> triangles;
        triangles.reserve(6 * kCells * kCells);
        for (int y = 0; y < kCells; ++y)
            for (int x = 0; x < kCells; ++x) {
                const uint a = uint(y * side + x), b = a + 1, c = a + uint(side) + 1, d = a + uint(side);
                triangles << a << b << c << a << c << d;
            }
        m.faces.SetTriangles(triangles.constData(), triangles.size() / 3);
        return m;
    }();
    return mesh;
}

const QVector<int>& AllPoints()
{
    static const QVector<int> points = [] {
        QVector<int> p(Grid().vertices.size());
        for (int i = 0; i < p.size(); ++i)
            p[i] = i;
        return p;
    }();
    return points;
}

const QVector<int>& AllTriples()
{
    static const QVector<int> triples = [] {
        QVector<int> t;
        const ka::Mesh& m = Grid();
        for (int f = 0; f < m.faces.FaceCount(); ++f) {
            const uint* c = m.faces.Face(f);
            t << int(c[0]) << int(c[1]) << int(c[2]);
        }
        return t;
    }();
    return triples;
}

const TriMesh& GridAsOpenMesh()
{
    static const TriMesh mesh = [] {
        TriMesh t = ka::bench::ToOpenMesh(Grid());
        t.request_face_normals();
        t.request_vertex_normals();
        return t;
    }();
    return mesh;
}

/// Times one tool on a fresh copy of the grid.
template <typename Tool>
void TimeOnGrid(benchmark::State& state, Tool tool)
{
    int faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ka::Mesh mesh = Grid();
        mesh.normals.detach();
        state.ResumeTiming();
        tool(mesh);
        faces = mesh.faces.FaceCount();
    }
    state.counters["faces"] = faces;
}

void BM_SmoothAllNormals(benchmark::State& state)
{
    TimeOnGrid(state, [](ka::Mesh& mesh) { ka::FaceTools::SmoothNormals(mesh, AllPoints(), 45.0); });
}

void BM_FlipAllFaces(benchmark::State& state)
{
    TimeOnGrid(state, [](ka::Mesh& mesh) { ka::FaceTools::FlipFaces(mesh, AllTriples(), nullptr); });
}

void BM_OpenMeshUpdateNormals(benchmark::State& state)
{
    int faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TriMesh mesh = GridAsOpenMesh();
        state.ResumeTiming();
        mesh.update_normals();
        faces = int(mesh.n_faces());
    }
    state.counters["faces"] = faces;
}

BENCHMARK(BM_SmoothAllNormals)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FlipAllFaces)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenMeshUpdateNormals)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (!ka::bench::ListingOnly(argc, argv)) {
        Grid();
        AllPoints();
        AllTriples();
        GridAsOpenMesh();
    }
    return ka::bench::RunSpecified(argc, argv);
}
