// Throughput of the keyed archive on a 50 MB payload of mesh-like data (positions, normals,
// texture coordinates and triangle indices of a finely tessellated surface), beside plain zlib
// compress and uncompress of the very same payload bytes, all in one run. Writes are measured at
// 12.5, 50 and 200 MB of payload with the deflate on one thread and on eight, each beside one
// serial compress2 stream of the same bytes (what a save cost when it was one stream).

#include "BenchTiming.h"
#include "formats/io/Compression.h"
#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/core/Serialise.h"
#include "model/SingleObjectFile.h"

#include "ZlibBaseline.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVector2D>
#include <QVector3D>
#include <QtEndian>

#include <cmath>
#include <map>

namespace {

struct MeshData : public ka::Serialise
{
    QVector<QVector3D> vertices;
    QVector<QVector3D> normals;
    QVector<QVector2D> uvs;
    QVector<uint> indices;

    void Read(ka::DocumentReader& r) override
    {
        r.ReadValue(QStringLiteral("vertices"), vertices);
        r.ReadValue(QStringLiteral("normals"), normals);
        r.ReadValue(QStringLiteral("uvs"), uvs);
        r.ReadValue(QStringLiteral("indices"), indices);
    }
    void Write(ka::DocumentWriter& w) const override
    {
        w.WriteValue(QStringLiteral("vertices"), vertices);
        w.WriteValue(QStringLiteral("normals"), normals);
        w.WriteValue(QStringLiteral("uvs"), uvs);
        w.WriteValue(QStringLiteral("indices"), indices);
    }
};

// A torus grid: each vertex costs 24 + 24 + 16 bytes and its two triangles 24 bytes of payload;
// 800 rings (568000 vertices) make a payload of about 50 MB; the smoke run takes 16.
const int kRings = ka::bench::SmokeOr(800, 16);

const MeshData& Mesh(int rings = kRings)
{
    static std::map<int, MeshData> meshes;
    MeshData& mesh = meshes[rings];
    if (mesh.vertices.isEmpty()) {
        MeshData& m = mesh;
        const int sides = 710;
        const float pi = 3.14159265f;
        for (int i = 0; i < rings; ++i) {
            for (int j = 0; j < sides; ++j) {
                const float u = 2 * pi * float(i) / rings, v = 2 * pi * float(j) / sides;
                const QVector3D n(std::cos(u) * std::cos(v), std::sin(u) * std::cos(v), std::sin(v));
                m.vertices.append(QVector3D(std::cos(u) * 100.0f, std::sin(u) * 100.0f, 0.0f) + n * 25.0f);
                m.normals.append(n);
                m.uvs.append(QVector2D(float(i) / rings, float(j) / sides));
                const uint a = uint(i * sides + j), b = uint(((i + 1) % rings) * sides + j);
                const uint c = uint(i * sides + (j + 1) % sides), d = uint(((i + 1) % rings) * sides + (j + 1) % sides);
                m.indices << a << b << c << c << b << d;
            }
        }
    }
    return mesh;
}

QTemporaryDir& Folder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zuno-bench-XXXXXX"));
    return dir;
}

QString ArchivePath()
{
    return Folder().path() + QStringLiteral("/mesh.mdl");
}

// The uncompressed payload as saved (the same bytes zlib gets below).
const QByteArray& Payload(int rings = kRings)
{
    static std::map<int, QByteArray> payloads;
    QByteArray& payload = payloads[rings];
    if (payload.isEmpty()) {
        const QString path = ArchivePath() + QStringLiteral(".p%1").arg(rings);
        ka::SaveSingleObject(path, Mesh(rings));
        payload = ka::bench::ArchivePayload(path);
        QFile::remove(path);
    }
    return payload;
}

void SetThroughput(benchmark::State& state, int rings = kRings)
{
    ka::bench::SetPayloadThroughput(state, Payload(rings));
}

// Arguments: archive version, rings, deflate threads (0: one a core).
void BM_ArchiveWrite(benchmark::State& state)
{
    const int version = int(state.range(0));
    const int rings = int(state.range(1));
    Payload(rings); // the mesh is built before any timing
    ka::SetDeflateThreads(int(state.range(2)));
    for (auto _ : state)
        ka::SaveSingleObject(ArchivePath() + QStringLiteral(".w"), Mesh(rings), {}, version);
    ka::SetDeflateThreads(0);
    state.counters["file_MB"] = double(QFile(ArchivePath() + QStringLiteral(".w")).size()) / 1e6;
    SetThroughput(state, rings);
}

void BM_ArchiveRead(benchmark::State& state)
{
    const int version = int(state.range(0));
    const QString path = ArchivePath() + QStringLiteral(".r%1").arg(version);
    ka::SaveSingleObject(path, Mesh(), {}, version);
    for (auto _ : state) {
        MeshData loaded;
        ka::LoadSingleObject(path, loaded);
        if (loaded.indices.size() != Mesh().indices.size())
            state.SkipWithError("read back a different mesh");
        benchmark::DoNotOptimize(loaded.vertices.constData());
    }
    SetThroughput(state);
}

// One serial compress2 stream of the payload of state.range(0) rings.
void BM_ZlibCompress(benchmark::State& state)
{
    ka::bench::ZlibCompress(state, Payload(int(state.range(0))));
}

void BM_ZlibUncompress(benchmark::State& state)
{
    ka::bench::ZlibUncompress(state, Payload());
}

// Each size: the save on one thread, on eight, and the one-stream baseline, side by side, rates from
// wall time; every row runs three times, all in turns (ka::bench::InTurns): read the medians.
BENCHMARK(BM_ArchiveWrite)
    ->Args({4, kRings / 4, 1})->Args({4, kRings / 4, 8})
    ->Args({4, kRings, 1})->Args({4, kRings, 8})
    ->Args({4, 4 * kRings, 1})->Args({4, 4 * kRings, 8})
    ->Args({2, kRings, 0})
    ->ArgNames({"version", "rings", "threads"})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ZlibCompress)->Arg(kRings / 4)->Arg(kRings)->Arg(4 * kRings)->ArgName("rings")
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ArchiveRead)->Arg(4)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool listing = ka::bench::ListingOnly(argc, argv);
    argv = ka::bench::InTurns(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!listing)
        Payload(); // build the mesh and its payload before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
