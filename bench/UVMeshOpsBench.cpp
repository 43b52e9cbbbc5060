// The UV editor's topology tools on large meshes: Weld of a select-all on a 50 000-vertex panel
// whose charts repeat their border columns (seam duplicates at one place with one UV), beside
// assimp's aiProcess_JoinIdenticalVertices on the same vertices read from a binary PLY in memory,
// and Select Connected grown over a 100 000-vertex grid, in one run. Both editor tools must stay
// well under a second: they run on the GUI thread without handling events.

#include "BenchTiming.h"

#include "editors/uv/UVMeshOps.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstring>

namespace {

// 16 charts of 15 cells x 199 cells: 16 x 16 x 200 = 51 200 vertices, 3 000 of them seam copies.
constexpr int kCharts = 16;
constexpr int kChartCells = 15;
const int kRows = ka::bench::SmokeOr(200, 10); // the smoke run takes 10
// 317 x 317 = 100 489 vertices in one shell.
const int kConnectedSide = ka::bench::SmokeOr(317, 20); // the smoke run takes 20

/// A panel of charts side by side; each chart has its own vertices, so a chart's first column
/// repeats the previous chart's last one at the same place and UV.
ka::Mesh SeamedPanel()
{
    ka::Mesh mesh;
    const int width = kCharts * kChartCells;
    QVector<QVector3D> uvs;
    for (int chart = 0; chart < kCharts; ++chart) {
        const int base = mesh.vertices.size();
        for (int y = 0; y < kRows; ++y)
            for (int c = 0; c <= kChartCells; ++c) {
                const int x = chart * kChartCells + c;
                mesh.vertices.append(QVector3D(float(x), float(y), 0.0f));
                mesh.normals.append(QVector3D(0, 0, 1));
                uvs.append(QVector3D(float(x) / float(width), float(y) / float(kRows - 1), 0.0f));
            }
        const int stride = kChartCells + 1;
        for (int y = 0; y + 1 < kRows; ++y)
            for (int c = 0; c < kChartCells; ++c) {
                const uint a = uint(base + y * stride + c);
                mesh.faces.AddTriangle(a, a + 1, a + uint(stride) + 1);
                mesh.faces.AddTriangle(a, a + uint(stride) + 1, a + uint(stride));
            }
    }
    mesh.textureCoords = {uvs};
    mesh.numUVComponents = {2};
    return mesh;
}

ka::Mesh Grid(int side)
{
    ka::Mesh mesh;
    QVector<QVector3D> uvs;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            mesh.vertices.append(QVector3D(float(x), float(y), 0.0f));
            uvs.append(QVector3D(float(x) / float(side - 1), float(y) / float(side - 1), 0.0f));
        }
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x) {
            const uint a = uint(y * side + x);
            mesh.faces.AddTriangle(a, a + 1, a + uint(side) + 1);
            mesh.faces.AddTriangle(a, a + uint(side) + 1, a + uint(side));
        }
    mesh.textureCoords = {uvs};
    return mesh;
}

const ka::Mesh& Panel()
{
    static const ka::Mesh mesh = SeamedPanel();
    return mesh;
}

/// The panel as a binary little-endian PLY: position, normal and (s, t) per vertex.
QByteArray PanelPly()
{
    const ka::Mesh& mesh = Panel();
    const int n = mesh.vertices.size();
    const int faces = mesh.faces.FaceCount();
    QByteArray out = QByteArray("ply\nformat binary_little_endian 1.0\nelement vertex ") + QByteArray::number(n)
                     + "\nproperty float x\nproperty float y\nproperty float z\n"
                       "property float nx\nproperty float ny\nproperty float nz\n"
                       "property float s\nproperty float t\nelement face "
                     + QByteArray::number(faces) + "\nproperty list uchar int vertex_indices\nend_header\n";
    const int header = out.size();
    out.resize(header + n * 32 + faces * 13);
    char* at = out.data() + header;
    const QVector<QVector3D>& uv = mesh.textureCoords[0];
    for (int i = 0; i < n; ++i) {
        const float v[8] = {mesh.vertices[i].x(), mesh.vertices[i].y(), mesh.vertices[i].z(),
                            mesh.normals[i].x(),  mesh.normals[i].y(),  mesh.normals[i].z(),
                            uv[i].x(),            uv[i].y()};
        std::memcpy(at, v, sizeof v);
        at += sizeof v;
    }
    for (int f = 0; f < faces; ++f) {
        *at++ = 3;
        const uint* c = mesh.faces.Face(f);
        const qint32 corners[3] = {qint32(c[0]), qint32(c[1]), qint32(c[2])};
        std::memcpy(at, corners, sizeof corners);
        at += sizeof corners;
    }
    return out;
}

void BM_UVWeldSelectAll(benchmark::State& state)
{
    const ka::Mesh& panel = Panel();
    QVector<int> all(panel.vertices.size());
    for (int i = 0; i < all.size(); ++i)
        all[i] = i;
    int kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ka::Mesh mesh = panel;
        state.ResumeTiming();
        if (!ka::UVMeshOps::Weld(mesh, all, 0.001f)) {
            state.SkipWithError("nothing welded");
            return;
        }
        kept = mesh.vertices.size();
        benchmark::DoNotOptimize(kept);
    }
    state.counters["vertices_in"] = double(panel.vertices.size());
    state.counters["vertices_out"] = double(kept);
}

void BM_AssimpJoinIdenticalVertices(benchmark::State& state)
{
    const QByteArray ply = PanelPly();
    Assimp::Importer importer;
    unsigned joined = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const aiScene* scene = importer.ReadFileFromMemory(ply.constData(), size_t(ply.size()), 0, "ply");
        if (!scene || scene->mNumMeshes != 1) {
            state.SkipWithError("assimp could not read the PLY");
            return;
        }
        state.ResumeTiming();
        scene = importer.ApplyPostProcessing(aiProcess_JoinIdenticalVertices);
        joined = scene ? scene->mMeshes[0]->mNumVertices : 0;
    }
    state.counters["vertices_in"] = double(Panel().vertices.size());
    state.counters["vertices_out"] = double(joined);
}

void BM_UVSelectConnected(benchmark::State& state)
{
    static const ka::Mesh grid = Grid(kConnectedSide);
    QVector<int> points, triangles;
    ka::bench::FirstCallThenSteadyState(state, "connected", [&] {
        ka::UVMeshOps::Connected(grid, grid.vertices.size() / 2, points, triangles);
        benchmark::DoNotOptimize(points.data());
    });
    state.counters["vertices"] = double(grid.vertices.size());
    state.counters["reached"] = double(points.size());
    state.counters["faces"] = double(triangles.size() / 3);
}

} // namespace

BENCHMARK(BM_UVWeldSelectAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssimpJoinIdenticalVertices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UVSelectConnected)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return ka::bench::RunSpecified(argc, argv);
}
