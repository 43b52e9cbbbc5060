// One drag step of the point editor's physics mode on a 50k-triangle bag (a draped grid): one
// corner moved, the net relaxed 50 times, every moved vertex stopped against a second 50k-triangle
// mesh just below it and against the bag itself, the bag's tree refitted; beside a Bullet soft
// body with the same links at the same rest lengths and 50 position iterations, stepped once, on
// the same mesh in the same run. Counters: links of each.

#include "BenchTiming.h"

#include "editors/points/PhysicalMesh.h"
#include "editors/points/PhysicsCollisions.h"
#include "editors/points/PointEditorPhysicsNet.h"

#include <benchmark/benchmark.h>

#include <BulletSoftBody/btSoftBody.h>
#include <BulletSoftBody/btSoftBodyHelpers.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// 158 x 158 cells, two triangles each: 49,928 triangles.
const int kCells = ka::bench::SmokeOr(158, 16); // the smoke run takes 16

ka::Mesh Sheet(float z, float wave)
{
    ka::Mesh m;
    const int side = kCells + 1;
    for (int i = 0; i < side * side; ++i) {
        const float x = float(i % side) * 2.0f, y = float(i / side) * 2.0f;
        m.vertices.append(QVector3D(x, y, z + wave * std::sin(x * 0.05f) * std::cos(y * 0.05f)));
    }
    for (int r = 0; r < kCells; ++r)
        for (int c = 0; c < kCells; ++c) {
            const uint a = uint(r * side + c), b = a + 1, d = a + uint(side), e = d + 1;
            m.faces.AddTriangle(a, b, e);
            m.faces.AddTriangle(a, e, d);
        }
    return m;
}

struct Scene
{
    ka::Mesh bag = Sheet(20.0f, 5.0f);
    ka::Mesh floor = Sheet(10.0f, 0.0f);
    QVector<QPair<int, int>> pairs = ka::PhysicalMesh::CollectNetLinks(bag, {}, ka::PhysicalMesh::EdgesOnly);
};

const Scene& TheScene()
{
    static const Scene scene;
    return scene;
}

void BM_PointPhysicsStep(benchmark::State& state)
{
    const Scene& scene = TheScene();
    ka::PointEditorPhysicsNet net(scene.bag.vertices, scene.pairs);
    ka::PhysicsCollisions collisions;
    collisions.Build(scene.bag);
    collisions.AddCollider(scene.floor, 1);
    QVector<int> netPoint(scene.bag.vertices.size());
    for (int i = 0; i < netPoint.size(); ++i)
        netPoint[i] = i;
    QVector<QVector3D> old = net.Positions();
    float drop = 0.0f;
    auto step = [&] {
        drop += 1.0f;
        net.SetPosition(0, scene.bag.vertices[0] + QVector3D(0, 0, -drop));
        net.Relax(50);
        QVector<QVector3D> moved = net.Positions();
        collisions.Resolve(old, moved, netPoint, moved);
        for (int i = 0; i < moved.size(); ++i)
            net.SetPosition(i, moved[i]);
        collisions.Refit(moved);
        old = moved;
    };
    ka::bench::FirstCallThenSteadyState(state, "ours", step);
    state.counters["links"] = net.Links().size();
}

void BM_BulletSoftBodyStep(benchmark::State& state)
{
    const Scene& scene = TheScene();
    btSoftBodyWorldInfo info;
    info.m_gravity.setValue(0, 0, 0);
    info.m_sparsesdf.Initialize();
    std::vector<btVector3> points;
    std::vector<btScalar> masses(size_t(scene.bag.vertices.size()), 1.0f);
    for (const QVector3D& p : scene.bag.vertices)
        points.emplace_back(p.x(), p.y(), p.z());
    auto body = std::make_unique<btSoftBody>(&info, int(points.size()), points.data(), masses.data());
    for (const auto& pair : scene.pairs)
        body->appendLink(pair.first, pair.second); // rest length: the current distance
    body->m_cfg.piterations = 50;
    body->m_cfg.viterations = 0;
    body->m_cfg.diterations = 0;
    body->m_cfg.citerations = 0;
    float drop = 0.0f;
    auto step = [&] {
        drop += 1.0f;
        body->m_nodes[0].m_x = points[0] + btVector3(0, 0, -drop);
        body->predictMotion(1.0f / 60.0f);
        body->solveConstraints();
    };
    ka::bench::FirstCallThenSteadyState(state, "bullet", step);
    state.counters["links"] = body->m_links.size();
}

BENCHMARK(BM_PointPhysicsStep)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(5, 1));
BENCHMARK(BM_BulletSoftBodyStep)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(5, 1));

} // namespace

int main(int argc, char** argv)
{
    if (!ka::bench::ListingOnly(argc, argv))
        TheScene();
    return ka::bench::RunSpecified(argc, argv);
}
