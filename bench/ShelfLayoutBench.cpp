// The shelf dock filling a shelf: 30 items of a 5 000-vertex product, each made 10 x 10 x 1 (100
// places) and the row laid out along the shelf after every item, beside a plain loop that moves
// the same vertices once to every place with QMatrix4x4. Copies are nodes with a transformation
// and their boxes come from the item's box, so the dock should stay well below the vertex loop.

#include "BenchTiming.h"
#include "common/AppGlobals.h"
#include "docks/ShelfDockWidget.h"
#include "document/Document.h"
#include "model/SurfaceTestModels.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSettings>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QUndoStack>

#include <memory>

namespace {

// The smoke run takes 3 items made 2 x 2 x 1.
const int kItems = ka::bench::SmokeOr(30, 3);
const int kAcross = ka::bench::SmokeOr(10, 2);
const int kDeep = ka::bench::SmokeOr(10, 2);

ka::Model ProductModel(int k)
{
    // 50 facets round, 100 rings: 5 000 vertices.
    ka::Model model = ka::testing::SingleNodeModel({ka::testing::CylinderMesh(50, 100, 20.0f, 120.0f, false)});
    model.metadata.name = QStringLiteral("Product %1").arg(k);
    return model;
}

ka::Model ShelfModel()
{
    ka::Model model;
    model.metadata.name = QStringLiteral("Shelf");
    model.flags = 0x02;
    model.materials = {ka::Material(false, false)};
    model.meshes = {ka::testing::GridMesh(1, 1, QVector3D(0, -20, 0), QVector2D(1400, 20))};
    ka::Node root;
    root.name = QStringLiteral("Shelf root");
    root.parent = -1;
    root.children = {1};
    ka::Node shelf;
    shelf.name = QStringLiteral("Shelf");
    shelf.parent = 0;
    shelf.children = {2, 3};
    ka::Node board;
    board.name = QStringLiteral("Board");
    board.parent = 1;
    board.meshes = {0};
    ka::Node base;
    base.name = QStringLiteral("ShelfBaseZ14G");
    base.parent = 1;
    model.nodes = {root, shelf, board, base};
    model.rootNode = 0;
    return model;
}

struct Project
{
    QSharedPointer<ka::Document> document;
    std::unique_ptr<ka::ShelfDockWidget> dock;
    int vertices = 0;
};

Project& TheProject()
{
    static Project project = [] {
        Project p;
        p.document = QSharedPointer<ka::Document>::create(false);
        p.document->models = {ShelfModel()};
        p.dock = std::make_unique<ka::ShelfDockWidget>(p.document, QStringLiteral("Shelf Layout"));
        p.document->SetSelection({uint(p.document->models[0].Id())}, {});
        for (int k = 0; k < kItems; ++k) {
            QVector<ka::Model> models{ProductModel(k)};
            p.dock->AddModelsToShelf(models, models.first().metadata.name, QIcon());
        }
        p.vertices = ProductModel(0).meshes.first().vertices.size();
        return p;
    }();
    return project;
}

void BM_ShelfDuplicateAndLayout(benchmark::State& state)
{
    Project& p = TheProject();
    ka::ShelfDockWidget& dock = *p.dock;
    // A refused duplication would leave the row timing a loop over nothing.
    int refused = 0;
    ka::bench::FirstCallThenSteadyState(state, "shelf", [&] {
        for (int r = 0; r < dock.modelListWidget->count(); ++r) {
            dock.modelListWidget->setCurrentRow(r);
            const QSignalBlocker across(dock.acrossSpinBox);
            const QSignalBlocker deep(dock.deepSpinBox);
            dock.acrossSpinBox->setValue(kAcross);
            dock.deepSpinBox->setValue(kDeep);
            refused += dock.DuplicateSelectedItem() ? 0 : 1;
        }
    });
    if (refused > 0 || dock.modelListWidget->count() == 0)
        state.SkipWithError("the dock refused to duplicate an item");
    state.counters["items"] = dock.modelListWidget->count();
    state.counters["copies"] = double(dock.modelListWidget->count()) * kAcross * kDeep;
}

void BM_TransformVerticesOnce(benchmark::State& state)
{
    const QVector<QVector3D> vertices = ProductModel(0).meshes.first().vertices;
    QVector<QVector3D> out(vertices.size());
    ka::bench::FirstCallThenSteadyState(state, "loop", [&] {
        for (int item = 0; item < kItems; ++item) {
            for (int c = 0; c < kAcross * kDeep; ++c) {
                QMatrix4x4 place;
                place.translate(float(c % kAcross) * 41.0f, 0.0f, -float(c / kAcross) * 41.0f);
                for (int v = 0; v < vertices.size(); ++v)
                    out[v] = place.map(vertices[v]);
                benchmark::DoNotOptimize(out.data());
            }
        }
    });
    state.counters["vertices"] = double(vertices.size()) * kItems * kAcross * kDeep;
}

BENCHMARK(BM_ShelfDuplicateAndLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformVerticesOnce)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The dock reads its settings and pushes its inserts: both stay in this process.
    QTemporaryDir folder;
    QSettings settings(folder.filePath(QStringLiteral("bench.ini")), QSettings::IniFormat);
    QUndoStack stack;
    ka::AppGlobals::SetSettings(&settings);
    ka::AppGlobals::SetUndoStack(&stack);
    const bool listing = ka::bench::ListingOnly(argc, argv);
    if (!listing)
        TheProject();
    const int result = ka::bench::RunSpecified(argc, argv);
    if (!listing) {
        TheProject().dock.reset();
        stack.clear();
    }
    return result;
}
