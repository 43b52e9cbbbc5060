// 3D file import, in one run: a 1M-triangle binary STL and a 200k-triangle OBJ, both generated
// here, imported through the program's import path (ka::Model's file constructor: assimp with
// the program's file access and post-processing, then the conversion into the model's records),
// beside assimp alone in the same process with the same steps, properties and file access. The
// two sides of a file run in turns within one benchmark, the order swapped every iteration (a
// side run after the other found the heap grown and the file cached, which flattered it), with
// both first calls and the medians.
//
// The document reads STL files with its own reader: a 1M-triangle scan-like STL (a waved grid at
// 0.1 spacing, so each cube of the weld holds thousands of corners) read and welded, and read,
// welded and made into a model (texture coordinates and tangents), each beside a raw parse of the
// same file plus a weld by one hash on exact coordinates; and the weld alone beside the weld the
// reader did before its cubes had fine cells (tests/formats/StlWeldReference.h).

#include "BenchTiming.h"

#include "formats/StlReader.h"
#include "model/AssimpImport.h"
#include "model/Model.h"

#include "formats/StlWeldReference.h"

#include <assimp/cimport.h>
#include <assimp/scene.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// 2 x 1000 x 500 = 1,000,000 and 2 x 500 x 200 = 200,000 triangles; the smoke run takes 2 x 20 x 10.
const int kStlColumns = ka::bench::SmokeOr(1000, 20), kStlRows = ka::bench::SmokeOr(500, 10);
const int kObjColumns = ka::bench::SmokeOr(500, 20), kObjRows = ka::bench::SmokeOr(200, 10);

QTemporaryDir& BenchFolder()
{
    static QTemporaryDir dir;
    return dir;
}

QString StlPath()
{
    return BenchFolder().filePath("surface.stl");
}

QString ObjPath()
{
    return BenchFolder().filePath("surface.obj");
}

QString ScanPath()
{
    return BenchFolder().filePath("scan.stl");
}

// A gently waved height field, so neighbouring triangles share their corners.
float BenchHeight(int x, int y)
{
    return 2.0f * std::sin(float(x) * 0.05f) * std::cos(float(y) * 0.07f);
}

void AppendFloat(QByteArray& out, float v)
{
    quint32 bits;
    std::memcpy(&bits, &v, 4);
    char bytes[4];
    qToLittleEndian(bits, bytes);
    out.append(bytes, 4);
}

void AppendStlTriangle(QByteArray& out, const float (&p)[3][3])
{
    for (int i = 0; i < 3; ++i)
        AppendFloat(out, 0.0f); // normal left to the reader
    for (const auto& v : p)
        for (float c : v)
            AppendFloat(out, c);
    out.append(2, '\0');
}

// The waved grid as a binary STL, spacing apart on x and y.
void WriteGridStl(const QString& path, float spacing)
{
    QByteArray stl(80, '\0');
    char count[4];
    qToLittleEndian(quint32(2 * kStlColumns * kStlRows), count);
    stl.append(count, 4);
    stl.reserve(84 + 50 * 2 * kStlColumns * kStlRows);
    for (int y = 0; y < kStlRows; ++y)
        for (int x = 0; x < kStlColumns; ++x) {
            const float a[3] = {float(x) * spacing, float(y) * spacing, BenchHeight(x, y)};
            const float b[3] = {float(x + 1) * spacing, float(y) * spacing, BenchHeight(x + 1, y)};
            const float c[3] = {float(x + 1) * spacing, float(y + 1) * spacing, BenchHeight(x + 1, y + 1)};
            const float d[3] = {float(x) * spacing, float(y + 1) * spacing, BenchHeight(x, y + 1)};
            AppendStlTriangle(stl, {{a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {c[0], c[1], c[2]}});
            AppendStlTriangle(stl, {{a[0], a[1], a[2]}, {c[0], c[1], c[2]}, {d[0], d[1], d[2]}});
        }
    QFile stlFile(path);
    if (!stlFile.open(QIODevice::WriteOnly) || stlFile.write(stl) != stl.size())
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
}

void WriteBenchFiles()
{
    WriteGridStl(StlPath(), 1.0f);
    WriteGridStl(ScanPath(), 0.1f);

    QByteArray obj;
    char line[128];
    for (int y = 0; y <= kObjRows; ++y)
        for (int x = 0; x <= kObjColumns; ++x)
            obj.append(line, std::snprintf(line, sizeof line, "v %d %d %.6f\n", x, y, double(BenchHeight(x, y))));
    const int stride = kObjColumns + 1;
    for (int y = 0; y < kObjRows; ++y)
        for (int x = 0; x < kObjColumns; ++x) {
            const int a = y * stride + x + 1, b = a + 1, c = a + stride + 1, d = a + stride;
            obj.append(line, std::snprintf(line, sizeof line, "f %d %d %d\nf %d %d %d\n", a, b, c, a, c, d));
        }
    QFile objFile(ObjPath());
    if (!objFile.open(QIODevice::WriteOnly) || objFile.write(obj) != obj.size())
        std::fprintf(stderr, "could not write %s\n", qPrintable(ObjPath()));
}

QString BenchPath(int which)
{
    return which == 0 ? StlPath() : ObjPath();
}

const char* BenchLabel(const QString& path)
{
    return path.endsWith(".stl") ? "binary STL, 1M triangles" : "OBJ, 200k triangles";
}

// The program's import (assimp with the program's steps, properties and file access, then the
// conversion into the model's records) beside the reference, assimp alone with exactly the same
// steps, properties and file access, so the difference is the program's own conversion.
void BM_ImportBesideAssimp(benchmark::State& state)
{
    const QString path = BenchPath(int(state.range(0)));
    state.SetLabel(BenchLabel(path));
    const QByteArray file = path.toUtf8();
    int faces = 0, vertices = 0;
    unsigned int assimpFaces = 0, assimpVertices = 0;
    bool failed = false;
    ka::bench::InterleavedPair(
        state,
        [&] {
            const ka::Model model(path, false);
            faces = vertices = 0;
            for (const ka::Mesh& mesh : model.meshes) {
                faces += mesh.faces.FaceCount();
                vertices += mesh.vertices.size();
            }
            benchmark::DoNotOptimize(faces);
        },
        [&] {
            const aiScene* scene = ka::ImportAssimpScene(file, false);
            if (!scene) {
                failed = true;
                return;
            }
            assimpFaces = assimpVertices = 0;
            for (unsigned int m = 0; m < scene->mNumMeshes; ++m) {
                assimpFaces += scene->mMeshes[m]->mNumFaces;
                assimpVertices += scene->mMeshes[m]->mNumVertices;
            }
            aiReleaseImport(scene);
        });
    if (failed)
        state.SkipWithError("assimp could not read the file");
    state.counters["faces"] = faces;
    state.counters["vertices"] = vertices;
    state.counters["reference_faces"] = assimpFaces;
    state.counters["reference_vertices"] = assimpVertices;
}

BENCHMARK(BM_ImportBesideAssimp)
    ->ArgName("stl0_obj1")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->UseManualTime();

// A raw parse of a binary STL (every corner and its facet normal, degenerate facets dropped as
// the reader drops them) and a weld by one hash on exact coordinates: the least an STL import can do.
int RawParseAndHashWeld(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 84)
        return -1;
    const quint32 count = qFromLittleEndian<quint32>(bytes.constData() + 80);
    struct Key
    {
        float x, y, z;
        bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct KeyHash
    {
        size_t operator()(const Key& k) const
        {
            quint32 b[3];
            std::memcpy(b, &k, 12);
            return size_t((quint64(b[0]) * 0x9E3779B1u) ^ (quint64(b[1]) * 0x85EBCA77u) ^ (quint64(b[2]) * 0xC2B2AE3Du));
        }
    };
    std::unordered_map<Key, int, KeyHash> welded;
    welded.reserve(count);
    std::vector<int> indices;
    std::vector<QVector3D> normals;
    indices.reserve(size_t(count) * 3);
    for (quint32 t = 0; t < count && 84 + 50 * qint64(t + 1) <= bytes.size(); ++t) {
        float f[12];
        std::memcpy(f, bytes.constData() + 84 + 50 * qint64(t), 48);
        const Key a{f[3], f[4], f[5]}, b{f[6], f[7], f[8]}, c{f[9], f[10], f[11]};
        if (a == b || b == c || a == c)
            continue;
        for (const Key& k : {a, b, c}) {
            const auto found = welded.emplace(k, int(welded.size()));
            indices.push_back(found.first->second);
            if (found.second)
                normals.emplace_back(f[0], f[1], f[2]);
        }
    }
    benchmark::DoNotOptimize(indices.data());
    return int(welded.size());
}

// Arguments: 0 reads and welds, 1 also makes the model (the document's whole STL import).
void BM_StlReaderBesideRawParseAndHashWeld(benchmark::State& state)
{
    const bool model = state.range(0) == 1;
    state.SetLabel(model ? "read, weld and model" : "read and weld");
    int ours = 0, reference = 0;
    ka::bench::InterleavedPair(
        state,
        [&] {
            const ka::StlReader reader(ScanPath(), true);
            ours = reader.SolidCount() == 1 ? reader.SolidVertices(0).size() : -1;
            if (model)
                benchmark::DoNotOptimize(reader.ToModel().get());
        },
        [&] { reference = RawParseAndHashWeld(ScanPath()); });
    state.counters["vertices"] = ours;
    state.counters["reference_vertices"] = reference;
}

BENCHMARK(BM_StlReaderBesideRawParseAndHashWeld)->ArgName("with_model")->Arg(0)->Arg(1)
    ->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The weld alone on the scan's unwelded corners: the reader's (fine cells) beside the cube lists
// it searched before, which must give the same vertices.
void BM_StlWeldBesideCubeLists(benchmark::State& state)
{
    const ka::StlReader raw(ScanPath(), false);
    const QVector<QVector3D>& corners = raw.SolidVertices(0);
    const QVector<QVector3D>& cornerNormals = raw.SolidNormals(0);
    int ours = 0, before = 0;
    QVector<QVector3D> vertices, normals;
    QVector<quint32> indices;
    ka::bench::InterleavedPair(
        state,
        [&] {
            const ka::StlReader welded(ScanPath(), true);
            ours = welded.SolidVertices(0).size();
        },
        [&] {
            ka::testing::CubeListStlWeld(corners, cornerNormals, vertices, normals, indices);
            before = vertices.size();
        });
    if (ours != before)
        state.SkipWithError("the fine cells welded differently from the cube lists");
    state.counters["vertices"] = ours;
    state.counters["before_vertices"] = before;
}

BENCHMARK(BM_StlWeldBesideCubeLists)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void DiscardMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The import library's log goes to the debug output, which the program discards too.
    qInstallMessageHandler(DiscardMessages);
    const bool listing = ka::bench::ListingOnly(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!listing)
        WriteBenchFiles(); // before any timing
    // A model alive for the whole run keeps the import log attached for both imports alike.
    const ka::Model keepLogAttached;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
