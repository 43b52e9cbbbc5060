/*
 * Drives the object dock with documents built from the fixture models and checks the rows it
 * shows, the selection it exchanges with the document, renames, drops, button states and deletion.
 * The helpers at the top flatten the item tree, parent before children, into plain values, so that
 * a test can compare a whole tree with one table. Tests open a project first and then look rows up
 * by their shown text. Work the dock puts off to a later turn of the event loop is awaited with
 * the QTRY_ macros, and rows must be looked up again after a rebuild.
 */
#include "docks/ObjectDelegate.h"
#include "docks/ObjectDockFixtures.h"
#include "docks/ObjectDockTestSupport.h"
#include "docks/ObjectDockWidget.h"
#include "docks/ObjectStandardItemModel.h"
#include "document/DocumentTestUtil.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <algorithm>
#include <memory>

namespace {

using namespace ka::ObjectRole;
using ka::testing::MeshId;
using ka::testing::NodeId;
using ka::testing::FindTreeRow;
using ObjectDockTest = ka::testing::ObjectDockTest;

// The flag sets expected of rows: kS for the ordinary row, kM for a material row that also takes
// drops, kF for shelf rows that cannot be renamed, kN for rows that are switched off. They are
// compared as whole values, so one additional flag on a row fails the comparison.
constexpr Qt::ItemFlags kS = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
constexpr Qt::ItemFlags kM = kS | Qt::ItemIsDropEnabled;
constexpr Qt::ItemFlags kF = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
constexpr Qt::ItemFlags kN = Qt::NoItemFlags;

// QIcon offers no comparison by content, so an icon is rendered at one size and converted to one
// pixel format. Both must be the same on the two sides, because QImage equality looks at
// dimensions and format as well as pixels.
QImage TreeIconImage(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The resource whose picture the icon shows, or "own" for a picture of no resource.
QString TreeIconName(const QIcon& icon)
{
    const QImage image = TreeIconImage(icon);
    // The first picture that matches gives the name, so the order would matter if two resources
    // looked alike.
    for (const char* name : {"cube", "container", "mesh", "selfrontface", "artwork", "label", "iconlrge"}) {
        if (image == TreeIconImage(QIcon(QStringLiteral(":/resource/%1.png").arg(QLatin1String(name)))))
            return QLatin1String(name);
    }
    // Reached by "Gold", for example, whose icon is the 16 by 16 colour swatch painted by the
    // fixture; the materials without a colour of their own show "iconlrge".
    return QStringLiteral("own");
}

// A snapshot of one tree row that outlives the item it was read from, so rows can be kept across a
// rebuild. What id, owner and extra hold depends on kind.
struct TreeRow
{
    // 0 for a model row, 1 for its materials, labels and face rows, 2 for what lies below those.
    // Together with the order of the rows it is enough to describe the nesting.
    int depth;
    QString text;
    QString icon;
    // The model or label identifier, the node identifier for a mesh row, but for a material row
    // the index within its model: "Cap" has 1. A label material row carries the identifier of its
    // label.
    QVariant id;
    int kind;
    // The mesh identifier for a mesh row and the index of the model in the document for a material
    // or label material row: "Varnish" has 1, since the Carton is the second model. Model and
    // label rows repeat their own identifier.
    QVariant owner;
    // The material index for a mesh row, and true for the front or false for the back of a label
    // material row. Rows without either leave it invalid, which is not the same as 0 or false.
    QVariant extra;
    Qt::ItemFlags flags;
};

// Appends the rows below item to rows in the order a fully expanded tree shows them.
void CollectTreeRows(const QStandardItem* item, int depth, QVector<TreeRow>& rows)
{
    for (int r = 0; r < item->rowCount(); ++r) {
        const QStandardItem* child = item->child(r);
        rows.append({depth, child->text(), TreeIconName(child->icon()), child->data(IdRole), child->data(KindRole).toInt(),
                     child->data(OwnerRole), child->data(ExtraRole), child->flags()});
        // Recursing right after the append puts the children directly behind their parent;
        // ExpectTreeRows and the tests that cut out a range with mid() depend on this order.
        CollectTreeRows(child, depth + 1, rows);
    }
}

QVector<TreeRow> TreeRows(const ka::ObjectDockWidget& dock)
{
    QVector<TreeRow> rows;
    // The invisible root is not a row itself, so its children, the models, start at depth 0.
    CollectTreeRows(dock.ItemModel()->invisibleRootItem(), 0, rows);
    return rows;
}

// Returns void because the ASSERT_ macros need it. A failed ASSERT_ leaves only this function; the
// calling test carries on with its next statement.
void ExpectTreeRows(const QVector<TreeRow>& actual, const QVector<TreeRow>& expected)
{
    // Comes first, since the loop indexes both vectors with the same i.
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const TreeRow& a = actual[i];
        const TreeRow& e = expected[i];
        // Names the expected row in every failure of this round, as the values alone would not
        // tell which row differs.
        SCOPED_TRACE(QStringLiteral("row %1 \"%2\"").arg(i).arg(e.text).toStdString());
        EXPECT_EQ(a.depth, e.depth);
        EXPECT_EQ(a.text, e.text);
        EXPECT_EQ(a.icon, e.icon);
        // Compared as numbers because the tables mix int literals with uint identifiers. An
        // invalid variant also converts to 0, so for extra, where 0 stands for the first material,
        // validity is compared separately below.
        EXPECT_EQ(a.id.toLongLong(), e.id.toLongLong());
        EXPECT_EQ(a.kind, e.kind);
        EXPECT_EQ(a.owner.toLongLong(), e.owner.toLongLong());
        EXPECT_EQ(a.extra.isValid(), e.extra.isValid());
        if (e.extra.isValid()) {
            EXPECT_EQ(a.extra.toLongLong(), e.extra.toLongLong());
        }
        EXPECT_EQ(int(a.flags), int(e.flags));
    }
}

QStringList TreeTexts(const ka::ObjectDockWidget& dock)
{
    QStringList texts;
    for (const TreeRow& row : TreeRows(dock))
        texts.append(row.text);
    return texts;
}


// Compares the full tree of all five fixtures, then covers a container, a model without a root
// node and an empty project.
TEST_F(ObjectDockTest, RowsOfTheFixtureProject)
{
    Open(ka::testing::FixtureProject());
    const ka::Model& b = document->models[0];
    const ka::Model& c = document->models[1];
    const ka::Model& h = document->models[2];
    const ka::Model& l = document->models[3];
    const ka::Model& s = document->models[4];
    // Identifiers are handed out while the objects are made, so the expected ones are read from
    // the opened document instead of being written down as numbers.
    const auto id = [](const ka::Model& m) { return QVariant(uint(m.Id())); };
    const auto node = [](const ka::Model& m, int i) { return QVariant(NodeId(m, i)); };
    const auto mesh = [](const ka::Model& m, int i) { return QVariant(MeshId(m, i)); };
    const auto label = [](const ka::Model& m, int i) { return QVariant(m.labels[i].id); };
    const QVariant none;
    // Unnamed meshes share one counter across models, so the Bottle's is "Mesh - 0" and the one on
    // the Carton's unnamed fold "Mesh - 1". In the Carton, node 4 holds meshes 0 and 5, but mesh 5
    // has a first weight of 0 and gives no row. The hidden model switches off all its rows,
    // whereas the invisible label "Ghost" is off itself while its material "Matte" still takes
    // drops. "Gold" and "Silver" share a label identifier and differ by extra, true for front and
    // false for back.
    ExpectTreeRows(TreeRows(*dock), {
        {0, "Model - Bottle", "cube", id(b), ka::ModelItem, id(b), none, kS},
        {1, "Glass", "iconlrge", 0, ka::MaterialItem, 0, none, kM},
        {2, "Mesh - Body", "mesh", node(b, 0), ka::NodeItem, mesh(b, 0), 0, kS},
        {2, "Mesh - Neck", "mesh", node(b, 0), ka::NodeItem, mesh(b, 1), 0, kS},
        {1, "Cap", "iconlrge", 1, ka::MaterialItem, 0, none, kM},
        {2, "Mesh - 0", "mesh", node(b, 1), ka::NodeItem, mesh(b, 2), 1, kS},
        {0, "Model - Carton", "cube", id(c), ka::ModelItem, id(c), none, kS},
        {1, "Fold A - Front Face", "selfrontface", node(c, 4), ka::NodeItem, mesh(c, 0), 0, kS},
        {1, "Fold B", "mesh", node(c, 5), ka::NodeItem, mesh(c, 1), 0, kS},
        {1, "Mesh - 1", "mesh", node(c, 6), ka::NodeItem, mesh(c, 2), 0, kS},
        {1, "Front Material - Board Print", "iconlrge", 0, ka::MaterialItem, 1, none, kM},
        {1, "Back Material - Kraft", "iconlrge", 1, ka::MaterialItem, 1, none, kM},
        {1, "Side Material - Edge", "iconlrge", 2, ka::MaterialItem, 1, none, kM},
        {1, "Varnish", "iconlrge", 3, ka::MaterialItem, 1, none, kM},
        {0, "Model - Hidden", "cube", id(h), ka::ModelItem, id(h), none, kN},
        {1, "Paint", "iconlrge", 0, ka::MaterialItem, 2, none, kN},
        {2, "Mesh - Shell", "mesh", node(h, 0), ka::NodeItem, mesh(h, 0), 0, kN},
        {1, "Hidden Label", "label", label(h, 0), ka::LabelItem, label(h, 0), none, kN},
        {2, "New Material", "iconlrge", label(h, 0), ka::LabelMaterialItem, 2, true, kN},
        {0, "Model - Labelled", "cube", id(l), ka::ModelItem, id(l), none, kS},
        {1, "Plastic", "iconlrge", 0, ka::MaterialItem, 3, none, kM},
        {2, "Mesh - Tube", "mesh", node(l, 0), ka::NodeItem, mesh(l, 0), 0, kS},
        {1, "Front Label", "label", label(l, 0), ka::LabelItem, label(l, 0), none, kS},
        {2, "Gold", "own", label(l, 0), ka::LabelMaterialItem, 3, true, kM},
        {2, "Silver", "iconlrge", label(l, 0), ka::LabelMaterialItem, 3, false, kM},
        {1, "Base Art", "artwork", label(l, 1), ka::LabelItem, label(l, 1), none, kS},
        {1, "Ghost", "label", label(l, 2), ka::LabelItem, label(l, 2), none, kN},
        {2, "Matte", "iconlrge", label(l, 2), ka::LabelMaterialItem, 3, true, kM},
        {0, "Model - Shelf", "cube", id(s), ka::ModelItem, id(s), none, kS},
        {1, "Wood", "iconlrge", 0, ka::MaterialItem, 4, none, kM},
        {2, "Mesh - Board", "mesh", node(s, 1), ka::NodeItem, mesh(s, 0), 0, kS},
        {1, "Pack Print", "iconlrge", 1, ka::MaterialItem, 4, none, kM},
        {2, "Mesh - Pack", "mesh", node(s, 4), ka::NodeItem, mesh(s, 1), 1, kS},
    });
    for (const QStandardItem* row : {FindTreeRow(*dock, QStringLiteral("Model - Bottle")), FindTreeRow(*dock, QStringLiteral("Glass"))})
        EXPECT_EQ(row->data(Qt::SizeHintRole).toSize(), QSize(200, 20));
    EXPECT_EQ(dock->ItemModel()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Model Data"));
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Object Editor"));
    // A hidden model in the project: "Show all" is offered at once, not only after a hide here.
    EXPECT_TRUE(dock->showAllButton->isEnabled());

    // A container shelf, a model without a root node and an empty project.
    ka::Model container = ka::testing::BottleModel();
    container.metadata.name = QStringLiteral("Crate");
    // This flag alone turns the row's prefix from "Model" into "Container" and changes its icon;
    // the rows below stay those of a Bottle.
    container.flags = 0x08;
    ka::Model rootless = ka::testing::LabelledModel();
    rootless.metadata.name = QStringLiteral("Rootless");
    // Without a root node there is nothing to walk for meshes, so "Plastic" and "Mesh - Tube"
    // disappear from the expected texts while the labels and their materials remain.
    rootless.rootNode = -1;
    Open({container, rootless});
    EXPECT_EQ(TreeTexts(*dock), (QStringList{"Container - Crate", "Glass", "Mesh - Body", "Mesh - Neck", "Cap", "Mesh - 0",
                                         "Model - Rootless", "Front Label", "Gold", "Silver", "Base Art", "Ghost", "Matte"}));
    EXPECT_EQ(TreeIconName(FindTreeRow(*dock, QStringLiteral("Container - Crate"))->icon()), QStringLiteral("container"));
    // "Rootless" still has the invisible label "Ghost", so this also shows that an invisible label
    // does not enable the button; a hidden model does.
    EXPECT_FALSE(dock->showAllButton->isEnabled());
    Open({});
    // QStandardItemModel::clear() drops the columns and the header together with the rows, so an
    // emptied tree must still come out with its one column and its title.
    EXPECT_EQ(dock->ItemModel()->rowCount(), 0);
    EXPECT_EQ(dock->ItemModel()->columnCount(), 1);
    EXPECT_EQ(dock->ItemModel()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Model Data"));
    EXPECT_FALSE(dock->artworkButton->isEnabled());
}

// Checks the counter behind the names of unnamed meshes, and how rows added for a single new model
// differ from those of a full rebuild.
TEST_F(ObjectDockTest, UnnamedMeshesAreCountedAcrossModelsAndIncrementalAdds)
{
    ka::Model first = ka::testing::BottleModel();
    ka::Model second = ka::testing::BottleModel();
    second.metadata.name = QStringLiteral("Second");
    Open({first, second});
    QStringList texts = TreeTexts(*dock);
    // Keeps only the mesh rows that end in a digit, which leaves out named ones such as "Mesh -
    // Body".
    EXPECT_EQ(texts.filter(QStringLiteral("Mesh - ")).filter(QRegularExpression(QStringLiteral("\\d$"))),
              (QStringList{"Mesh - 0", "Mesh - 1"}));
    dock->RebuildTree();
    EXPECT_EQ(TreeTexts(*dock), texts) << "a full rebuild counts from 0 again";

    // An added model continues from the counter; its rows are the incremental ones: always
    // selectable (even when hidden), the narrow size hint, labels without material rows, a label
    // flagged 0x10 left out.
    ka::Model added = ka::testing::LabelledModel();
    added.metadata.name = QStringLiteral("Added");
    // Sets up the differences to a full rebuild: a hidden model whose rows stay selectable, a mesh
    // without a name that must take the next number, 2, and "Base Art" marked to be left out.
    added.flags = 0x01;
    added.meshes[0].name.clear();
    added.labels[1].flags |= 0x10;
    int index = -1;
    document->AddModel(added, &index);
    // Read directly after AddModel without waiting, so the new rows must already be in the tree.
    // The two Bottles give 6 rows each, and the expected texts start behind those 12.
    const QStringList after = TreeTexts(*dock);
    EXPECT_EQ(after.mid(texts.size()),
              (QStringList{"Model - Added", "Plastic", "Mesh - 2", "Front Label", "Ghost"}));
    const QStandardItem* row = FindTreeRow(*dock, QStringLiteral("Model - Added"));
    EXPECT_EQ(row->data(Qt::SizeHintRole).toSize(), QSize(100, 20));
    EXPECT_EQ(int(row->flags()), int(kS));
    EXPECT_EQ(int(FindTreeRow(*dock, QStringLiteral("Mesh - 2"))->flags()), int(kS));
    EXPECT_EQ(TreeIconName(FindTreeRow(*dock, QStringLiteral("Ghost"))->icon()), QStringLiteral("label"));
    // A full rebuild gives "Ghost" no flags at all; as an incrementally added row it is an
    // ordinary one.
    EXPECT_EQ(int(FindTreeRow(*dock, QStringLiteral("Ghost"))->flags()), int(kS));
}

// Switches the shelf rows on and off again, and checks how the copies of a pack are numbered and
// which nodes they stand for.
TEST_F(ObjectDockTest, ShelfRowsFollowTheShelfButton)
{
    Open(ka::testing::FixtureProject());
    const ka::Model& s = document->models[4];
    EXPECT_TRUE(dock->showShelfNodesButton->isEnabled());
    EXPECT_EQ(FindTreeRow(*dock, QStringLiteral("Item0")), nullptr);
    dock->showShelfNodesButton->setChecked(true);
    QTRY_VERIFY(FindTreeRow(*dock, QStringLiteral("Item0")) != nullptr);
    QVector<TreeRow> rows = TreeRows(*dock);
    // The position of the shelf's model row, 28 here: 6 rows of the Bottle, 8 of the Carton, 5 of
    // the hidden model and 9 of the labelled one come before it. The item and its copies take 29
    // to 32 and "Wood" follows at 33.
    const int at = int(std::find_if(rows.begin(), rows.end(), [](const TreeRow& r) { return r.text == "Model - Shelf"; })
                       - rows.begin());
    // Copies are numbered across the item's own child and every child of its "DupeNode"; neither
    // the item (which names no object) nor the copies (whose nodes the shelf finds by name) can be
    // renamed.
    ExpectTreeRows(rows.mid(at + 1, 4), {
        {1, "Item0", "cube", 0, ka::NodeItem, 0, 0, kF},
        {2, "Object 1", "cube", NodeId(s, 4), ka::NodeItem, NodeId(s, 4), 0, kF},
        {2, "Object 2", "cube", NodeId(s, 6), ka::NodeItem, NodeId(s, 6), 0, kF},
        {2, "Object 3", "cube", NodeId(s, 8), ka::NodeItem, NodeId(s, 8), 0, kF},
    });
    EXPECT_TRUE(FindTreeRow(*dock, QStringLiteral("Object 2"))->data(CopyRole).toBool());
    EXPECT_FALSE(FindTreeRow(*dock, QStringLiteral("Item0"))->data(CopyRole).toBool());
    EXPECT_EQ(rows[at + 5].text, QStringLiteral("Wood")) << "materials follow the shelf rows";
    // The delegate is asked directly because the view would not open an editor on a row without
    // ItemIsEditable anyway; this shows that the delegate refuses by itself too.
    EXPECT_EQ(dock->modelTreeView->itemDelegate()->createEditor(
                  dock->modelTreeView, QStyleOptionViewItem(), FindTreeRow(*dock, QStringLiteral("Item0"))->index()),
              nullptr);
    // The other models have no shelf base: no shelf rows there.
    EXPECT_EQ(TreeTexts(*dock).filter(QStringLiteral("Object ")).size(), 3);
    ShowHost();
    dock->modelTreeView->expandAll();
    ka::testing::KeepScreenshot(*dock, QStringLiteral("object-dock-shelf-rows.png"));

    dock->showShelfNodesButton->setChecked(false);
    QTRY_VERIFY(FindTreeRow(*dock, QStringLiteral("Item0")) == nullptr);
}

// Checks the answer of dropMimeData for combinations of action, data and target, and that an
// accepted drop leaves the tree, the document and the undo stack as they were.
TEST_F(ObjectDockTest, DropsAreAcceptedOnMaterialRowsOnly)
{
    Open(ka::testing::FixtureProject());
    QMimeData items;
    // This is the format in which Qt's item views drag rows. The single byte is no real row list,
    // yet drops on materials are expected to be accepted, so the answer must not depend on reading
    // it.
    items.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), QByteArray("x"));
    QMimeData text;
    text.setText(QStringLiteral("Model000::/tmp/a.mdl"));
    // These indexes are used for all cases, which works only while nothing rebuilds the tree; a
    // QModelIndex is not valid after its model has changed.
    const QModelIndex glass = FindTreeRow(*dock, QStringLiteral("Glass"))->index();
    const QModelIndex gold = FindTreeRow(*dock, QStringLiteral("Gold"))->index();
    const QModelIndex model = FindTreeRow(*dock, QStringLiteral("Model - Bottle"))->index();
    const QModelIndex label = FindTreeRow(*dock, QStringLiteral("Front Label"))->index();
    const QModelIndex mesh = FindTreeRow(*dock, QStringLiteral("Mesh - Body"))->index();
    struct Case
    {
        Qt::DropAction action;
        const QMimeData* data;
        QModelIndex target;
        bool accepted;
    };
    // IgnoreAction is accepted whatever the data or target, even with no target at all. Any other
    // action needs both the item format and a material or label material row: plain text on
    // "Glass" is refused, and so are items on a label.
    const Case cases[] = {
        {Qt::IgnoreAction, &text, QModelIndex(), true},  {Qt::IgnoreAction, &items, model, true},
        {Qt::CopyAction, &items, glass, true},           {Qt::MoveAction, &items, gold, true},
        {Qt::CopyAction, &items, model, false},          {Qt::CopyAction, &items, label, false},
        {Qt::CopyAction, &items, mesh, false},           {Qt::CopyAction, &items, QModelIndex(), false},
        {Qt::CopyAction, &text, glass, false},           {Qt::MoveAction, &text, gold, false},
    };
    const QStringList before = TreeTexts(*dock);
    const QString names = document->models[0].materials[0].Name();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.action) << " " << c.target.data().toString().toStdString());
        // Row and column -1 mean a drop on the target itself rather than between its children.
        EXPECT_EQ(dock->ItemModel()->dropMimeData(c.data, c.action, -1, -1, c.target), c.accepted);
    }
    // Gives work queued by an accepted drop a chance to run, so that a late change would show in
    // the checks below.
    QCoreApplication::processEvents();
    EXPECT_EQ(TreeTexts(*dock), before);
    EXPECT_EQ(document->models[0].materials[0].Name(), names);
    EXPECT_EQ(document->models.size(), 5);
    EXPECT_EQ(stack()->count(), 0);
}

// Picks rows in the tree and follows what reaches the document, counting its signals to catch an
// echo between the two.
TEST_F(ObjectDockTest, TreeSelectionSetsTheDocumentsOnce)
{
    Open(ka::testing::FixtureProject());
    const ka::Model& b = document->models[0];
    const ka::Model& l = document->models[3];
    QSignalSpy changes(document.data(), &ka::Document::selectionChanged);
    const int rebuilds = dock->RebuildCount();
    struct Case
    {
        QStringList rows;
        QVector<uint> selection;
    };
    const Case cases[] = {
        // A material selects every node holding one of its meshes, once per mesh.
        {{"Glass"}, {NodeId(b, 0), NodeId(b, 0)}},
        {{"Mesh - 0"}, {NodeId(b, 1)}},
        {{"Gold"}, {l.labels[0].id}},
        {{"Model - Bottle", "Front Label"}, {uint(b.Id()), l.labels[0].id}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows.join(QLatin1Char(',')).toStdString());
        // The tree is emptied before the spy, because clearing the selection can itself make the
        // document signal and only the picks that follow are to be counted.
        dock->SelectionModel()->clearSelection();
        changes.clear();
        // Each pick in the tree reaches the document once; nothing comes back to the tree.
        Add(c.rows);
        EXPECT_EQ(changes.count(), c.rows.size());
        // Lets queued work run before counting again; an answer from the document that led to
        // another selection would raise the number here.
        QTest::qWait(10);
        EXPECT_EQ(changes.count(), c.rows.size());
        EXPECT_EQ(document->Selection(), c.selection);
        QVector<uint> below;
        // Built in the order of the selection with duplicates kept: for "Glass" the identifiers
        // below the Bottle's root node appear twice, as the node itself does.
        for (uint id : c.selection)
            below += document->IdsBelow(id);
        EXPECT_EQ(document->SelectionBelow(), below);
    }
    EXPECT_EQ(dock->RebuildCount(), rebuilds);
    EXPECT_EQ(dock->MaterialNodeIds(0, 0), (QVector<uint>{NodeId(b, 0), NodeId(b, 0)}));
    // Material 2 is "Unused", which no mesh refers to, so its list is empty.
    EXPECT_EQ(dock->MaterialNodeIds(0, 2), QVector<uint>());
}

// The opposite direction: a selection set in the document must select, and uncover, the matching
// rows.
TEST_F(ObjectDockTest, DocumentSelectionSelectsAndShowsItsRows)
{
    Open(ka::testing::FixtureProject());
    ShowHost();
    const ka::Model& b = document->models[0];
    const ka::Model& s = document->models[4];
    QSignalSpy changes(document.data(), &ka::Document::selectionChanged);

    const auto selectedTexts = [this] {
        QStringList texts;
        for (const QModelIndex& index : dock->SelectionModel()->selectedIndexes())
            texts.append(index.data().toString());
        return texts;
    };
    document->SetSelection({NodeId(b, 1)}, document->IdsBelow(NodeId(b, 1)));
    QTRY_COMPARE(selectedTexts(), QStringList{"Mesh - 0"});
    // Taken only after the selection has arrived. The row lies at depth 2, so both "Cap" and
    // "Model - Bottle" above it have to be open for it to be seen.
    const QModelIndex meshRow = FindTreeRow(*dock, QStringLiteral("Mesh - 0"))->index();
    EXPECT_TRUE(dock->modelTreeView->isExpanded(meshRow.parent()));
    EXPECT_TRUE(dock->modelTreeView->isExpanded(meshRow.parent().parent()));
    EXPECT_EQ(changes.count(), 1) << "following the document's selection sends nothing back";
    EXPECT_TRUE(dock->uvEditButton->isEnabled());

    // A part of a shelf picked in the view selects the whole shelf, in the document and the tree.
    document->SetSelection({NodeId(s, 4)}, document->IdsBelow(NodeId(s, 4)));
    QTRY_COMPARE(selectedTexts(), QStringList{"Model - Shelf"});
    EXPECT_EQ(document->Selection(), QVector<uint>{uint(s.Id())});
    EXPECT_EQ(document->SelectionBelow(), document->IdsBelow(uint(s.Id())));
    // One signal from the first selection, one from picking the pack and one from the dock
    // widening that pick to the whole shelf.
    EXPECT_EQ(changes.count(), 3);
    QTest::qWait(20);
    EXPECT_EQ(changes.count(), 3) << "no echo loop";

    // Models and labels by their own identifiers; an empty selection clears the tree.
    document->SetSelection({uint(b.Id()), document->models[3].labels[1].id}, {});
    // The two rows belong to different models and different depths, and are found although the
    // list of identifiers below the selection is empty.
    QTRY_COMPARE(selectedTexts(), (QStringList{"Model - Bottle", "Base Art"}));
    document->SetSelection({}, {});
    QTRY_VERIFY(selectedTexts().isEmpty());
    EXPECT_FALSE(dock->delModelButton->isEnabled());
}

TEST_F(ObjectDockTest, ExpandedRowsSurviveRebuildsUnlessRenamed)
{
    Open(ka::testing::FixtureProject());
    ShowHost();
    // Looks the row up by text on each call, since a rebuild replaces the items and an index from
    // before would no longer be valid. A missing row counts as not expanded.
    const auto expanded = [this](const QString& text) {
        const QStandardItem* row = FindTreeRow(*dock, text);
        return row && dock->modelTreeView->isExpanded(row->index());
    };
    for (const char* text : {"Model - Bottle", "Glass", "Model - Labelled", "Front Label"})
        dock->modelTreeView->expand(FindTreeRow(*dock, QLatin1String(text))->index());
    dock->RebuildTree();
    for (const char* text : {"Model - Bottle", "Glass", "Model - Labelled", "Front Label"})
        EXPECT_TRUE(expanded(QLatin1String(text))) << text;
    // Never expanded by the test, so it shows that a rebuild restores the earlier state and does
    // not simply open everything.
    EXPECT_FALSE(expanded(QStringLiteral("Model - Carton")));

    document->RenameObject(uint(document->models[3].Id()), QStringLiteral("Tube"));
    document->NotifyModelChanged();
    QTRY_VERIFY(FindTreeRow(*dock, QStringLiteral("Model - Tube")) != nullptr);
    // The remembered state goes by what the row was called: "Model - Labelled" was open, but
    // "Model - Tube" is unknown and starts closed. Rows with unchanged names keep their state.
    EXPECT_FALSE(expanded(QStringLiteral("Model - Tube")));
    EXPECT_TRUE(expanded(QStringLiteral("Model - Bottle")));
    EXPECT_TRUE(expanded(QStringLiteral("Front Label"))) << "a row below keeps its own key";
}

// Types into the editors of model, mesh and carton face rows and checks which object in the
// document gets the name, then takes it all back with undo.
TEST_F(ObjectDockTest, RenameEditsTheBareNameOfTheObjectTheRowShows)
{
    ka::Model longName = ka::testing::BottleModel();
    // 44 characters, more than the 30 the editor allows for "Bottle". An editor that cut the name
    // on opening would commit the shortened text as a rename, even if the user typed nothing.
    longName.metadata.name = QStringLiteral("A name that is longer than thirty characters");
    Open({ka::testing::BottleModel(), ka::testing::CartonModel(), longName, ka::testing::ShelfModel()});
    ShowHost();
    QLineEdit* editor = OpenEditor(QStringLiteral("Model - Bottle"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Bottle"));
    EXPECT_EQ(editor->maxLength(), 30);
    editor->setText(QStringLiteral("Box"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The item delegate handles Return by queuing the commit, so the rename reaches the undo stack
    // only once events are processed.
    QCoreApplication::processEvents();
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("Rename Model Object"));
    EXPECT_EQ(document->models[0].metadata.name, QStringLiteral("Box"));
    QTRY_VERIFY(FindTreeRow(*dock, QStringLiteral("Model - Box")) != nullptr);

    // The same text, or a long name left as it was, pushes nothing (the editor commits a turn later).
    for (const QString& row : {QStringLiteral("Model - Box"), QStringLiteral("Model - ") + longName.metadata.name}) {
        editor = OpenEditor(row);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(QStringLiteral("Model - ") + editor->text(), row);
        QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(stack()->count(), 1) << row.toStdString();
    }

    // A mesh row renames its mesh; a carton face row the fold node whose name it shows.
    editor = OpenEditor(QStringLiteral("Mesh - Neck"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Neck"));
    editor->setText(QStringLiteral("Spout"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(document->models[0].meshes[1].name, QStringLiteral("Spout"));
    // The row's id is that of the node holding the mesh, so the node's name is checked to make
    // sure the rename went to the mesh alone.
    EXPECT_EQ(document->models[0].nodes[0].name, QStringLiteral("Bottle root"));
    QTRY_VERIFY(FindTreeRow(*dock, QStringLiteral("Mesh - Spout")) != nullptr);
    editor = OpenEditor(QStringLiteral("Fold B"));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Lid"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // The face row belongs to node 5, "Face B", but shows the name of its parent fold, node 2. The
    // new name must therefore land on the fold and leave the face node alone.
    EXPECT_EQ(document->models[1].nodes[2].name, QStringLiteral("Lid"));
    EXPECT_EQ(document->models[1].nodes[5].name, QStringLiteral("Face B"));
    QTRY_VERIFY(FindTreeRow(*dock, QStringLiteral("Lid")) != nullptr);
    // One command each for the model, the mesh and the fold; the two editors closed without a
    // change added none.
    EXPECT_EQ(stack()->count(), 3);

    // Undo gives back the names and the rows.
    stack()->undo();
    QTRY_VERIFY(FindTreeRow(*dock, QStringLiteral("Fold B")) != nullptr);
    // The fold is back already; these two undo the mesh and then the model, the reverse of the
    // order in which they were renamed.
    stack()->undo();
    stack()->undo();
    QTRY_VERIFY(FindTreeRow(*dock, QStringLiteral("Model - Bottle")) != nullptr);
    EXPECT_NE(FindTreeRow(*dock, QStringLiteral("Mesh - Neck")), nullptr);
    EXPECT_EQ(document->models[0].metadata.name, QStringLiteral("Bottle"));
    EXPECT_EQ(document->models[0].meshes[1].name, QStringLiteral("Neck"));

    // Rows that open no editor: materials, labels, label materials.
    for (const char* text : {"Glass", "Front Material - Board Print"})
        EXPECT_EQ(dock->Delegate()->createEditor(dock->modelTreeView, QStyleOptionViewItem(),
                                                 FindTreeRow(*dock, QLatin1String(text))->index()),
                  nullptr)
            << text;
}

// Compares the enabled state of all fourteen buttons for several selections, along with the icon
// of the shelf button.
TEST_F(ObjectDockTest, ButtonsFollowTheSelection)
{
    // The hidden fixture turned into a visible flexible model without labels.
    ka::Model flexible = ka::testing::HiddenModel();
    flexible.metadata.name = QStringLiteral("Pouch");
    flexible.metadata.modelType = ka::ModelMetaData::Flexible;
    flexible.flags = 0;
    flexible.labels.clear();
    ka::Model container = ka::testing::BottleModel();
    container.metadata.name = QStringLiteral("Crate");
    container.flags = 0x08;
    QVector<ka::Model> models = ka::testing::FixtureProject();
    models << flexible << container;
    Open(models);

    ka::ObjectDockWidget& d = *dock;
    // The order is tied to the strings in the cases below: character n belongs to button n, so a
    // button added or moved here needs the same change in each string.
    const QVector<QPushButton*> buttons = {d.artworkButton,   d.addLabelButton,     d.editLabelButton, d.addBaseArtworkButton,
                                           d.setShelfButton,  d.dupModelButton,     d.primitivesButton, d.uvEditButton,
                                           d.pointEditButton, d.delModelButton,     d.expandButton,    d.collapseButton,
                                           d.showAllButton,   d.showShelfNodesButton};
    struct Case
    {
        QStringList rows;
        // One character per button above: 1 enabled, 0 disabled.
        const char* enabled;
        const char* shelfIcon;
    };
    // With nothing selected, "10000010001111" leaves artwork, primitives, expand, collapse, show
    // all and show shelf nodes enabled. For "Front Label" the third character is 1, as editing a
    // label needs one selected, while shelf, duplicate and point edit are off. Show all stays on
    // throughout because the project contains the hidden fixture.
    const Case cases[] = {
        {{}, "10000010001111", "shelf"},
        {{"Model - Pouch"}, "11010111111111", "shelf"},
        {{"Model - Carton"}, "11011110111111", "shelf"},
        {{"Model - Shelf"}, "11011110111111", "shelfoff"},
        {{"Container - Crate"}, "11010110111111", "shelf"},
        {{"Mesh - Body"}, "11011111111111", "shelf"},
        {{"Model - Bottle", "Model - Carton"}, "11011110111111", "shelf"},
        {{"Front Label"}, "11100011011111", "shelf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows.join(QLatin1Char(',')).toStdString());
        Select(c.rows);
        QString states;
        for (const QPushButton* button : buttons)
            states += button->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(states, QLatin1String(c.enabled));
        // Only a selected shelf swaps the icon to "shelfoff"; the other selections show "shelf".
        EXPECT_EQ(TreeIconImage(d.setShelfButton->icon()),
                  TreeIconImage(QIcon(QStringLiteral(":/resource/%1.png").arg(QLatin1String(c.shelfIcon)))));
    }
    // The form: each button's tool tip and icon, the shelf button checkable.
    EXPECT_EQ(d.showShelfNodesButton->toolTip(), QStringLiteral("Show cloned models and  meshes when editing a shelf"));
    EXPECT_TRUE(d.showShelfNodesButton->isCheckable());
    EXPECT_FALSE(d.pointEditButton->autoDefault());
    for (const QPushButton* button : buttons) {
        EXPECT_TRUE(button->isFlat()) << button->objectName().toStdString();
        EXPECT_EQ(button->maximumSize(), QSize(18, 18));
        EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
    }
}

// Checks that notices arriving within one turn of the event loop are gathered into a single
// rebuild, which runs before the selection is applied.
TEST_F(ObjectDockTest, SignalsOfOneTurnGiveOneRebuild)
{
    Open(ka::testing::FixtureProject());
    const int before = dock->RebuildCount();
    // The name is changed directly in the document, so the signal emitted by hand in the loop is
    // what tells the dock.
    ka::Material& glass = document->models[0].materials[0];
    for (int step = 0; step < 50; ++step) {
        glass.SetName(QStringLiteral("Glass %1").arg(step));
        Q_EMIT document->baseMaterialChanged(0, 0);
    }
    // Asks for a selection while the rebuild is still pending. Were it applied first, the rebuild
    // would replace the selected rows and lose it.
    document->SetSelection({NodeId(document->models[0], 1)}, {});
    Q_EMIT document->labelChanged(document->models[3].labels[0].id);
    EXPECT_EQ(dock->RebuildCount(), before) << "nothing rebuilt inside the turn";
    EXPECT_TRUE(dock->RebuildPending());
    // Fifty material notices and one label notice add up to one rebuild, and it shows the last
    // name, "Glass 49".
    QTRY_COMPARE(dock->RebuildCount(), before + 1);
    EXPECT_NE(FindTreeRow(*dock, QStringLiteral("Glass 49")), nullptr);
    EXPECT_EQ(FindTreeRow(*dock, QStringLiteral("Glass")), nullptr);
    // The selection step ran after that one rebuild.
    ASSERT_EQ(dock->SelectionModel()->selectedIndexes().size(), 1);
    EXPECT_EQ(dock->SelectionModel()->selectedIndexes().first().data().toString(), QStringLiteral("Mesh - 0"));
    // Waits for a second, late rebuild, which must not come.
    QTest::qWait(20);
    EXPECT_EQ(dock->RebuildCount(), before + 1);

    // A notice in a later turn gives a rebuild of its own.
    dock->userLabelChanged(0);
    QTRY_COMPARE(dock->RebuildCount(), before + 2);
}

// Checks that deleting by key first asks the window holding the dock, here the host of the test,
// which counts the questions and answers with its allow flag.
TEST_F(ObjectDockTest, DeleteKeyAsksTheWindowFirst)
{
    Open(ka::testing::FixtureProject());
    ShowHost();
    auto& prompts = ka::testing::ScriptedPrompts::Instance();
    // The keys reach the dock through its tree, where the user presses them.
    QTest::keyClick(dock->modelTreeView, Qt::Key_Delete);
    EXPECT_EQ(host.asked, 0) << "nothing selected, nothing to delete";
    EXPECT_TRUE(prompts.Messages().isEmpty());

    Select({QStringLiteral("Model - Bottle")});
    // The host now refuses, so Backspace, which is treated like Delete, must ask once and delete
    // nothing.
    host.allow = false;
    QTest::keyClick(dock->modelTreeView, Qt::Key_Backspace);
    EXPECT_EQ(host.asked, 1);
    EXPECT_TRUE(prompts.Messages().isEmpty()) << "the window refused";

    host.allow = true;
    QTest::keyClick(dock->modelTreeView, Qt::Key_Delete);
    EXPECT_EQ(host.asked, 2);
    EXPECT_TRUE(prompts.Messages().isEmpty()) << "the window asked already";
    // Exactly one command after both key presses: the allowed Delete pushed it and the refused
    // Backspace left nothing behind.
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("Delete Model Component(s)"));
    EXPECT_EQ(document->models.size(), 4);

    // Other keys go on to the window that holds the dock.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::sendEvent(dock.get(), &other);
    // Events start out accepted, so a cleared flag means the key was passed on instead of being
    // consumed.
    EXPECT_FALSE(other.isAccepted());
}

} // namespace
