// Label alignment on a generated bottle of 200,000 triangles (a turned body, shoulder and neck,
// open at the mouth and the base): the label dock's Apply on the front with the label's top-left
// corner as anchor (the ray, then the walk over the label's surface), and on the top 1 mm inside
// the mouth's rim (the ray meets only insides, so the swept-sphere fallback finds the rim); the
// ray and the fallback alone; and Embree 3's rtcIntersect1 on the same mesh and the same two
// segments in the same run.

#include "docks/LabelDockWidget.h"
#include "document/Document.h"
#include "model/Model.h"
#include "model/SegmentHit.h"

#include <benchmark/benchmark.h>
#include "BenchTiming.h"
#include "EmbreeMesh.h"

#include <QApplication>

#include <cmath>
#include <memory>

namespace {

// The smoke run takes 2 × 40 × 20 triangles.
const int kAround = ka::bench::SmokeOr(500, 40);
const int kAlong = ka::bench::SmokeOr(200, 20); // 2 × 500 × 200 = 200,000 triangles

// The bottle's radius at height y (mm): body 35, a shoulder from 150 to 190, neck 12 up to 220.
float BottleRadius(float y)
{
    if (y <= 150.0f)
        return 35.0f;
    if (y >= 190.0f)
        return 12.0f;
    const float s = (y - 150.0f) / 40.0f;
    return 35.0f - 23.0f * s * s * (3.0f - 2.0f * s);
}

ka::Model Bottle()
{
    ka::Mesh mesh;
    mesh.primitiveTypes = 4;
    const float pi = 3.14159265f;
    for (int j = 0; j <= kAlong; ++j) {
        const float y = 220.0f * float(j) / float(kAlong);
        const float r = BottleRadius(y);
        for (int i = 0; i < kAround; ++i) {
            const float a = 2.0f * pi * float(i) / float(kAround);
            mesh.vertices.append(QVector3D(r * std::sin(a), y, r * std::cos(a)));
            mesh.normals.append(QVector3D(std::sin(a), 0.0f, std::cos(a)));
        }
    }
    QVector<uint> triangles;
    for (int j = 0; j < kAlong; ++j) {
        for (int i = 0; i < kAround; ++i) {
            const uint a = uint(j * kAround + i), b = uint(j * kAround + (i + 1) % kAround);
            const uint c = a + kAround, d = b + kAround;
            // Counter-clockwise seen from outside.
            triangles << a << b << d << a << d << c;
        }
    }
    mesh.faces.SetTriangles(triangles.constData(), triangles.size() / 3);
    ka::Model model;
    model.metadata.name = QStringLiteral("Bottle");
    model.meshes = {mesh};
    model.materials = {ka::Material(false, false)};
    ka::Node root;
    root.meshes = {0};
    model.nodes = {root};
    model.rootNode = 0;
    ka::Label label;
    label.name = QStringLiteral("Body");
    label.width = 80.0f;
    label.height = 60.0f;
    label.validNodes = {quint32(model.nodes[0].Id())};
    model.labels = {label};
    return model;
}

struct AlignScene
{
    QSharedPointer<ka::Document> document = QSharedPointer<ka::Document>::create(false);
    std::unique_ptr<ka::LabelDockWidget> dock;
    // The two Applies' segments: from 10 m outside the target towards the box's centre.
    QVector3D frontFrom, frontTo, mouthFrom, mouthTo, mouthTarget;

    AlignScene()
    {
        document->models = {Bottle()};
        dock = std::make_unique<ka::LabelDockWidget>(document, QStringLiteral("Labels"));
        const uint id = uint(document->models[0].labels[0].id);
        document->SetSelection({id}, {id});
        const ka::AABoundingBox box = document->models[0].BoundingBox();
        const QVector3D centre = (box.minima + box.maxima) / 2.0f;
        const QVector3D front(centre.x(), centre.y(), box.maxima.z());
        frontFrom = front + 10000.0f * (front - centre).normalized();
        frontTo = centre;
        mouthTarget = QVector3D(centre.x(), box.maxima.y(), centre.z() - 11.0f);
        mouthFrom = mouthTarget + 10000.0f * (mouthTarget - centre).normalized();
        mouthTo = centre;
        // The first Apply builds the mesh trees and the label's welded surface, as the first
        // placement in the program does.
        Front();
        dock->on_applyAlignmentButton_clicked();
    }
    void Front()
    {
        dock->modelSideCombo->setCurrentIndex(0);
        dock->modelAnchorCombo->setCurrentIndex(4);
        dock->labelAnchorCombo->setCurrentIndex(0);
        dock->alignYOffsetSpinBox->SetMetricValue(0.0);
    }
    void Mouth()
    {
        dock->modelSideCombo->setCurrentIndex(4);
        dock->modelAnchorCombo->setCurrentIndex(4);
        dock->labelAnchorCombo->setCurrentIndex(4);
        dock->alignYOffsetSpinBox->SetMetricValue(11.0);
    }
};

AlignScene& Scene()
{
    static AlignScene scene;
    return scene;
}

void Counters(benchmark::State& state)
{
    state.counters["triangles"] = double(Scene().document->models[0].meshes[0].faces.FaceCount());
}

void BM_LabelAlignApplyFront(benchmark::State& state)
{
    AlignScene& s = Scene();
    s.Front();
    for (auto _ : state)
        s.dock->on_applyAlignmentButton_clicked();
    Counters(state);
}

void BM_LabelAlignApplyMouth(benchmark::State& state)
{
    AlignScene& s = Scene();
    s.Mouth();
    for (auto _ : state)
        s.dock->on_applyAlignmentButton_clicked();
    Counters(state);
}

void BM_LabelAlignRay(benchmark::State& state)
{
    AlignScene& s = Scene();
    ka::Model& model = s.document->models[0];
    int hits = 0;
    for (auto _ : state) {
        QList<ka::SegmentHit*> found = model.RayIntersect(s.frontFrom, s.frontTo, {}, 1);
        hits = found.size();
        qDeleteAll(found);
    }
    state.counters["hits"] = hits;
    Counters(state);
}

void BM_LabelAlignRayAndFallback(benchmark::State& state)
{
    AlignScene& s = Scene();
    ka::Model& model = s.document->models[0];
    int rayHits = 0;
    int hits = 0;
    for (auto _ : state) {
        QList<ka::SegmentHit*> found = model.RayIntersect(s.mouthFrom, s.mouthTo, {}, 1);
        rayHits = found.size();
        ka::PackScene::HitList fallback;
        if (found.isEmpty())
            ka::LabelDockWidget::FindNearestSurfaceHit(s.mouthFrom, s.mouthTo, model, {}, fallback, s.mouthTarget);
        hits = found.size() + fallback.size();
        qDeleteAll(found);
    }
    state.counters["ray_hits"] = rayHits;
    state.counters["hits"] = hits;
    Counters(state);
}

struct EmbreeScene
{
    RTCDevice device = rtcNewDevice(nullptr);
    RTCScene scene = ka::bench::EmbreeMeshScene(device, Scene().document->models[0].meshes[0]);
    ~EmbreeScene()
    {
        rtcReleaseScene(scene);
        rtcReleaseDevice(device);
    }
};

void EmbreeSegment(benchmark::State& state, const QVector3D& from, const QVector3D& to)
{
    static EmbreeScene embree;
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    bool hit = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(hit = ka::bench::EmbreeSegmentHits(embree.scene, context, from, to));
    state.counters["hits"] = hit ? 1 : 0;
    Counters(state);
}

void BM_EmbreeIntersect1Front(benchmark::State& state)
{
    EmbreeSegment(state, Scene().frontFrom, Scene().frontTo);
}

// The mouth's segment runs inside the neck without crossing a wall: Embree finds nothing either.
void BM_EmbreeIntersect1Mouth(benchmark::State& state)
{
    EmbreeSegment(state, Scene().mouthFrom, Scene().mouthTo);
}

BENCHMARK(BM_LabelAlignApplyFront)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelAlignApplyMouth)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelAlignRay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmbreeIntersect1Front)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelAlignRayAndFallback)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmbreeIntersect1Mouth)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return ka::bench::RunSpecified(argc, argv);
}
