/*
 * Clicks the object dock's buttons and context menu entries on a fixture project, then judges each
 * action by the undo stack, the prompts it raised and the bytes the project saves to. Prompts are
 * answered from the shared ScriptedPrompts instance, so replies must be queued before the click or
 * menu choice that raises them, and Reset() separates one phase's messages from the next. A
 * typical check opens a project, keeps its saved bytes, sets a selection, lets a pending tree
 * rebuild finish, triggers the action, and compares the bytes again after undo and redo. The
 * selection is made through tree rows or set on the document by identifier.
 */
#include "artwork/LabelSettings.h"
#include "dialogs/BaseArtwork.h"
#include "ui_BaseArtwork.h"
#include "docks/ObjectDockFixtures.h"
#include "docks/ObjectDockTestSupport.h"
#include "document/commands/DeleteLabel.h"
#include "document/commands/TransformNode.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>

#include "ui_labelDims.h"

namespace {

using ka::PromptButton;
using ka::testing::FindTreeRow;
using ka::testing::NodeId;
using ka::testing::ScriptedPrompts;

// The object dock's actions, each checked against the project as saved: an undo must give back
// the saved bytes exactly, a redo the changed project.
class ObjectDockActionsTest : public ka::testing::ObjectDockTest
{
protected:
    // Saves the whole document, so comparing two results also catches changes that no single
    // expectation names. Callers compare inside EXPECT_TRUE, which keeps a mismatch from printing
    // both byte arrays.
    QByteArray Saved() { return ka::testing::SavedProject(*document, folder); }
    // Runs the rebuild that an undo or redo asked for, so that the rows show the project.
    void Settle()
    {
        // qWait runs the event loop, which gives the pending rebuild its chance to run. The wait
        // ends after 200 rounds of 5 ms, about one second, even if the rebuild is still pending; a
        // later row lookup then works on the old tree.
        for (int wait = 0; wait < 200 && dock->RebuildPending(); ++wait)
            QTest::qWait(5);
    }
    void SelectRows(const QStringList& texts)
    {
        // Must come before Select: the rows are found by their text, and after an undo or redo the
        // tree may still show the previous state.
        Settle();
        Select(texts);
    }
    ScriptedPrompts& prompts() { return ScriptedPrompts::Instance(); }
    // Titles in the order the messages were shown since the last Reset(). Comparing the whole list
    // therefore also proves that no further message appeared.
    QStringList Titles() const
    {
        QStringList titles;
        for (const auto& message : ScriptedPrompts::Instance().Messages())
            titles.append(message.title);
        return titles;
    }

    // GoogleTest constructs the fixture anew for each test, so this is set once per test, and two
    // saves compared within a test go through the same folder.
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("dock-actions"));
};

// "Bottle" with two labels on its root node (where "Glass" meshes lie) and one on the cap node.
QVector<ka::Model> BottleWithLabels()
{
    QVector<ka::Model> models = ka::testing::FixtureProject();
    ka::Model& bottle = models[0];
    const quint32 root = quint32(bottle.nodes[0].Id());
    const quint32 cap = quint32(bottle.nodes[1].Id());
    // The first entry spells out its pair type because the nested brace lists after it give the
    // compiler nothing to deduce a type from.
    for (const auto& [name, node] : {std::pair<const char*, quint32>{"Root A", root}, {"Root B", root}, {"Cap", cap}}) {
        ka::Label label = ka::testing::NamedLabel(QLatin1String(name));
        // A label is tied to a node by identifier, not by index. This link is what makes deleting
        // a mesh on that node raise a question about the label.
        label.validNodes = {node};
        bottle.labels.append(label);
    }
    return models;
}

TEST_F(ObjectDockActionsTest, DeletingAMaterialAsksPerLabelAndIsOneUndoStep)
{
    // The "Glass" row stands for the meshes on the root node, so "Root A" and "Root B" are
    // affected and "Cap" is not: two questions, and one label left after the deletion.
    Open(BottleWithLabels());
    const QByteArray before = Saved();

    // No at the second label question deletes nothing at all.
    SelectRows({QStringLiteral("Glass")});
    // Answers are used in the order queued: Yes goes to the first label, No to the second. The
    // earlier Yes must not leave a half-done deletion behind.
    prompts().AnswerMessage(PromptButton::Yes);
    prompts().AnswerMessage(PromptButton::No);
    dock->delModelButton->click();
    EXPECT_EQ(Titles(), (QStringList{"Label Deletion Warning", "Label Deletion Warning"}));
    EXPECT_EQ(prompts().Messages()[0].text,
              QStringLiteral("You are about to delete a mesh that is associated with a label. This will cause the "
                             "associated label to be deleted as well. \n\nAre you sure you want to continue?"));
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_TRUE(Saved() == before);

    // One question per label, though both meshes lie on the root node.
    prompts().Reset();
    // Nothing was deleted by the first attempt, so the same row is still there to select.
    SelectRows({QStringLiteral("Glass")});
    prompts().AnswerMessage(PromptButton::Yes);
    prompts().AnswerMessage(PromptButton::Yes);
    dock->delModelButton->click();
    EXPECT_EQ(prompts().Messages().size(), 2);
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("Delete Model Component(s)"));
    // The host is asked once per click, counting the click that ended in No: two clicks, two
    // requests.
    EXPECT_EQ(host.asked, 2);
    const ka::Model& bottle = document->models[0];
    ASSERT_EQ(bottle.labels.size(), 1);
    EXPECT_EQ(bottle.labels[0].name, QStringLiteral("Cap"));
    EXPECT_TRUE(bottle.nodes[0].meshes.isEmpty());
    EXPECT_EQ(FindTreeRow(*dock, QStringLiteral("Glass")), nullptr);
    const QByteArray deleted = Saved();
    stack()->undo();
    EXPECT_TRUE(Saved() == before);
    stack()->redo();
    EXPECT_TRUE(Saved() == deleted);
    // Leaves the deletion undone but still on the stack, so count() stays 1 while index() is 0.
    stack()->undo();

    // The window may refuse: nothing is asked or deleted.
    host.allow = false;
    prompts().Reset();
    SelectRows({QStringLiteral("Glass")});
    dock->delModelButton->click();
    EXPECT_TRUE(prompts().Messages().isEmpty());
    // Checks index() and not count(), since the undone deletion is still held for redo. A new
    // deletion would have moved the index to 1.
    EXPECT_EQ(stack()->index(), 0);
}

// A deleted node is purged from its model within the same step; undoing the step puts every node,
// mesh and label back in its slot, also when undone and redone again.
TEST_F(ObjectDockActionsTest, DeletedNodesArePurgedInsideTheUndoStep)
{
    Open(BottleWithLabels());
    const QByteArray before = Saved();
    // The identifier is read before the deletion, because afterwards the model has one node and
    // index 1 no longer exists.
    const uint cap = NodeId(document->models[0], 1);

    // This row is the cap node's. Only the "Cap" label refers to that node, so one answer is
    // enough.
    SelectRows({QStringLiteral("Mesh - 0")});
    prompts().AnswerMessage(PromptButton::Yes);
    dock->delModelButton->click();
    EXPECT_EQ(Titles(), QStringList{"Label Deletion Warning"});
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(document->models[0].nodes.size(), 1) << "the node is purged";
    // The identifier no longer resolves to anything, which shows that the node is gone and not
    // merely flagged as deleted.
    EXPECT_EQ(document->ObjectType(cap), ka::Document::NoObject);
    const QByteArray deleted = Saved();
    // The second round starts from a state that redo produced, so it catches a command that can
    // restore its nodes only once.
    for (int round = 0; round < 2; ++round) {
        stack()->undo();
        EXPECT_TRUE(Saved() == before);
        stack()->redo();
        EXPECT_TRUE(Saved() == deleted);
    }

    // A node that is its model's only node with meshes asks nothing about labels.
    stack()->undo();
    prompts().Reset();
    // This edit bypasses the undo stack, so no command asks for a rebuild and the tree is rebuilt
    // by hand before a row is selected.
    document->models[0].nodes[1].meshes.clear();
    dock->RebuildTree();
    SelectRows({QStringLiteral("Mesh - Body")});
    dock->delModelButton->click();
    EXPECT_TRUE(prompts().Messages().isEmpty());
    // Still 1: pushing the new deletion discards the undone one, as QUndoStack drops commands
    // above its index.
    EXPECT_EQ(stack()->count(), 1);
}

// Models, labels and several rows of one model go in one step; a model deleted with its own node
// leaves nothing to purge behind. A shelf item goes through the shelf's removal; its copies alone
// stay.
TEST_F(ObjectDockActionsTest, DeleteMixedRowsAndShelfRows)
{
    Open(BottleWithLabels());
    ShowHost();
    dock->showShelfNodesButton->setChecked(true);
    // The rows of shelf items appear only after the tree catches up with the button, so the check
    // is retried while events run.
    QTRY_VERIFY(FindTreeRow(*dock, QStringLiteral("Item0")) != nullptr);
    const QByteArray before = Saved();

    // A copy alone is the item's grid's: nothing goes.
    SelectRows({QStringLiteral("Object 1")});
    dock->delModelButton->click();
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_TRUE(Saved() == before);

    // An item goes through the shelf's own removal, in the same one step.
    SelectRows({QStringLiteral("Item0")});
    dock->delModelButton->click();
    ASSERT_EQ(stack()->count(), 1);
    // A removed item may stay in the node list with its deleted flag set, so a node counts as
    // present only if it is not deleted and still bears the name.
    for (const ka::Node& node : document->models[4].nodes)
        EXPECT_FALSE(!node.deleted && node.name == QLatin1String("Item0"));
    stack()->undo();
    EXPECT_TRUE(Saved() == before);
    stack()->clear();

    // The rows span three models: two go whole, and "Labelled" loses one label. Five models become
    // three, and "Labelled" moves from index 3 to index 1 because both deleted models stood before
    // it.
    SelectRows({QStringLiteral("Model - Carton"), QStringLiteral("Front Label"), QStringLiteral("Model - Bottle")});
    dock->delModelButton->click();
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(document->models.size(), 3);
    EXPECT_EQ(document->models[1].labels.size(), 2) << "Labelled lost its front label";
    const QByteArray deleted = Saved();
    stack()->undo();
    EXPECT_TRUE(Saved() == before);
    stack()->redo();
    EXPECT_TRUE(Saved() == deleted);
}

} // namespace

namespace {

// What the label dialog was given, and how the test answers it.
struct LabelAnswer
{
    QString name;
    double width = 0.0;
    double height = 0.0;
    bool doubleSided = false;
    // When false the dialog is cancelled and the other fields go unused.
    bool accept = true;
};

// What the dialog showed when it opened, recorded before the answer overwrites its fields, so a
// test can check the values the dock put there.
struct LabelDialogSeen
{
    QString name;
    QVector<uint> nodes;
    float width = 0.0f;
    float height = 0.0f;
    bool doubleSided = false;
};

void AnswerLabelDialog(const LabelAnswer& answer, LabelDialogSeen* seen)
{
    // The answer is captured by value because callers pass a temporary that is gone by the time
    // the dialog opens. The record is captured as a pointer, so the caller's object must outlive
    // the click.
    ScriptedPrompts::Instance().AnswerDialog([answer, seen](QDialog& dialog) {
        // A cast to a reference throws std::bad_cast if another kind of dialog opens, so an answer
        // cannot be applied to the wrong one.
        auto& settings = dynamic_cast<ka::LabelSettings&>(dialog);
        *seen = {settings.Form()->nameLineEdit->text(), settings.includedNodes,
                 float(settings.Form()->widthSpinBox->MetricValue()),
                 float(settings.Form()->heightSpinBox->MetricValue()), settings.doubleSided};
        // Comes after the recording, so a cancelled dialog still reports what it was given.
        if (!answer.accept)
            return int(QDialog::Rejected);
        settings.Form()->nameLineEdit->setText(answer.name);
        settings.Form()->widthSpinBox->SetMetricValue(answer.width);
        settings.Form()->heightSpinBox->SetMetricValue(answer.height);
        settings.Form()->doubleSidedCheckBox->setChecked(answer.doubleSided);
        // The result is read back from the dialog rather than assumed, so an accept() that did not
        // close it as accepted is passed on as such.
        settings.accept();
        return settings.result();
    });
}

} // namespace

namespace {

// The selection decides the model, or the error; the dialog gets the selected nodes that carry a
// triangle.
TEST_F(ObjectDockActionsTest, AddLabelBySelection)
{
    // The fixture is changed before Open, so the altered meshes are part of the project from the
    // start and not an edit to be undone.
    QVector<ka::Model> models = ka::testing::FixtureProject();
    // "Bottle"'s cap meshes lose their triangles: the cap node is no place for a label.
    models[0].meshes[2].faces = ka::FaceArray();
    models[0].meshes[3].faces = ka::FaceArray();
    Open(models);
    const ka::Model& bottle = document->models[0];
    const uint root = NodeId(bottle, 0);
    const uint labelled = uint(document->models[3].Id());
    const uint frontLabel = document->models[3].labels[0].id;
    struct Case
    {
        const char* name;
        QVector<uint> selected;
        bool error;
        QVector<uint> nodes;
    };
    // What counts is how many models the selection names. A label together with its own model is
    // still one model, two models are an error, and labels without a model are an error too.
    const Case cases[] = {
        {"a label and its model", {frontLabel, labelled}, false, {NodeId(document->models[3], 0)}},
        {"two models", {uint(bottle.Id()), labelled}, true, {}},
        {"only labels", {frontLabel, document->models[3].labels[1].id}, true, {}},
        {"a model whose cap carries no triangle", {uint(bottle.Id())}, false, {root}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts().Reset();
        QVector<uint> below;
        for (uint id : c.selected)
            below += document->IdsBelow(id);
        // The second argument carries everything beneath the selected objects, so selecting the
        // bottle also brings in its cap node. The dialog must still leave that node out.
        document->SetSelection(c.selected, below);
        Settle();
        LabelDialogSeen seen;
        // The error is raised in place of the dialog, so in those cases no dialog answer is queued
        // that could linger into the next case.
        if (!c.error)
            AnswerLabelDialog({QString(), 0, 0, false, false}, &seen);
        dock->addLabelButton->click();
        if (c.error) {
            EXPECT_EQ(Titles(), QStringList{"Add Label Error"});
            EXPECT_EQ(prompts().Messages()[0].text,
                      QStringLiteral("Only one model or component can be selected in order to apply a label\nPlease "
                                     "select a single model and try again."));
        } else {
            EXPECT_TRUE(prompts().Messages().isEmpty());
            EXPECT_EQ(seen.name, QStringLiteral("New Label"));
            EXPECT_EQ(seen.nodes, c.nodes);
            // A new label starts 40 wide, as read from the form before any answer is applied.
            EXPECT_FLOAT_EQ(seen.width, 40.0f);
        }
        // Neither an error nor a cancelled dialog may push a command, so the stack stays empty
        // through all the cases.
        EXPECT_EQ(stack()->count(), 0);
    }

    // Accepted: one label with the dialog's name, size and nodes, one undo step.
    const QByteArray before = Saved();
    document->SetSelection({uint(bottle.Id())}, document->IdsBelow(uint(bottle.Id())));
    Settle();
    LabelDialogSeen seen;
    AnswerLabelDialog({QStringLiteral("Sleeve"), 55.0, 30.0, true}, &seen);
    dock->addLabelButton->click();
    ASSERT_EQ(stack()->count(), 1);
    ASSERT_EQ(document->models[0].labels.size(), 1);
    const ka::Label& label = document->models[0].labels[0];
    EXPECT_EQ(label.name, QStringLiteral("Sleeve"));
    // Compared with a tolerance because the size passes through the dialog's spin box and is
    // stored as a float.
    EXPECT_NEAR(label.GetWidth(), 55.0f, 1e-3f);
    EXPECT_NEAR(label.GetHeight(), 30.0f, 1e-3f);
    // This bit follows the double-sided check box, which the answer ticked.
    EXPECT_EQ(label.flags & 0x08, 0x08);
    // Only the root is listed, although the cap was below the selection: its meshes have no
    // triangles left.
    EXPECT_EQ(label.validNodes, QVector<quint32>{root});
    EXPECT_NE(FindTreeRow(*dock, QStringLiteral("Sleeve")), nullptr);
    stack()->undo();
    EXPECT_TRUE(Saved() == before);
}

TEST_F(ObjectDockActionsTest, EditLabelPushesOneChangeOrNothing)
{
    // Three phases share one label: a cancelled dialog, an accepted one, and an edit while an
    // outside editor is connected. The second is redone at its end, so the third starts with one
    // command on the stack.
    Open(ka::testing::FixtureProject());
    const uint label = document->models[3].labels[0].id;
    document->SetSelection({label}, {});
    Settle();
    const QByteArray before = Saved();

    LabelDialogSeen seen;
    // Cancelled, so only the recorded values matter: they must be the label's present ones, not
    // the defaults of a new label.
    AnswerLabelDialog({QString(), 0, 0, false, false}, &seen);
    dock->editLabelButton->click();
    EXPECT_EQ(seen.name, QStringLiteral("Front Label"));
    EXPECT_TRUE(seen.doubleSided);
    EXPECT_EQ(stack()->count(), 0);

    AnswerLabelDialog({QStringLiteral("Wrap"), 70.0, 20.0, true}, &seen);
    dock->editLabelButton->click();
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("Edit Label"));
    EXPECT_EQ(document->models[3].labels[0].name, QStringLiteral("Wrap"));
    EXPECT_NEAR(document->models[3].labels[0].GetWidth(), 70.0f, 1e-3f);
    EXPECT_TRUE(prompts().Messages().isEmpty()) << "no outside artwork editor: no warning";
    const QByteArray edited = Saved();
    stack()->undo();
    EXPECT_TRUE(Saved() == before);
    stack()->redo();
    EXPECT_TRUE(Saved() == edited);

    // While an outside editor holds the artwork the user is warned first; No changes nothing.
    host.artworkEditorConnected = true;
    Settle();
    // No dialog answer is queued, because a No to the warning must stop the edit before the dialog
    // opens.
    prompts().AnswerMessage(PromptButton::No);
    dock->editLabelButton->click();
    EXPECT_EQ(Titles(), QStringList{"Edit Label Warning"});
    EXPECT_EQ(stack()->count(), 1);
    // The warning comes first and the dialog second; both replies must be in place before the
    // click, which handles both.
    prompts().AnswerMessage(PromptButton::Yes);
    AnswerLabelDialog({QStringLiteral("Wrap 2"), 70.0, 20.0, true}, &seen);
    dock->editLabelButton->click();
    // One command from the earlier accepted edit plus this one. The edit refused in between added
    // none.
    EXPECT_EQ(stack()->count(), 2);
}

} // namespace

namespace {

QStringList MenuTexts(const QMenu* menu)
{
    QStringList texts;
    // No menu gives the same empty list as a menu without entries, so a caller that needs to tell
    // them apart must test the pointer itself.
    if (menu) {
        for (const QAction* action : menu->actions())
            texts.append(action->text());
    }
    return texts;
}

// Chooses the entry of the row's context menu, as the user does; false when the menu lacks it.
bool Choose(ka::ObjectDockWidget& dock, const QString& row, const QString& entry)
{
    // A missing row also gives false, so a false result alone does not say whether the row or the
    // entry was absent.
    QStandardItem* item = FindTreeRow(dock, row);
    if (!item)
        return false;
    // The menu belongs to the caller. It stays alive while the chosen action runs and is destroyed
    // on return.
    std::unique_ptr<QMenu> menu(dock.TreeMenu(item->index()));
    // A row without a context menu yields null, which the empty list turns into a loop that does
    // not run.
    for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
        if (action->text() == entry) {
            // The action runs within this call, so any message or dialog it raises needs its
            // answer queued before Choose is called.
            action->trigger();
            return true;
        }
    }
    return false;
}

// Looks up the identifier at the model's present index. Deleting or merging models shifts the
// indexes, so call it afresh after such a step.
uint ModelId(const ka::Document& document, int index)
{
    return uint(document.models[index].Id());
}

TEST_F(ObjectDockActionsTest, ContextMenusByRowKind)
{
    Open(ka::testing::FixtureProject());
    const ka::Model& bottle = document->models[0];
    struct Case
    {
        const char* row;
        QVector<uint> selected;
        const char* title;
        QStringList entries;
    };
    // The menu depends on the clicked row and on the selection together: "Mesh - Body" offers
    // nothing with one node selected and "Merge Meshes" with two. A null title means that the row
    // has no menu at all, unlike an empty entry list, which means a menu without entries.
    const Case cases[] = {
        {"Mesh - Body", {NodeId(bottle, 0)}, "Mesh Context Menu", {}},
        {"Mesh - Body", {NodeId(bottle, 0), NodeId(bottle, 1)}, "Mesh Context Menu", {"Merge Meshes"}},
        {"Front Label", {document->models[3].labels[0].id}, "Label Context Menu", {"Edit Label Options", "UV Editor", "Copy Label"}},
        {"Model - Bottle", {ModelId(*document, 0)}, "Model Context Menu", {"Hide Model"}},
        {"Model - Labelled", {ModelId(*document, 3)}, "Model Context Menu", {"Hide Model", "Convert Labels to Meshes"}},
        {"Model - Bottle", {ModelId(*document, 0), ModelId(*document, 3)}, "Model Context Menu",
         {"Hide Model", "Merge Models"}},
        {"Model - Hidden", {}, "Model Context Menu", {"Show Model"}},
        {"Glass", {}, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        document->SetSelection(c.selected, {});
        Settle();
        QStandardItem* row = FindTreeRow(*dock, QLatin1String(c.row));
        ASSERT_NE(row, nullptr);
        std::unique_ptr<QMenu> menu(dock->TreeMenu(row->index()));
        // Compares presence with presence, so a menu that appears where none is expected fails
        // just as a missing one does.
        ASSERT_EQ(menu != nullptr, c.title != nullptr);
        if (!menu)
            continue;
        EXPECT_EQ(menu->title(), QLatin1String(c.title));
        // The order of the entries is checked as well as their texts.
        EXPECT_EQ(MenuTexts(menu.get()), c.entries);
    }
}

// Each menu as the user sees it, opened by a right click on its row.
TEST_F(ObjectDockActionsTest, MenusOnTheScreen)
{
    Open(ka::testing::FixtureProject());
    ShowHost();
    // A row under a collapsed parent has no visible rectangle, and the click position is taken
    // from that rectangle.
    dock->modelTreeView->expandAll();
    // Two meshes, so that the mesh menu has an entry (an empty menu is not shown).
    for (const QStringList& rows : {QStringList{"Mesh - Body", "Mesh - 0"}, QStringList{"Front Label"},
                                    QStringList{"Model - Labelled"}}) {
        const char* row = rows.first() == QLatin1String("Mesh - Body") ? "Mesh" : rows.first() == QLatin1String("Front Label") ? "Label" : "Model";
        SCOPED_TRACE(row);
        SelectRows(rows);
        QStandardItem* item = FindTreeRow(*dock, rows.first());
        ASSERT_NE(item, nullptr);
        QStringList shown;
        // Scheduled before the menu opens, because showTreeMenu does not return until the menu is
        // closed. The timer fires inside the menu's own event loop, and without a popup the list
        // stays empty and the check after it fails.
        QTimer::singleShot(200, [&shown, row] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!popup)
                return;
            shown = MenuTexts(popup);
            ka::testing::KeepScreenshot(*popup, QStringLiteral("object-dock-menu-%1.png").arg(QLatin1String(row)));
            // Closing the popup is what lets showTreeMenu return.
            popup->close();
        });
        const QRect rect = dock->modelTreeView->visualRect(item->index());
        dock->showTreeMenu(rect.center());
        EXPECT_FALSE(shown.isEmpty());
    }
}

TEST_F(ObjectDockActionsTest, HideShowAndShowAll)
{
    Open(ka::testing::FixtureProject());
    // Set up before the first change so that it sees each signal of the test; the total is checked
    // at the end.
    QSignalSpy visibility(document.data(), &ka::Document::modelVisibilityChanged);
    EXPECT_TRUE(dock->showAllButton->isEnabled()) << "the project holds a hidden model";

    document->SetSelection({ModelId(*document, 0)}, {});
    Settle();
    ASSERT_TRUE(Choose(*dock, QStringLiteral("Model - Bottle"), QStringLiteral("Hide Model")));
    // The lowest bit of a model's flags marks it as hidden.
    EXPECT_TRUE(document->models[0].flags & 0x01);
    EXPECT_EQ(FindTreeRow(*dock, QStringLiteral("Glass"))->flags(), Qt::NoItemFlags) << "greyed";
    EXPECT_TRUE(dock->showAllButton->isEnabled());

    ASSERT_TRUE(Choose(*dock, QStringLiteral("Model - Hidden"), QStringLiteral("Show Model")));
    EXPECT_FALSE(document->models[2].flags & 0x01);
    EXPECT_TRUE(document->models[0].flags & 0x01) << "only that model";
    // Still enabled because the bottle remains hidden; the button turns off only with the last
    // hidden model.
    EXPECT_TRUE(dock->showAllButton->isEnabled());
    ASSERT_TRUE(Choose(*dock, QStringLiteral("Model - Bottle"), QStringLiteral("Show Model")));
    EXPECT_FALSE(dock->showAllButton->isEnabled()) << "no model is hidden now";

    // Setting the bits directly emits no signal and asks for no rebuild, hence the explicit
    // RebuildTree before the button is checked.
    document->models[1].flags |= 0x01;
    document->models[3].flags |= 0x01;
    dock->RebuildTree();
    EXPECT_TRUE(dock->showAllButton->isEnabled());
    dock->showAllButton->click();
    for (const ka::Model& model : document->models)
        EXPECT_FALSE(model.flags & 0x01) << model.metadata.name.toStdString();
    EXPECT_FALSE(dock->showAllButton->isEnabled());
    // Three menu choices give three signals, and Show All adds one although it brings back two
    // models: 3 + 1 = 4.
    EXPECT_EQ(visibility.count(), 4);
}

TEST_F(ObjectDockActionsTest, PrimitivesAreOneUndoStep)
{
    Open(ka::testing::FixtureProject());
    const QByteArray before = Saved();
    // Accepts the dialog with whatever values it opens with, so the checks rest on the structure
    // of the result and not on particular sizes.
    const auto answer = [](QDialog& dialog) {
        dialog.accept();
        return dialog.result();
    };
    // Nothing selected: a new model.
    prompts().AnswerDialog(answer);
    dock->primitivesButton->click();
    ASSERT_EQ(stack()->count(), 1);
    // The fixture holds five models, so the new one is the last, at index 5.
    ASSERT_EQ(document->models.size(), 6);
    EXPECT_FALSE(document->models[5].meshes.isEmpty());
    EXPECT_NE(FindTreeRow(*dock, QStringLiteral("Model - ") + document->models[5].metadata.name), nullptr);
    const QByteArray added = Saved();
    stack()->undo();
    EXPECT_TRUE(Saved() == before);
    stack()->redo();
    EXPECT_TRUE(Saved() == added);
    stack()->undo();

    // A model selected: its new node; cancelled, nothing.
    document->SetSelection({ModelId(*document, 0)}, {});
    prompts().AnswerDialog([](QDialog&) { return int(QDialog::Rejected); });
    dock->primitivesButton->click();
    // The first primitive is undone but still on the stack, so the index, not the count, shows
    // that the cancelled dialog pushed nothing.
    EXPECT_EQ(stack()->index(), 0);
    prompts().AnswerDialog(answer);
    dock->primitivesButton->click();
    EXPECT_EQ(document->models.size(), 5);
    // The bottle had two nodes; the primitive adds a third, while the number of models stays at
    // five.
    EXPECT_EQ(document->models[0].nodes.size(), 3);
    const QByteArray extended = Saved();
    stack()->undo();
    EXPECT_TRUE(Saved() == before);
    stack()->redo();
    EXPECT_TRUE(Saved() == extended);
}

} // namespace

namespace {

// A transform made before the merge still undoes onto the geometry it moved, after the merge and
// its undo: the bake is part of the merge's step.
TEST_F(ObjectDockActionsTest, MergeMeshesBakesInsideTheStep)
{
    Open(ka::testing::FixtureProject());
    const QByteArray start = Saved();
    const uint bottleRoot = NodeId(document->models[0], 0);
    // Pushing runs the command at once and hands it to the stack, which then owns it. The state
    // saved next therefore already includes the move.
    stack()->push(new ka::TransformNode(document, ka::TransformNode::Translation, {bottleRoot},
                                        {QVector3D(5, 0, 0)}, {}, false));
    const QByteArray moved = Saved();
    // The two meshes belong to different models, so the merge has a transform to reset in each.
    document->SetSelection({bottleRoot, NodeId(document->models[3], 0)}, {});
    Settle();
    ASSERT_TRUE(Choose(*dock, QStringLiteral("Mesh - Body"), QStringLiteral("Merge Meshes")));
    ASSERT_EQ(stack()->count(), 2);
    EXPECT_EQ(stack()->text(1), QStringLiteral("Merge Meshes"));
    // Two models are involved, so two resets and one merge make three children. Undoing the parent
    // takes them all back together.
    EXPECT_EQ(stack()->command(1)->childCount(), 3) << "each model's transform reset once, then the merge";
    const QByteArray merged = Saved();
    EXPECT_FALSE(merged == moved);
    // Undone one at a time: the first undo must restore the moved state exactly, because the
    // earlier transform is undone on top of that geometry next.
    stack()->undo();
    EXPECT_TRUE(Saved() == moved);
    stack()->undo();
    EXPECT_TRUE(Saved() == start);
    stack()->redo();
    stack()->redo();
    EXPECT_TRUE(Saved() == merged);
}

TEST_F(ObjectDockActionsTest, MergeModelsAsksInOrderAndLeavesShelvesOut)
{
    Open(ka::testing::FixtureProject());
    const QByteArray start = Saved();
    // The shelf is named first and the bottle last. The shelf message is shown before the merge
    // question, so Ok is queued ahead of Yes.
    document->SetSelection({ModelId(*document, 4), ModelId(*document, 1), ModelId(*document, 0)}, {});
    Settle();
    prompts().AnswerMessage(PromptButton::Ok);
    prompts().AnswerMessage(PromptButton::Yes);
    ASSERT_TRUE(Choose(*dock, QStringLiteral("Model - Bottle"), QStringLiteral("Merge Models")));
    EXPECT_EQ(Titles(), (QStringList{"Model Merge Error", "Model Merge Warning"}));
    ASSERT_EQ(stack()->count(), 1);
    // Checked by name because the merge changes which model stands at which index.
    QStringList names;
    for (const ka::Model& model : document->models)
        names.append(model.metadata.name);
    EXPECT_TRUE(names.contains(QStringLiteral("Merged Model")));
    EXPECT_FALSE(names.contains(QStringLiteral("Carton")));
    EXPECT_TRUE(names.contains(QStringLiteral("Shelf")));
    stack()->undo();
    EXPECT_TRUE(Saved() == start);

    // A shelf and one plain model: the message, and nothing merged.
    prompts().Reset();
    // Leaving the shelf out leaves one model, too few to merge, so the question does not follow
    // and a single Ok is enough.
    document->SetSelection({ModelId(*document, 4), ModelId(*document, 0)}, {});
    Settle();
    prompts().AnswerMessage(PromptButton::Ok);
    ASSERT_TRUE(Choose(*dock, QStringLiteral("Model - Bottle"), QStringLiteral("Merge Models")));
    EXPECT_EQ(Titles(), QStringList{"Model Merge Error"});
    EXPECT_EQ(stack()->index(), 0);
}

TEST_F(ObjectDockActionsTest, DisplacementAndLabelConversionAreOneStepEach)
{
    QVector<ka::Model> models = ka::testing::FixtureProject();
    Open(models);
    const QByteArray start = Saved();
    // Without high-detail faces there is nothing to merge.
    document->SetSelection({NodeId(document->models[0], 0)}, {});
    // Called directly because the menu does not list this entry while the model has no high-detail
    // faces.
    dock->mergeDisplacementMesh();
    EXPECT_EQ(stack()->count(), 0);

    document->SetSelection({ModelId(*document, 3)}, {});
    Settle();
    ASSERT_TRUE(Choose(*dock, QStringLiteral("Model - Labelled"), QStringLiteral("Convert Labels to Meshes")));
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_TRUE(document->models[3].labels.isEmpty());
    stack()->undo();
    EXPECT_TRUE(Saved() == start);

    // High-detail faces become the mesh's faces.
    ka::Mesh& tube = document->models[3].meshes[0];
    const uint detail[] = {0, 2, 1};
    tube.facesHD.SetTriangles(detail, 1);
    // Saved after the direct edit, so the later undo is compared with a project that already has
    // the high-detail faces.
    const QByteArray withDetail = Saved();
    Settle();
    ASSERT_TRUE(Choose(*dock, QStringLiteral("Model - Labelled"), QStringLiteral("Merge Displacement Mesh")));
    // One again and not two: the undone label conversion is discarded when this command is pushed.
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_TRUE(document->models[3].meshes[0].facesHD.IsEmpty());
    // The three indexes given above form a single triangle, which is now the mesh's only triangle.
    EXPECT_EQ(document->models[3].meshes[0].faces.FaceCount(3), 1);
    stack()->undo();
    EXPECT_TRUE(Saved() == withDetail);
}

TEST_F(ObjectDockActionsTest, CopyAndPasteLabels)
{
    Open(ka::testing::FixtureProject());
    // The main window's part: it saves what an outside editor holds of the label, then answers.
    QSignalSpy asked(document.data(), &ka::Document::copyPasteLabel);
    // Stands in for the window by answering at once, within the signal. A paste waits for this
    // reply before it adds the label.
    QObject::connect(document.data(), &ka::Document::copyPasteLabel, document.data(),
            [this](uint) { Q_EMIT document->copyPasteLabelSaveFinished(); });
    // A copy, not a reference: the source label is deleted further down while its name and
    // identifier are still needed.
    const ka::Label source = document->models[3].labels[0];

    // Nothing copied yet: no paste entry, and pasting does nothing.
    const uint cap = NodeId(document->models[0], 1);
    document->SetSelection({cap}, {});
    Settle();
    // False here means that the menu has no such entry, as the row itself exists and is used
    // below.
    EXPECT_FALSE(Choose(*dock, QStringLiteral("Mesh - 0"), QStringLiteral("Paste Label")));

    document->SetSelection({source.id}, {});
    Settle();
    prompts().AnswerMessage(PromptButton::Ok);
    ASSERT_TRUE(Choose(*dock, QStringLiteral("Front Label"), QStringLiteral("Copy Label")));
    EXPECT_EQ(Titles(), QStringList{"Copy Label Instructions"});
    EXPECT_EQ(prompts().Messages()[0].text,
              QStringLiteral("In the Object Editor, 'Right-Click' on the mesh on which you want to paste the label and "
                             "select 'Paste Label' from the menu."));

    const QByteArray before = Saved();
    // The "Mesh - 0" row is clicked both times, but the second selection is the root node. The
    // pasted labels follow the selection and not the clicked row, which the check of validNodes
    // below confirms.
    for (uint target : {cap, NodeId(document->models[0], 0)}) {
        document->SetSelection({target}, {});
        Settle();
        ASSERT_TRUE(Choose(*dock, QStringLiteral("Mesh - 0"), QStringLiteral("Paste Label")));
    }
    EXPECT_EQ(asked.count(), 2);
    ASSERT_EQ(document->models[0].labels.size(), 2) << "one copy pasted twice";
    for (int i = 0; i < 2; ++i) {
        const ka::Label& pasted = document->models[0].labels[i];
        EXPECT_EQ(pasted.name, source.name);
        // A pasted label needs its own identifier, since selection and deletion find labels by it.
        // The two copies must differ from each other as well.
        EXPECT_NE(pasted.id, source.id);
        EXPECT_TRUE(pasted.origin == ka::Label::Origin());
        EXPECT_EQ(pasted.validNodes, QVector<quint32>{i == 0 ? cap : NodeId(document->models[0], 0)});
    }
    EXPECT_NE(document->models[0].labels[0].id, document->models[0].labels[1].id);
    // One undo per paste, as each paste is its own command.
    stack()->undo();
    stack()->undo();
    EXPECT_TRUE(Saved() == before);

    // The source deleted: the paste still asks the window, and adds nothing.
    stack()->push(new ka::DeleteLabel(document, source.id));
    document->SetSelection({cap}, {});
    Settle();
    const int commands = stack()->count();
    // Called directly, so the result does not depend on whether the menu still offers the entry.
    dock->pasteLabel();
    EXPECT_EQ(asked.count(), 3);
    EXPECT_EQ(stack()->count(), commands);
    EXPECT_TRUE(document->models[0].labels.isEmpty());

    prompts().Reset();
    document->SetSelection({}, {});
    prompts().AnswerMessage(PromptButton::Ok);
    dock->pasteLabel();
    EXPECT_EQ(Titles(), QStringList{"Paste Label Failed"});
    EXPECT_EQ(prompts().Messages()[0].text, QStringLiteral("Paste failed as no object was selected."));
}

} // namespace

namespace {

TEST_F(ObjectDockActionsTest, SetShelfAndDuplicate)
{
    Open(ka::testing::FixtureProject());
    // A carton asks first; No keeps it a carton.
    document->SetSelection({ModelId(*document, 1)}, {});
    Settle();
    // One answer is queued, and since it is No the model must keep its carton type.
    prompts().AnswerMessage(PromptButton::No);
    dock->setShelfButton->click();
    EXPECT_EQ(Titles(), QStringList{"Set Carton Model As Shelf"});
    EXPECT_EQ(document->models[1].metadata.modelType, ka::ModelMetaData::FoldedCarton);

    // Two adjacent nodes of the shelf act on the shelf: the button clears it with its items.
    const ka::Model& shelf = document->models[4];
    // Neither node is the shelf model itself, so this checks that the button finds the shelf
    // through its parts.
    document->SetSelection({NodeId(shelf, 1), NodeId(shelf, 2)}, {});
    Settle();
    dock->setShelfButton->click();
    // This bit marks a model as a shelf; the button clears it.
    EXPECT_FALSE(document->models[4].flags & 0x02);
    bool items = false;
    for (const ka::Node& node : document->models[4].nodes)
        items = items || (!node.deleted && node.name == QLatin1String("Item0"));
    EXPECT_FALSE(items) << "the shelf's items went with it";

    // Duplicate hands the selected rows' identifiers to the window.
    QSignalSpy duplicate(document.data(), &ka::Document::duplicateModelsAndLabels);
    SelectRows({QStringLiteral("Model - Bottle"), QStringLiteral("Model - Labelled")});
    dock->dupModelButton->click();
    ASSERT_EQ(duplicate.count(), 1);
    EXPECT_EQ(duplicate[0][0].value<QVector<uint>>(), (QVector<uint>{ModelId(*document, 0), ModelId(*document, 3)}));
}

// The point editor button hands the window each selected mesh once, leaves displaced meshes out
// with a message, and asks before editing a filled flexible model.
TEST_F(ObjectDockActionsTest, PointEditorRequestsListEachMeshOnce)
{
    QVector<ka::Model> models = ka::testing::FixtureProject();
    // Giving a mesh high-detail faces is what makes it count as displaced, so the bottle's mesh 1
    // must be missing from the requests.
    models[0].meshes[1].facesHD = models[0].meshes[1].faces; // the bottle's neck is displaced
    models[3].metadata.modelType = ka::ModelMetaData::Flexible;
    models[3].metadata.interpolation = 0.5f;
    Open(models);
    const ka::Model& bottle = document->models[0];
    const uint labelId = uint(document->models[3].labels[0].id);
    struct Case
    {
        const char* name;
        QVector<uint> selection;
        std::vector<int> answers;
        QStringList titles;
        // The two lists run in parallel: entry i of models and entry i of meshes together name one
        // mesh. Both empty means that no request is expected.
        QVector<int> models;
        QVector<int> meshes;
    };
    // The bottle's meshes are 0 to 3. With 1 displaced, the whole model gives 0, 2 and 3, and
    // selecting the cap node again adds no duplicate. The cap alone gives only its first mesh, 2.
    // A label stands for its model, so the third case pairs model 3 with mesh 0 and model 0 with
    // mesh 2. A refusal drops the whole request, the bottle's mesh included.
    const Case cases[] = {
        {"whole model, its node again", {ModelId(*document, 0), NodeId(bottle, 1)}, {PromptButton::Ok},
         {"Point Editor Error"}, {0, 0, 0}, {0, 2, 3}},
        {"a node's first mesh", {NodeId(bottle, 1)}, {}, {}, {0}, {2}},
        {"flexible label's model, continued", {labelId, NodeId(bottle, 1)}, {PromptButton::Yes},
         {"Point Editor Warning"}, {3, 0}, {0, 2}},
        {"flexible, refused", {labelId, NodeId(bottle, 1)}, {PromptButton::No}, {"Point Editor Warning"}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts().Reset();
        for (int answer : c.answers)
            prompts().AnswerMessage(answer);
        document->SetSelection(c.selection, {});
        Settle();
        ASSERT_TRUE(dock->pointEditButton->isEnabled());
        // Created inside the loop so that each case counts its requests from zero.
        QSignalSpy requests(document.data(), &ka::Document::editPoints);
        dock->pointEditButton->click();
        EXPECT_EQ(Titles(), c.titles);
        if (c.models.isEmpty()) {
            EXPECT_EQ(requests.count(), 0);
            continue;
        }
        ASSERT_EQ(requests.count(), 1);
        EXPECT_EQ(requests[0][0].value<QVector<int>>(), c.models);
        EXPECT_EQ(requests[0][1].value<QVector<int>>(), c.meshes);
    }
}

} // namespace

namespace {

// Picks the mapping style in the base artwork dialog and accepts it; records whether "None" was
// offered.
void AnswerBaseArtwork(const char* radio, bool* noneOffered)
{
    ScriptedPrompts::Instance().AnswerDialog([radio, noneOffered](QDialog& dialog) {
        // Throws if the dialog is of another kind, so a wrong prompt cannot pass unnoticed.
        auto& baseArtwork = dynamic_cast<ka::BaseArtwork&>(dialog);
        *noneOffered = baseArtwork.Form().noneRadio->isEnabled();
        // The button is found by its object name, so the names passed in must match those in the
        // dialog's form.
        dialog.findChild<QRadioButton*>(QLatin1String(radio))->setChecked(true);
        dialog.accept();
        return dialog.result();
    });
}

// The base artwork remaps the texture coordinates (after asking) and adds the label, undone and
// redone as one step.
TEST_F(ObjectDockActionsTest, BaseArtworkRemapsAndLabelsAsOneStep)
{
    struct Case
    {
        const char* radio;
        // The reply to the warning about overwriting texture coordinates, not to the dialog
        // itself, which is accepted in each case.
        int answer;
        int flags;
    };
    // The label's flags depend on the mapping chosen. The planar case is refused at the warning
    // and leaves the loop early, so its 0 is not compared with anything.
    const Case cases[] = {
        {"boxRadio", PromptButton::Yes, 0x01},
        {"cylinderRadio", PromptButton::Yes, 0x05},
        {"planarRadio", PromptButton::No, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        // Each case starts from a freshly opened fixture and an empty stack, so the expected
        // counts and label indexes do not depend on the case before.
        Open(ka::testing::FixtureProject());
        stack()->clear();
        prompts().Reset();
        const QByteArray before = Saved();
        // A copy made before the remap. It keeps the old contents when the document's meshes
        // change, so it can be compared after the undo.
        const QVector<ka::Mesh> meshesBefore = document->models[0].meshes;
        document->SetSelection({ModelId(*document, 0)}, {});
        Settle();
        ASSERT_TRUE(dock->addBaseArtworkButton->isEnabled());
        // Starts as true, the opposite of what is expected, so the check also fails if the dialog
        // did not open.
        bool noneOffered = true;
        AnswerBaseArtwork(c.radio, &noneOffered);
        prompts().AnswerMessage(c.answer);
        dock->addBaseArtworkButton->click();
        EXPECT_FALSE(noneOffered) << "the fixture meshes carry no texture coordinates";
        EXPECT_EQ(Titles(), QStringList{"Model UV Overwrite Warning"});
        if (c.answer != PromptButton::Yes) {
            EXPECT_EQ(stack()->count(), 0);
            EXPECT_TRUE(Saved() == before);
            continue;
        }
        ASSERT_EQ(stack()->count(), 1);
        const ka::Model& bottle = document->models[0];
        ASSERT_EQ(bottle.labels.size(), 1);
        // The name is built from the text of the model's row, which explains the second "Model -
        // ".
        EXPECT_EQ(bottle.labels[0].name, QStringLiteral("Base Artwork - Model - Bottle"));
        EXPECT_EQ(bottle.labels[0].flags, c.flags);
        // The node refers to its base artwork by position in the model's label list; the bottle
        // had no labels, so the new one is at 0.
        EXPECT_EQ(bottle.nodes[0].baseArtworkIndex, 0);
        EXPECT_FALSE(bottle.meshes[0].textureCoords.isEmpty());
        EXPECT_FALSE(bottle.meshes[0] == meshesBefore[0]);
        const QByteArray after = Saved();
        stack()->undo();
        EXPECT_TRUE(document->models[0].meshes == meshesBefore);
        EXPECT_TRUE(Saved() == before);
        stack()->redo();
        EXPECT_TRUE(Saved() == after);
    }
}

// The UV editor opens on a mesh's base artwork; a mesh without one is offered a base artwork first.
TEST_F(ObjectDockActionsTest, UVEditorAsksForABaseArtworkFirst)
{
    Open(ka::testing::FixtureProject());
    const uint cap = NodeId(document->models[0], 1);
    document->SetSelection({cap}, {});
    Settle();
    ASSERT_TRUE(dock->uvEditButton->isEnabled());
    QSignalSpy requests(document.data(), &ka::Document::editUVs);

    // Declining the offer must end the action: no dialog, no remap and no request to open the
    // editor.
    prompts().AnswerMessage(PromptButton::No);
    dock->uvEditButton->click();
    EXPECT_EQ(Titles(), QStringList{"UV Editor Error"});
    EXPECT_EQ(requests.count(), 0);
    EXPECT_EQ(stack()->count(), 0);

    prompts().Reset();
    bool noneOffered = true;
    // The replies follow the order of the prompts: Yes to the offer, then the mapping dialog, then
    // Yes to the overwrite warning. All of this happens within the single click below.
    prompts().AnswerMessage(PromptButton::Yes);
    AnswerBaseArtwork("cylinderRadio", &noneOffered);
    prompts().AnswerMessage(PromptButton::Yes);
    dock->uvEditButton->click();
    EXPECT_EQ(Titles(), (QStringList{"UV Editor Error", "Model UV Overwrite Warning"}));
    ASSERT_EQ(requests.count(), 1);
    // The new label is added at the end of the list, so the last index is the one that the node
    // and the request must carry.
    const int label = document->models[0].labels.size() - 1;
    ASSERT_GE(label, 0);
    EXPECT_EQ(document->models[0].nodes[1].baseArtworkIndex, label);
    // The request names model 0 and mesh 2, the first mesh on the cap node, followed by the index
    // of the new label.
    EXPECT_EQ(requests[0], (QList<QVariant>{0, 2, label, -1}));

    // Now the mesh has its base artwork: straight to the editor.
    prompts().Reset();
    document->SetSelection({cap}, {});
    Settle();
    dock->uvEditButton->click();
    // No answers were queued for this click, as neither the offer nor the warning may appear a
    // second time.
    EXPECT_TRUE(Titles().isEmpty());
    ASSERT_EQ(requests.count(), 2);
    EXPECT_EQ(requests[1], (QList<QVariant>{0, 2, label, -1}));
}

} // namespace
