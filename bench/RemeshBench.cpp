// Isotropic remeshing of a 100k-triangle sheet, ours beside CGAL's isotropic_remeshing (Debian
// libcgal-dev, linked into this benchmark only) on the same mesh with the same target edge length
// and number of iterations, in the same run. Counters: triangles out, and the spread of the edge
// lengths of the result: mean / target, coefficient of variation (stddev / mean), and the share
// of edges within the band [0.8, 4/3] × target that both methods aim at.

#include "BenchTiming.h"
#include "geometry/DisplacementTestUtil.h"
#include "geometry/MeshDisplacer.h"
#include "model/Mesh.h"
#include "model/Progress.h"

#include <benchmark/benchmark.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/remesh.h>
#include <CGAL/Surface_mesh.h>

#include <cmath>
#include <vector>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;

// 224 × 224 cells of two triangles: 100352 triangles, 1 mm apart and jittered, so that the
// shortest edge is below 4 mm and our target edge length is its lower limit of 1 mm.
const int kCells = ka::bench::SmokeOr(224, 24); // the smoke run takes 24
constexpr double kTarget = 1.0;

const ka::Mesh& Sheet()
{
    static const ka::Mesh mesh = [] {
        ka::Mesh m = ka::testing::WavySheet(kCells, 1.0f, 11);
        m.textureCoords.append(m.textureCoords[0]); // the displacement channel
        return m;
    }();
    return mesh;
}

struct Spread
{
    double mean = 0, cv = 0, inBand = 0;
};

Spread EdgeSpread(const std::vector<double>& lengths)
{
    Spread s;
    if (lengths.empty())
        return s;
    double sum = 0, sq = 0;
    int band = 0;
    for (double l : lengths) {
        sum += l;
        sq += l * l;
        band += l >= 0.8 * kTarget && l <= 4.0 / 3.0 * kTarget;
    }
    const double n = double(lengths.size());
    s.mean = sum / n;
    s.cv = std::sqrt(std::max(0.0, sq / n - s.mean * s.mean)) / s.mean;
    s.inBand = band / n;
    return s;
}

void Report(benchmark::State& state, const std::vector<double>& lengths, int triangles)
{
    const Spread s = EdgeSpread(lengths);
    state.counters["triangles"] = triangles;
    state.counters["mean/L"] = s.mean / kTarget;
    state.counters["cv"] = s.cv;
    state.counters["inBand"] = s.inBand;
}

/// Every edge once: the ones whose other face comes later, and the boundary ones.
std::vector<double> MeshEdgeLengths(const ka::Mesh& mesh)
{
    QSet<quint64> seen;
    std::vector<double> lengths;
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        const uint* c = mesh.faces.Face(f);
        for (int k = 0; k < 3; ++k) {
            const uint a = c[k], b = c[(k + 1) % 3];
            const quint64 key = (quint64(std::min(a, b)) << 32) | std::max(a, b);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            lengths.push_back(double((mesh.vertices[int(a)] - mesh.vertices[int(b)]).length()));
        }
    }
    return lengths;
}

void BM_OurIsotropicRemesh(benchmark::State& state)
{
    ka::Mesh result;
    for (auto _ : state) {
        result = Sheet();
        ka::MeshDisplacer().IsotropicRemesh(result, ka::DefaultProgress());
        benchmark::DoNotOptimize(result.vertices.data());
    }
    Report(state, MeshEdgeLengths(result), result.faces.FaceCount());
}

void BM_CgalIsotropicRemesh(benchmark::State& state)
{
    namespace PMP = CGAL::Polygon_mesh_processing;
    SurfaceMesh result;
    for (auto _ : state) {
        const ka::Mesh& sheet = Sheet();
        result.clear();
        std::vector<SurfaceMesh::Vertex_index> vertices;
        vertices.reserve(size_t(sheet.vertices.size()));
        for (const QVector3D& p : sheet.vertices)
            vertices.push_back(result.add_vertex(Kernel::Point_3(p.x(), p.y(), p.z())));
        for (int f = 0; f < sheet.faces.FaceCount(); ++f) {
            const uint* c = sheet.faces.Face(f);
            result.add_face(vertices[c[0]], vertices[c[1]], vertices[c[2]]);
        }
        PMP::isotropic_remeshing(faces(result), kTarget, result, CGAL::parameters::number_of_iterations(10));
        benchmark::DoNotOptimize(result.number_of_faces());
    }
    result.collect_garbage();
    std::vector<double> lengths;
    for (const auto e : result.edges())
        lengths.push_back(std::sqrt(CGAL::to_double(
            CGAL::squared_distance(result.point(result.source(result.halfedge(e))),
                                   result.point(result.target(result.halfedge(e)))))));
    Report(state, lengths, int(result.number_of_faces()));
}

/// The whole displacement: a 100 mm plane of 20k triangles raised by a disc image (height 2,
/// smoothness 0.5), as the displacement template runs it; no reference exists for this one.
void BM_DisplaceDisc(benchmark::State& state)
{
    const ka::Mesh plane = ka::testing::GridPlane(ka::bench::SmokeOr(100.0f, 25.0f), ka::bench::SmokeOr(100, 20));
    const ka::testing::ChannelUVs uvs(plane);
    ka::Mesh result;
    for (auto _ : state) {
        ka::MeshDisplacer displacer;
        displacer.SetImage(ka::bench::Smoke() ? ka::testing::DiscImage(128, 64.0f, 64.0f, 25.0f)
                                              : ka::testing::DiscImage(1024, 512.0f, 512.0f, 200.0f));
        displacer.Displace(plane, &uvs, false, result, ka::DefaultProgress());
        benchmark::DoNotOptimize(result.vertices.data());
    }
    state.counters["triangles"] = result.faces.FaceCount();
}

BENCHMARK(BM_DisplaceDisc)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(2, 1));
BENCHMARK(BM_OurIsotropicRemesh)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(3, 1));
BENCHMARK(BM_CgalIsotropicRemesh)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(3, 1));

} // namespace

BENCHMARK_MAIN();
