// The 3D-printer bottle pass: the ray test sorting a 300k-triangle bottle into outer and inner
// wall beside Embree 3's rtcOccluded1 of the same segments; the sort's casts alone, through the
// pack scene the pass builds and through the model's own query (the pass before), each with its
// scene or tree built, beside Embree building its own scene and casting the same segments; and the
// cap of a 10k-segment cut outline beside the GLU tessellator alone on the same outline, in one run.

#include "BenchTiming.h"
#include "EmbreeMesh.h"

#include "formats/exporter/ExporterUtils.h"
#include "geometry/PackScene.h"
#include "geometry/Tessellation.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"
#include "model/Progress.h"
#include "model/SegmentHit.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <cmath>

namespace {

using namespace ka;

constexpr double kPi = 3.14159265358979323846;

// One wall of segments x rows quads about the y axis, facing out or (inward) toward the axis,
// closed by fans at both ends.
void AddWall(Mesh& mesh, int segments, int rows, float radius, float y0, float y1, bool inward)
{
    const int base = mesh.vertices.size();
    for (int r = 0; r <= rows; ++r)
        for (int s = 0; s < segments; ++s) {
            const double a = 2.0 * kPi * s / segments;
            mesh.vertices.append(QVector3D(float(radius * std::cos(a)), y0 + (y1 - y0) * r / rows,
                                           float(radius * std::sin(a))));
        }
    const auto add = [&](int a, int b, int c) {
        if (inward)
            mesh.faces.AddTriangle(uint(c), uint(b), uint(a));
        else
            mesh.faces.AddTriangle(uint(a), uint(b), uint(c));
    };
    for (int r = 0; r < rows; ++r)
        for (int s = 0; s < segments; ++s) {
            const int t = (s + 1) % segments;
            const int b0 = base + r * segments + s, b1 = base + r * segments + t;
            add(b0, b0 + segments, b1);
            add(b1, b0 + segments, b1 + segments);
        }
    const int bottom = mesh.vertices.size();
    mesh.vertices.append(QVector3D(0, y0, 0));
    mesh.vertices.append(QVector3D(0, y1, 0));
    const int top = base + rows * segments;
    for (int s = 0; s < segments; ++s) {
        const int t = (s + 1) % segments;
        add(bottom, base + s, base + t);
        add(bottom + 1, top + t, top + s);
    }
}

// 500 segments by 150 rows, outer and inner wall: 302 000 triangles, no interior recorded.
Model& Bottle()
{
    static Model model = [] {
        // The smoke run takes 20 segments by 10 rows.
        Mesh mesh;
        const int segments = ka::bench::SmokeOr(500, 20), rows = ka::bench::SmokeOr(150, 10);
        AddWall(mesh, segments, rows, 40.0f, 0.0f, 250.0f, false);
        AddWall(mesh, segments, rows, 37.0f, 3.0f, 247.0f, true);
        Model m;
        m.meshes = {mesh};
        m.rootNode = 0;
        m.nodes.resize(1);
        m.nodes[0].meshes = {0};
        m.RebuildMeshTrees();
        return m;
    }();
    return model;
}

// The segments of the pass's ray test: from each triangle's centroid straight away from the
// bottle's centre, past its box.
void RayTestSegments(const Mesh& mesh, QVector<QVector3D>& from, QVector<QVector3D>& to)
{
    const QVector3D centre(0, 125, 0);
    const float reach = 100.0f + 0.5f * QVector3D(80, 250, 80).length();
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        const uint* c = mesh.faces.Face(f);
        const QVector3D g = (mesh.vertices[int(c[0])] + mesh.vertices[int(c[1])] + mesh.vertices[int(c[2])]) / 3.0f;
        const QVector3D d = (g - centre).normalized();
        from.append(g + 0.01f * d);
        to.append(g + reach * d);
    }
}

bool EmbreeOccluded(RTCScene scene, RTCIntersectContext& context, const QVector3D& from, const QVector3D& to)
{
    RTCRay ray{};
    const QVector3D d = to - from;
    ray.org_x = from.x();
    ray.org_y = from.y();
    ray.org_z = from.z();
    ray.dir_x = d.x();
    ray.dir_y = d.y();
    ray.dir_z = d.z();
    ray.tnear = 0.0f;
    ray.tfar = 1.0f;
    ray.mask = 0xFFFFFFFFu;
    rtcOccluded1(scene, &context, &ray);
    // Embree marks an occluded ray by setting tfar to minus infinity.
    return ray.tfar < 0.0f;
}

// How many of the segments Embree finds occluded.
int EmbreeOccludedCount(RTCScene scene, const QVector<QVector3D>& from, const QVector<QVector3D>& to)
{
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    int occluded = 0;
    for (int i = 0; i < from.size(); ++i)
        occluded += EmbreeOccluded(scene, context, from[i], to[i]) ? 1 : 0;
    return occluded;
}

// The ray test's segments on the bottle and a plain Embree scene of its mesh.
struct BottleSegments
{
    QVector<QVector3D> from, to;
    RTCDevice device = rtcNewDevice(nullptr);
    RTCScene embree;

    explicit BottleSegments(const Model& bottle) : embree(ka::bench::EmbreeMeshScene(device, bottle.meshes[0]))
    {
        RayTestSegments(bottle.meshes[0], from, to);
    }
    ~BottleSegments()
    {
        rtcReleaseScene(embree);
        rtcReleaseDevice(device);
    }
};

void BM_BottleRayTestBesideEmbree(benchmark::State& state)
{
    const Model& bottle = Bottle();
    const BottleSegments segments(bottle);
    const QVector<QVector3D>& from = segments.from;
    const QVector<QVector3D>& to = segments.to;
    RTCScene embree = segments.embree;
    int ringVertices = 0, occluded = 0;
    std::uint32_t digest = 0;
    Progress progress;
    ka::bench::InterleavedPair(
        state,
        [&] {
            // The ray-test branch of the pass with the opening cut, which also asks the lid.
            const Model opened = ExporterUtils::PrepareBottleForPrinting(bottle, 0, 0, -1, -1, false, false, false,
                                                                         false, false, false, true, false, 0, progress);
            ringVertices = opened.meshes[0].vertices.size() - bottle.meshes[0].vertices.size();
            // The opened mesh's corners and faces: the same digest for the same sort.
            const Mesh& m = opened.meshes[0];
            digest = ka::bench::Digest(m.vertices.constData(), sizeof(QVector3D) * size_t(m.vertices.size()));
            for (int f = 0; f < m.faces.FaceCount(); ++f)
                digest = ka::bench::Digest(m.faces.Face(f), sizeof(uint) * size_t(m.faces.FaceVertexCount(f)), digest);
        },
        [&] { occluded = EmbreeOccludedCount(embree, from, to); });
    state.counters["triangles"] = double(bottle.meshes[0].faces.FaceCount());
    state.counters["embree_inner"] = double(occluded);
    // The ring's vertices: the lids it replaces have as many triangles as it has.
    state.counters["ring_vertices"] = double(ringVertices);
    state.counters["opened_digest"] = double(digest);
}

// The wall sort's casts: a probe model of the bottle mesh, its scene (or tree) built, and every
// segment cast on it; beside Embree building a scene of the same mesh and casting the same segments,
// so that both sides pay for their build. The builds' own times are counters of the last round.
void BottleCastsBesideEmbree(benchmark::State& state, bool packScene)
{
    using Clock = std::chrono::steady_clock;
    const Model& bottle = Bottle();
    const BottleSegments segments(bottle);
    const QVector<QVector3D>& from = segments.from;
    const QVector<QVector3D>& to = segments.to;
    int inner = 0, occluded = 0;
    double oursBuildMs = 0.0, embreeBuildMs = 0.0;
    ka::bench::InterleavedPair(
        state,
        [&] {
            const auto start = Clock::now();
            Model probe = ExporterUtils::ExtractMeshModel(bottle, 0);
            int found = 0;
            if (packScene) {
                const PackScene scene(probe, Model::NoOverrides());
                oursBuildMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                for (int i = 0; i < from.size(); ++i)
                    found += scene.Any(from[i], to[i], 3) ? 1 : 0;
            } else {
                for (int i = 0; i < from.size(); ++i) {
                    const QList<SegmentHit*> hits = probe.RayIntersect(from[i], to[i], {}, 3);
                    found += hits.isEmpty() ? 0 : 1;
                    qDeleteAll(hits);
                }
            }
            inner = found;
        },
        [&] {
            const auto start = Clock::now();
            RTCScene embree = ka::bench::EmbreeMeshScene(segments.device, bottle.meshes[0]);
            embreeBuildMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            occluded = EmbreeOccludedCount(embree, from, to);
            rtcReleaseScene(embree);
        });
    state.counters["inner"] = double(inner);
    state.counters["embree_inner"] = double(occluded);
    if (packScene)
        state.counters["pack_scene_build_ms"] = oursBuildMs;
    state.counters["embree_build_ms"] = embreeBuildMs;
}

void BM_BottleCastsPackSceneBesideEmbree(benchmark::State& state) { BottleCastsBesideEmbree(state, true); }
void BM_BottleCastsModelQueryBesideEmbree(benchmark::State& state) { BottleCastsBesideEmbree(state, false); }

void BM_CapOutlineBesideGlu(benchmark::State& state)
{
    // An open tube of 10 000 segments along z, cut open at z = 0.
    const int kSegments = ka::bench::SmokeOr(10000, 100);
    Mesh tube;
    QVector<QVector2D> outline;
    for (int r = 0; r < 2; ++r)
        for (int s = 0; s < kSegments; ++s) {
            const double a = 2.0 * kPi * s / kSegments;
            tube.vertices.append(QVector3D(float(50 * std::cos(a)), float(50 * std::sin(a)), r * 10.0f));
            if (r == 0)
                outline.append(tube.vertices.last().toVector2D());
        }
    for (int s = 0; s < kSegments; ++s) {
        const uint t = uint((s + 1) % kSegments);
        tube.faces.AddTriangle(uint(s), t, uint(s + kSegments));
        tube.faces.AddTriangle(t, t + kSegments, uint(s + kSegments));
    }
    int capTriangles = 0, gluTriangles = 0;
    ka::bench::InterleavedPair(
        state,
        [&] {
            Mesh capped = tube;
            ExporterUtils::CapMeshAtPlane(0.0f, capped, QVector3D(0, 0, -1), QVector3D());
            capTriangles = capped.faces.FaceCount() - tube.faces.FaceCount();
        },
        [&] {
            QVector<QVector2D> points;
            QVector<uint> indices;
            TessellatePolygon(outline, {}, points, indices);
            gluTriangles = indices.size() / 3;
        });
    state.counters["cap_triangles"] = double(capTriangles);
    state.counters["glu_triangles"] = double(gluTriangles);
}

} // namespace

BENCHMARK(BM_BottleRayTestBesideEmbree)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_BottleCastsPackSceneBesideEmbree)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_BottleCastsModelQueryBesideEmbree)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_CapOutlineBesideGlu)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return ka::bench::RunSpecified(argc, argv);
}
