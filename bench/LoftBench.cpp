// The loft of 300 cross-sections of 200 divisions each: building it, building and smoothing it, and
// smoothing alone, beside OpenMesh's update_normals (face and vertex normals) on the same
// triangles welded into an OpenMesh triangle mesh, in one run. Counter: triangles.

#include "BenchTiming.h"
#include "model/Progress.h"
#include "templates/turned/Spinner3DObject.h"
#include "templates/turned/SweepMesh.h"

#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace {

// The smoke run takes 20 divisions and 30 sections.
const int kDivisions = ka::bench::SmokeOr(200, 20);
const int kSections = ka::bench::SmokeOr(300, 30);

struct NormalTraits : public OpenMesh::DefaultTraits
{
    VertexAttributes(OpenMesh::Attributes::Normal);
    FaceAttributes(OpenMesh::Attributes::Normal);
};
using OmMesh = OpenMesh::TriMesh_ArrayKernelT<NormalTraits>;

/// A bottle-like stack: ellipses whose width swells and narrows, 2 mm apart, some tilted.
const std::vector<std::unique_ptr<ka::Spinner3DObject>>& Shapes()
{
    static const auto shapes = [] {
        std::vector<std::unique_ptr<ka::Spinner3DObject>> list;
        QVector<float> steps;
        for (int i = 0; i <= kDivisions; ++i)
            steps.append(float(i) / kDivisions);
        for (int s = 0; s < kSections; ++s) {
            const float swell = 1.0f + 0.3f * std::sin(float(s) * 0.05f);
            auto shape = std::make_unique<ka::Spinner3DObject>(1, 60.0f * swell, 40.0f * swell, 2.0f * float(s),
                                                               QVector3D(), QStringLiteral("Section"));
            if (s % 50 == 25)
                shape->SetAngle(true, 5.0f);
            shape->SetPath(steps);
            list.push_back(std::move(shape));
        }
        return list;
    }();
    return shapes;
}

QVector<ka::Spinner3DObject*> Stack()
{
    QVector<ka::Spinner3DObject*> stack;
    for (const auto& shape : Shapes())
        stack.append(shape.get());
    return stack;
}

int Triangles(const ka::SweepMesh& mesh)
{
    int count = 0;
    for (const auto& part : mesh.vertices)
        count += part.size() / 3;
    return count;
}

/// Argument 0: flat normals; 1: smoothed.
void BM_LoftBuild(benchmark::State& state)
{
    const QVector<ka::Spinner3DObject*> stack = Stack();
    const bool smooth = state.range(0) != 0;
    ka::SweepMesh mesh;
    mesh.gpuDisabled = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(mesh.Build(stack, smooth, ka::DefaultProgress()));
    state.counters["triangles"] = Triangles(mesh);
}
BENCHMARK(BM_LoftBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoftSmoothOnly(benchmark::State& state)
{
    ka::SweepMesh mesh;
    mesh.gpuDisabled = true;
    mesh.Build(Stack(), false, ka::DefaultProgress());
    const QVector<QVector<QVector3D>> flat = mesh.normals;
    for (auto _ : state) {
        state.PauseTiming();
        mesh.normals = flat;
        mesh.normals.detach();
        for (auto& part : mesh.normals)
            part.detach();
        state.ResumeTiming();
        mesh.SmoothNormals(ka::DefaultProgress());
    }
    state.counters["triangles"] = Triangles(mesh);
}
BENCHMARK(BM_LoftSmoothOnly)->Unit(benchmark::kMillisecond);

void BM_OpenMeshUpdateNormals(benchmark::State& state)
{
    ka::SweepMesh loft;
    loft.gpuDisabled = true;
    loft.Build(Stack(), false, ka::DefaultProgress());
    OmMesh mesh;
    std::map<std::tuple<float, float, float>, OmMesh::VertexHandle> welded;
    for (const auto& part : loft.vertices) {
        for (int t = 0; t + 2 < part.size(); t += 3) {
            std::vector<OmMesh::VertexHandle> corners;
            for (int k = 0; k < 3; ++k) {
                const QVector3D& p = part[t + k];
                const auto key = std::make_tuple(p.x() + 0.0f, p.y() + 0.0f, p.z() + 0.0f);
                auto found = welded.find(key);
                if (found == welded.end())
                    found = welded.emplace(key, mesh.add_vertex(OmMesh::Point(p.x(), p.y(), p.z()))).first;
                corners.push_back(found->second);
            }
            mesh.add_face(corners);
        }
    }
    for (auto _ : state) {
        mesh.update_normals();
        benchmark::DoNotOptimize(mesh.normal(*mesh.vertices_begin()));
    }
    state.counters["triangles"] = double(mesh.n_faces());
}
BENCHMARK(BM_OpenMeshUpdateNormals)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
