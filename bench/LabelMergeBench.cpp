// Labels merged into a bottle's texture: two labels painted into a 4096 x 4096 texture over a
// 200k-triangle bottle, beside Embree 3's rtcIntersect1 cast of the same texel segments (one per
// texel the labels' windows cover, from under the surface out along its normal) in one run.

#include "BenchTiming.h"
#include "EmbreeMesh.h"

#include "formats/exporter/ExporterUtils.h"
#include "geometry/primitives/Intersection.h"
#include "materials/MaterialTextureBaker.h"
#include "model/Label.h"
#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"
#include "model/Progress.h"
#include "model/SegmentHit.h"
#include "model/SurfaceTestModels.h"

#include <QGuiApplication>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

using ka::ExporterUtils;
using ka::Label;
using ka::Material;
using ka::Mesh;
using ka::Model;

// The smoke run takes a 256 x 256 texture over 50 x 20 cells, with 128 x 80 label pictures.
const int kTexture = ka::bench::SmokeOr(4096, 256);
const int kSegments = ka::bench::SmokeOr(500, 50), kRows = ka::bench::SmokeOr(200, 20);

// A bottle of 500 x 200 cells (200k triangles): a straight body of radius 30 up to 70 of its 120,
// then a shoulder narrowing to a neck of radius 12. Two 80 x 50 labels, front and back.
Model& Bottle()
{
    static Model model = [] {
        Mesh mesh = ka::testing::CylinderMesh(kSegments, kRows, 30.0f, 120.0f, true);
        for (QVector3D& v : mesh.vertices) {
            const float y = v.y() + 60.0f;
            const float shoulder = y < 70.0f ? 1.0f : 1.0f - 0.6f * std::min(1.0f, (y - 70.0f) / 30.0f);
            v.setX(v.x() * shoulder);
            v.setZ(v.z() * shoulder);
        }
        Model bottle = ka::testing::SingleNodeModel({mesh});
        bottle.materials[0].SetSource(Material::Diffuse, Material::ColourSource(QColor(40, 120, 60)));
        const int node = bottle.nodes[0].Id();
        QImage picture(ka::bench::SmokeOr(1024, 128), ka::bench::SmokeOr(640, 80), QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgba(x / 4, y / 4, 128, 255));
        for (int side = 0; side < 2; ++side) {
            Label label(QStringLiteral("Label"), 0, 80, 50);
            // Ring 60 of 200 (y = -24) at the front column 250 of 500, or at the back column 0.
            const int face = 2 * (kRows * 3 / 10 * kSegments + (side == 0 ? kSegments / 2 : 0));
            label.origin = Label::Origin(uint(node), uint(bottle.meshes[0].Id()), face, 1, 0, 0);
            label.up = QVector3D(0, 1, 0);
            label.SetValidNodes({uint(node)});
            Material::ColourSource diffuse = label.labelFrontMaterial.Source(Material::Diffuse);
            diffuse.SetTexture(picture, 0);
            diffuse.textureenabled = true;
            label.labelFrontMaterial.SetSource(Material::Diffuse, diffuse);
            bottle.labels.append(label);
        }
        ExporterUtils::PrepareModelForLabels(bottle);
        return bottle;
    }();
    return model;
}

// The texel segments the painting casts: for each label mesh, its window of base texels (the
// box of where its vertices meet the base, one texel wider), the first candidate face of each
// texel and the segment through that face's point along its normal. Fills the combined mesh of
// base and labels that the segments are cast against.
void TexelSegments(QVector<QVector3D>& from, QVector<QVector3D>& to, Mesh& scene)
{
    Model model;
    model.CopyFrom(Bottle());
    const int baseCount = model.meshes.size();
    ka::Progress quiet;
    model.ConvertLabelsToMeshes(QSize(kTexture, kTexture), quiet);
    model.RebuildMeshTrees();
    const Mesh& base = model.meshes[0];
    scene = base;
    for (int m = baseCount; m < model.meshes.size(); ++m) {
        const Mesh& label = model.meshes[m];
        scene.Merge(label, QMatrix4x4(), QMatrix4x4());
        ka::AABoundingBox box(label.vertices, 0, -1);
        box.Inflate(0.25f);
        Model::FaceLists lists;
        model.CollectWorldGeometry(box, {model.nodes[0].Id()}, Model::NoOverrides(), lists, true);
        QVector<int> faces;
        for (auto it = lists.cbegin(); it != lists.cend(); ++it)
            if (it.key().first == base.Id())
                faces += it.value();
        std::sort(faces.begin(), faces.end());
        QVector<QVector3D> projected;
        for (int v = 0; v < label.vertices.size(); ++v) {
            const QVector3D p = label.vertices[v], n = label.normals[v];
            const QList<ka::SegmentHit*> hits = model.RayIntersect(p + n * 0.1f, p - n * 10.0f, Model::NoOverrides(), 1);
            for (const ka::SegmentHit* hit : hits) {
                if (hit->meshId != base.Id())
                    continue;
                const uint* c = base.faces.Face(hit->faceIndex);
                QVector3D uv;
                for (int k = 0; k < 3; ++k)
                    uv += base.textureCoords[0][int(c[k])] * hit->weights[k];
                projected.append(uv);
                break;
            }
            qDeleteAll(hits);
        }
        const ka::AABoundingBox window(projected, 0, -1);
        const QRect texels(QPoint(int(kTexture * window.minima.x()) - 1, int(kTexture * window.minima.y()) - 1),
                           QPoint(int(kTexture * window.maxima.x()) + 1, int(kTexture * window.maxima.y()) + 1));
        const QVector<int> first = ExporterUtils::FirstContainingFaces(base, faces, texels, kTexture, kTexture);
        for (int y = texels.top(); y <= texels.bottom(); ++y) {
            for (int x = texels.left(); x <= texels.right(); ++x) {
                const int face = first[(y - texels.top()) * texels.width() + x - texels.left()];
                if (face < 0)
                    continue;
                const uint* c = base.faces.Face(face);
                QVector2D t[3];
                for (int k = 0; k < 3; ++k)
                    t[k] = base.textureCoords[0][int(c[k])].toVector2D();
                float w[3];
                ka::Barycentric(QVector2D(float(x) / kTexture, float(y) / kTexture), t[0], t[1], t[2], w[0], w[1], w[2]);
                const QVector3D& a = base.vertices[int(c[0])];
                const QVector3D& b = base.vertices[int(c[1])];
                const QVector3D& d = base.vertices[int(c[2])];
                const QVector3D p = a * w[0] + b * w[1] + d * w[2];
                const QVector3D n = ka::TriangleNormal(a, b, d);
                from.append(p - n * 0.1f);
                to.append(p + n * 100.0f);
            }
        }
    }
}

void BM_MergeLabelsBesideEmbree(benchmark::State& state)
{
    Model& bottle = Bottle();
    QVector<QVector3D> from, to;
    Mesh scene;
    TexelSegments(from, to, scene);
    RTCDevice device = rtcNewDevice(nullptr);
    RTCScene embree = ka::bench::EmbreeMeshScene(device, scene);

    int painted = 0;
    std::atomic<int> embreeHits{0};
    ka::bench::InterleavedPair(
        state,
        [&] {
            const Model merged = ExporterUtils::MergeLabelsIntoBaseMeshes(bottle, kTexture, nullptr);
            const QImage& texture = merged.materials[0].Source(Material::Diffuse).texturevector.first();
            painted = 0;
            for (int y = 0; y < texture.height(); y += 8)
                for (int x = 0; x < texture.width(); x += 8)
                    painted += qBlue(texture.pixel(x, y)) == 128 ? 1 : 0;
        },
        [&] {
            // Rows of segments in parallel, as the painting casts its texel rows.
            embreeHits = 0;
            tbb::parallel_for(tbb::blocked_range<int>(0, from.size(), 4096), [&](const tbb::blocked_range<int>& r) {
                RTCIntersectContext context;
                rtcInitIntersectContext(&context);
                int found = 0;
                for (int i = r.begin(); i != r.end(); ++i)
                    found += ka::bench::EmbreeSegmentHits(embree, context, from[i], to[i]) ? 1 : 0;
                embreeHits += found;
            });
        });
    state.counters["triangles"] = double(bottle.meshes[0].faces.FaceCount());
    state.counters["segments"] = double(from.size());
    state.counters["embree_hits"] = double(embreeHits.load());
    state.counters["painted_samples"] = double(painted);
    rtcReleaseScene(embree);
    rtcReleaseDevice(device);
}

} // namespace

BENCHMARK(BM_MergeLabelsBesideEmbree)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(ka::bench::SmokeOr(3, 1));

int main(int argc, char** argv)
{
    // The merge bakes each label's material as the program does, normal maps on a GPU context.
    ka::bench::KeepGlDriverLoaded();
    QGuiApplication app(argc, argv);
    ka::InstallMaterialTextureBaker();
    return ka::bench::RunSpecified(argc, argv);
}
