// Scene export of 20 boxes of about 50k triangles each (1M triangles in all) through
// ka::Document::ExportScene (Collada) and ka::Document::ExportStl, beside assimp alone exporting
// the same scene, imported from an OBJ the document wrote, with aiExportScene, all in one run. The
// document's STL export writes through assimp's exporter for the extension "stl", the ASCII one,
// so its pair is assimp's ASCII STL exporter; assimp's binary STL ("stlb") of the same scene is
// given beside them for the format's own cost. The OBJ's corners are joined on import, so
// assimp's scene has the document's vertices (not one per triangle corner, six times as many to
// write); every row gives the vertex and triangle count it wrote and the bytes of its file.

#include "BenchTiming.h"
#include "document/Document.h"

#include <assimp/cexport.h>
#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// 4 x 3 x 65 x 65 = 50,700 triangles a box; the smoke run takes 2 boxes of 4 x 3 x 4 x 4.
const int kModels = ka::bench::SmokeOr(20, 2);
const int kDivisions = ka::bench::SmokeOr(65, 4);

QTemporaryDir& Folder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zuno-bench-XXXXXX"));
    return dir;
}

QString FilePath(const char* name)
{
    return Folder().path() + QLatin1Char('/') + QLatin1String(name);
}

ka::Document& Scene()
{
    static ka::Document document(false);
    if (document.models.isEmpty()) {
        for (int i = 0; i < kModels; ++i) {
            document.AddPrimitive(-1, 0, kDivisions, kDivisions, kDivisions, 10, 20, 30, QString());
            document.models.last().nodes[1].transformation.translate(40.0f * float(i % 5), 0, 40.0f * float(i / 5));
        }
    }
    return document;
}

// The scene as assimp reads it from the OBJ the document wrote (one mesh per box).
const aiScene* AssimpScene()
{
    static const aiScene* scene = [] {
        const QString obj = FilePath("scene.obj");
        Scene().ExportScene(obj, 1, QIcon(), QSize(-1, -1));
        return aiImportFile(obj.toUtf8().constData(), aiProcess_Triangulate | aiProcess_JoinIdenticalVertices);
    }();
    return scene;
}

/// Whether the file written under that name is an ASCII STL ("solid" and a facet at its start).
bool StlIsAscii(const char* name)
{
    QFile file(FilePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray start = file.read(400);
    return start.startsWith("solid") && start.contains("facet");
}

struct SceneSize
{
    qint64 vertices = 0;
    qint64 triangles = 0;
};

SceneSize DocumentSize()
{
    SceneSize size;
    for (const ka::Model& model : Scene().models)
        for (const ka::Mesh& mesh : model.meshes) {
            size.vertices += mesh.vertices.size();
            size.triangles += mesh.faces.FaceCount(-1);
        }
    return size;
}

SceneSize AssimpSize()
{
    SceneSize size;
    if (const aiScene* scene = AssimpScene())
        for (unsigned int m = 0; m < scene->mNumMeshes; ++m) {
            size.vertices += scene->mMeshes[m]->mNumVertices;
            size.triangles += scene->mMeshes[m]->mNumFaces;
        }
    return size;
}

void SetCounters(benchmark::State& state, const SceneSize& size, const char* file)
{
    state.counters["bytes"] = double(QFileInfo(FilePath(file)).size());
    state.counters["vertices"] = double(size.vertices);
    state.counters["triangles"] = double(size.triangles);
    state.counters["triangles_per_s"] =
        benchmark::Counter(double(size.triangles), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DocumentExportCollada(benchmark::State& state)
{
    for (auto _ : state)
        if (Scene().ExportScene(FilePath("ours.dae"), 0, QIcon(), QSize(-1, -1)) != ka::Document::ExportDone)
            state.SkipWithError("export failed");
    SetCounters(state, DocumentSize(), "ours.dae");
}

void BM_DocumentExportStl(benchmark::State& state)
{
    for (auto _ : state)
        if (Scene().ExportStl(FilePath("ours.stl")) != ka::Document::ExportDone)
            state.SkipWithError("export failed");
    SetCounters(state, DocumentSize(), "ours.stl");
    if (!StlIsAscii("ours.stl"))
        state.SkipWithError("the document's STL is not ASCII: its pair below is assimp's ASCII exporter");
}

void AssimpExport(benchmark::State& state, const char* format, const char* name)
{
    const aiScene* scene = AssimpScene();
    if (!scene) {
        state.SkipWithError("assimp could not read the OBJ");
        return;
    }
    if (AssimpSize().vertices != DocumentSize().vertices || AssimpSize().triangles != DocumentSize().triangles) {
        state.SkipWithError("assimp's scene is not the document's size: the pair would not write the same");
        return;
    }
    for (auto _ : state)
        if (aiExportScene(scene, format, FilePath(name).toUtf8().constData(), 0) != aiReturn_SUCCESS)
            state.SkipWithError("assimp export failed");
    SetCounters(state, AssimpSize(), name);
}

void BM_AssimpExportCollada(benchmark::State& state)
{
    AssimpExport(state, "collada", "assimp.dae");
}

void BM_AssimpExportStlAscii(benchmark::State& state)
{
    AssimpExport(state, "stl", "assimp.stl");
    if (!StlIsAscii("assimp.stl"))
        state.SkipWithError("assimp's \"stl\" export is not ASCII");
}

void BM_AssimpExportStlBinary(benchmark::State& state)
{
    AssimpExport(state, "stlb", "assimp-binary.stl");
}

BENCHMARK(BM_DocumentExportCollada)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AssimpExportCollada)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DocumentExportStl)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AssimpExportStlAscii)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AssimpExportStlBinary)->Unit(benchmark::kMillisecond)->Iterations(3);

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
