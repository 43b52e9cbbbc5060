// The U3D export of 20 boxes of about 50k triangles each (1M triangles in all), four of them with
// a 2048 x 2048 colour texture: ka::U3dExporter builds the scene (welded mesh resources, shaders,
// the four textures) and writes the U3D file (every mesh whole in its base mesh block, the
// textures as JPEG at quality 95), beside assimp exporting the same scene (imported from an OBJ the
// document wrote) to Collada with aiExportScene, in turns in one run. A second row times the U3D
// write alone on the built scene. Collada names its texture files, it does not write them; the
// file sizes are counters.
#include "BenchTiming.h"
#include "document/Document.h"
#include "formats/u3d/U3dExporter.h"
#include "formats/u3d/U3dScene.h"
#include "model/Progress.h"

#include <assimp/cexport.h>
#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

// The smoke run takes 2 boxes of 4 divisions, one of them textured at 64 x 64.
const int kModels = ka::bench::SmokeOr(20, 2);
const int kDivisions = ka::bench::SmokeOr(65, 4); // 4 x 3 x 65 x 65 = 50,700 triangles a box
const int kTextured = ka::bench::SmokeOr(4, 1);
const int kTextureSize = ka::bench::SmokeOr(2048, 64);

QTemporaryDir& Folder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zuno-bench-XXXXXX"));
    return dir;
}

QString FilePath(const char* name)
{
    return Folder().path() + QLatin1Char('/') + QLatin1String(name);
}

QImage Texture(int seed)
{
    QImage image(kTextureSize, kTextureSize, QImage::Format_RGB32);
    QRandomGenerator random{quint32(seed)};
    for (int y = 0; y < kTextureSize; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kTextureSize; ++x)
            line[x] = qRgb((x + seed * 40) & 255, (y / 8) & 255, int(random.bounded(256)));
    }
    return image;
}

ka::Document& Scene()
{
    static ka::Document document(false);
    if (document.models.isEmpty()) {
        for (int i = 0; i < kModels; ++i) {
            document.AddPrimitive(-1, 0, kDivisions, kDivisions, kDivisions, 10, 20, 30, QString());
            ka::Model& model = document.models.last();
            model.nodes[1].transformation.translate(40.0f * float(i % 5), 0, 40.0f * float(i / 5));
            if (i < kTextured)
                for (ka::Material& material : model.materials)
                    material.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(Texture(i), 0));
        }
    }
    return document;
}

const aiScene* AssimpScene()
{
    static const aiScene* scene = [] {
        const QString obj = FilePath("scene.obj");
        Scene().ExportScene(obj, 1, QIcon(), QSize(-1, -1));
        return aiImportFile(obj.toUtf8().constData(), aiProcess_Triangulate | aiProcess_JoinIdenticalVertices);
    }();
    return scene;
}

ka::U3dExporter BuildScene()
{
    return ka::U3dExporter(Scene().models, Scene().environment, Scene().CurrentFrame(), ka::U3dExportOptions(),
                           ka::DefaultProgress());
}

void BM_U3dExportBesideAssimpCollada(benchmark::State& state)
{
    const aiScene* reference = AssimpScene();
    if (!reference) {
        state.SkipWithError("assimp could not read the OBJ");
        return;
    }
    const QString u3d = FilePath("scene.u3d");
    const QString dae = FilePath("assimp.dae");
    qint64 triangles = 0;
    qint64 textures = 0;
    ka::bench::InterleavedPair(
        state,
        [&] {
            const ka::U3dExporter exporter = BuildScene();
            triangles = 0;
            for (const ka::U3dMeshResource& mesh : exporter.Scene()->modelResources)
                triangles += mesh.faces.size();
            textures = exporter.Scene()->textures.size() - 1;
            if (!exporter.Write(u3d, ka::DefaultProgress()))
                state.SkipWithError("the U3D file could not be written");
        },
        [&] {
            if (aiExportScene(reference, "collada", dae.toUtf8().constData(), 0) != aiReturn_SUCCESS)
                state.SkipWithError("assimp export failed");
        });
    qint64 assimpTriangles = 0;
    for (unsigned int m = 0; m < reference->mNumMeshes; ++m)
        assimpTriangles += reference->mMeshes[m]->mNumFaces;
    state.counters["u3d_triangles"] = double(triangles);
    state.counters["u3d_textures"] = double(textures);
    state.counters["u3d_mb"] = double(QFileInfo(u3d).size()) / 1e6;
    state.counters["collada_triangles"] = double(assimpTriangles);
    state.counters["collada_mb"] = double(QFileInfo(dae).size()) / 1e6;
}

// The bit stream alone: the built scene encoded into memory.
void BM_U3dWriteOnly(benchmark::State& state)
{
    const ka::U3dExporter exporter = BuildScene();
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray file;
        QBuffer buffer(&file);
        buffer.open(QIODevice::WriteOnly);
        if (!exporter.Write(buffer, ka::DefaultProgress()))
            state.SkipWithError("the U3D stream could not be written");
        bytes = file.size();
    }
    state.counters["u3d_mb"] = double(bytes) / 1e6;
}

BENCHMARK(BM_U3dExportBesideAssimpCollada)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(ka::bench::SmokeOr(3, 1));
BENCHMARK(BM_U3dWriteOnly)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(3, 1));

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (const int listed = ka::bench::ListOnlyOrGoOn(argc, argv); listed >= 0)
        return listed;
    AssimpScene(); // build the scene and its OBJ before any timing
    benchmark::RunSpecifiedBenchmarks();
    aiReleaseImport(AssimpScene());
    return 0;
}
