// Point editor picking on a 1M-triangle imported mesh: a generated 708 x 708 grid written as a
// binary STL (1 mm cells) and read through assimp, shown fitted in an 800 x 800 view. Rows: hover moves in the
// add-face tool (the vertex pick with its visibility test) and in the turn-edge tool (the edge
// pick), plain hover moves over a selection
// (the gizmo test), a band selection of points and one of faces over a quarter of the view, and
// Embree's rtcIntersect1 of the same pick rays against the same triangles. Each row reports the
// milliseconds per mouse move (or per band). Run under xvfb-run.

#include "BenchTiming.h"
#include "EmbreeMesh.h"
#include "editors/points/PointEditorPreview.h"
#include "gl/GLFormats.h"
#include "gl/RenderContext.h"

#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

// The smoke run takes 2 x 30^2 triangles and 4 moves a sweep.
const int kCells = ka::bench::SmokeOr(708, 30); // 2 x 708^2 = 1 002 528 triangles
constexpr int kView = 800;
const int kMoves = ka::bench::SmokeOr(32, 4);

/// The grid as a binary STL, so that the mesh arrives the way an imported model does.
bool WriteGridStl(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    const QByteArray header(80, ' ');
    out.writeRawData(header.constData(), header.size());
    out << quint32(2 * kCells * kCells);
    auto corner = [](int column, int row) { return QVector3D(float(column), float(row), 0.0f); };
    auto triangle = [&](const QVector3D& a, const QVector3D& b, const QVector3D& c) {
        out << 0.0f << 0.0f << 1.0f;
        for (const QVector3D& p : {a, b, c})
            out << p.x() << p.y() << p.z();
        out << quint16(0);
    };
    for (int row = 0; row < kCells; ++row)
        for (int column = 0; column < kCells; ++column) {
            triangle(corner(column, row), corner(column + 1, row), corner(column + 1, row + 1));
            triangle(corner(column, row), corner(column + 1, row + 1), corner(column, row + 1));
        }
    return out.status() == QDataStream::Ok;
}

ka::Mesh ReadThroughAssimp(const QString& path)
{
    ka::Mesh mesh;
    const aiScene* scene = aiImportFile(path.toUtf8().constData(), aiProcess_Triangulate | aiProcess_JoinIdenticalVertices);
    if (!scene || scene->mNumMeshes == 0)
        return mesh;
    const aiMesh* in = scene->mMeshes[0];
    mesh.name = QStringLiteral("Imported grid");
    mesh.primitiveTypes = 4;
    mesh.vertices.reserve(int(in->mNumVertices));
    for (unsigned v = 0; v < in->mNumVertices; ++v) {
        mesh.vertices.append(QVector3D(in->mVertices[v].x, in->mVertices[v].y, in->mVertices[v].z));
        mesh.normals.append(QVector3D(0, 0, 1));
    }
    for (unsigned f = 0; f < in->mNumFaces; ++f)
        if (in->mFaces[f].mNumIndices == 3)
            mesh.faces.AddTriangle(in->mFaces[f].mIndices[0], in->mFaces[f].mIndices[1], in->mFaces[f].mIndices[2]);
    aiReleaseImport(scene);
    return mesh;
}

struct PickScene
{
    PickScene()
    {
        const QString path = folder.filePath(QStringLiteral("grid.stl"));
        if (!WriteGridStl(path))
            std::fprintf(stderr, "the grid could not be written\n");
        records.resize(1);
        records[0].mesh = ReadThroughAssimp(path);
        std::fprintf(stderr, "imported %d vertices, %d triangles\n", records[0].mesh.vertices.size(),
                     records[0].mesh.faces.FaceCount());
        view = std::make_unique<ka::PointEditorPreview>(&records, 0, ka::SurfaceFormat(false), nullptr);
        view->setMouseTracking(true);
        view->resize(kView, kView);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            std::fprintf(stderr, "the view was not shown\n");
        view->grabFramebuffer();
    }

    /// Pointer positions along the diagonal, over the mesh.
    static QPoint Move(int k) { return QPoint(100 + k * 600 / kMoves, 120 + k * 560 / kMoves); }

    void MoveTo(const QPoint& pos)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &move);
    }

    QTemporaryDir folder;
    QVector<ka::PointEditorMeshState> records;
    std::unique_ptr<ka::PointEditorPreview> view;
};

PickScene* g_scene = nullptr;

void PerMove(benchmark::State& state, qint64 nanoseconds, int moves)
{
    state.counters["ms_per_move"] = double(nanoseconds) / 1e6 / double(std::max(moves, 1));
}

void BM_HoverAddFace(benchmark::State& state)
{
    g_scene->view->SetToolMode(2);
    qint64 total = 0;
    int moves = 0;
    int found = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (int k = 0; k < kMoves; ++k) {
            g_scene->MoveTo(PickScene::Move(k));
            found += g_scene->view->hoverVertex >= 0 ? 1 : 0;
        }
        total += clock.nsecsElapsed();
        moves += kMoves;
    }
    state.counters["hits"] = double(found) / std::max(1, moves / kMoves);
    PerMove(state, total, moves);
    g_scene->view->SetToolMode(0);
}

void BM_HoverTurnEdge(benchmark::State& state)
{
    g_scene->view->SetToolMode(3);
    qint64 total = 0;
    int moves = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (int k = 0; k < kMoves; ++k)
            g_scene->MoveTo(PickScene::Move(k));
        total += clock.nsecsElapsed();
        moves += kMoves;
    }
    PerMove(state, total, moves);
    g_scene->view->SetToolMode(0);
}

void BM_HoverGizmo(benchmark::State& state)
{
    g_scene->view->SelectInRect(QPoint(390, 390), QPoint(410, 410), false, false);
    qint64 total = 0;
    int moves = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (int k = 0; k < kMoves; ++k)
            g_scene->MoveTo(PickScene::Move(k));
        total += clock.nsecsElapsed();
        moves += kMoves;
    }
    PerMove(state, total, moves);
    g_scene->view->ClearSelection();
}

void BM_EmbreeSamePickRays(benchmark::State& state)
{
    RTCDevice device = rtcNewDevice(nullptr);
    RTCScene scene = ka::bench::EmbreeMeshScene(device, g_scene->records[0].mesh);
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    g_scene->view->makeCurrent();
    QVector<QVector3D> from, to;
    for (int k = 0; k < kMoves; ++k) {
        QVector3D o, d;
        const QPoint p = PickScene::Move(k);
        ka::RenderContext::UnprojectOrtho(p.x(), p.y(), g_scene->view->viewRect, o, d);
        from << o;
        to << o + 10000.0f * d.normalized();
    }
    qint64 total = 0;
    int moves = 0;
    int hits = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (int k = 0; k < kMoves; ++k)
            hits += ka::bench::EmbreeSegmentHits(scene, context, from[k], to[k]) ? 1 : 0;
        total += clock.nsecsElapsed();
        moves += kMoves;
    }
    state.counters["hits"] = double(hits) / std::max(1, moves / kMoves);
    PerMove(state, total, moves);
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
}

void BM_BandPoints(benchmark::State& state)
{
    qint64 total = 0;
    int bands = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        g_scene->view->SelectInRect(QPoint(0, 0), QPoint(kView / 2, kView / 2), false, false);
        total += clock.nsecsElapsed();
        ++bands;
    }
    state.counters["selected"] = double(g_scene->view->renderer.SelectedPointIndices().size());
    PerMove(state, total, bands);
    g_scene->view->ClearSelection();
}

void BM_BandFaces(benchmark::State& state)
{
    g_scene->view->SetSelectionType(2);
    qint64 total = 0;
    int bands = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        g_scene->view->SelectInRect(QPoint(0, 0), QPoint(kView / 2, kView / 2), false, false);
        total += clock.nsecsElapsed();
        ++bands;
    }
    state.counters["faces"] = double(g_scene->view->renderer.SelectedFaceIndices().size() / 3);
    PerMove(state, total, bands);
    g_scene->view->ClearSelection();
    g_scene->view->SetSelectionType(0);
}

BENCHMARK(BM_HoverAddFace)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(5, 1));
BENCHMARK(BM_HoverTurnEdge)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(5, 1));
BENCHMARK(BM_HoverGizmo)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(5, 1));
BENCHMARK(BM_EmbreeSamePickRays)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(5, 1));
BENCHMARK(BM_BandPoints)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(3, 1));
BENCHMARK(BM_BandFaces)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(3, 1));

} // namespace

int main(int argc, char** argv)
{
    ka::bench::KeepGlDriverLoaded();
    QApplication app(argc, argv);
    const bool listing = ka::bench::ListingOnly(argc, argv);
    if (listing)
        return ka::bench::RunSpecified(argc, argv);
    PickScene scene; // the import and the fitted view before any timing
    g_scene = &scene;
    const int result = ka::bench::RunSpecified(argc, argv);
    g_scene = nullptr;
    return result;
}
