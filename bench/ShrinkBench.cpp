// Shrink contents model on a 1M-vertex mesh whose triangles each have their own three vertices (as
// separate-face meshes arrive from many files): the program's weld and push-out, and the whole
// contents-model build with it, beside assimp's aiProcess_JoinIdenticalVertices on the same
// triangles in the same run. Assimp only joins (exactly equal positions); the program also pushes
// every vertex outward, so the comparison bounds the weld from above.

#include "BenchTiming.h"

#include "model/Mesh.h"
#include "model/Model.h"
#include "shrink/ContentsModel.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// 6 x 409 x 408 = 1,001,232 vertices; the smoke run takes 6 x 20 x 20.
const int kShrinkColumns = ka::bench::SmokeOr(409, 20), kShrinkRows = ka::bench::SmokeOr(408, 20);

float ShrinkBenchHeight(int x, int y)
{
    return 2.0f * std::sin(float(x) * 0.05f) * std::cos(float(y) * 0.07f);
}

// Corner k (0..5) of cell (x, y): two triangles per cell.
QVector3D ShrinkBenchCorner(int x, int y, int k)
{
    static const int dx[6] = {0, 1, 1, 0, 1, 0};
    static const int dy[6] = {0, 0, 1, 0, 1, 1};
    const int cx = x + dx[k], cy = y + dy[k];
    return QVector3D(float(cx), float(cy), ShrinkBenchHeight(cx, cy));
}

const ka::Model& ShrinkBenchModel()
{
    static const ka::Model model = [] {
        ka::Mesh mesh(0);
        mesh.primitiveTypes = 4;
        mesh.vertices.reserve(6 * kShrinkColumns * kShrinkRows);
        for (int y = 0; y < kShrinkRows; ++y)
            for (int x = 0; x < kShrinkColumns; ++x)
                for (int k = 0; k < 6; ++k)
                    mesh.vertices << ShrinkBenchCorner(x, y, k);
        mesh.faces.Reserve(2 * kShrinkColumns * kShrinkRows, 6 * kShrinkColumns * kShrinkRows);
        for (uint i = 0; i < uint(mesh.vertices.size()); i += 3)
            mesh.faces.AddTriangle(i, i + 1, i + 2);
        ka::Model m;
        ka::Node root;
        root.meshes << 0;
        m.nodes << root;
        m.meshes << mesh;
        m.rootNode = 0;
        return m;
    }();
    return model;
}

// The same triangles as a binary STL in memory, which assimp reads with one vertex per corner.
const QByteArray& ShrinkBenchStl()
{
    static const QByteArray stl = [] {
        const ka::Mesh& mesh = ShrinkBenchModel().meshes[0];
        QByteArray out(80, '\0');
        char word[4];
        qToLittleEndian(quint32(mesh.vertices.size() / 3), word);
        out.append(word, 4);
        out.reserve(84 + 50 * (mesh.vertices.size() / 3));
        auto put = [&out](float v) {
            quint32 bits;
            std::memcpy(&bits, &v, 4);
            char b[4];
            qToLittleEndian(bits, b);
            out.append(b, 4);
        };
        for (int i = 0; i < mesh.vertices.size(); i += 3) {
            for (int k = 0; k < 3; ++k)
                put(0.0f);
            for (int k = 0; k < 3; ++k)
                for (int c = 0; c < 3; ++c)
                    put(mesh.vertices[i + k][c]);
            out.append(2, '\0');
        }
        return out;
    }();
    return stl;
}

void BM_ProgramWeldAndInflate(benchmark::State& state)
{
    const ka::Mesh& source = ShrinkBenchModel().meshes[0];
    int welded = 0;
    ka::bench::FirstCallThenSteadyState(state, "weld", [&] {
        ka::Mesh mesh = source; // shares the arrays until the weld replaces them
        ka::WeldMeshVertices(mesh);
        ka::InflateMesh(mesh, 0.4f);
        welded = mesh.vertices.size();
        benchmark::DoNotOptimize(mesh.vertices.constData());
    });
    state.counters["vertices_in"] = double(source.vertices.size());
    state.counters["vertices_out"] = double(welded);
}

void BM_ProgramContentsModel(benchmark::State& state)
{
    const std::vector<ka::Model> models = {ShrinkBenchModel()};
    ka::Model out;
    ka::bench::FirstCallThenSteadyState(state, "contents", [&] {
        ka::BuildContentsModel(0.4f, models, {0}, {}, out);
        benchmark::DoNotOptimize(out.meshes.constData());
    });
    state.counters["vertices_out"] = double(out.meshes.isEmpty() ? 0 : out.meshes[0].vertices.size());
}

void BM_AssimpJoinIdenticalVertices(benchmark::State& state)
{
    const QByteArray& stl = ShrinkBenchStl();
    Assimp::Importer importer;
    unsigned joined = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const aiScene* scene = importer.ReadFileFromMemory(stl.constData(), size_t(stl.size()), 0, "stl");
        if (!scene || scene->mNumMeshes != 1) {
            state.SkipWithError("assimp could not read the STL");
            return;
        }
        state.ResumeTiming();
        scene = importer.ApplyPostProcessing(aiProcess_JoinIdenticalVertices);
        joined = scene ? scene->mMeshes[0]->mNumVertices : 0;
    }
    state.counters["vertices_in"] = double(ShrinkBenchModel().meshes[0].vertices.size());
    state.counters["vertices_out"] = double(joined);
}

} // namespace

BENCHMARK(BM_ProgramWeldAndInflate)->Unit(benchmark::kMillisecond)->Apply(ka::bench::MinTimeOrOnce<20>);
BENCHMARK(BM_ProgramContentsModel)->Unit(benchmark::kMillisecond)->Apply(ka::bench::MinTimeOrOnce<20>);
BENCHMARK(BM_AssimpJoinIdenticalVertices)->Unit(benchmark::kMillisecond)->Apply(ka::bench::MinTimeOrOnce<20>);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
