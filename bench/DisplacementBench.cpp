// The bump displacement template's preview update on a 200k-triangle plane (100 mm, 316 x 316
// cells of 0.32 mm) with a 1024 x 1024 height image (a white square over 0.3 to 0.7 of each axis,
// so about a sixth of the plane is region), as the dialog runs it: the
// entries of a material target, the world-space copy, the displacement at the displacer's target
// edge length (the quarter of the shortest edge, at least 1 mm: 1 mm here) and the result taken
// back. Beside it, in the same run, the same region cut out and remeshed at that length: ours
// (MeshDisplacer::IsotropicRemesh) and CGAL's Polygon_mesh_processing::isotropic_remeshing with
// the same ten iterations. Counters: triangles in, triangles out.

#include "BenchTiming.h"
#include "geometry/DisplacementTestUtil.h"
#include "model/Material.h"
#include "model/Model.h"
#include "model/Progress.h"
#include "templates/displacement/DisplacementEntries.h"
#include "templates/displacement/DisplacementUVSources.h"

#include <benchmark/benchmark.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/remesh.h>
#include <CGAL/Surface_mesh.h>

#include <QPainter>

#include <vector>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;

const int kCells = ka::bench::SmokeOr(316, 32); // the smoke run takes 32
constexpr double kTarget = 1.0;
// The smoke run takes a 25 mm plane and a 128 x 128 height image.
const float kPlane = ka::bench::SmokeOr(100.0f, 25.0f);
const int kImage = ka::bench::SmokeOr(1024, 128);

QImage HeightImage()
{
    QImage image(kImage, kImage, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.fillRect(QRect(kImage * 3 / 10, kImage * 3 / 10, kImage * 2 / 5, kImage * 2 / 5), Qt::white);
    return image;
}

const ka::Model& Document()
{
    static const ka::Model model = [] {
        ka::Model m;
        ka::Node root;
        m.nodes.append(root);
        m.rootNode = 0;
        ka::Node node;
        node.parent = 0;
        node.meshes = {0};
        m.nodes.append(node);
        m.nodes[0].children = {1};
        ka::Mesh plane = ka::testing::GridPlane(kPlane, kCells);
        plane.primitiveTypes = 4;
        m.meshes.append(plane);
        ka::Material material(false, false);
        ka::Material::ColourSource bump = material.Source(ka::Material::Bump);
        bump.SetTexture(HeightImage(), 2);
        bump.textureenabled = true;
        bump.SetHeightmapScale(1.0f);
        material.SetSource(ka::Material::Bump, bump);
        m.materials.append(material);
        return m;
    }();
    return model;
}

// The region the displacer cuts out, as its own mesh.
const ka::Mesh& Region()
{
    static const ka::Mesh region = [] {
        const ka::Mesh& plane = Document().meshes[0];
        const ka::testing::ChannelUVs uvs(plane);
        ka::MeshDisplacer displacer;
        displacer.SetImage(HeightImage());
        ka::Mesh scratch;
        // Builds the height field and its quadtree, which FacesInRegion reads.
        displacer.Displace(ka::testing::GridPlane(1.0f, 1), &uvs, false, scratch, ka::DefaultProgress());
        return ka::MeshDisplacer::ExtractRegion(plane, displacer.FacesInRegion(plane, &uvs), &uvs);
    }();
    return region;
}

void BM_TemplatePreviewUpdate(benchmark::State& state)
{
    const ka::Model& document = Document();
    const ka::DisplacementTarget target{ka::DisplacementTarget::MaterialSource, 0, 0, -1, 0};
    ka::Model working;
    for (auto _ : state) {
        state.PauseTiming();
        working.CopyFrom(document);
        ka::DisplacementMeshEntries entries = ka::DisplacementEntries::BuildMeshEntries(document, target);
        ka::MeshDisplacer displacer;
        displacer.SetImage(HeightImage());
        QVector<int> ids;
        state.ResumeTiming();
        ka::DisplacementEntries::Update(working, entries, displacer, false, ids, ka::DefaultProgress());
        benchmark::DoNotOptimize(working.meshes[0].vertices.data());
    }
    state.counters["trianglesIn"] = document.meshes[0].faces.FaceCount();
    state.counters["trianglesOut"] = working.meshes[0].facesHD.FaceCount();
}

void BM_OurRegionRemesh(benchmark::State& state)
{
    ka::Mesh result;
    for (auto _ : state) {
        result = Region();
        ka::MeshDisplacer().IsotropicRemesh(result, ka::DefaultProgress());
        benchmark::DoNotOptimize(result.vertices.data());
    }
    state.counters["trianglesIn"] = Region().faces.FaceCount();
    state.counters["trianglesOut"] = result.faces.FaceCount();
}

void BM_CgalRegionRemesh(benchmark::State& state)
{
    namespace PMP = CGAL::Polygon_mesh_processing;
    SurfaceMesh result;
    for (auto _ : state) {
        const ka::Mesh& region = Region();
        result.clear();
        // Welded as our remesher welds it: the region's corners are shared by position.
        std::vector<SurfaceMesh::Vertex_index> vertices;
        QHash<QPair<int, int>, SurfaceMesh::Vertex_index> welded;
        vertices.reserve(size_t(region.vertices.size()));
        for (const QVector3D& p : region.vertices) {
            const QPair<int, int> key(qRound(p.x() * 1000.0f), qRound(p.y() * 1000.0f));
            auto it = welded.find(key);
            if (it == welded.end())
                it = welded.insert(key, result.add_vertex(Kernel::Point_3(p.x(), p.y(), p.z())));
            vertices.push_back(*it);
        }
        for (int f = 0; f < region.faces.FaceCount(); ++f) {
            const uint* c = region.faces.Face(f);
            result.add_face(vertices[c[0]], vertices[c[1]], vertices[c[2]]);
        }
        PMP::isotropic_remeshing(faces(result), kTarget, result, CGAL::parameters::number_of_iterations(10));
        benchmark::DoNotOptimize(result.number_of_faces());
    }
    result.collect_garbage();
    state.counters["trianglesIn"] = Region().faces.FaceCount();
    state.counters["trianglesOut"] = int(result.number_of_faces());
}

BENCHMARK(BM_TemplatePreviewUpdate)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(2, 1));
BENCHMARK(BM_OurRegionRemesh)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(2, 1));
BENCHMARK(BM_CgalRegionRemesh)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(2, 1));

} // namespace

BENCHMARK_MAIN();
