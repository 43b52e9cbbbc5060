// Welding a 2-million-triangle scanned mesh for export (a displaced subdivided sphere whose
// triangles each carry their own corners, with normals and texture coordinates): the exporters'
// weld through the spatial vertex grid beside assimp's aiProcess_JoinIdenticalVertices on the same
// corners, read from a binary PLY in memory, in one run. Assimp joins only exactly equal corners;
// the grid also compares within tolerances, so the comparison bounds it from below. Both run at
// 125k, 500k and 2M triangles (the growth). Both sides are timed alike: a first call kept as
// first_ms, then the steady state; the rows run three times each in turns (read the medians).

#include "BenchTiming.h"

#include "formats/exporter/ExporterUtils.h"
#include "formats/exporter/CubeListWeld.h"
#include "formats/exporter/VertexGrid.h"
#include "formats/exporter/WeldTestMeshes.h"
#include "model/FaceArray.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <string>

namespace {

// 12 x 408^2 = 1,997,568 triangles at the largest size; the smoke run takes 12 x 12^2.
const int kWeldSubdivisions = ka::bench::SmokeOr(408, 12);

const ka::testing::TriangleSoup& WeldBenchSoup(int subdivisions)
{
    static std::map<int, ka::testing::TriangleSoup> soups;
    auto found = soups.find(subdivisions);
    if (found == soups.end())
        found = soups.emplace(subdivisions, ka::testing::DisplacedSphereSoup(subdivisions)).first;
    return found->second;
}

const ka::FaceArray& WeldBenchFaces(int subdivisions)
{
    static std::map<int, ka::FaceArray> all;
    ka::FaceArray& f = all[subdivisions];
    if (f.FaceCount() == 0) {
        const int corners = WeldBenchSoup(subdivisions).positions.size();
        QVector<uint> indices(corners);
        for (int i = 0; i < corners; ++i)
            indices[i] = uint(i);
        f.SetTriangles(indices.constData(), corners / 3);
    }
    return f;
}

// The same corners as a binary little-endian PLY: position, normal and (s, t) per corner.
QByteArray WeldBenchPly(int subdivisions)
{
    const QByteArray ply = [subdivisions] {
        const ka::testing::TriangleSoup& soup = WeldBenchSoup(subdivisions);
        const int corners = soup.positions.size();
        QByteArray out = QByteArray("ply\nformat binary_little_endian 1.0\nelement vertex ")
                         + QByteArray::number(corners)
                         + "\nproperty float x\nproperty float y\nproperty float z\n"
                           "property float nx\nproperty float ny\nproperty float nz\n"
                           "property float s\nproperty float t\nelement face "
                         + QByteArray::number(corners / 3) + "\nproperty list uchar int vertex_indices\nend_header\n";
        const int header = out.size();
        out.resize(header + corners * 32 + corners / 3 * 13);
        char* at = out.data() + header;
        for (int i = 0; i < corners; ++i) {
            const float v[8] = {soup.positions[i].x(), soup.positions[i].y(), soup.positions[i].z(),
                                soup.normals[i].x(),   soup.normals[i].y(),   soup.normals[i].z(),
                                soup.uvs[i].x(),       soup.uvs[i].y()};
            std::memcpy(at, v, sizeof v);
            at += sizeof v;
        }
        for (int t = 0; t < corners / 3; ++t) {
            *at++ = 3;
            const qint32 c[3] = {3 * t, 3 * t + 1, 3 * t + 2};
            std::memcpy(at, c, sizeof c);
            at += sizeof c;
        }
        return out;
    }();
    return ply;
}

void BM_WeldForExport(benchmark::State& state)
{
    const int subdivisions = int(state.range(0));
    const ka::testing::TriangleSoup& soup = WeldBenchSoup(subdivisions);
    int kept = 0;
    ka::bench::FirstCallThenSteadyState(state, "weld" + std::to_string(subdivisions), [&] {
        QVector<QVector3D> positions, normals;
        QVector<QVector<QVector3D>> channels;
        ka::FaceArray faces;
        ka::ExporterUtils::WeldForExport(soup.positions, soup.normals, {soup.uvs}, {2}, WeldBenchFaces(subdivisions), 0.001f,
                                         0.98f, 0.001f, positions, normals, channels, faces);
        kept = positions.size();
        benchmark::DoNotOptimize(kept);
    });
    state.counters["triangles"] = double(soup.positions.size() / 3);
    state.counters["vertices_in"] = double(soup.positions.size());
    state.counters["vertices_out"] = double(kept);
}

// The grid alone on the soup's corners with the export tolerances: its fine cells (the weld as it
// is) beside the cube lists it searched before (tests/formats/exporter/CubeListWeld.h), which
// must give the same weld.
QVector<ka::WeldVertex> WeldBenchVertices(int subdivisions)
{
    const ka::testing::TriangleSoup& soup = WeldBenchSoup(subdivisions);
    QVector<ka::WeldVertex> vertices(soup.positions.size());
    for (int i = 0; i < vertices.size(); ++i)
        vertices[i] = {soup.positions[i], soup.normals[i], {QVector3D(soup.uvs[i].x(), soup.uvs[i].y(), 0.0f)}};
    return vertices;
}

const ka::WeldTolerances kWeldBenchTolerances = {0.001f, 0.001f, 0.001f, 0.98f, 0.001f, 0.001f, 0.001f, 0.001f, 0.001f};

void BM_GridFineCells(benchmark::State& state)
{
    const QVector<ka::WeldVertex> vertices = WeldBenchVertices(int(state.range(0)));
    QVector<int> indexMap;
    int kept = 0;
    for (auto _ : state) {
        ka::VertexGrid grid(QVector3D(), kWeldBenchTolerances);
        for (const ka::WeldVertex& v : vertices)
            grid.Insert(v);
        kept = grid.vertices.size();
        indexMap = grid.indexMap;
    }
    if (indexMap != ka::testing::CubeListWeld(vertices, QVector3D(), kWeldBenchTolerances))
        state.SkipWithError("the fine cells welded differently from the cube lists");
    state.counters["vertices_in"] = double(vertices.size());
    state.counters["vertices_out"] = double(kept);
}

void BM_GridCubeListsBefore(benchmark::State& state)
{
    const QVector<ka::WeldVertex> vertices = WeldBenchVertices(int(state.range(0)));
    int kept = 0;
    for (auto _ : state) {
        const QVector<int> indexMap = ka::testing::CubeListWeld(vertices, QVector3D(), kWeldBenchTolerances);
        kept = indexMap.isEmpty() ? 0 : *std::max_element(indexMap.begin(), indexMap.end()) + 1;
    }
    state.counters["vertices_in"] = double(vertices.size());
    state.counters["vertices_out"] = double(kept);
}

// The PLY is read outside the timing (our side is handed its corners too); as on our side, the
// first join of the process is timed on its own (first_ms) and the timed loop follows it.
void BM_AssimpJoinIdenticalVertices(benchmark::State& state)
{
    const int subdivisions = int(state.range(0));
    const QByteArray ply = WeldBenchPly(subdivisions);
    Assimp::Importer importer;
    unsigned joined = 0;
    const auto read = [&] {
        const aiScene* scene = importer.ReadFileFromMemory(ply.constData(), size_t(ply.size()), 0, "ply");
        return scene && scene->mNumMeshes == 1;
    };
    const auto join = [&] {
        const aiScene* scene = importer.ApplyPostProcessing(aiProcess_JoinIdenticalVertices);
        joined = scene ? scene->mMeshes[0]->mNumVertices : 0;
    };
    if (!ka::bench::Smoke()) {
        static std::map<int, double> firstCalls;
        if (!read()) {
            state.SkipWithError("assimp could not read the PLY");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        join();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        firstCalls.emplace(subdivisions, took.count());
        state.counters["first_ms"] = firstCalls[subdivisions];
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (!read()) {
            state.SkipWithError("assimp could not read the PLY");
            return;
        }
        state.ResumeTiming();
        join();
    }
    state.counters["triangles"] = double(WeldBenchSoup(subdivisions).positions.size() / 3);
    state.counters["vertices_in"] = double(WeldBenchSoup(subdivisions).positions.size());
    state.counters["vertices_out"] = double(joined);
}

} // namespace

// Ours and assimp's at the same three sizes, all rows in turns (ka::bench::InTurns).
void WeldSizes(benchmark::internal::Benchmark* b)
{
    b->ArgName("subdivisions")->Unit(benchmark::kMillisecond)->Iterations(1);
}
BENCHMARK(BM_WeldForExport)->Apply(WeldSizes)->Arg(kWeldSubdivisions / 4)->Arg(kWeldSubdivisions / 2)->Arg(kWeldSubdivisions);
BENCHMARK(BM_AssimpJoinIdenticalVertices)->Apply(WeldSizes)->Arg(kWeldSubdivisions / 4)->Arg(kWeldSubdivisions / 2)
    ->Arg(kWeldSubdivisions);
BENCHMARK(BM_GridFineCells)->Apply(WeldSizes)->Arg(kWeldSubdivisions / 4)->Arg(kWeldSubdivisions / 2)->Arg(kWeldSubdivisions);
BENCHMARK(BM_GridCubeListsBefore)->Apply(WeldSizes)->Arg(kWeldSubdivisions / 4)->Arg(kWeldSubdivisions / 2)
    ->Arg(kWeldSubdivisions);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    argv = ka::bench::InTurns(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
