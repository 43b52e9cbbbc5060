// Project save and load of four 1M-triangle models (about 300 MB of archive payload: positions,
// normals, tangents, bitangents and texture coordinates of finely tessellated tori, and their
// triangles) through ka::Document::Save and ka::Document::Load, beside plain zlib compress2 and
// uncompress of the very same payload bytes, all in one run.

#include "BenchTiming.h"
#include "document/Document.h"

#include "ZlibBaseline.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace {

// A torus of rings x sides vertices and two triangles a grid cell: 1M triangles for 500k vertices.
ka::Model Torus(const QString& name)
{
    const int rings = 1000, sides = 500;
    const float pi = 3.14159265f;
    ka::Mesh mesh;
    mesh.name = name;
    mesh.primitiveTypes = 4;
    mesh.textureCoords.resize(1);
    mesh.numUVComponents = {2};
    QVector<uint> indices;
    indices.reserve(rings * sides * 6);
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < sides; ++j) {
            const float u = 2 * pi * float(i) / rings, v = 2 * pi * float(j) / sides;
            const QVector3D n(std::cos(u) * std::cos(v), std::sin(u) * std::cos(v), std::sin(v));
            mesh.vertices.append(QVector3D(std::cos(u) * 100.0f, std::sin(u) * 100.0f, 0.0f) + n * 25.0f);
            mesh.normals.append(n);
            mesh.tangents.append(QVector3D(-std::sin(u), std::cos(u), 0.0f));
            mesh.bitangents.append(QVector3D::crossProduct(n, mesh.tangents.last()));
            mesh.textureCoords[0].append(QVector3D(float(i) / rings, float(j) / sides, 0.0f));
            const uint a = uint(i * sides + j), b = uint(((i + 1) % rings) * sides + j);
            const uint c = uint(i * sides + (j + 1) % sides), d = uint(((i + 1) % rings) * sides + (j + 1) % sides);
            indices << a << b << c << c << b << d;
        }
    }
    mesh.faces.SetTriangles(indices.constData(), indices.size() / 3);
    ka::Model model;
    model.metadata.name = name;
    model.meshes.append(mesh);
    ka::Node root;
    root.name = name;
    root.meshes = {0};
    model.nodes.append(root);
    model.rootNode = 0;
    model.materials.append(ka::Material(false, false));
    return model;
}

QTemporaryDir& Folder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zuno-bench-XXXXXX"));
    return dir;
}

QString ProjectPath()
{
    return Folder().path() + QStringLiteral("/project.zun");
}

ka::Document& Project()
{
    static ka::Document document(false);
    if (document.models.isEmpty()) {
        for (int i = 0; i < 4; ++i)
            document.models.append(Torus(QStringLiteral("Torus %1").arg(i)));
    }
    return document;
}

// The uncompressed payload as saved (the same bytes zlib gets below).
const QByteArray& Payload()
{
    static QByteArray payload = [] {
        Project().Save(ProjectPath(), true, 4);
        return ka::bench::ArchivePayload(ProjectPath());
    }();
    return payload;
}

void SetThroughput(benchmark::State& state)
{
    ka::bench::SetPayloadThroughput(state, Payload());
}

void BM_ProjectSave(benchmark::State& state)
{
    for (auto _ : state)
        Project().Save(ProjectPath() + QStringLiteral(".w"), true, 4);
    state.counters["file_MB"] = double(QFile(ProjectPath() + QStringLiteral(".w")).size()) / 1e6;
    SetThroughput(state);
}

void BM_ProjectLoad(benchmark::State& state)
{
    for (auto _ : state) {
        ka::Document loaded(false);
        loaded.Load(ProjectPath(), false);
        if (loaded.models.size() != 4 || loaded.models[0].meshes[0].vertices.size() != 500000)
            state.SkipWithError("read back a different project");
    }
    SetThroughput(state);
}

void BM_ZlibCompress(benchmark::State& state)
{
    ka::bench::ZlibCompress(state, Payload());
}

void BM_ZlibUncompress(benchmark::State& state)
{
    ka::bench::ZlibUncompress(state, Payload());
}

BENCHMARK(BM_ProjectSave)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ProjectLoad)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ZlibCompress)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool listing = ka::bench::ListingOnly(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!listing)
        Payload(); // build the models and the payload before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
