// The object dock's full rebuild of a large project beside a flat QStandardItemModel filled with
// the same number of rows carrying the same roles, both shown in a tree view, in one run.

#include "BenchTiming.h"

#include "docks/ObjectDockWidget.h"
#include "docks/ObjectStandardItemModel.h"
#include "document/Document.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>

#include <functional>
#include <memory>

namespace {

// The smoke run takes 50 nodes and 5 materials.
const int kNodes = ka::bench::SmokeOr(5000, 50);
const int kMaterials = ka::bench::SmokeOr(500, 5);

// One model: a root and 4 999 child nodes, each node holding one mesh, the meshes spread over the
// materials in turn.
QSharedPointer<ka::Document> LargeProject()
{
    ka::Model model;
    model.metadata.name = QStringLiteral("Generated");
    for (int m = 0; m < kMaterials; ++m) {
        model.materials.append(ka::Material(false, false));
        model.materials.last().SetName(QStringLiteral("Material %1").arg(m));
    }
    for (int n = 0; n < kNodes; ++n) {
        ka::Mesh mesh;
        mesh.name = QStringLiteral("Mesh %1").arg(n);
        mesh.materialIndex = quint32(n % kMaterials);
        model.meshes.append(mesh);
        ka::Node node;
        node.name = QStringLiteral("Node %1").arg(n);
        node.parent = n == 0 ? -1 : 0;
        node.meshes = {quint32(n)};
        model.nodes.append(node);
        if (n > 0)
            model.nodes[0].children.append(quint32(n));
    }
    model.rootNode = 0;
    auto document = QSharedPointer<ka::Document>::create(false);
    document->models = {model};
    return document;
}

struct Project
{
    QSharedPointer<ka::Document> document = LargeProject();
    std::unique_ptr<ka::ObjectDockWidget> dock;
    int rows = 0;
};

Project& TheProject()
{
    static Project project;
    if (!project.dock) {
        project.dock = std::make_unique<ka::ObjectDockWidget>(project.document, QStringLiteral("Objects"), nullptr);
        project.dock->resize(360, 800);
        project.dock->show();
        // The model row open, as a user works: each rebuild opens it again and lays out its rows.
        project.dock->modelTreeView->expand(project.dock->ItemModel()->index(0, 0));
        QCoreApplication::processEvents();
        std::function<int(const QStandardItem*)> count = [&](const QStandardItem* item) {
            int n = item->rowCount();
            for (int r = 0; r < item->rowCount(); ++r)
                n += count(item->child(r));
            return n;
        };
        project.rows = count(project.dock->ItemModel()->invisibleRootItem());
    }
    return project;
}

void BM_ObjectTreeRebuild(benchmark::State& state)
{
    Project& project = TheProject();
    ka::bench::FirstCallThenSteadyState(state, "rebuild", [&] {
        project.dock->RebuildTree();
        QCoreApplication::processEvents();
    });
    state.counters["rows"] = project.rows;
}

void BM_FlatItemModelFill(benchmark::State& state)
{
    const int rows = TheProject().rows;
    QStandardItemModel model(0, 1);
    QTreeView view;
    view.setModel(&model);
    view.resize(360, 800);
    view.show();
    const QIcon icon(QStringLiteral(":/resource/mesh.png"));
    ka::bench::FirstCallThenSteadyState(state, "flat", [&] {
        model.removeRows(0, model.rowCount());
        QList<QStandardItem*> items;
        items.reserve(rows);
        for (int r = 0; r < rows; ++r) {
            auto* item = new QStandardItem(icon, QStringLiteral("Mesh - Mesh %1").arg(r));
            item->setData(QSize(200, 20), Qt::SizeHintRole);
            item->setData(1, ka::ObjectRole::KindRole);
            item->setData(uint(r), ka::ObjectRole::IdRole);
            item->setData(uint(r), ka::ObjectRole::OwnerRole);
            item->setData(r % kMaterials, ka::ObjectRole::ExtraRole);
            item->setData(QStringLiteral("Mesh %1").arg(r), ka::ObjectRole::NameRole);
            items.append(item);
        }
        model.invisibleRootItem()->appendRows(items);
        QCoreApplication::processEvents();
    });
    state.counters["rows"] = rows;
}

BENCHMARK(BM_ObjectTreeRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatItemModelFill)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TheProject();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TheProject().dock.reset();
    return 0;
}
