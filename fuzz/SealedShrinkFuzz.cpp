// Feeds arbitrary bytes to the sealed shrink record as a single-object file, the way a damaged
// project or undo snapshot reaches it: the designed form (the flat bag is built from the outline)
// or the simulated form (the film's state is checked). What loads is drawn, turned into a model and
// stepped once. Any ka::Exception is a clean refusal; anything else is a finding.

#include "model/Exception.h"
#include "model/Model.h"
#include "model/Progress.h"
#include "model/SingleObjectFile.h"
#include "shrink/SealedShrinkwrap.h"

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile file(g_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    ka::SealedShrinkwrap record;
    try {
        ka::LoadSingleObject(g_path, record);
    } catch (const ka::Exception&) {
        return 0;
    }
    Draw(record);
    if (!record.HasFilm())
        return 0;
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
    return 0;
}
