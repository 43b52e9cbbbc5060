// The sealed shrink film on a 300 × 400 mm bag placed round a box of about 100k triangles: Shrink
// steps, Deflate steps and CheckShrinkIntegrity at 1, 2, 4 and 8 threads, each thread count on its
// own copy of the placed film and for a fixed number of iterations, so every row does the same
// work; the two passes that keep a serial part (the stored-order link sweep of Deflate, a plain
// loop on one thread and blocks of nearby particles waiting on one another on several, and the
// triangle tree's leaf moves) as rows of their own; and the segment casts of the shrink collision
// pass (one per particle, here each towards the middle of the pack, so that every one meets it)
// through the simulations' pack scene beside the same casts through plain Embree in the same run.
// The placement is shortened, so the film is still loose round the box.

#include "geometry/FilmBoxModel.h" // tests/geometry: the box model of the film tests

#include "model/Model.h"
#include "model/Progress.h"
#include "model/SegmentHit.h"
#include "geometry/PackScene.h"
#include "shrink/SealedShrinkwrap.h"

#include <benchmark/benchmark.h>
#include "BenchTiming.h"
#include "EmbreeMesh.h"

#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <QCoreApplication>

#include <atomic>
#include <cmath>
#include <utility>

namespace {

using Film = ka::SealedShrinkwrapPhysics;

// The smoke run takes a bag and box a third the size, the box of 6 faces × 10² × 2 triangles.
const int kFaceCells = ka::bench::SmokeOr(91, 10); // 6 faces × 91² × 2 = 99,372 triangles
const double kScale = ka::bench::SmokeOr(1.0, 1.0 / 3.0);
const QVector3D kHalf = float(kScale) * QVector3D(50, 50, 50);

ka::Model FilmBenchBox(float grow)
{
    return ka::testing::FilmBoxModel(QVector3D(), kHalf + QVector3D(grow, grow, grow), kFaceCells);
}

struct FilmBenchScene
{
    ka::Model raw = FilmBenchBox(0.0f);
    ka::Model contents = FilmBenchBox(0.5f);
    Film film;
    QVector<QVector3D> from, to;

    FilmBenchScene()
    {
        using Line = ka::SealedShrinkwrap::Line;
        const double x = 150 * kScale, y = 200 * kScale, seal = 10;
        const QVector<Line> lines = {Line{QLineF(-x, y, x, y), 0}, Line{QLineF(x, y, x, -y), -1},
                                     Line{QLineF(x, -y, -x, -y), 1}, Line{QLineF(-x, -y, -x, y), -1}};
        film.Setup(lines, {QVector2D(0, 1), QVector2D(0, -1)}, 0, 0, QVector3D(),
                   {QLineF(-x, y + seal, x, y + seal), QLineF(x, -y - seal, -x, -y - seal)}, {});
        // The template's placement, shortened: inflate, push the pack in, settle, vacuum a little
        // (the smoke run inflates 100 passes at most).
        const float l0 = film.LinksLength();
        for (int pass = 0; pass < ka::bench::SmokeOr(2000, 100) && film.LinkStretch() < 1.06f * l0; ++pass)
            film.Inflate(0.1f);
        QVector<QVector3D> points;
        for (const QVector3D& p : raw.meshes[0].vertices)
            points << p + 5.0f * p.normalized();
        for (float t = 0.05f; t <= 1.0f; t += 0.05f)
            film.InsertContents(t, points, QVector3D());
        for (int i = 0; i < 5; ++i)
            film.Settle(contents);
        for (int i = 0; i < 5; ++i)
            film.Deflate(0.1f, contents);
        for (int i = 0; i < 5; ++i)
            film.Shrink(0.0002f, 0.0002f, contents);
        // One cast per particle towards the middle of the pack, so that every cast meets it.
        for (const Film::Particle& p : film.Data().particles) {
            from << p.position;
            to << QVector3D();
        }
    }
};

FilmBenchScene& Scene()
{
    static FilmBenchScene scene;
    return scene;
}

void Counters(benchmark::State& state)
{
    state.counters["particles"] = double(Scene().film.Data().particles.size());
    state.counters["links"] = double(Scene().film.Data().links.size());
    state.counters["triangles"] = double(Scene().contents.meshes[0].faces.FaceCount());
}

// The digest of the film's particles (positions, states and push-out offsets) and push-out vertices: the same in every
// thread count's row of a step, since each starts from the same film and runs as many steps.
void FilmDigest(benchmark::State& state, const Film& film)
{
    std::uint32_t hash = ka::bench::Digest(nullptr, 0);
    for (const Film::Particle& p : film.Data().particles) {
        const float values[6] = {p.position.x(), p.position.y(), p.position.z(),
                                 p.offset.x(),   p.offset.y(),   p.offset.z()};
        hash = ka::bench::Digest(values, sizeof values, hash);
        hash = ka::bench::Digest(&p.state, sizeof p.state, hash);
    }
    const QVector<QVector3D>& pushOut = film.Data().poverts;
    hash = ka::bench::Digest(pushOut.constData(), sizeof(QVector3D) * size_t(pushOut.size()), hash);
    state.counters["film_digest"] = double(hash);
}

void BM_FilmShrinkStep(benchmark::State& state)
{
    FilmBenchScene& s = Scene();
    Film film = s.film;
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(state.range(0)));
    // One untimed step builds the copy's pack scenes, as the first step of a simulation does.
    film.Shrink(0.0002f, 0.0002f, s.contents);
    for (auto _ : state)
        film.Shrink(0.0002f, 0.0002f, s.contents);
    FilmDigest(state, film);
    Counters(state);
}

void BM_FilmDeflateStep(benchmark::State& state)
{
    FilmBenchScene& s = Scene();
    Film film = s.film;
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(state.range(0)));
    // One untimed step builds the copy's pack scenes, as the first step of a simulation does.
    film.Deflate(0.01f, s.contents);
    for (auto _ : state)
        film.Deflate(0.01f, s.contents);
    FilmDigest(state, film);
    Counters(state);
}

// The ten stored-order sweeps of a Deflate step (the same digest on every thread count).
void BM_FilmRelaxLinks(benchmark::State& state)
{
    FilmBenchScene& s = Scene();
    Film film = s.film;
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(state.range(0)));
    for (auto _ : state)
        film.RelaxLinks(10);
    FilmDigest(state, film);
    Counters(state);
}

// The triangle tree of a Deflate step: boxes in parallel, the leaves moved one at a time.
void BM_FilmTriangleTree(benchmark::State& state)
{
    FilmBenchScene& s = Scene();
    Film film = s.film;
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(state.range(0)));
    for (auto _ : state)
        film.UpdateTriangleTree();
    Counters(state);
}

void BM_FilmCheckShrinkIntegrity(benchmark::State& state)
{
    FilmBenchScene& s = Scene();
    Film film = s.film;
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(state.range(0)));
    ka::Progress progress;
    film.CheckShrinkIntegrity(s.raw, s.contents, progress);
    for (auto _ : state)
        film.CheckShrinkIntegrity(s.raw, s.contents, progress);
    state.counters["pushout_triangles"] = double(film.Data().potris.size());
    FilmDigest(state, film);
    Counters(state);
}

// The first check of a film's run: a fresh copy has no pack scenes yet, so the edge model's scene
// and its sharp corners (found once per scene, serial) are made first.
void BM_FilmFirstCheckShrinkIntegrity(benchmark::State& state)
{
    FilmBenchScene& s = Scene();
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(state.range(0)));
    Film film = s.film;
    for (auto _ : state) {
        state.PauseTiming();
        film = s.film;
        state.ResumeTiming();
        ka::Progress progress;
        film.CheckShrinkIntegrity(s.raw, s.contents, progress);
    }
    FilmDigest(state, film);
}

// A copy of the placed film, and its first Deflate step: the copy keeps the triangle tree (it used
// to rebuild it by inserts) and builds its own pack scene.
void BM_FilmCopyAndDeflate(benchmark::State& state)
{
    FilmBenchScene& s = Scene();
    for (auto _ : state) {
        Film film = s.film;
        film.Deflate(0.01f, s.contents);
        benchmark::DoNotOptimize(film.Data().particles.constData());
    }
}

// Building the pack scene of the 99,372-triangle box, once per simulation.
void BM_PackSceneBuild(benchmark::State& state)
{
    FilmBenchScene& s = Scene();
    for (auto _ : state) {
        const ka::PackScene scene(s.contents, ka::Model::NoOverrides());
        benchmark::DoNotOptimize(scene.TriangleCount());
    }
}

void BM_PackSceneSegmentCasts(benchmark::State& state)
{
    FilmBenchScene& s = Scene();
    const ka::PackScene scene(s.contents, ka::Model::NoOverrides());
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(state.range(0)));
    std::atomic<int> hits{0};
    for (auto _ : state) {
        hits = 0;
        tbb::parallel_for(tbb::blocked_range<int>(0, s.from.size(), 256), [&](const tbb::blocked_range<int>& r) {
            int found = 0;
            for (int i = r.begin(); i != r.end(); ++i) {
                ka::SegmentHit hit;
                found += scene.Nearest(s.from[i], s.to[i], 1, hit) ? 1 : 0;
            }
            hits += found;
        });
    }
    state.counters["segments"] = double(s.from.size());
    state.counters["hits"] = double(hits);
    state.counters["triangles"] = double(scene.TriangleCount());
}

void BM_EmbreeSegmentCasts(benchmark::State& state)
{
    FilmBenchScene& s = Scene();
    const ka::Mesh& mesh = s.contents.meshes[0];
    RTCDevice device = rtcNewDevice(nullptr);
    RTCScene scene = ka::bench::EmbreeMeshScene(device, mesh);

    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(state.range(0)));
    std::atomic<int> hits{0};
    for (auto _ : state) {
        hits = 0;
        tbb::parallel_for(tbb::blocked_range<int>(0, s.from.size(), 256), [&](const tbb::blocked_range<int>& r) {
            RTCIntersectContext context;
            rtcInitIntersectContext(&context);
            int found = 0;
            for (int i = r.begin(); i != r.end(); ++i) {
                found += ka::bench::EmbreeSegmentHits(scene, context, s.from[i], s.to[i]) ? 1 : 0;
            }
            hits += found;
        });
    }
    state.counters["segments"] = double(s.from.size());
    state.counters["hits"] = double(hits);
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
}

} // namespace

BENCHMARK(BM_FilmShrinkStep)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(ka::bench::SmokeOr(20, 1))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilmDeflateStep)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(ka::bench::SmokeOr(10, 1))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilmRelaxLinks)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(ka::bench::SmokeOr(10, 1))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilmTriangleTree)->Arg(1)->Arg(8)->Iterations(ka::bench::SmokeOr(10, 1))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilmCheckShrinkIntegrity)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(ka::bench::SmokeOr(4, 1))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilmFirstCheckShrinkIntegrity)->Arg(1)->Arg(8)->Iterations(ka::bench::SmokeOr(4, 1))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilmCopyAndDeflate)->Iterations(ka::bench::SmokeOr(5, 1))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PackSceneBuild)->Iterations(ka::bench::SmokeOr(5, 1))->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The casts thread count by thread count, ours next to Embree's, so a change in the machine's
    // load falls on both alike.
    for (int threads : {1, 2, 4, 8}) {
        for (const auto& side : {std::make_pair("BM_PackSceneSegmentCasts", BM_PackSceneSegmentCasts),
                                 std::make_pair("BM_EmbreeSegmentCasts", BM_EmbreeSegmentCasts)})
            benchmark::RegisterBenchmark(side.first, side.second)
                ->Arg(threads)
                ->Iterations(ka::bench::SmokeOr(20, 1))
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    argv = ka::bench::InTurns(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
