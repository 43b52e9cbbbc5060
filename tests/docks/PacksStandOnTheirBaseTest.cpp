// A box of the shipped model library put on each shipped shelf, on the pallet and in the display
// tray, as the user puts it there: it stands on the top of the board, deck or floor below it, in
// the project and in the exported OBJ.

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "docks/ShelfDockWidget.h"
#include "document/Document.h"
#include "model/Model.h"
#include "model/SegmentHit.h"
#include "model/SingleObjectFile.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "templates/DisplayTrayTemplate.h"
#include "templates/PalletTemplate.h"
#include "templates/ShelfTemplate.h"
#include "ui_shelfTemplateClass.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

// The template's unit of that style; with a shelf set of its own (styles 1 to 4) its lowest board is
// made a shelf as the object dock's "Set model as shelf" makes it; the container (5) is one already.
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
    if (style == 5) {
        // The container shelf is the set's first model and a shelf as it comes.
        document->SetSelection({uint(document->models[before].Id())}, {});
        return before;
    }
    int lowest = -1;
    float lowestY = 1e9f;
    for (int i = 0; i < document->models.size(); ++i) {
        const ka::Model& model = document->models[i];
        if (model.metadata.name != QLatin1String("Shelf") && !model.metadata.name.startsWith(QLatin1String("Shelf ")))
            continue;
        const float y = model.BoundingBox().minima.y();
        if (y < lowestY) {
            lowestY = y;
            lowest = i;
        }
    }
    if (lowest < 0)
        return -1;
    const uint id = uint(document->models[lowest].Id());
    document->SetModelAsShelf(id, true, id);
    document->SetSelection({id}, {});
    return lowest;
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
        {"five shelf gondola", [](const auto& d) { return AddShelf(d, 1); }},
        {"open refrigerated unit", [](const auto& d) { return AddShelf(d, 2); }},
        {"glass door chiller", [](const auto& d) { return AddShelf(d, 3); }},
        {"dynamic shelf", [](const auto& d) { return AddShelf(d, 4); }},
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
        const int item = NodeNamed(filled, QStringLiteral("Item0"));
        ASSERT_GE(item, 0);
        QVector<uint> ids;
        document->CollectNodeIds(index, item, ids);
        QVector<int> selection;
        for (uint id : ids)
            selection.append(int(id));
        const ka::AABoundingBox placed = filled.BoundingBox(selection);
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

} // namespace
