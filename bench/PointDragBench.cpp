// The point editor's interactive steps on a 400 x 400 grid (160 801 vertices, 320 000 triangles)
// in the real dock and view, run under xvfb-run: Recalculate Selected Normals of every vertex
// beside OpenMesh's update_vertex_normals on the same mesh; one drag step (the dock's move, the
// vertex buffer written, the selection kept) with a 100 x 100 block of 10 201 points and with every
// point moved; Hide and Flip of every face; one repaint of the view (the software renderer's share
// of the steps that repaint). Then a face band over the same quarter of the view on the grid made
// 3 mm and 180 mm wide, each in a view of its own, in turn. Counters: ms per step.

#include "BenchTiming.h"
#include "OpenMeshCopy.h"

#include "common/AppGlobals.h"
#include "common/Oem.h"
#include "document/Document.h"
#include "editors/points/PointEditor.h"
#include "editors/points/PointEditorPreview.h"
#include "gl/GLFormats.h"
#include "templates/TemplateCmdStack.h"
#include "support/PointEditorTestMeshes.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <cstdio>
#include <memory>

namespace {

const int kCells = ka::bench::SmokeOr(400, 32); // the smoke run takes 32
constexpr int kView = 800;

ka::Mesh WavyGrid(float width)
{
    ka::Mesh mesh = point_editor_test_meshes::Grid(kCells, width / float(kCells), QStringLiteral("Grid"));
    // A gentle wave, so that the normals differ from the stored ones.
    for (int i = 0; i < mesh.vertices.size(); ++i)
        mesh.vertices[i].setZ(width * 0.001f * float((i * 7) % 13));
    return mesh;
}

struct DockScene
{
    DockScene()
    {
        document = QSharedPointer<ka::Document>::create(true);
        int model = -1;
        document->AddModel(point_editor_test_meshes::ModelOf({WavyGrid(400.0f)}), &model);
        window = std::make_unique<QMainWindow>();
        window->resize(1300, 950);
        dock = new ka::PointEditor(document, {model}, {0}, QStringLiteral("Point Editor"), window.get());
        window->addDockWidget(Qt::LeftDockWidgetArea, dock);
        dock->setFloating(false);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            std::fprintf(stderr, "the dock was not shown\n");
        dock->Preview()->grabFramebuffer();
        std::fprintf(stderr, "grid of %d vertices, %d triangles\n", Mesh().vertices.size(), Mesh().faces.FaceCount());
    }

    const ka::Mesh& Mesh() const { return dock->Records()[0].mesh; }

    void Select(const QVector<int>& points, bool faces)
    {
        QVector<QVector3D> positions;
        for (int p : points)
            positions.append(Mesh().vertices[p]);
        QVector<int> triples;
        if (faces)
            for (int f = 0; f < Mesh().faces.FaceCount(); ++f) {
                const uint* c = Mesh().faces.Face(f);
                triples << int(c[0]) << int(c[1]) << int(c[2]);
            }
        dock->Preview()->SetSelectionLists(positions, points, triples, {}, true, {}, true);
        dock->UserSelectionCentreChanged(dock->Preview()->SelectionCentre(points));
        // The selection is drawn before the user can act on it: its repaint is not the next step's.
        QApplication::processEvents();
    }

    QSharedPointer<ka::Document> document;
    std::unique_ptr<QMainWindow> window;
    ka::PointEditor* dock = nullptr;
};

DockScene* g_dock = nullptr;

/// Counts the frames the dock's view paints (under Xvfb each is drawn by the software renderer).
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QObject* watched) : m_watched(watched) { watched->installEventFilter(this); }
    ~PaintCounter() override { m_watched->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }

private:
    QObject* m_watched;
};

QVector<int> AllPoints()
{
    QVector<int> all(g_dock->Mesh().vertices.size());
    for (int i = 0; i < all.size(); ++i)
        all[i] = i;
    return all;
}

/// A block of 101 x 101 points in the middle of the grid (9 x 9 in the smoke run).
QVector<int> Block()
{
    QVector<int> block;
    const int side = kCells + 1;
    const int first = kCells * 3 / 8, last = kCells * 5 / 8;
    for (int row = first; row <= last; ++row)
        for (int column = first; column <= last; ++column)
            block.append(row * side + column);
    return block;
}

void PerStep(benchmark::State& state, qint64 nanoseconds, int steps)
{
    state.counters["ms_per_step"] = double(nanoseconds) / 1e6 / double(std::max(steps, 1));
}

void BM_RecalculateAllNormals(benchmark::State& state)
{
    g_dock->Select(AllPoints(), false);
    PaintCounter frames(g_dock->dock->Preview());
    qint64 total = 0;
    int steps = 0;
    for (auto _ : state) {
        // What the last step left to draw is drawn before the next click.
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        g_dock->dock->RecalculateSelectedNormals();
        total += clock.nsecsElapsed();
        ++steps;
    }
    state.counters["vertices"] = g_dock->Mesh().vertices.size();
    state.counters["repaints"] = double(frames.paints) / std::max(steps, 1);
    PerStep(state, total, steps);
}

void BM_OpenMeshUpdateVertexNormals(benchmark::State& state)
{
    ka::bench::OpenTriMesh mesh = ka::bench::ToOpenMesh(g_dock->Mesh());
    mesh.request_face_normals();
    mesh.request_vertex_normals();
    qint64 total = 0;
    int steps = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        mesh.update_face_normals();
        mesh.update_vertex_normals();
        total += clock.nsecsElapsed();
        ++steps;
    }
    state.counters["vertices"] = double(mesh.n_vertices());
    PerStep(state, total, steps);
}

/// Drag steps of a small move each, as the view sends them while the button is down; the
/// release's undo step is made outside the timing.
void DragSteps(benchmark::State& state, const QVector<int>& points)
{
    g_dock->Select(points, false);
    g_dock->dock->UserStoreUndoData();
    qint64 total = 0;
    int steps = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        g_dock->dock->scenePositionChanged(QVector3D(0.01f, 0.02f, 0.0f), QVector3D(), false);
        total += clock.nsecsElapsed();
        ++steps;
    }
    g_dock->dock->scenePositionChanged(QVector3D(), QVector3D(), true);
    state.counters["moved"] = points.size();
    state.counters["buffer_runs"] = g_dock->dock->Preview()->renderer.LastMoveRuns();
    PerStep(state, total, steps);
}

void BM_DragStepTenThousandPoints(benchmark::State& state)
{
    DragSteps(state, Block());
}

void BM_DragStepEveryPoint(benchmark::State& state)
{
    DragSteps(state, AllPoints());
}

void BM_HideAndShowEveryFace(benchmark::State& state)
{
    qint64 total = 0;
    int steps = 0;
    int paints = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g_dock->Select(AllPoints(), true);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        {
            PaintCounter frames(g_dock->dock->Preview());
            g_dock->dock->hideButton->click();
            paints += frames.paints;
        }
        total += clock.nsecsElapsed();
        ++steps;
        state.PauseTiming();
        state.counters["hidden"] = g_dock->dock->Records()[0].hiddenFaces.size();
        g_dock->dock->CommandStack()->Stack()->undo();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["repaints"] = double(paints) / std::max(steps, 1);
    PerStep(state, total, steps);
}

void BM_FlipEveryFace(benchmark::State& state)
{
    qint64 total = 0;
    int steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g_dock->Select(AllPoints(), true);
        // The index, not the count: a push after the Hide row's undo replaces the undone step.
        const int before = g_dock->dock->CommandStack()->Stack()->index();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        g_dock->dock->on_flipNormalsButton_clicked();
        total += clock.nsecsElapsed();
        ++steps;
        state.counters["steps_made"] = g_dock->dock->CommandStack()->Stack()->index() - before;
    }
    PerStep(state, total, steps);
}

/// One repaint of the dock's view of the whole grid: the software renderer's share of the steps
/// above, which repaint the view while their progress bar shows.
void BM_RepaintView(benchmark::State& state)
{
    qint64 total = 0;
    int frames = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        g_dock->dock->Preview()->grabFramebuffer();
        total += clock.nsecsElapsed();
        ++frames;
    }
    PerStep(state, total, frames);
}

/// The grid at a width in a fitted view of its own, in the face selection mode.
struct BandView
{
    explicit BandView(float width) : records(1)
    {
        records[0].mesh = WavyGrid(width);
        view = std::make_unique<ka::PointEditorPreview>(&records, 0, ka::SurfaceFormat(false), nullptr);
        view->resize(kView, kView);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            std::fprintf(stderr, "the view was not shown\n");
        view->grabFramebuffer();
        view->SetSelectionType(2);
        // The first band builds what the view keeps for later ones (adjacency, window positions).
        Band();
    }

    qint64 Band()
    {
        QElapsedTimer clock;
        clock.start();
        view->SelectInRect(QPoint(0, 0), QPoint(kView / 2, kView / 2), false, false);
        return clock.nsecsElapsed();
    }

    QVector<ka::PointEditorMeshState> records;
    std::unique_ptr<ka::PointEditorPreview> view;
};

/// A face band over the top-left quarter of the view, on the grid 3 mm and 180 mm wide in turn
/// (alternating, so that the machine's load falls on both alike).
void BM_FaceBand3mmAnd180mm(benchmark::State& state)
{
    BandView small(3.0f), large(180.0f);
    qint64 smallTotal = 0, largeTotal = 0;
    int bands = 0;
    for (auto _ : state) {
        smallTotal += small.Band();
        largeTotal += large.Band();
        ++bands;
    }
    state.counters["faces_3mm"] = double(small.view->renderer.SelectedFaceIndices().size() / 3);
    state.counters["faces_180mm"] = double(large.view->renderer.SelectedFaceIndices().size() / 3);
    state.counters["ms_3mm"] = double(smallTotal) / 1e6 / bands;
    state.counters["ms_180mm"] = double(largeTotal) / 1e6 / bands;
    state.counters["ratio"] = double(smallTotal) / double(std::max<qint64>(largeTotal, 1));
}

BENCHMARK(BM_RecalculateAllNormals)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(3, 1));
BENCHMARK(BM_OpenMeshUpdateVertexNormals)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(3, 1));
BENCHMARK(BM_DragStepTenThousandPoints)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(10, 1));
BENCHMARK(BM_DragStepEveryPoint)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(5, 1));
BENCHMARK(BM_HideAndShowEveryFace)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(3, 1));
BENCHMARK(BM_FlipEveryFace)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(3, 1));
BENCHMARK(BM_RepaintView)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(5, 1));
BENCHMARK(BM_FaceBand3mmAnd180mm)->Unit(benchmark::kMillisecond)->Iterations(ka::bench::SmokeOr(6, 1));

} // namespace

int main(int argc, char** argv)
{
    ka::bench::KeepGlDriverLoaded();
    QApplication app(argc, argv);
    if (ka::bench::ListingOnly(argc, argv))
        return ka::bench::RunSpecified(argc, argv);
    // The dock reads and writes its settings and pushes onto the program's stack: both stay here.
    QTemporaryDir folder;
    QSettings settings(folder.filePath(QStringLiteral("bench.ini")), QSettings::IniFormat);
    QUndoStack stack;
    ka::Oem oem;
    ka::AppGlobals::SetBranding(&oem);
    ka::AppGlobals::SetSettings(&settings);
    ka::AppGlobals::SetUndoStack(&stack);
    DockScene scene; // the dock on the grid, shown, before any timing
    g_dock = &scene;
    const int result = ka::bench::RunSpecified(argc, argv);
    g_dock = nullptr;
    return result;
}
