// Project save and load of four 1M-triangle models (about 300 MB of archive payload: positions,
// normals, tangents, bitangents and texture coordinates of finely tessellated tori, and their
// triangles) through ka::Document::Save and ka::Document::Load, beside plain zlib compress2 and
// uncompress of the very same payload bytes, all in one run.

#include "BenchTiming.h"
#include "document/Document.h"
#include "formats/io/Compression.h"

#include "ZlibBaseline.h"
#include "support/TestModels.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>


namespace {

// Each torus 1000 x 500 vertices (1M triangles); the smoke run takes 20 x 10.
const int kTorusRings = ka::bench::SmokeOr(1000, 20), kTorusSides = ka::bench::SmokeOr(500, 10);

QTemporaryDir& Folder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zuno-bench-XXXXXX"));
    return dir;
}

QString ProjectPath()
{
    return Folder().path() + QStringLiteral("/project.zun");
}

ka::Document& Project()
{
    static ka::Document document(false);
    if (document.models.isEmpty()) {
        for (int i = 0; i < 4; ++i)
            document.models.append(ka::testing::TorusModel(QStringLiteral("Torus %1").arg(i), kTorusRings, kTorusSides));
    }
    return document;
}

// The uncompressed payload as saved (the same bytes zlib gets below).
const QByteArray& Payload()
{
    static QByteArray payload = [] {
        Project().Save(ProjectPath(), true, 4);
        return ka::bench::ArchivePayload(ProjectPath());
    }();
    return payload;
}

void SetThroughput(benchmark::State& state)
{
    ka::bench::SetPayloadThroughput(state, Payload());
}

// Argument: the deflate threads (one: the payload as one serial stream's cost).
void BM_ProjectSave(benchmark::State& state)
{
    ka::SetDeflateThreads(int(state.range(0)));
    for (auto _ : state)
        Project().Save(ProjectPath() + QStringLiteral(".w"), true, 4);
    ka::SetDeflateThreads(0);
    state.counters["file_MB"] = double(QFile(ProjectPath() + QStringLiteral(".w")).size()) / 1e6;
    SetThroughput(state);
}

void BM_ProjectLoad(benchmark::State& state)
{
    for (auto _ : state) {
        ka::Document loaded(false);
        loaded.Load(ProjectPath(), false);
        if (loaded.models.size() != 4 || loaded.models[0].meshes[0].vertices.size() != kTorusRings * kTorusSides)
            state.SkipWithError("read back a different project");
    }
    SetThroughput(state);
}

void BM_ZlibCompress(benchmark::State& state)
{
    ka::bench::ZlibCompress(state, Payload());
}

void BM_ZlibUncompress(benchmark::State& state)
{
    ka::bench::ZlibUncompress(state, Payload());
}

// Wall time throughout: the eight-thread save's rate is what it wrote in the time it took, not in the
// main thread's processor time.
BENCHMARK(BM_ProjectSave)->Arg(1)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ProjectLoad)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ZlibCompress)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool listing = ka::bench::ListingOnly(argc, argv);
    argv = ka::bench::InTurns(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!listing)
        Payload(); // build the models and the payload before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
