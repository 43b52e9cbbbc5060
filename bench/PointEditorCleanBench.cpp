// The point editor's clean-up (the one every topology tool and Save run) on a 1M-triangle grid with
// 1% of its vertices used by no face and 1% extra triangles of zero area (each on three points of
// its own, which the clean-up then also drops), beside OpenMesh's delete_face and
// garbage_collection doing the same on the same mesh, in one run. Both start from a copy made
// outside the timing. Counters: vertices and faces left by each.

#include "BenchTiming.h"
#include "OpenMeshCopy.h"

#include "editors/points/PointEditorOps.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using TriMesh = ka::bench::OpenTriMesh;

// 708 x 708 cells, two triangles each: 1,002,528 triangles.
const int kCells = ka::bench::SmokeOr(708, 30); // the smoke run takes 30

const ka::Mesh& Grid()
{
    static const ka::Mesh mesh = [] {
        ka::Mesh m;
        const int side = kCells + 1;
        QVector<int> index(side * side);
        for (int i = 0; i < side * side; ++i) {
            // One vertex in a hundred is a stray that no face uses.
            if (i % 99 == 0)
                ka::PointEditorOps::AppendVertices(m, {QVector3D(-1, -1, -1)}, {QVector3D(0, 0, 1)});
            index[i] = m.vertices.size();
            ka::PointEditorOps::AppendVertices(m, {QVector3D(float(i % side), float(i / side), 0)},
                                               {QVector3D(0, 0, 1)});
        }
        m.textureCoords = {QVector<QVector3D>(m.vertices.size())};
        QVector<uint> triangles;
        triangles.reserve(6 * kCells * kCells + 3 * 20000);
        for (int y = 0; y < kCells; ++y)
            for (int x = 0; x < kCells; ++x) {
                const uint a = uint(index[y * side + x]), b = uint(index[y * side + x + 1]);
                const uint c = uint(index[(y + 1) * side + x + 1]), d = uint(index[(y + 1) * side + x]);
                triangles << a << b << c << a << c << d;
            }
        // Zero-area triangles, one in a hundred, each on three collinear points of its own.
        const int slivers = 2 * kCells * kCells / 100;
        for (int s = 0; s < slivers; ++s) {
            const uint first = uint(m.vertices.size());
            const float z = 10.0f + float(s);
            ka::PointEditorOps::AppendVertices(m, {{0, 0, z}, {1, 0, z}, {2, 0, z}}, {});
            triangles << first << first + 1 << first + 2;
        }
        m.faces.SetTriangles(triangles.constData(), triangles.size() / 3);
        return m;
    }();
    return mesh;
}

const TriMesh& GridAsOpenMesh()
{
    static const TriMesh mesh = [] {
        TriMesh t = ka::bench::ToOpenMesh(Grid());
        t.request_vertex_status();
        t.request_edge_status();
        t.request_face_status();
        return t;
    }();
    return mesh;
}

void BM_PointEditorCleanMesh(benchmark::State& state)
{
    int vertices = 0;
    int faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ka::Mesh mesh = Grid();
        mesh.vertices.detach();
        state.ResumeTiming();
        ka::PointEditorOps::CleanMesh(mesh);
        vertices = mesh.vertices.size();
        faces = mesh.faces.FaceCount();
    }
    state.counters["vertices"] = vertices;
    state.counters["faces"] = faces;
}

void BM_OpenMeshDeleteAndCollect(benchmark::State& state)
{
    int vertices = 0;
    int faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TriMesh mesh = GridAsOpenMesh();
        state.ResumeTiming();
        for (TriMesh::FaceHandle f : mesh.faces())
            if (mesh.calc_sector_area(mesh.halfedge_handle(f)) == 0.0f)
                mesh.delete_face(f, true);
        for (TriMesh::VertexHandle v : mesh.vertices())
            if (mesh.is_isolated(v) && !mesh.status(v).deleted())
                mesh.delete_vertex(v, false);
        mesh.garbage_collection();
        vertices = int(mesh.n_vertices());
        faces = int(mesh.n_faces());
    }
    state.counters["vertices"] = vertices;
    state.counters["faces"] = faces;
}

BENCHMARK(BM_PointEditorCleanMesh)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenMeshDeleteAndCollect)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (!ka::bench::ListingOnly(argc, argv)) {
        Grid();
        GridAsOpenMesh();
    }
    return ka::bench::RunSpecified(argc, argv);
}
