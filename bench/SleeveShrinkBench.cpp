// The shrink sleeve on a bottle of about 200k triangles: a lay-flat 200, cut 300 sleeve at cell 1.25
// (about 77k particles and 154k springs) shrunk by timer ticks (Step with 10 iterations: 11 force
// passes, the collision pass and a batch of 10 triangles fitted) and the final fit of the whole film
// (FitToPack in mode 1), at 1, 2, 4 and 8 threads. Every thread count starts from the same state:
// the ticks from the sleeve just laid out, the final fit from the film after 20 ticks laid onto the
// bottle's surface (as a finished shrink lies on it), so that the fit has contact to push out of.

#include "model/Model.h"
#include "model/Progress.h"
#include "shrink/SleevedShrinkwrap.h"

#include <benchmark/benchmark.h>
#include "BenchTiming.h"

#include <tbb/global_control.h>

#include <QCoreApplication>

#include <cmath>

namespace {

using ka::SleevedShrinkwrap;

// The smoke run takes a bottle of 40 × 25, film cells of 5 and 2 ticks.
const int kAround = ka::bench::SmokeOr(400, 40);
const int kRows = ka::bench::SmokeOr(250, 25); // 400 × 250 × 2 side triangles, with the two end fans 200,800
constexpr float kHeight = 300.0f;
const int kTicksBeforeFit = ka::bench::SmokeOr(20, 2);
const float kCell = ka::bench::SmokeOr(1.25f, 5.0f);

// The bottle's radius at height y: a body of radius 63 up to 190, a shoulder down to a neck of 16.
float BottleRadius(float y)
{
    if (y <= 190.0f)
        return 63.0f;
    if (y >= 260.0f)
        return 16.0f;
    const float t = (y - 190.0f) / 70.0f;
    return 16.0f + 47.0f * 0.5f * (1.0f + std::cos(float(M_PI) * t));
}

ka::Model Bottle()
{
    ka::Model model;
    ka::Node node;
    node.name = QStringLiteral("bottle");
    node.meshes = {0};
    model.nodes = {node};
    model.rootNode = 0;
    ka::Mesh mesh;
    mesh.primitiveTypes = 4;
    for (int j = 0; j <= kRows; ++j) {
        const float y = kHeight * j / kRows;
        const float r = BottleRadius(y);
        for (int i = 0; i < kAround; ++i) {
            const double a = 2.0 * M_PI * i / kAround;
            mesh.vertices << QVector3D(r * float(std::sin(a)), y, r * float(std::cos(a)));
        }
    }
    const uint n = kAround;
    for (uint j = 0; j < uint(kRows); ++j) {
        for (uint i = 0; i < n; ++i) {
            const uint a = j * n + i, b = j * n + (i + 1) % n;
            mesh.faces.AddTriangle(a, b, b + n);
            mesh.faces.AddTriangle(a, b + n, a + n);
        }
    }
    const uint bottom = uint(mesh.vertices.size()), top = bottom + 1, last = uint(kRows) * n;
    mesh.vertices << QVector3D(0, 0, 0) << QVector3D(0, kHeight, 0);
    for (uint i = 0; i < n; ++i) {
        mesh.faces.AddTriangle(bottom, (i + 1) % n, i);
        mesh.faces.AddTriangle(top, last + i, last + (i + 1) % n);
    }
    model.meshes = {mesh};
    model.RebuildMeshTrees();
    return model;
}

struct SleeveBenchScene
{
    QVector<ka::Model> pack{Bottle()};
    SleevedShrinkwrap laidOut;
    SleevedShrinkwrap shrunk;

    SleeveBenchScene()
    {
        laidOut.TakeRecord(SleevedShrinkwrap::BuildCircularSleeve(300.0f, 200.0f, 0.0f, 200.0f, 0.0f, 0.0f, kCell, 0.5f,
                                                                  QVector3D(), 0, 0, false, 0.5f, 1.0f, 1.0f));
        laidOut.ApplyShrinkScales();
        laidOut.PrepareSimulation();
        SleevedShrinkwrap ticked = laidOut;
        for (int tick = 0; tick < kTicksBeforeFit; ++tick)
            ticked.Step(10, pack, {0}, {}, nullptr, nullptr, nullptr, nullptr);
        QSharedDataPointer<SleevedShrinkwrap::SleeveData> net(new SleevedShrinkwrap::SleeveData(*ticked.Data()));
        for (SleevedShrinkwrap::Particle& p : net->particles) {
            const float r = std::hypot(p.position.x(), p.position.z());
            if (r > 0.0f && p.position.y() > 0.5f && p.position.y() < kHeight - 0.5f) {
                const float scale = BottleRadius(p.position.y()) / r;
                p.position = QVector3D(p.position.x() * scale, p.position.y(), p.position.z() * scale);
            }
            p.mass = 0.0f;
        }
        shrunk.TakeRecord(net);
    }
};

SleeveBenchScene& Scene()
{
    static SleeveBenchScene scene;
    return scene;
}

void Counters(benchmark::State& state, const SleevedShrinkwrap& sleeve)
{
    state.counters["particles"] = double(sleeve.Data()->particles.size());
    state.counters["springs"] = double(sleeve.Data()->springs.size());
    state.counters["film_triangles"] = double(sleeve.Data()->triangles.size());
    state.counters["pack_triangles"] = double(Scene().pack[0].meshes[0].faces.FaceCount());
}

// The digest of the particles' positions and nudges: the same in every thread count's row.
void SleeveDigest(benchmark::State& state, const SleevedShrinkwrap& sleeve)
{
    std::uint32_t hash = ka::bench::Digest(nullptr, 0);
    for (const SleevedShrinkwrap::Particle& p : sleeve.Data()->particles) {
        const float values[6] = {p.position.x(), p.position.y(), p.position.z(), p.nudge.x(), p.nudge.y(), p.nudge.z()};
        hash = ka::bench::Digest(values, sizeof values, hash);
    }
    state.counters["sleeve_digest"] = double(hash);
}

// Ticks 2 to 21 of the shrink; the time is per tick.
void BM_SleeveStep(benchmark::State& state)
{
    SleeveBenchScene& s = Scene();
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(state.range(0)));
    SleevedShrinkwrap sleeve = s.laidOut;
    int active = 0, forces = 0, collisions = 0, fit = 0;
    // One untimed tick builds the copy's pack scene, as the first tick of a shrink does.
    sleeve.Step(10, s.pack, {0}, {}, &active, &forces, &collisions, &fit);
    for (auto _ : state)
        sleeve.Step(10, s.pack, {0}, {}, &active, &forces, &collisions, &fit);
    state.counters["active_percent"] = active;
    state.counters["forces_percent"] = forces;
    state.counters["collisions_percent"] = collisions;
    SleeveDigest(state, sleeve);
    Counters(state, sleeve);
}

// The final fit of the whole film after 20 ticks, each run on a fresh copy of that film.
void BM_SleeveFitToPack(benchmark::State& state)
{
    SleeveBenchScene& s = Scene();
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(state.range(0)));
    int nudged = 0;
    SleevedShrinkwrap sleeve = s.shrunk;
    for (auto _ : state) {
        state.PauseTiming();
        sleeve = s.shrunk;
        state.ResumeTiming();
        ka::Progress progress;
        sleeve.FitToPack(s.pack, {0}, {}, &progress, 1, 0, -1);
        state.PauseTiming();
        nudged = 0;
        for (const SleevedShrinkwrap::Particle& p : sleeve.Data()->particles)
            nudged += p.nudge.isNull() ? 0 : 1;
        state.ResumeTiming();
    }
    state.counters["nudged_particles"] = nudged;
    SleeveDigest(state, sleeve);
    Counters(state, s.shrunk);
}

} // namespace

BENCHMARK(BM_SleeveStep)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(ka::bench::SmokeOr(kTicksBeforeFit, 1))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SleeveFitToPack)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(ka::bench::SmokeOr(2, 1))->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    argv = ka::bench::InTurns(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
