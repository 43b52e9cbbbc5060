#include "shrink/SleevedShrinkwrap.h"

#include "model/Model.h"
#include "model/Progress.h"
#include "geometry/FilmBoxModel.h"
#include "shrink/SleeveParticlePasses.h"
#include "shrink/SleeveTestSupport.h"
#include "support/ThreadAllowance.h"

#include <gtest/gtest.h>

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using ka::SleevedShrinkwrap;
using Sleeve = SleevedShrinkwrap;
using Record = Sleeve::SleeveData;

// Two particles a spring apart.
QSharedDataPointer<Record> TwoParticles(float length, float restLength, int state)
{
    QSharedDataPointer<Record> s(new Record);
    Sleeve::Particle a, b;
    b.position = QVector3D(length, 0, 0);
    s->particles << a << b;
    Sleeve::Spring spring;
    spring.p0Index = 0;
    spring.p1Index = 1;
    spring.restLength = restLength;
    spring.state = state;
    s->springs << spring;
    s->activesprings = state == 0 ? 1 : 0;
    return s;
}

// Stuck particles under a number of triangles, no pack.
QSharedDataPointer<Record> StuckTriangles(int count)
{
    QSharedDataPointer<Record> s(new Record);
    for (int i = 0; i < 3; ++i) {
        Sleeve::Particle p;
        p.position = QVector3D(i, i * i, 0);
        p.mass = 0.0f;
        s->particles << p;
    }
    for (int i = 0; i < count; ++i) {
        Sleeve::Triangle t;
        t.p0 = 0, t.p1 = 1, t.p2 = 2;
        s->triangles << t;
    }
    return s;
}

QVector<int> FittedTriangles(const Sleeve& sleeve)
{
    QVector<int> fitted;
    for (int i = 0; i < sleeve.Data()->triangles.size(); ++i) {
        if (sleeve.Data()->triangles[i].state == 1)
            fitted << i;
    }
    return fitted;
}

QVector<int> Range(int first, int end)
{
    QVector<int> r;
    for (int i = first; i < end; ++i)
        r << i;
    return r;
}

TEST(SleeveSimulation, SpringsSettleAndStillPull)
{
    // 0.02 over the rest length: settled on this pass, and still pulling the ends together.
    QSharedDataPointer<Record> s = TwoParticles(1.02f, 1.0f, 0);
    std::atomic<int> settled{0};
    QVector<QVector3D> forces(1);
    ka::CalculateParticleForces(2.0f, 3.0f, s->springs, s->particles, settled, forces)(tbb::blocked_range<int>(0, 1));
    EXPECT_EQ(s->springs[0].state, 1);
    EXPECT_EQ(settled.load(), 1);
    EXPECT_NEAR(forces[0].x(), 0.04f, 1e-5); // ring tension 2 × 0.02, pushing the first end towards the second
    const ka::SleeveSpringIncidence incidence = ka::SleeveSpringIncidence::Build(s->springs, 2);
    ka::ApplyParticleForces(s->particles, incidence, forces, QVector3D())(tbb::blocked_range<int>(0, 2));
    EXPECT_NEAR(s->particles[0].position.x(), 0.01f, 1e-6);
    EXPECT_NEAR(s->particles[1].position.x(), 1.02f - 0.01f, 1e-6);

    struct SpringCase
    {
        float length;
        int mass0, mass1;
        int stateAfter;
        bool moves0, moves1;
    };
    const SpringCase cases[] = {
        {1.03f, 1, 1, 0, true, true},  // beyond 0.025: still shrinking
        {1.0f, 0, 0, 1, false, false}, // both ends stuck: settled without force
        {1.5f, 0, 1, 0, false, true},  // a stuck end stays
    };
    for (const SpringCase& c : cases) {
        Sleeve sleeve;
        QSharedDataPointer<Record> r = TwoParticles(c.length, 1.0f, 0);
        r->particles[0].mass = float(c.mass0);
        r->particles[1].mass = float(c.mass1);
        sleeve.TakeRecord(r);
        int active = -1;
        sleeve.Step(0, {}, {}, {}, &active, nullptr, nullptr, nullptr);
        EXPECT_EQ(sleeve.Data()->springs[0].state, c.stateAfter) << c.length;
        EXPECT_EQ(active, c.stateAfter == 0 ? 100 : 0);
        EXPECT_EQ(sleeve.Data()->particles[0].position.x() != 0.0f, c.moves0) << c.length;
        EXPECT_EQ(sleeve.Data()->particles[1].position.x() != c.length, c.moves1) << c.length;
    }
}

TEST(SleeveSimulation, StepRunsIterationsPlusOneForcePasses)
{
    const ka::Model pack = ka::testing::SleeveTestPack();
    Sleeve sleeve = ka::testing::SleeveRound(pack);
    sleeve.ApplyShrinkScales();
    EXPECT_EQ(sleeve.Data()->activesprings, quint32(sleeve.Data()->springs.size()));

    // The passes by hand, once and twice, beside Step with 0 and 1 iterations.
    for (int iterations : {0, 1}) {
        Sleeve stepped = sleeve;
        QVector<Sleeve::Particle> particles = sleeve.Data()->particles;
        QVector<Sleeve::Spring> springs = sleeve.Data()->springs;
        const auto incidence = ka::SleeveSpringIncidence::Build(springs, particles.size());
        QVector<QVector3D> forces(springs.size());
        std::atomic<int> settled{0};
        for (int pass = 0; pass <= iterations; ++pass) {
            tbb::parallel_for(tbb::blocked_range<int>(0, springs.size()),
                              ka::CalculateParticleForces(1.0f, 1.0f, springs, particles, settled, forces));
            tbb::parallel_for(tbb::blocked_range<int>(0, particles.size()),
                              ka::ApplyParticleForces(particles, incidence, forces, QVector3D()));
        }
        // An empty pack: the collision pass finds nothing.
        stepped.Step(iterations, {}, {}, {}, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(stepped.Data()->particles.size(), particles.size());
        for (int i = 0; i < particles.size(); ++i)
            ASSERT_EQ(stepped.Data()->particles[i].position, particles[i].position) << iterations << " " << i;
        EXPECT_NE(particles[0].position, sleeve.Data()->particles[0].position);
        EXPECT_TRUE(stepped.IsShrinkStarted());
        EXPECT_FALSE(sleeve.IsShrinkStarted());
    }

    // Scales of 1.0 leave every spring settled: nothing is counted from the first tick on.
    Sleeve unscaled = ka::testing::SleeveRound(pack);
    unscaled.SetVertScale(1.0f);
    unscaled.SetHorzScale(1.0f);
    unscaled.ApplyShrinkScales();
    EXPECT_EQ(unscaled.Data()->activesprings, 0u);
    int active = -1, forces = -1, collisions = -1, fit = -1;
    unscaled.Step(10, {pack}, {0}, {}, &active, &forces, &collisions, &fit);
    EXPECT_EQ(active, 0);
    EXPECT_GE(forces, 0);
    EXPECT_LE(forces + collisions + fit, 100);
    EXPECT_GE(forces + collisions + fit, 97);
    // Once started, the scales are not applied again.
    const float rest = unscaled.Data()->springs[0].restLength;
    unscaled.SetHorzScale(0.5f);
    unscaled.ApplyShrinkScales();
    EXPECT_EQ(unscaled.Data()->springs[0].restLength, rest);
}

TEST(SleeveSimulation, TickBatchesWalkTheTriangles)
{
    Sleeve sleeve;
    sleeve.TakeRecord(StuckTriangles(25));
    // The cursor is shared by every sleeve: run it round to the start first.
    for (int i = 0; i < 3 && Sleeve::FitBatchCursor() != 0; ++i)
        sleeve.Step(0, {}, {}, {}, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(Sleeve::FitBatchCursor(), 0);
    const QVector<int> expected[] = {Range(0, 10), Range(10, 20), Range(20, 25), Range(0, 10)};
    for (const QVector<int>& batch : expected) {
        QSharedDataPointer<Record> reset = StuckTriangles(25);
        sleeve.TakeRecord(reset);
        sleeve.Step(0, {}, {}, {}, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(FittedTriangles(sleeve), batch);
        EXPECT_EQ(sleeve.ChangeFlags(), 29); // the unread flags of the new net stay raised
    }
    EXPECT_EQ(Sleeve::FitBatchCursor(), 10);

    // Mode 1 over everything marks nothing; free corners keep a triangle out of a tick's batch.
    QSharedDataPointer<Record> free = StuckTriangles(12);
    free->particles[1].mass = 1.0f;
    sleeve.TakeRecord(free);
    sleeve.FitToPack({}, {}, {}, nullptr, 1, 0, -1);
    EXPECT_TRUE(FittedTriangles(sleeve).isEmpty());
    sleeve.FitToPack({}, {}, {}, nullptr, 0, 0, -1);
    EXPECT_TRUE(FittedTriangles(sleeve).isEmpty());
}

TEST(SleeveSimulation, FitPushesTheFilmOutOfThePack)
{
    // Film triangles, tilted a little, cutting through the top of a 10 mm box: the box's sides
    // cross the film's plane, and the film is pushed out past the box's top. The points where the
    // sides are cut lie on the film's plane only up to rounding.
    const ka::Model box = ka::testing::FilmBoxModel(QVector3D(), QVector3D(5, 5, 5), 1);
    const float heights[][3] = {{4.0137f, 4.3291f, 4.1173f}, {3.7071f, 4.0513f, 3.9377f}, {4.2231f, 3.8119f, 4.0291f},
                                {3.5533f, 3.9531f, 4.3573f}, {4.1111f, 4.2222f, 3.9333f}, {3.6123f, 4.3217f, 3.8791f}};
    for (const auto& h : heights) {
        QSharedDataPointer<Record> s(new Record);
        const QVector3D corners[] = {QVector3D(-20, -20, h[0]), QVector3D(20, -20, h[1]), QVector3D(0, 25, h[2])};
        for (const QVector3D& c : corners) {
            Sleeve::Particle p;
            p.position = c;
            p.mass = 0.0f;
            s->particles << p;
        }
        Sleeve::Triangle t;
        t.p0 = 0, t.p1 = 1, t.p2 = 2;
        s->triangles << t;
        Sleeve sleeve;
        sleeve.TakeRecord(s);
        ka::Progress progress;
        sleeve.FitToPack({box}, {0}, {}, &progress, 1, 0, -1);
        const QVector3D n = QVector3D::crossProduct(corners[1] - corners[0], corners[2] - corners[0]).normalized();
        // The box's highest top corner over the film, and the clearance the film keeps over it.
        float depth = 0.0f;
        for (const QVector3D& top : {QVector3D(5, 5, 5), QVector3D(-5, 5, 5), QVector3D(5, -5, 5), QVector3D(-5, -5, 5)})
            depth = std::max(depth, QVector3D::dotProduct(top - corners[0], n) + 0.2f);
        ASSERT_GT(depth, 0.5f);
        for (const Sleeve::Particle& p : sleeve.Data()->particles) {
            EXPECT_NEAR(p.nudge.length(), depth, 1e-3) << h[0];
            EXPECT_GT(QVector3D::dotProduct(p.nudge, n), 0.0f);
        }
        EXPECT_EQ(sleeve.Data()->triangles[0].state, 0);
        EXPECT_EQ(progress.Sections().size(), 1);

        // Nudges already given stay; a tick's pass marks the triangle fitted.
        const QVector3D first = sleeve.Data()->particles[0].nudge;
        sleeve.FitToPack({box}, {0}, {}, nullptr, 0, 0, -1);
        EXPECT_EQ(sleeve.Data()->particles[0].nudge, first);
        EXPECT_EQ(sleeve.Data()->triangles[0].state, 1);
    }
}

// Runs the shrink of the test sleeve for a number of ticks at a thread count.
struct ShrinkRun
{
    Sleeve sleeve;
    int firstActive = -1;
    int lastActive = -1;
    bool stuckMoved = false;
};

ShrinkRun RunShrink(const ka::Model& pack, int threads, int ticks)
{
    const ka::testing::ThreadAllowance allowance{size_t(threads)};
    // The tick's batch cursor is shared by every sleeve: a net of one triangle runs it back to the
    // start, so that every run fits the same batches at the same ticks.
    Sleeve rewind;
    rewind.TakeRecord(StuckTriangles(1));
    rewind.Step(0, {}, {}, {}, nullptr, nullptr, nullptr, nullptr);
    ShrinkRun run;
    run.sleeve = ka::testing::SleeveRound(pack);
    run.sleeve.ApplyShrinkScales();
    run.sleeve.PrepareSimulation();
    QHash<int, QVector3D> stuck;
    for (int tick = 0; tick < ticks; ++tick) {
        int active = -1;
        run.sleeve.Step(10, {pack}, {0}, {}, &active, nullptr, nullptr, nullptr);
        if (tick == 0)
            run.firstActive = active;
        run.lastActive = active;
        const auto& particles = run.sleeve.Data()->particles;
        for (auto it = stuck.cbegin(); it != stuck.cend(); ++it)
            run.stuckMoved = run.stuckMoved || particles[it.key()].position != it.value();
        for (int i = 0; i < particles.size(); ++i) {
            if (particles[i].mass == 0.0f && !stuck.contains(i))
                stuck.insert(i, particles[i].position);
        }
    }
    ka::Progress progress;
    run.sleeve.FitToPack({pack}, {0}, {}, &progress, 1, 0, -1);
    run.sleeve.StandClearOfPack({pack}, {0}, {}, &progress);
    return run;
}

// How far p stands out of the test pack's side: over the facet of its angle round the axis.
float OverTheSide(const QVector3D& p)
{
    constexpr int kAround = 64;
    const double step = 2.0 * M_PI / kAround;
    double angle = std::atan2(double(p.x()), double(p.z()));
    if (angle < 0.0)
        angle += 2.0 * M_PI;
    const double centre = (std::floor(angle / step) + 0.5) * step;
    return float(p.x() * std::sin(centre) + p.z() * std::cos(centre) - 30.0 * std::cos(step / 2.0));
}

TEST(SleeveSimulation, ShrinksOntoACylinderTheSameOnAnyThreadCount)
{
    const ka::Model pack = ka::testing::SleeveTestPack();
    ASSERT_NEAR(pack.meshes[0].faces.FaceCount(), 2000, 100);
    const ShrinkRun one = RunShrink(pack, 1, 50);
    const ShrinkRun eight = RunShrink(pack, 8, 50);
    // Three threads share the passes out in other pieces.
    const ShrinkRun three = RunShrink(pack, 3, 50);

    EXPECT_EQ(one.firstActive, 100);
    EXPECT_LT(one.lastActive, one.firstActive);
    EXPECT_FALSE(one.stuckMoved);
    const auto& particles = one.sleeve.Data()->particles;
    int stuck = 0;
    for (const Sleeve::Particle& p : particles)
        stuck += p.mass == 0.0f ? 1 : 0;
    EXPECT_GT(stuck, particles.size() / 4);
    // No drawn point lies inside the pack's surface.
    QVector<float> xyz(3 * one.sleeve.VertexCount());
    one.sleeve.GetVertices(xyz.data());
    for (int i = 0; i < one.sleeve.VertexCount(); ++i) {
        const float x = xyz[3 * i], y = xyz[3 * i + 1], z = xyz[3 * i + 2];
        if (y > 0.05f && y < 40.0f - 0.05f) {
            ASSERT_GE(std::hypot(x, z), 30.0f - 0.05f) << i;
        }
    }

    // Bit for bit the same with 1, 3 and 8 threads.
    for (const ShrinkRun* run : {&eight, &three}) {
        const auto& other = run->sleeve.Data()->particles;
        ASSERT_EQ(other.size(), particles.size());
        for (int i = 0; i < particles.size(); ++i) {
            ASSERT_EQ(std::memcmp(&particles[i].position, &other[i].position, sizeof(QVector3D)), 0) << i;
            ASSERT_EQ(particles[i].nudge, other[i].nudge) << i;
            ASSERT_EQ(particles[i].mass, other[i].mass) << i;
        }
        EXPECT_EQ(one.sleeve.Data()->activesprings, run->sleeve.Data()->activesprings);
        EXPECT_EQ(one.lastActive, run->lastActive);
    }
}

// Where the film rests on the curved side, every point of its triangles, not only their corners,
// stands clear of the pack by more than a label drawn over the pack reaches (0.05).
TEST(SleeveSimulation, TheFilmStandsClearOfACurvedPackAcrossItsTriangles)
{
    const ka::Model pack = ka::testing::SleeveTestPack();
    const ShrinkRun run = RunShrink(pack, 2, 50);
    const Record& s = *run.sleeve.Data();
    float nearest = 1.0e9f;
    int resting = 0;
    for (const Sleeve::Triangle& t : s.triangles) {
        const Sleeve::Particle* p[3] = {&s.particles[t.p0], &s.particles[t.p1], &s.particles[t.p2]};
        if (p[0]->mass != 0.0f || p[1]->mass != 0.0f || p[2]->mass != 0.0f)
            continue;
        const QVector3D c[3] = {p[0]->position + p[0]->nudge, p[1]->position + p[1]->nudge,
                                p[2]->position + p[2]->nudge};
        if (std::min({c[0].y(), c[1].y(), c[2].y()}) < 1.0f || std::max({c[0].y(), c[1].y(), c[2].y()}) > 39.0f)
            continue;
        ++resting;
        // The corners, the edges' thirds and the centre.
        for (const QVector3D& q : {c[0], c[1], c[2], (c[0] + c[1] + c[2]) / 3.0f, (2 * c[0] + c[1]) / 3.0f,
                                   (c[0] + 2 * c[1]) / 3.0f, (2 * c[1] + c[2]) / 3.0f, (c[1] + 2 * c[2]) / 3.0f,
                                   (2 * c[2] + c[0]) / 3.0f, (c[2] + 2 * c[0]) / 3.0f})
            nearest = std::min(nearest, OverTheSide(q));
    }
    EXPECT_GT(resting, s.triangles.size() / 4);
    EXPECT_GE(nearest, 0.1f - 1.0e-3f);
    EXPECT_LT(nearest, 0.5f) << "the film rests on the pack";
}

TEST(SleeveSimulation, FitSeesTheNudgesOfTheTrianglesBeforeIt)
{
    // A net laid onto the surface of the pack crosses its facets. The fit of the whole film on 8
    // threads nudges exactly what a sweep fitting one triangle per call nudges, where each
    // triangle sees the nudges of those before it.
    const ka::Model pack = ka::testing::SleeveTestPack();
    const Sleeve laid = ka::testing::SleeveRound(pack);
    QSharedDataPointer<Record> net(new Record(*laid.Data()));
    for (Sleeve::Particle& p : net->particles) {
        const float r = std::hypot(p.position.x(), p.position.z());
        if (r > 0.0f && p.position.y() > 0.5f && p.position.y() < 39.5f)
            p.position = QVector3D(p.position.x() * 30.0f / r, p.position.y(), p.position.z() * 30.0f / r);
        p.mass = 0.0f;
    }
    Sleeve whole;
    whole.TakeRecord(net);
    Sleeve swept = whole;
    ka::Progress progress;
    {
        const ka::testing::ThreadAllowance eight(8);
        whole.FitToPack({pack}, {0}, {}, &progress, 1, 0, -1);
    }
    for (int t = 0; t < swept.Data()->triangles.size(); ++t)
        swept.FitToPack({pack}, {0}, {}, &progress, 1, t, 1);
    const auto& a = whole.Data()->particles;
    const auto& b = swept.Data()->particles;
    ASSERT_EQ(a.size(), b.size());
    int nudged = 0;
    for (int i = 0; i < a.size(); ++i) {
        nudged += a[i].nudge.isNull() ? 0 : 1;
        ASSERT_EQ(std::memcmp(&a[i].nudge, &b[i].nudge, sizeof(QVector3D)), 0) << i;
    }
    EXPECT_GT(nudged, a.size() / 10);
}

} // namespace
