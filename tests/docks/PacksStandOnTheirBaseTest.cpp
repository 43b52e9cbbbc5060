// A box of the shipped model library put on each shipped shelf, on the pallet and in the display
// tray, as the user puts it there: it stands on the top of the board, deck or floor below it, in
// the project and in the exported OBJ. Every board of the shelf units is a shelf as it comes: the
// "Shelf Layout" dock fills the one the user selects.

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "docks/ShelfDockWidget.h"
#include "docks/TemplateDialogTable.h"
#include "docks/TemplateDockWidget.h"
#include "document/Document.h"
#include "model/Model.h"
#include "model/SegmentHit.h"
#include "model/SingleObjectFile.h"
#include "raytrace/RendererPlugins.h"
#include "support/ModalDialogDriver.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"
#include "templates/DisplayTrayTemplate.h"
#include "templates/PalletTemplate.h"
#include "templates/ShelfTemplate.h"
#include "view/RenderView.h"
#include "ui_shelfTemplateClass.h"
#include "ui_templateDW.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QUndoStack>

#include <functional>
#include <memory>

namespace {

using ka::testing::ScriptedPrompts;

int NodeNamed(const ka::Model& model, const QString& name)
{
    for (int i = 0; i < model.nodes.size(); ++i) {
        if (model.nodes[i].name == name && !model.nodes[i].deleted)
            return i;
    }
    return -1;
}

// The world box of the shelf's item k with all it holds; not valid when there is no such item.
ka::AABoundingBox ItemBox(const ka::Document& document, int modelIndex, int k)
{
    const int item = NodeNamed(document.models[modelIndex], QStringLiteral("Item%1").arg(k));
    if (item < 0)
        return {};
    QVector<uint> ids;
    document.CollectNodeIds(modelIndex, item, ids);
    QVector<int> selection;
    for (uint id : ids)
        selection.append(int(id));
    return document.models[modelIndex].BoundingBox(selection);
}

// The highest surface of the pack facing up along the vertical through (x, z): the top of the
// board, deck or floor there.
float TopBelow(ka::Model pack, float x, float z)
{
    pack.RebuildMeshTrees();
    const QList<ka::SegmentHit*> hits = pack.RayIntersect(QVector3D(x, 1e5f, z), QVector3D(x, -1e5f, z), {}, 1);
    float top = -1e9f;
    for (ka::SegmentHit* hit : hits) {
        top = std::max(top, hit->point.y());
        delete hit;
    }
    return top;
}

// The lowest y of the corners of the OBJ's faces drawn with a material naming `name`, and of all
// the others, as python reads the file.
QJsonObject ObjLowest(const QString& path, const QString& name)
{
    const char* script = R"(import json, sys
path, name = sys.argv[1], sys.argv[2]
ys, low = [], {'named': None, 'other': None, 'materials': []}
current = False
for line in open(path, encoding='utf-8', errors='replace'):
    if line.startswith('v '):
        ys.append(float(line.split()[2]))
    elif line.startswith(('o ', 'g ')):
        current = False
    elif line.startswith('usemtl '):
        current = name in line
        low['materials'].append(line.strip())
    elif line.startswith('f '):
        key = 'named' if current else 'other'
        for corner in line.split()[1:]:
            i = int(corner.split('/')[0])
            y = ys[i - 1 if i > 0 else i]
            low[key] = y if low[key] is None else min(low[key], y)
print(json.dumps(low))
)";
    const QString out = ka::testing::ToolOutput(QStringLiteral("python3"), {QStringLiteral("-c"), QLatin1String(script), path, name});
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

class PacksStandOnTheirBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(ka::SharedDataFolder() + QStringLiteral("/Templates")).removeRecursively();
        ASSERT_GT(ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated")), 0);
        ka::AppGlobals::UndoStack()->clear();
        ScriptedPrompts::Instance().Reset();
        folder = ka::testing::MakeTempFolder(QStringLiteral("stand"));
    }
    void TearDown() override { ka::AppGlobals::UndoStack()->clear(); }

    QString folder;
};

struct Stand
{
    const char* what;
    // Adds the pack to the document and gives the index of the model that takes the box.
    std::function<int(const QSharedPointer<ka::Document>&)> add;
    // An invisible container groups what it holds round its base (for a film round them all)
    // rather than standing it on its top.
    bool centred = false;
};

// The template's single shelf (style 0) or its container (5), selected as the view selects it.
int AddShelf(const QSharedPointer<ka::Document>& document, int style)
{
    ka::ShelfTemplate shelf(document, 0);
    if (style == 5)
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    if (style != 0)
        shelf.Form().shelfUnitStyleCombo->setCurrentIndex(style);
    const int before = document->models.size();
    shelf.accept();
    if (style == 0)
        return document->models.size() - 1;
    // The container shelf is the set's first model and a shelf as it comes.
    document->SetSelection({uint(document->models[before].Id())}, {});
    return before;
}

TEST_F(PacksStandOnTheirBaseTest, ALibraryBoxStandsOnTheBoardDeckOrFloorBelowIt)
{
    ka::Model box;
    ka::LoadSingleObject(ka::SharedDataFolder() + QStringLiteral("/Models/Basic Shapes/Box.mdl"), box);
    ASSERT_FALSE(box.meshes.isEmpty());
    ASSERT_LT(int(box.meshes.first().materialIndex), box.materials.size());
    const QString boxMaterial = box.materials[int(box.meshes.first().materialIndex)].Name();
    ASSERT_FALSE(boxMaterial.isEmpty());
    const Stand stands[] = {
        {"single shelf", [](const auto& d) { return AddShelf(d, 0); }},
        {"pallet",
         [](const auto& d) {
             ka::PalletTemplate pallet(d, 0);
             pallet.accept();
             return d->models.size() - 1;
         }},
        {"display tray",
         [](const auto& d) {
             ka::DisplayTrayTemplate tray(d, 0, {});
             tray.accept();
             return d->models.size() - 1;
         }},
        {"container", [](const auto& d) { return AddShelf(d, 5); }, true},
    };
    for (const Stand& stand : stands) {
        SCOPED_TRACE(stand.what);
        auto document = QSharedPointer<ka::Document>::create(false);
        ka::ShelfDockWidget dock(document, QStringLiteral("Shelf Layout"));
        const int index = stand.add(document);
        ASSERT_GE(index, 0);
        const ka::Model pack = document->models[index];
        ASSERT_EQ(dock.ShelfModelId(), uint(pack.Id())) << "the dock follows the selected pack";
        QVector<ka::Model> models{box};
        ASSERT_TRUE(dock.AddModelsToShelf(models, box.metadata.name, box.metadata.icon));

        const ka::Model& filled = document->models[index];
        const ka::AABoundingBox placed = ItemBox(*document, index, 0);
        ASSERT_TRUE(placed.valid);
        const QVector3D centre = placed.Centre();
        if (stand.centred) {
            const int base = NodeNamed(filled, QStringLiteral("ShelfBaseZ14G"));
            ASSERT_GE(base, 0);
            const float level = filled.NodeWorldMatrix(base).column(3).y();
            EXPECT_NEAR(centre.y(), level, 0.5f) << "the box centred on the container's base";
            continue;
        }
        const float top = TopBelow(pack, centre.x(), centre.z());
        ASSERT_GT(top, -1e8f) << "something under the box";
        EXPECT_NEAR(placed.minima.y(), top, 0.5f) << "box bottom against the top of what it stands on";

        // The OBJ as the export writes it, read back by python: the box's lowest point lies as far
        // above the scene's lowest point as the top found above does.
        const QString obj = folder + QStringLiteral("/%1.obj").arg(QLatin1String(stand.what));
        ASSERT_EQ(document->ExportScene(obj, 1, QIcon(), QSize(-1, -1)), ka::Document::ExportDone);
        const QJsonObject low = ObjLowest(obj, boxMaterial);
        ASSERT_TRUE(low.value(QStringLiteral("named")).isDouble())
            << "the box's material " << boxMaterial.toStdString() << " in the OBJ, among "
            << QJsonDocument(low.value(QStringLiteral("materials")).toArray()).toJson().toStdString();
        ASSERT_TRUE(low.value(QStringLiteral("other")).isDouble());
        float sceneBottom = 1e9f;
        for (const ka::Model& model : document->models)
            sceneBottom = std::min(sceneBottom, model.BoundingBox().minima.y());
        EXPECT_NEAR(low.value(QStringLiteral("named")).toDouble() - low.value(QStringLiteral("other")).toDouble(),
                    double(top - sceneBottom), 0.5);
    }
}

// Each line of the OBJ's faces, run by run: a run is the faces between two "g" or "usemtl"
// lines, with the group and material in force and the box round its corners, as python reads the
// file.
QJsonArray ObjRuns(const QString& path)
{
    const char* script = R"(import json, sys
vs, runs, group, material, run = [], [], '', '', None
for line in open(sys.argv[1], encoding='utf-8', errors='replace'):
    if line.startswith('v '):
        vs.append([float(c) for c in line.split()[1:4]])
    elif line.startswith('g '):
        group, run = line[2:].strip(), None
    elif line.startswith('usemtl '):
        material, run = line[7:].strip(), None
    elif line.startswith('f '):
        if run is None:
            run = {'group': group, 'material': material, 'faces': 0, 'min': [1e30] * 3, 'max': [-1e30] * 3}
            runs.append(run)
        run['faces'] += 1
        for corner in line.split()[1:]:
            i = int(corner.split('/')[0])
            p = vs[i - 1 if i > 0 else i]
            run['min'] = [min(a, b) for a, b in zip(run['min'], p)]
            run['max'] = [max(a, b) for a, b in zip(run['max'], p)]
print(json.dumps(runs))
)";
    const QString out = ka::testing::ToolOutput(QStringLiteral("python3"), {QStringLiteral("-c"), QLatin1String(script), path});
    return QJsonDocument::fromJson(out.toUtf8()).array();
}

ka::AABoundingBox RunBox(const QJsonObject& run)
{
    ka::AABoundingBox box;
    const QJsonArray lo = run.value(QStringLiteral("min")).toArray(), hi = run.value(QStringLiteral("max")).toArray();
    box.AddPoint(QVector3D(float(lo[0].toDouble()), float(lo[1].toDouble()), float(lo[2].toDouble())));
    box.AddPoint(QVector3D(float(hi[0].toDouble()), float(hi[1].toDouble()), float(hi[2].toDouble())));
    return box;
}

// The box stands on the board: its lowest point on the board's top, its footprint inside the board's.
void ExpectStandsOn(const ka::AABoundingBox& box, const ka::AABoundingBox& board, const char* where)
{
    SCOPED_TRACE(where);
    ASSERT_TRUE(box.valid);
    ASSERT_TRUE(board.valid);
    constexpr float kOn = 0.01f;
    EXPECT_NEAR(box.minima.y(), board.maxima.y(), kOn) << "the box's lowest point on the board's top";
    for (int axis : {0, 2}) {
        EXPECT_GE(box.minima[axis], board.minima[axis] - kOn) << "axis " << axis;
        EXPECT_LE(box.maxima[axis], board.maxima[axis] + kOn) << "axis " << axis;
    }
}

// The world box of the model's nodes of that name and of nothing below them.
ka::AABoundingBox NodesBox(const ka::Model& model, const QString& name)
{
    QVector<int> ids;
    for (const ka::Node& node : model.nodes) {
        if (node.name == name && !node.deleted)
            ids.append(node.Id());
    }
    return model.BoundingBox(ids);
}

struct UnitStyle
{
    const char* what;
    int style;
    // The width typed into the dialog; 0 leaves the style's own.
    double width;
};

// The guide's shelf: "Shelf Visualiser" double-clicked in the "Template Library", its "Unit Style"
// and "Width" set and "Add Model to Scene" clicked; a board of the unit selected as a click in the
// view selects it (the lowest, the left door's behind the chiller's doors); then the "Shelf Layout"
// dock's add button takes the model library's box. No board is made a shelf by hand.
// The unit of that style as the guide adds it: "Shelf Visualiser" double-clicked in the
// "Template Library", its "Unit Style" and "Width" set, "Add Model to Scene" clicked. Gives the
// width the dialog showed.
double AddUnit(const QSharedPointer<ka::Document>& document, const UnitStyle& unit)
{
    ka::TemplateDockWidget library(document, QStringLiteral("Template Library"));
    QListWidget* list = library.Form().templateListWidget;
    const QList<QListWidgetItem*> entries = list->findItems(QStringLiteral("Shelf Visualiser"), Qt::MatchExactly);
    if (entries.size() != 1)
        return 0.0;
    list->setCurrentItem(entries.first());
    double shown = 0.0;
    ka::testing::DriveModalDialog([&] { library.on_templateListWidget_itemDoubleClicked(entries.first()); },
                                  [&](QDialog& dialog) {
                                      auto* shelf = qobject_cast<ka::ShelfTemplate*>(&dialog);
                                      if (!shelf)
                                          return dialog.reject();
                                      shelf->Form().shelfUnitStyleCombo->setCurrentIndex(unit.style);
                                      if (unit.width > 0.0)
                                          shelf->Form().widthSpinBox->SetMetricValue(unit.width);
                                      shown = shelf->Form().widthSpinBox->MetricValue();
                                      shelf->Form().addModelButton->click();
                                  });
    return shown;
}

// The unit's lowest board (the first of the lowest); -1 when there is none.
int LowestBoard(const ka::Document& document)
{
    int board = -1;
    for (int i = 0; i < document.models.size(); ++i) {
        if (document.models[i].metadata.name != QLatin1String("Shelf"))
            continue;
        if (board < 0 ||
            document.models[i].BoundingBox().minima.y() < document.models[board].BoundingBox().minima.y() - 0.5f)
            board = i;
    }
    return board;
}

QString LibraryBoxFile()
{
    return ka::SharedDataFolder() + QStringLiteral("/Models/Basic Shapes/Box.mdl");
}

void FillABoard(const UnitStyle& unit, const QString& folder)
{
    SCOPED_TRACE(unit.what);
    const QString boxFile = LibraryBoxFile();
    ka::Model box;
    ka::LoadSingleObject(boxFile, box);
    ASSERT_FALSE(box.meshes.isEmpty());
    const QString boxMaterial = box.materials.value(int(box.meshes.first().materialIndex)).Name();
    ASSERT_FALSE(boxMaterial.isEmpty());
    auto document = QSharedPointer<ka::Document>::create(false);
    ka::ShelfDockWidget dock(document, QStringLiteral("Shelf Layout"));
    const double shown = AddUnit(document, unit);
    ASSERT_GT(document->models.size(), 1) << "the unit's models were added";
    ka::AABoundingBox unitBox;
    for (const ka::Model& model : document->models) {
        unitBox.AddPoint(model.BoundingBox().minima);
        unitBox.AddPoint(model.BoundingBox().maxima);
    }
    const int board = LowestBoard(*document);
    ASSERT_GE(board, 0) << "a board among the added models";
    EXPECT_NEAR(unitBox.Size().x(), shown, 0.05) << "the unit as wide as the dialog said";
    // Every board comes with its base on its top, across its middle, the unit stretched or not.
    for (int i = 0; i < document->models.size(); ++i) {
        const ka::Model& model = document->models[i];
        if (model.metadata.name != QLatin1String("Shelf"))
            continue;
        SCOPED_TRACE(i);
        const int base = NodeNamed(model, QStringLiteral("ShelfBaseZ14G"));
        ASSERT_GE(base, 0);
        EXPECT_TRUE(model.flags & 2) << "a shelf";
        EXPECT_FALSE(model.flags & 8) << "not a container";
        ASSERT_GE(model.nodes[base].parent, 0);
        EXPECT_EQ(model.nodes[model.nodes[base].parent].name, QStringLiteral("Shelf"));
        const ka::AABoundingBox top = NodesBox(model, QStringLiteral("Shelf"));
        const QVector3D at = model.NodeWorldMatrix(base).column(3).toVector3D();
        EXPECT_NEAR(at.y(), top.maxima.y(), 0.01f);
        EXPECT_NEAR(at.x(), top.Centre().x(), 0.01f);
        EXPECT_GT(at.z(), top.minima.z());
        EXPECT_LT(at.z(), top.maxima.z());
    }

    const uint boardId = uint(document->models[board].Id());
    document->SetSelection({boardId}, document->IdsBelow(boardId));
    ASSERT_TRUE(dock.shelfFrame->isEnabled()) << "the dock turns active on the selected board";
    ASSERT_EQ(dock.ShelfModelId(), boardId);
    ScriptedPrompts::Instance().AnswerFiles({boxFile});
    dock.addModelButton->click();
    ASSERT_EQ(dock.modelListWidget->count(), 1) << "the box is the board's first item";

    const ka::Model& filled = document->models[board];
    const ka::AABoundingBox placed = ItemBox(*document, board, 0);
    const ka::AABoundingBox top = NodesBox(filled, QStringLiteral("Shelf"));
    ExpectStandsOn(placed, top, "in the project");

    // The exported OBJ read back: the box's faces (drawn with its material) on the faces of a
    // board drawn with the boards' material.
    const QString obj = folder + QStringLiteral("/%1.obj").arg(QLatin1String(unit.what));
    ASSERT_EQ(document->ExportScene(obj, 1, QIcon(), QSize(-1, -1)), ka::Document::ExportDone);
    const QString boardMaterial = filled.materials.value(int(filled.meshes.first().materialIndex)).Name();
    ka::AABoundingBox boxInObj;
    QVector<ka::AABoundingBox> boards;
    for (const QJsonValue& value : ObjRuns(obj)) {
        const QJsonObject run = value.toObject();
        const QString material = run.value(QStringLiteral("material")).toString();
        const ka::AABoundingBox b = RunBox(run);
        if (material.contains(boxMaterial)) {
            boxInObj.AddPoint(b.minima);
            boxInObj.AddPoint(b.maxima);
        } else if (material.contains(boardMaterial)) {
            boards.append(b);
        }
    }
    ASSERT_TRUE(boxInObj.valid) << "the box's material " << boxMaterial.toStdString() << " in the OBJ";
    ka::AABoundingBox under;
    for (const ka::AABoundingBox& b : boards) {
        if (b.minima.x() <= boxInObj.minima.x() && b.maxima.x() >= boxInObj.maxima.x() &&
            std::abs(b.maxima.y() - boxInObj.minima.y()) < 1.0f)
            under = b;
    }
    ASSERT_TRUE(under.valid) << "a board under the box among " << boards.size() << " runs drawn with "
                             << boardMaterial.toStdString();
    ExpectStandsOn(boxInObj, under, "in the OBJ");
}

TEST_F(PacksStandOnTheirBaseTest, EveryUnitStyleFillsABoardThroughTheShelfLayoutDock)
{
    ka::RegisterTemplateDialogs();
    const UnitStyle styles[] = {
        {"five shelf gondola", 1, 0.0},
        {"five shelf gondola 1600 mm wide", 1, 1600.0},
        {"open refrigerated unit", 2, 0.0},
        {"glass door chiller", 3, 0.0},
        {"glass door chiller 2100 mm wide", 3, 2100.0},
        {"dynamic shelf", 4, 0.0},
    };
    for (const UnitStyle& unit : styles)
        FillABoard(unit, folder);
}

// The share of the picture's pixels in the product's red.
double RedShare(const QImage& picture)
{
    int red = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            red += qRed(p) - qGreen(p) > 60 && qRed(p) - qBlue(p) > 60 ? 1 : 0;
        }
    return double(red) / (picture.width() * picture.height());
}

// The dissolve ("d") the OBJ's material file gives each material, as python reads the files.
QJsonObject MtlDissolves(const QString& obj)
{
    const char* script = R"(import json, os, sys
obj = sys.argv[1]
libraries = [line.split(None, 1)[1].strip() for line in open(obj, encoding='utf-8', errors='replace') if line.startswith('mtllib ')]
d, name = {}, None
for library in libraries:
    for line in open(os.path.join(os.path.dirname(obj), library), encoding='utf-8', errors='replace'):
        words = line.split()
        if words[:1] == ['newmtl']:
            name = line.strip()[7:]
            d[name] = 1.0
        elif words[:1] == ['d'] and name is not None:
            d[name] = float(words[1])
print(json.dumps(d))
)";
    const QString out = ka::testing::ToolOutput(QStringLiteral("python3"), {QStringLiteral("-c"), QLatin1String(script), obj});
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

// The glass-door chiller as the guide adds it, its lowest board filled through the "Shelf Layout"
// dock with a red product chosen in the Object Editor (a click in the view meets the doors): the
// product shows through the doors from the front in the view and ray-traced, and the exported
// OBJ's material file gives the doors' glass a dissolve below 1. The cabinet was one closed box of
// the boards' white, the products hidden in it.
TEST_F(PacksStandOnTheirBaseTest, TheChillersProductsShowThroughItsGlassDoors)
{
    ka::RegisterTemplateDialogs();
    const QString product = folder + QStringLiteral("/Red Pack.mdl");
    ka::Model red = ka::testing::BoxModel(QVector3D(300, 250, 200), QVector3D(0, 125, -100), QColor(210, 30, 30),
                                          QColor(40, 40, 40));
    red.metadata.name = QStringLiteral("Red Pack");
    ka::SaveSingleObject(product, red);
    auto document = QSharedPointer<ka::Document>::create(false);
    ka::ShelfDockWidget dock(document, QStringLiteral("Shelf Layout"));
    AddUnit(document, {"glass door chiller", 3, 0.0});
    ASSERT_EQ(document->models.size(), 11) << "the cabinet and the ten door shelves";
    const ka::Model& cabinet = document->models[0];
    EXPECT_EQ(cabinet.metadata.name, QStringLiteral("Chiller Cabinet"));
    const ka::AABoundingBox outer = cabinet.BoundingBox();
    EXPECT_NEAR((outer.minima - QVector3D(-700, 0, -400)).length(), 0.0f, 0.01f);
    EXPECT_NEAR((outer.maxima - QVector3D(700, 2000, 300)).length(), 0.0f, 0.01f);
    const int board = LowestBoard(*document);
    ASSERT_GE(board, 1);
    const uint boardId = uint(document->models[board].Id());
    document->SetSelection({boardId}, document->IdsBelow(boardId));
    ASSERT_EQ(dock.ShelfModelId(), boardId);
    ScriptedPrompts::Instance().AnswerFiles({product});
    dock.addModelButton->click();
    ASSERT_EQ(dock.modelListWidget->count(), 1);
    const ka::AABoundingBox placed = ItemBox(*document, board, 0);
    ASSERT_TRUE(placed.valid);
    document->SetSelection({}, {});

    // From the front, the product in the middle of the picture.
    const QVector3D target = placed.Centre();
    const QVector3D eye = target + QVector3D(0, 0, 1200);
    ka::RenderView view(document, 0, nullptr);
    view.resize(120, 120);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.grabFramebuffer();
    document->SetCameraPivot(-target);
    document->SetCameraPosition(QVector3D(0, 0, (eye - target).length()));
    document->SetCameraYaw(0.0f);
    document->SetCameraPitch(0.0f);
    view.update();
    const QImage drawn = view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    ka::testing::KeepImage(drawn, QStringLiteral("chiller view.png"));
    EXPECT_GT(RedShare(drawn), 0.05) << "the product through the door in the view";

    QMatrix4x4 look;
    look.lookAt(eye, target, QVector3D(0, 1, 0));
    const QImage traced =
        ka::testing::RayTracedPicture(document->models.data(), document->models.size(), look.inverted(), QSize(96, 96), 16);
    ASSERT_FALSE(traced.isNull());
    ka::testing::KeepImage(traced, QStringLiteral("chiller traced.png"));
    EXPECT_GT(RedShare(traced), 0.05) << "the product through the door ray-traced";

    const QString obj = folder + QStringLiteral("/chiller.obj");
    ASSERT_EQ(document->ExportScene(obj, 1, QIcon(), QSize(-1, -1)), ka::Document::ExportDone);
    const QJsonObject dissolves = MtlDissolves(obj);
    int doors = 0;
    for (const QJsonValue& value : ObjRuns(obj)) {
        const QJsonObject run = value.toObject();
        const ka::AABoundingBox b = RunBox(run);
        // The doors: the faces across the front, 285 to 300 mm out.
        if (b.minima.z() < 284.0f || b.maxima.z() > 301.0f || b.Size().x() < 500.0f)
            continue;
        ++doors;
        const QString material = run.value(QStringLiteral("material")).toString();
        ASSERT_TRUE(dissolves.contains(material)) << material.toStdString();
        EXPECT_LT(dissolves.value(material).toDouble(), 1.0) << material.toStdString();
    }
    EXPECT_EQ(doors, 2) << "two doors in the OBJ";
}

// Six boxes of the model library on a gondola's board, exported to OBJ: every box is a group of its
// own, as assimp and python read the file, and none is part of a price label's or a board's group.
TEST_F(PacksStandOnTheirBaseTest, EveryProductOnAShelfIsAGroupOfItsOwnInTheObj)
{
    ka::RegisterTemplateDialogs();
    auto document = QSharedPointer<ka::Document>::create(false);
    ka::ShelfDockWidget dock(document, QStringLiteral("Shelf Layout"));
    AddUnit(document, {"five shelf gondola", 1, 0.0});
    const int board = LowestBoard(*document);
    ASSERT_GE(board, 0);
    const uint boardId = uint(document->models[board].Id());
    document->SetSelection({boardId}, document->IdsBelow(boardId));
    constexpr int kBoxes = 6;
    QStringList files;
    for (int i = 0; i < kBoxes; ++i)
        files.append(LibraryBoxFile());
    ScriptedPrompts::Instance().AnswerFiles(files);
    dock.addModelButton->click();
    ASSERT_EQ(dock.modelListWidget->count(), kBoxes);
    ka::Model box;
    ka::LoadSingleObject(LibraryBoxFile(), box);
    const QString boxMaterial = box.materials.value(int(box.meshes.first().materialIndex)).Name();
    ASSERT_FALSE(boxMaterial.isEmpty());

    const QString obj = folder + QStringLiteral("/gondola.obj");
    ASSERT_EQ(document->ExportScene(obj, 1, QIcon(), QSize(-1, -1)), ka::Document::ExportDone);
    // python: the groups the boxes' faces fall in, and what else each of those groups holds.
    QHash<QString, int> boxRuns;
    QHash<QString, QSet<QString>> groupMaterials;
    for (const QJsonValue& value : ObjRuns(obj)) {
        const QJsonObject run = value.toObject();
        const QString group = run.value(QStringLiteral("group")).toString();
        const QString material = run.value(QStringLiteral("material")).toString();
        groupMaterials[group].insert(material.contains(boxMaterial) ? QStringLiteral("box") : material);
        if (material.contains(boxMaterial))
            ++boxRuns[group];
    }
    int boxesInObj = 0;
    for (auto it = boxRuns.cbegin(); it != boxRuns.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        boxesInObj += it.value();
        EXPECT_FALSE(it.key().isEmpty()) << "a box outside any group";
        EXPECT_EQ(it.value(), 1) << "one box a group";
        QStringList held = groupMaterials.value(it.key()).values();
        held.sort();
        EXPECT_EQ(held.join(QStringLiteral(", ")), QStringLiteral("box")) << "the group holds the box alone";
    }
    EXPECT_EQ(boxRuns.size(), kBoxes) << "a group for every box";
    EXPECT_EQ(boxesInObj, kBoxes);
    EXPECT_FALSE(boxRuns.contains(QStringLiteral("PriceLabel")));

    // assimp: its nodes (a group each, as "├╴PriceLabel (mesh 9)" under "Node hierarchy"): one
    // mesh of its own for every box, and the unit's nodes hold their own mesh alone, none a box's.
    const QString info = ka::testing::ToolOutput(QStringLiteral("assimp"), {QStringLiteral("info"), obj});
    const int hierarchy = info.indexOf(QStringLiteral("Node hierarchy:"));
    ASSERT_GE(hierarchy, 0) << info.toStdString();
    const QRegularExpression node(QStringLiteral("^[^A-Za-z0-9]*(.+) \\((?:mesh|meshes) ([0-9 ]+)\\)$"));
    const QSet<QString> unitNames{QStringLiteral("Back Panel"), QStringLiteral("Base"), QStringLiteral("Shelf"),
                                  QStringLiteral("PriceLabel")};
    QStringList boxNodes;
    int unitNodes = 0;
    for (const QString& line : info.mid(hierarchy).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = node.match(line.trimmed());
        if (!match.hasMatch())
            continue;
        const int meshCount = match.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
        EXPECT_EQ(meshCount, 1) << line.toStdString();
        if (unitNames.contains(match.captured(1)))
            ++unitNodes;
        else
            boxNodes.append(match.captured(1));
    }
    EXPECT_EQ(boxNodes.size(), kBoxes) << boxNodes.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(QSet<QString>(boxNodes.cbegin(), boxNodes.cend()).size(), boxNodes.size()) << "named apart";
    EXPECT_GT(unitNodes, 0);
}

} // namespace
