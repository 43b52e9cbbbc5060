// Feeds arbitrary bytes to the sealed shrink record as a single-object file, the way a damaged
// project or undo snapshot reaches it: the designed form (the flat bag is built from the outline)
// or the simulated form (the film's state is checked). What loads is drawn, turned into a model and
// stepped once. The same bytes are then read as a stored shrink sleeve: designed (laid out again
// from its dimensions) or started (its net checked); what loads is drawn, and a small net is also
// stepped, fitted and baked. Any ka::Exception is a clean refusal; anything else is a finding.

#include "model/core/Exception.h"
#include "model/Model.h"
#include "model/Progress.h"
#include "model/SingleObjectFile.h"
#include "shrink/SealedShrinkwrap.h"
#include "shrink/SleevedShrinkwrap.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

QString g_path;

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void Draw(const ka::Shrinkwrap& membrane)
{
    const int vertices = membrane.VertexCount();
    std::vector<float> xyz(3 * size_t(vertices) + 1), uv(2 * size_t(vertices) + 1);
    membrane.GetVertices(xyz.data());
    membrane.GetNormals(xyz.data());
    membrane.GetUVs(uv.data());
    std::vector<quint32> triangles(3 * size_t(membrane.TriangleCount()) + 1);
    membrane.GetTriangles(triangles.data());
    for (size_t k = 0; k + 1 < triangles.size(); ++k) {
        if (triangles[k] >= quint32(vertices))
            std::abort();
    }
    std::vector<quint32> lines(2 * size_t(membrane.LineCount()) + 1);
    membrane.GetLines(lines.data());
    membrane.BoundingBox();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(Quiet);
    static int argc = 1;
    static char name[] = "fuzz_sealed_shrink";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    static QTemporaryDir dir;
    g_path = dir.path() + QStringLiteral("/input.zun");
    return 0;
}

namespace {

void FuzzSealed()
{
    ka::SealedShrinkwrap record;
    try {
        ka::LoadSingleObject(g_path, record);
    } catch (const ka::Exception&) {
        return;
    }
    Draw(record);
    if (!record.HasFilm())
        return;
    const ka::SealedShrinkwrapPhysics& film = record.Physics();
    ka::Model model;
    film.CreateModel(model, ka::DefaultProgress());
    QVector<float> guides;
    film.CartonGuides(guides);
    film.LinkStretch();
    const ka::Model nothing;
    record.Inflate(0.1f);
    record.Shrink(0.001f, 0.001f, nothing);
    record.CheckShrinkIntegrity(nothing, nothing, ka::DefaultProgress());
    Draw(record);
}

// Nets up to this size are also stepped and baked, so that the fuzzer keeps its pace.
constexpr int kSleeveStepLimit = 20000;

void FuzzSleeve()
{
    ka::SleevedShrinkwrap sleeve;
    try {
        ka::LoadSingleObject(g_path, sleeve);
    } catch (const ka::Exception&) {
        return;
    }
    Draw(sleeve);
    QVector<float> first, second;
    sleeve.PanelGuides(first, second);
    sleeve.SleeveClipPlanes();
    if (sleeve.VertexCount() > kSleeveStepLimit)
        return;
    const QVector<ka::Model> pack(1);
    sleeve.ApplyShrinkScales();
    sleeve.PrepareSimulation();
    int active = 0, forces = 0, collisions = 0, fit = 0;
    sleeve.Step(1, pack, {0}, {}, &active, &forces, &collisions, &fit);
    sleeve.FitToPack(pack, {0}, {}, nullptr, 1, 0, -1);
    ka::Model model;
    sleeve.CreateModel(model, nullptr);
    Draw(sleeve);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile file(g_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    FuzzSealed();
    FuzzSleeve();
    return 0;
}
