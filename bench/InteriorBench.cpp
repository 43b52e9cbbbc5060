// The interior fill builder on a 250 mm container of 200k triangles: one section stack through
// its pack-scene casts beside Embree 3 casting the same segments on the same mesh; the stack's
// segments alone and the label dock's alignment cast (from 10 m out towards the centre) through the
// pack scene and through the model's own query, each beside Embree making the same hit records in
// the same run; the plastic weld of a 500k-triangle skin beside admesh's nearby weld of the same
// STL, and Apply Interior end to end.

#include "BenchTiming.h"
#include "EmbreeMesh.h"

#include "geometry/PackScene.h"
#include "model/Model.h"
#include "model/SegmentHit.h"
#include "model/Progress.h"
#include "support/StlChecks.h"
#include "templates/interior/InteriorBuilder.h"
#include "templates/interior/InteriorFixtures.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QMatrix4x4>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace ka;

// The smoke run takes a container of 24 segments by 10 rows, a section every 10 mm and a skin of
// 24 by 10.
const int kContainerSegments = ka::bench::SmokeOr(500, 24), kContainerRows = ka::bench::SmokeOr(200, 10);
const float kSectionStep = ka::bench::SmokeOr(1.0f, 10.0f);
const int kSkinSegments = ka::bench::SmokeOr(1250, 24), kSkinRows = ka::bench::SmokeOr(200, 10);

/// 500 segments by 200 rows: 200 000 wall triangles and 1000 cap triangles, 250 mm tall.
Model& Container()
{
    static Model model = [] {
        testing::CylinderShape shape;
        shape.radius = 40.0f;
        shape.height = 250.0f;
        shape.segments = kContainerSegments;
        shape.rows = kContainerRows;
        Model m = testing::ContainerModel({testing::CylinderMesh(shape)});
        m.EnsureMeshTrees();
        return m;
    }();
    return model;
}

InteriorParameters Parameters()
{
    InteriorParameters p;
    p.baseHeight = 5.0f;
    p.cornerStyle = CornerFlat;
    return p;
}

/// The segments one section stack casts: 361 rays a millimetre from the box centre outwards.
void StackSegments(Model& model, QVector<QVector3D>& from, QVector<QVector3D>& to)
{
    const AABoundingBox box = model.BoundingBox();
    const float reach = std::max(box.Size().x(), box.Size().z()) + 50.0f;
    for (float t = 0.0f; t < 244.9f; t += kSectionStep) {
        const QVector3D c(box.Centre().x(), box.minima.y() + 5.0f + t, box.Centre().z());
        for (int a = 0; a <= 360; ++a) {
            QMatrix4x4 m;
            m.translate(c);
            m.rotate(float(a), 0.0f, 1.0f, 0.0f);
            m.translate(-c);
            from.append(c);
            to.append(m.map(c + QVector3D(reach, 0, 0)));
        }
    }
}

void BM_SectionStackBesideEmbree(benchmark::State& state)
{
    Model& model = Container();
    Model working = model;
    const Mesh& mesh = model.meshes[0];
    QVector<QVector3D> from, to;
    StackSegments(model, from, to);

    RTCDevice device = rtcNewDevice("threads=1");
    RTCScene scene = ka::bench::EmbreeMeshScene(device, mesh);
    const int faces = mesh.faces.FaceCount();

    int rings = 0, embreeHits = 0;
    std::uint32_t digest = 0;
    InteriorBuilder builder(model, working, Parameters());
    ka::bench::InterleavedPair(
        state,
        [&] {
            QVector<AABoundingBox> boxes;
            QVector<InteriorBuilder::Ring> stack;
            QVector<float> heights;
            int base = 0;
            builder.BuildSectionStack(true, 0.0f, boxes, stack, heights, false, base);
            rings = stack.size();
            // Every ring point and height: the same digest for the same stack.
            digest = ka::bench::Digest(heights.constData(), sizeof(float) * size_t(heights.size()));
            for (const InteriorBuilder::Ring& ring : stack)
                digest = ka::bench::Digest(ring.constData(), sizeof(QVector2D) * size_t(ring.size()), digest);
        },
        [&] {
            RTCIntersectContext context;
            rtcInitIntersectContext(&context);
            int found = 0;
            for (int i = 0; i < from.size(); ++i) {
                found += ka::bench::EmbreeSegmentHits(scene, context, from[i], to[i]) ? 1 : 0;
            }
            embreeHits = found;
        });
    state.counters["segments"] = double(from.size());
    state.counters["triangles"] = double(faces);
    state.counters["stack_entries"] = double(rings);
    state.counters["stack_digest"] = double(digest);
    state.counters["embree_hits"] = double(embreeHits);
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
}

// The same segments as a caller casts them, one pass over all of them: through a kept pack scene
// (the interior builder's and the label dock's route) or through the model's own query (theirs
// before), beside Embree's rtcIntersect1 on a plain scene of the mesh, making the nearest hit's
// record as the callers get it. The Embree casts that only tell hit from miss are timed after the
// pair, for comparison; and every pack-scene hit is checked against Embree's point outside the
// timing.
void CastsBesideEmbree(benchmark::State& state, const QVector<QVector3D>& from, const QVector<QVector3D>& to,
                       int sides, bool packScene)
{
    using Clock = std::chrono::steady_clock;
    Model& model = Container();
    RTCDevice device = rtcNewDevice("threads=1");
    RTCScene scene = ka::bench::EmbreeMeshScene(device, model.meshes[0]);
    const auto built = Clock::now();
    const PackScene pack(model, Model::NoOverrides());
    state.counters["pack_scene_build_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - built).count();
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    int hits = 0, embreeHits = 0;
    ka::bench::InterleavedPair(
        state,
        [&] {
            int found = 0;
            for (int i = 0; i < from.size(); ++i) {
                if (packScene) {
                    // A list of its own for every cast, as a slice of the stack and a click of the
                    // dock have.
                    PackScene::HitList list;
                    pack.Hits(from[i], to[i], sides, list);
                    found += list.size();
                } else {
                    const QList<SegmentHit*> list = model.RayIntersect(from[i], to[i], Model::NoOverrides(), sides);
                    found += list.size();
                    qDeleteAll(list);
                }
            }
            hits = found;
        },
        [&] {
            int found = 0;
            for (int i = 0; i < from.size(); ++i) {
                SegmentHit hit;
                found += ka::bench::EmbreeSegmentNearest(scene, context, from[i], to[i], hit) ? 1 : 0;
            }
            embreeHits = found;
        });
    std::vector<double> hitTestMs;
    for (int round = 0; round < 3; ++round) {
        const auto start = Clock::now();
        int found = 0;
        for (int i = 0; i < from.size(); ++i)
            found += ka::bench::EmbreeSegmentHits(scene, context, from[i], to[i]) ? 1 : 0;
        benchmark::DoNotOptimize(found);
        hitTestMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(hitTestMs.begin(), hitTestMs.end());
    state.counters["embree_hit_test_ms"] = hitTestMs[1];
    int apart = 0;
    if (packScene) {
        PackScene::HitList list;
        for (int i = 0; i < from.size(); ++i) {
            SegmentHit hit;
            pack.Hits(from[i], to[i], sides, list);
            const bool embree = ka::bench::EmbreeSegmentNearest(scene, context, from[i], to[i], hit);
            apart += list.size() == (embree ? 1 : 0) && (!embree || (list[0].point - hit.point).length() < 1e-3f) ? 0 : 1;
        }
        state.counters["hits_apart"] = double(apart);
    }
    state.counters["segments"] = double(from.size());
    state.counters["hits"] = double(hits);
    state.counters["embree_hits"] = double(embreeHits);
    if (hits > 0 && embreeHits == 0)
        state.SkipWithError("Embree found none of the hits: the reference cast nothing");
    else if (apart > 0)
        state.SkipWithError("The pack scene and Embree hit different points");
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
}

void SectionCasts(benchmark::State& state, bool packScene)
{
    QVector<QVector3D> from, to;
    StackSegments(Container(), from, to);
    // From inside the container: the wall's back faces, as the stack's slices cast them.
    CastsBesideEmbree(state, from, to, 2, packScene);
}

void BM_SectionCastsPackSceneBesideEmbree(benchmark::State& state) { SectionCasts(state, true); }
void BM_SectionCastsModelQueryBesideEmbree(benchmark::State& state) { SectionCasts(state, false); }

// The label dock's Apply on the container's front: one segment from 10 m outside the front centre
// towards the box centre, cast 1000 times.
void AlignCasts(benchmark::State& state, bool packScene)
{
    const AABoundingBox box = Container().BoundingBox();
    const QVector3D centre = box.Centre();
    const QVector3D front(centre.x(), centre.y(), box.maxima.z());
    const QVector<QVector3D> from(1000, front + 10000.0f * (front - centre).normalized());
    const QVector<QVector3D> to(1000, centre);
    CastsBesideEmbree(state, from, to, 1, packScene);
}

void BM_AlignCastPackSceneBesideEmbree(benchmark::State& state) { AlignCasts(state, true); }
void BM_AlignCastModelQueryBesideEmbree(benchmark::State& state) { AlignCasts(state, false); }

void BM_PlasticWeldBesideAdmesh(benchmark::State& state)
{
    // 1250 segments by 200 rows: a 500 000-triangle skin (with its caps) as a triangle soup.
    testing::CylinderShape shape;
    shape.radius = 40.0f;
    shape.height = 250.0f;
    shape.segments = kSkinSegments;
    shape.rows = kSkinRows;
    const Mesh skin = testing::CylinderMesh(shape);
    QVector<QVector3D> soupV, soupN;
    for (int f = 0; f < skin.faces.FaceCount(); ++f)
        for (int k = 0; k < 3; ++k) {
            soupV.append(skin.vertices[int(skin.faces.Face(f)[k])]);
            soupN.append(skin.normals[int(skin.faces.Face(f)[k])]);
        }
    QTemporaryDir dir;
    const QString stl = dir.filePath(QStringLiteral("skin.stl"));
    testing::WriteStl(stl, soupV, soupN);
    int welded = 0;
    bool admeshRan = true;
    ka::bench::InterleavedPair(
        state,
        [&] {
            QVector<QVector3D> V = soupV, N = soupN, T(soupV.size());
            QVector<uint> I;
            InteriorGeometry::WeldVertices(V, N, T, I);
            welded = V.size();
        },
        [&] {
            QProcess admesh;
            admesh.start(QStringLiteral("admesh"), {QStringLiteral("--exact"), QStringLiteral("--nearby"),
                                                    QStringLiteral("--tolerance=0.001"), stl});
            admeshRan = admesh.waitForFinished(-1) && admesh.exitStatus() == QProcess::NormalExit &&
                        admesh.exitCode() == 0 && admeshRan;
        });
    if (!admeshRan)
        state.SkipWithError("admesh did not run (scripts/setup installs it)");
    state.counters["triangles"] = double(soupV.size() / 3);
    state.counters["welded_vertices"] = double(welded);
}

void BM_ApplyInterior(benchmark::State& state)
{
    Model& model = Container();
    InteriorParameters p = Parameters();
    p.cutOpening = true;
    int vertices = 0;
    for (auto _ : state) {
        Model working = model;
        InteriorBuilder builder(model, working, p);
        vertices = builder.BuildInterior(DefaultProgress()).mesh.vertices.size();
    }
    state.counters["vertices"] = double(vertices);
}

} // namespace

BENCHMARK(BM_SectionStackBesideEmbree)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(ka::bench::SmokeOr(3, 1));
BENCHMARK(BM_SectionCastsPackSceneBesideEmbree)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(ka::bench::SmokeOr(3, 1));
BENCHMARK(BM_SectionCastsModelQueryBesideEmbree)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(ka::bench::SmokeOr(3, 1));
BENCHMARK(BM_AlignCastPackSceneBesideEmbree)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(ka::bench::SmokeOr(3, 1));
BENCHMARK(BM_AlignCastModelQueryBesideEmbree)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(ka::bench::SmokeOr(3, 1));
BENCHMARK(BM_PlasticWeldBesideAdmesh)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(ka::bench::SmokeOr(3, 1));
BENCHMARK(BM_ApplyInterior)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(3, 1));

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return ka::bench::RunSpecified(argc, argv);
}
