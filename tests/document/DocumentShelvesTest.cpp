#include "document/Document.h"
#include "document/DocumentTestUtil.h"

#include "model/core/DocumentWriter.h"
#include "model/core/SerialiseIdTable.h"
#include "model/SingleObjectFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QSet>

#include <functional>

namespace {

using ka::Document;
using ka::testing::BoxMeshBetween;
using ka::testing::SignalLog;

// A pack of width w, height h and depth d, as one node with one mesh under a root.
ka::Model Pack(const QString& name, float w, float h, float d)
{
    ka::Model model;
    model.metadata.name = name;
    model.meshes.append(BoxMeshBetween(QVector3D(0, 0, 0), QVector3D(w, h, d)));
    ka::Node root;
    root.name = name;
    root.children = {1};
    ka::Node body;
    body.name = QStringLiteral("Body");
    body.parent = 0;
    body.meshes = {0};
    model.nodes = {root, body};
    model.rootNode = 0;
    model.materials.append(ka::Material(false, false));
    return model;
}

// A shelf: root, a board mesh node and the base node.
ka::Model Shelf()
{
    ka::Model shelf = Pack(QStringLiteral("Shelf"), 100, 2, 40);
    shelf.flags = 0x02;
    ka::Node base;
    base.name = QStringLiteral("ShelfBaseZ14G");
    base.parent = 0;
    shelf.nodes.append(base);
    shelf.nodes[0].children.append(2);
    return shelf;
}

int NamedChildren(const ka::Model& model, int nodeIndex, const QString& name)
{
    int count = 0;
    for (quint32 child : model.nodes[nodeIndex].children)
        count += model.nodes[int(child)].name == name;
    return count;
}

QStringList NodeNames(const ka::Model& model)
{
    QStringList names;
    for (const ka::Node& node : model.nodes)
        names.append(node.name);
    return names;
}

TEST(DocumentShelves, InsertItemsAndRestore)
{
    auto document = ka::testing::DocumentWith({Shelf()});
    document->shelfData = {ka::ShelfData(document->models[0].Id(), document->models[0].nodes[2].Id())};
    const uint shelfId = uint(document->models[0].Id());
    const ka::Model before = document->models[0];
    const QVector<ka::ShelfData> shelvesBefore = document->shelfData;

    ka::Model firstSaved;
    QVector<ka::ShelfData> firstShelves;
    uint firstItem = 0;
    ka::Model can = Pack(QStringLiteral("Can"), 10, 20, 10);
    SignalLog log(document.data());
    document->InsertModelIntoModel(shelfId, can, firstSaved, firstShelves, &firstItem, 0, false, true);
    EXPECT_EQ(log.names(), (QStringList{"modelChanged", "updateView"}));
    ka::Model saved;
    QVector<ka::ShelfData> savedShelves;
    uint secondItem = 0;
    ka::Model box = Pack(QStringLiteral("Box"), 20, 10, 8);
    document->InsertModelIntoModel(shelfId, box, saved, savedShelves, &secondItem, 1, false, true);

    const ka::Model& shelf = document->models[0];
    EXPECT_EQ(NamedChildren(shelf, 2, QStringLiteral("Item0")), 1);
    EXPECT_EQ(NamedChildren(shelf, 2, QStringLiteral("Item1")), 1);
    const int item0 = shelf.NodeIndexFromId(int(firstItem));
    const int item1 = shelf.NodeIndexFromId(int(secondItem));
    ASSERT_GE(item0, 0);
    ASSERT_GE(item1, 0);
    EXPECT_EQ(shelf.nodes[item0].name, QStringLiteral("Item0"));
    // Each item holds its pack's wrapper root and then the pack's own root, named after it.
    ASSERT_EQ(shelf.nodes[item1].children.size(), 1);
    const ka::Node& wrapper = shelf.nodes[int(shelf.nodes[item1].children[0])];
    ASSERT_EQ(wrapper.children.size(), 1);
    EXPECT_EQ(shelf.nodes[int(wrapper.children[0])].name, QStringLiteral("Box"));
    // The pack stands on the shelf plane with its back on the back line.
    const ka::AABoundingBox placed = shelf.NodeBoundingBox(item1, shelf.NodeWorldMatrix(shelf.nodes[item1].parent),
                                                           ka::Model::NoOverrides(), {});
    EXPECT_NEAR(placed.minima.y(), 0.0f, 1e-4f);
    EXPECT_NEAR(placed.maxima.z(), 0.0f, 1e-4f);
    // Equal materials are shared, the meshes are the items' own.
    EXPECT_EQ(shelf.materials.size(), 1);
    EXPECT_EQ(shelf.meshes.size(), 3);

    log.clear();
    document->RestoreModelAndShelfData(shelfId, saved, savedShelves);
    document->RestoreModelAndShelfData(shelfId, firstSaved, firstShelves);
    EXPECT_EQ(log.names(), (QStringList{"modelChanged", "updateView", "updateShelfData", "modelChanged", "updateView",
                                        "updateShelfData"}));
    EXPECT_EQ(ka::testing::AllIds(document->models[0]), ka::testing::AllIds(before));
    EXPECT_EQ(NodeNames(document->models[0]), NodeNames(before));
    EXPECT_EQ(document->shelfData.size(), shelvesBefore.size());
}

TEST(DocumentShelves, OneItemIndexTwiceSharesTheItemNotTheMeshes)
{
    auto document = ka::testing::DocumentWith({Shelf()});
    const uint shelfId = uint(document->models[0].Id());
    uint items[2] = {0, 0};
    for (uint& item : items) {
        ka::Model pack = Pack(QStringLiteral("Can"), 10, 20, 10);
        ka::Model saved;
        QVector<ka::ShelfData> shelves;
        document->InsertModelIntoModel(shelfId, pack, saved, shelves, &item, 0, false, false);
    }
    const ka::Model& shelf = document->models[0];
    EXPECT_EQ(items[0], items[1]);
    EXPECT_EQ(shelf.nodes[shelf.NodeIndexFromId(int(items[0]))].children.size(), 2);
    // Equal meshes are not shared between items: each can be edited or removed alone.
    ASSERT_EQ(shelf.meshes.size(), 3);
    EXPECT_NE(shelf.meshes[1].Id(), shelf.meshes[2].Id());
    QSet<quint32> used;
    for (const ka::Node& node : shelf.nodes) {
        for (quint32 mesh : node.meshes) {
            EXPECT_FALSE(used.contains(mesh)) << "mesh " << mesh << " on two nodes";
            used.insert(mesh);
        }
    }
}

TEST(DocumentShelves, RemovingAnItemRenumbersTheRest)
{
    auto document = ka::testing::DocumentWith({Shelf()});
    const uint shelfId = uint(document->models[0].Id());
    QVector<uint> items;
    for (int i = 0; i < 4; ++i) {
        ka::Model pack = Pack(QStringLiteral("Pack%1").arg(i), 10, 10, 10);
        pack.labels.append(ka::Label());
        pack.labels[0].validNodes = {quint32(pack.nodes[1].Id())};
        ka::Model saved;
        QVector<ka::ShelfData> shelves;
        uint item = 0;
        document->InsertModelIntoModel(shelfId, pack, saved, shelves, &item, i, false, false);
        items.append(item);
    }
    ASSERT_EQ(document->models[0].labels.size(), 4);
    const uint keptLabel = document->models[0].labels[2].id;
    const uint goneLabel = document->models[0].labels[1].id;
    SignalLog log(document.data());
    document->RemoveShelfItem(int(items[1]), 0, 1, 4);
    const ka::Model& shelf = document->models[0];
    EXPECT_EQ(NamedChildren(shelf, 2, QStringLiteral("Item0")), 1);
    EXPECT_EQ(NamedChildren(shelf, 2, QStringLiteral("Item1")), 1);
    EXPECT_EQ(NamedChildren(shelf, 2, QStringLiteral("Item2")), 1);
    EXPECT_EQ(NamedChildren(shelf, 2, QStringLiteral("Item3")), 0);
    EXPECT_EQ(shelf.nodes[shelf.NodeIndexFromId(int(items[2]))].name, QStringLiteral("Item1"));
    EXPECT_EQ(shelf.NodeIndexFromId(int(items[1])), -1);
    EXPECT_EQ(shelf.labels.size(), 3);
    EXPECT_EQ(document->LabelById(goneLabel), nullptr);
    EXPECT_NE(document->LabelById(keptLabel), nullptr);
    EXPECT_EQ(log.namesWithoutTimeLine(), (QStringList{"resetVBOs", "resetIBOs", "labelRemoved", "modelChanged"}));

    // A model index out of range removes and announces nothing.
    log.clear();
    document->RemoveShelfItem(int(items[2]), 5, 1, 3);
    EXPECT_TRUE(log.names().isEmpty());
}

TEST(DocumentShelves, DuplicationGrids)
{
    struct Row
    {
        const char* what;
        float w, d;
        int across, deep, high, mode;
        int subNodes;
        std::function<void(const ka::Model&, int dupe)> check;
    };
    const Row rows[] = {
        {"3 x 2 x 1", 10, 5, 3, 2, 1, 0, 5,
         [](const ka::Model& m, int dupe) {
             QVector<QVector3D> places;
             for (quint32 sub : m.nodes[dupe].children)
                 places.append(m.nodes[int(sub)].transformation.map(QVector3D()));
             const QVector<QVector3D> expected = {QVector3D(10, 0, 0), QVector3D(20, 0, 0), QVector3D(0, 0, -5),
                                                  QVector3D(10, 0, -5), QVector3D(20, 0, -5)};
             EXPECT_EQ(places, expected);
         }},
        {"mode 2 turns the second layer", 10, 5, 1, 1, 2, 2, 1,
         [](const ka::Model& m, int dupe) {
             const QMatrix4x4& top = m.nodes[int(m.nodes[dupe].children[0])].transformation;
             EXPECT_LT((top.map(QVector3D()) - QVector3D(0, 10, 0)).length(), 1e-4f);
             EXPECT_LT((top.mapVector(QVector3D(1, 0, 0)) - QVector3D(-1, 0, 0)).length(), 1e-4f);
         }},
        // The odd layer of an item twice as wide as deep, turned by a quarter: 8 x 1 places.
        {"mode 1, 4 x 2 on 2:1", 10, 5, 4, 2, 2, 1, 8 + 8 - 1, nullptr},
        // No depth to turn: the odd layer stays unrotated, 4 x 2.
        {"flat item", 10, 0, 4, 2, 2, 1, 8 + 8 - 1, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto document = ka::testing::DocumentWith({Pack(QStringLiteral("Item"), row.w, 10, row.d)});
        const uint item = uint(document->models[0].nodes[0].Id());
        SignalLog log(document.data());
        document->DuplicateNodeGrid(0, 0, 0, 0, item, row.across, row.deep, row.high, row.mode);
        EXPECT_EQ(log.names(), QStringList{"updateView"});
        const ka::Model& m = document->models[0];
        const int dupe = m.NodeIndexFromId(m.FindNodeIdByName(QStringLiteral("DupeNode"), int(item)));
        ASSERT_GE(dupe, 0);
        EXPECT_EQ(m.nodes[dupe].children.size(), row.subNodes);
        for (quint32 sub : m.nodes[dupe].children) {
            EXPECT_EQ(m.nodes[int(sub)].name, QStringLiteral("DupeSubNode"));
            EXPECT_TRUE(m.nodes[int(sub)].transformation == m.nodes[int(sub)].origTransformation);
            // Each copy holds the item's body, sharing its mesh.
            ASSERT_EQ(m.nodes[int(sub)].children.size(), 1);
            EXPECT_EQ(m.nodes[int(m.nodes[int(sub)].children[0])].meshes, QVector<quint32>{0});
            EXPECT_TRUE(document->IsDuplicateNode(0, int(m.nodes[int(sub)].children[0])));
        }
        EXPECT_FALSE(document->IsDuplicateNode(0, 1));
        EXPECT_FALSE(document->IsDuplicateNode(0, 0));
        if (row.check)
            row.check(m, dupe);
        if (row.mode == 1 && row.d > 0) {
            // The turned layer: 8 places in one row, a quarter turn each.
            const ka::Node& turned = m.nodes[int(m.nodes[dupe].children[7])];
            EXPECT_LT((turned.transformation.mapVector(QVector3D(1, 0, 0)) - QVector3D(0, 0, -1)).length(), 1e-4f);
            const ka::Node& last = m.nodes[int(m.nodes[dupe].children.last())];
            EXPECT_NEAR(last.transformation.map(QVector3D()).x(), 7 * row.d - (row.w - row.d) / 2, 1e-4f);
        }

        log.clear();
        const int nodes = m.nodes.size();
        document->DuplicateNodeGrid(0, 0, 0, 0, item, 1, 1, 1, 0);
        EXPECT_TRUE(log.names().isEmpty());
        EXPECT_EQ(document->models[0].FindNodeIdByName(QStringLiteral("DupeNode"), int(item)), 0);
        EXPECT_EQ(document->models[0].nodes.size(), nodes - 1 - row.subNodes * 2);
    }
}

TEST(DocumentShelves, QueriesAndSelection)
{
    ka::Model shelf = Shelf();
    auto document = ka::testing::DocumentWith({Pack(QStringLiteral("Carton"), 5, 5, 5), shelf});
    EXPECT_TRUE(document->AnyModelHasFlags());
    EXPECT_EQ(document->ShelfBaseNodeIndex(1), 2);
    EXPECT_EQ(document->ShelfBaseNodeIndex(0), -1);
    const ka::AABoundingBox bare = document->ShelfBounds(1);
    ka::Model tall = Pack(QStringLiteral("Tall"), 10, 500, 10);
    ka::Model saved;
    QVector<ka::ShelfData> shelves;
    uint item = 0;
    document->InsertModelIntoModel(uint(document->models[1].Id()), tall, saved, shelves, &item, 0, false, true);
    const ka::AABoundingBox bounds = document->ShelfBounds(1);
    EXPECT_TRUE(bounds.valid);
    EXPECT_EQ(bounds.minima, bare.minima);
    EXPECT_EQ(bounds.maxima, bare.maxima);
    EXPECT_FALSE(document->ShelfBounds(7).valid);

    SignalLog log(document.data());
    EXPECT_FALSE(document->SelectShelfModel(uint(document->models[0].Id())));
    EXPECT_TRUE(log.names().isEmpty());
    const ka::Model& s = document->models[1];
    EXPECT_TRUE(document->SelectShelfModel(uint(s.nodes[s.nodes.size() - 1].Id())));
    EXPECT_EQ(document->Selection(), QVector<uint>{uint(s.Id())});
    EXPECT_EQ(document->SelectionBelow(), document->IdsBelow(uint(s.Id())));
    log.clear();
    document->AnnounceFirstShelf();
    ASSERT_EQ(log.names(), QStringList{"shelfAdded"});
    EXPECT_EQ(log.spy("shelfAdded").at(0).at(1).toUInt(), uint(s.nodes[1].Id()));
}

TEST(DocumentShelves, OldLayoutProjectsAreUpgraded)
{
    // The older layout: the items' nodes sit below the shelf model's root, each with its grid
    // below it; the shelf record names them.
    ka::Model shelf = Pack(QStringLiteral("Shelf"), 100, 2, 40);
    shelf.flags = 0x02;
    for (const char* name : {"Can", "Box"}) {
        ka::Node node;
        node.name = QString::fromLatin1(name);
        node.parent = 0;
        node.meshes = {0};
        shelf.nodes.append(node);
        shelf.nodes[0].children.append(quint32(shelf.nodes.size() - 1));
    }
    ka::Node dupe;
    dupe.name = QStringLiteral("DupeNode");
    dupe.parent = 2;
    shelf.nodes.append(dupe);
    shelf.nodes[2].children.append(4);
    ka::ShelfData record(shelf.Id(), shelf.nodes[1].Id());
    record.shelfItems.append(ka::ShelfItemData(shelf.nodes[2].Id(), 1, 1, 1, QIcon(), QStringLiteral("Can")));
    record.shelfItems.append(ka::ShelfItemData(shelf.nodes[3].Id(), 1, 1, 1, QIcon(), QStringLiteral("Box")));
    // A record of another model is left to that model.
    ka::Model other = Pack(QStringLiteral("Other"), 1, 1, 1);
    ka::ShelfData foreign(other.Id(), other.nodes[1].Id());
    foreign.shelfItems.append(ka::ShelfItemData(shelf.nodes[3].Id(), 1, 1, 1, QIcon(), QStringLiteral("Stray")));
    const QVector<ka::Model> models{shelf, other};
    const QVector<ka::ShelfData> shelves{record, foreign};
    ka::TimeLine timeLine;
    timeLine.AddElement(ka::TimeLineElement(1.0f, 30.0f, {shelf.nodes[1].Id()}, shelf.Id()));

    class OldProject : public ka::Serialise
    {
    public:
        std::function<void(ka::DocumentWriter&)> write;
        void Read(ka::DocumentReader&) override {}
        void Write(ka::DocumentWriter& writer) const override { write(writer); }
    } project;
    project.write = [&](ka::DocumentWriter& w) {
        ka::SerialiseIdTable::Instance().Clear();
        w.WriteValue(QStringLiteral("models"), models);
        w.WriteValue(QStringLiteral("shelfData"), shelves);
        w.WriteValue(QStringLiteral("zoom"), 25.0f);
        w.WriteValue(QStringLiteral("useenvasback"), true);
        w.WriteValue(QStringLiteral("background"), ka::Background());
        w.WriteValue(QStringLiteral("timeline"), static_cast<const ka::Serialise&>(timeLine));
    };
    const QString path = ka::testing::MakeTempFolder() + QStringLiteral("/old.zun");
    ka::SaveSingleObject(path, project);

    Document document(false);
    document.Load(path, false);
    ASSERT_EQ(document.models.size(), 2);
    const ka::Model& s = document.models[0];
    const QStringList names = NodeNames(s);
    ASSERT_GE(names.size(), 3);
    EXPECT_EQ(names.mid(names.size() - 3), (QStringList{"ShelfBaseZ14G", "Item0", "Item1"}));
    EXPECT_FALSE(names.contains(QStringLiteral("DupeNode"))) << names.join(',').toStdString();
    // Only the shelf's own record was converted: one base, and the other model is untouched.
    EXPECT_EQ(names.count(QStringLiteral("ShelfBaseZ14G")), 1);
    EXPECT_EQ(NodeNames(document.models[1]), (QStringList{"Other", "Body"}));
    const int base = s.nodes.size() - 3;
    EXPECT_EQ(s.nodes[base].parent, 1);
    EXPECT_EQ(s.nodes[s.nodes.size() - 2].children.size(), 1);
    EXPECT_EQ(s.nodes[int(s.nodes[s.nodes.size() - 2].children[0])].name, QStringLiteral("Can"));
    EXPECT_FALSE(s.nodes[0].children.contains(quint32(s.NodeIndexFromId(document.shelfData[0].shelfItems[0].nodeID))));
    ASSERT_EQ(document.shelfData.size(), 2);
    EXPECT_EQ(document.shelfData[0].shelfItems[0].nodeID, s.nodes[s.nodes.size() - 2].Id());
    EXPECT_EQ(document.shelfData[0].shelfItems[1].nodeID, s.nodes[s.nodes.size() - 1].Id());
    EXPECT_FLOAT_EQ(document.shelfData[0].shelfWidth, -1.0f);
    EXPECT_EQ(document.cameraPosition, QVector3D(0, 0, 25));
    EXPECT_EQ(document.cameraPivot, QVector3D());
    EXPECT_EQ(document.background.backgroundStyle, 1);
    bool hinge = false;
    for (const ka::TimeLineElement& e : document.timeLine.Elements())
        hinge = hinge || (e.type == ka::TimeLineElement::HingeAngle && e.modelID == s.nodes[0].Id());
    EXPECT_TRUE(hinge);

    // A shelf already in the current layout is left alone.
    const QStringList current = NodeNames(document.models[0]);
    document.UpgradeLegacyShelves();
    EXPECT_EQ(NodeNames(document.models[0]), current);
}

} // namespace
