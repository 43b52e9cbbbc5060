// Turning a bottle profile into its section mesh (rings, vertex sharing, normals over the
// position groups, tangents) for flattened profiles of about 50 and 500 vertices at 200
// divisions, beside assimp's aiProcess_JoinIdenticalVertices on the same triangles with their
// corners unshared (position, normal and texture coordinate each), read from a binary PLY in
// memory, in one run. Assimp only joins; the turning also builds the rings and shades them, so
// the join is a lower bound of what sharing alone may cost.

#include "BenchTiming.h"

#include "model/Mesh.h"
#include "templates/turned/BottleFixtures.h"
#include "templates/turned/BottleScene.h"
#include "templates/turned/BottleTemplate.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstring>
#include <map>

namespace {

const int kDivisions = ka::bench::SmokeOr(200, 20); // the smoke run takes 20

// The flattened profile of a wavy bottle with at least vertices vertices.
const QVector<QPointF>& Profile(int vertices)
{
    static std::map<int, QVector<QPointF>> cache;
    auto found = cache.find(vertices);
    if (found != cache.end())
        return found->second;
    QVector<QPointF> polyline;
    for (int segments = 4; polyline.size() < vertices; segments += 2) {
        ka::BottleScene scene;
        ka::testing::DrawProfile(scene, ka::testing::WavyBottle(segments));
        scene.BuildProfile(polyline, false);
    }
    return cache.emplace(vertices, polyline).first->second;
}

const ka::Mesh& Turned(int vertices)
{
    static std::map<int, ka::Mesh> cache;
    auto found = cache.find(vertices);
    if (found != cache.end())
        return found->second;
    ka::Mesh mesh(0);
    ka::BottleTemplate::BuildSectionMesh(mesh, Profile(vertices), kDivisions, nullptr);
    return cache.emplace(vertices, mesh).first->second;
}

// The turned mesh's triangles with every corner its own: position, normal and (u, v).
QByteArray UnweldedPly(const ka::Mesh& mesh)
{
    const int triangles = mesh.faces.FaceCount();
    const int corners = 3 * triangles;
    QByteArray out = QByteArray("ply\nformat binary_little_endian 1.0\nelement vertex ") + QByteArray::number(corners)
                     + "\nproperty float x\nproperty float y\nproperty float z\n"
                       "property float nx\nproperty float ny\nproperty float nz\n"
                       "property float s\nproperty float t\nelement face "
                     + QByteArray::number(triangles) + "\nproperty list uchar int vertex_indices\nend_header\n";
    const int header = out.size();
    out.resize(header + corners * 32 + triangles * 13);
    char* at = out.data() + header;
    for (int f = 0; f < triangles; ++f)
        for (int k = 0; k < 3; ++k) {
            const int i = int(mesh.faces.Face(f)[k]);
            const QVector3D& p = mesh.vertices[i];
            const QVector3D& n = mesh.normals[i];
            const QVector3D& uv = mesh.textureCoords[0][i];
            const float v[8] = {p.x(), p.y(), p.z(), n.x(), n.y(), n.z(), uv.x(), uv.y()};
            std::memcpy(at, v, sizeof v);
            at += sizeof v;
        }
    for (int t = 0; t < triangles; ++t) {
        *at++ = 3;
        const qint32 c[3] = {3 * t, 3 * t + 1, 3 * t + 2};
        std::memcpy(at, c, sizeof c);
        at += sizeof c;
    }
    return out;
}

void BM_TurnSection(benchmark::State& state)
{
    const QVector<QPointF>& profile = Profile(int(state.range(0)));
    int vertices = 0, triangles = 0;
    ka::bench::FirstCallThenSteadyState(state, "turn" + std::to_string(state.range(0)), [&] {
        ka::Mesh mesh(0);
        ka::BottleTemplate::BuildSectionMesh(mesh, profile, kDivisions, nullptr);
        vertices = mesh.vertices.size();
        triangles = mesh.faces.FaceCount();
        benchmark::DoNotOptimize(vertices);
    });
    state.counters["profile"] = profile.size();
    state.counters["triangles"] = triangles;
    state.counters["vertices_out"] = vertices;
}

void BM_AssimpJoinIdenticalVertices(benchmark::State& state)
{
    const ka::Mesh& turned = Turned(int(state.range(0)));
    const QByteArray ply = UnweldedPly(turned);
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
    state.counters["profile"] = Profile(int(state.range(0))).size();
    state.counters["vertices_in"] = 3 * turned.faces.FaceCount();
    state.counters["vertices_out"] = joined;
}

} // namespace

BENCHMARK(BM_TurnSection)->Arg(ka::bench::SmokeOr(50, 20))->Arg(ka::bench::SmokeOr(500, 30))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssimpJoinIdenticalVertices)->Arg(ka::bench::SmokeOr(50, 20))->Arg(ka::bench::SmokeOr(500, 30))->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the profile points are graphics items
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
