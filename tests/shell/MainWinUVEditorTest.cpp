/*
 * Drives a real main window to check how it opens, feeds and closes the UV editor dock. The
 * fixture builds a fresh window per test with a labelled box as model 0 and a plain box as model
 * 1, and the tests rely on that order. An editor is reached through the label row's menu, the
 * object dock's button or the document's signal, and is then read back from the window. Settings,
 * scripted prompts and the project undo stack are shared by the whole process, so they are reset
 * around the tests. Closing an editor is followed by a flush of deferred deletions before the
 * window is asked for it again.
 */
#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "common/AppGlobals.h"
#include "docks/ObjectDockWidget.h"
#include "docks/ObjectStandardItemModel.h"
#include "document/Document.h"
#include "document/commands/AddModel.h"
#include "editors/uv/UVEditor.h"
#include "editors/uv/UVPreview.h"
#include "templates/TemplateCmdStack.h"
#include "view/RenderView.h"

#include "support/ScriptedPrompts.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QToolBar>
#include <QUndoStack>

#include <memory>

namespace {

using ka::PromptButton;
using ka::testing::ScriptedPrompts;

/// Where the screenshots go when asked for (ZUNO_SCREENSHOT_DIR), for looking at the dock.
void SaveShot(QWidget* widget, const QString& name)
{
    // Unset or empty, nothing is written, so normal runs leave no files. The folder has to exist
    // already, because saving a pixmap does not create directories.
    const QString folder = qEnvironmentVariable("ZUNO_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        widget->grab().save(folder + QLatin1Char('/') + name);
}

// Owns the window under test. A skip or a failed assertion in SetUp keeps the test body from
// running, but TearDown still runs, so it has to cope with a window that was never made.
class MainWinUVEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "the editor's view needs an X display";
        // Saved placement from an earlier run would decide whether the editor floats or docks;
        // with these groups gone the first Open gives a floating editor.
        ka::AppGlobals::Settings()->remove(QStringLiteral("UVEditing"));
        ka::AppGlobals::Settings()->remove(QStringLiteral("UVEditor"));
        // The prompts object is a singleton, so answers and messages left by another test would
        // upset the message counts checked here.
        ScriptedPrompts::Instance().Reset();
        window = std::make_unique<ka::MainWin>();
        window->resize(1800, 1000);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // A carton-sized box with a label and coordinates spread over the label from x and y.
        ka::Model box = ka::testing::BoxModel(QVector3D(100, 60, 40), QVector3D(), Qt::red, Qt::white);
        ka::testing::MapAFrontLabel(box);
        int index = -1;
        window->CurrentDocument()->AddModel(box, &index);
        ka::Model plain = ka::testing::BoxModel(QVector3D(10, 10, 10), QVector3D(), Qt::red, Qt::white);
        window->CurrentDocument()->AddModel(plain, &index);
    }
    void TearDown() override
    {
        // The window goes first, so that anything written to this group while it is torn down is
        // removed by the next line too.
        window.reset();
        ka::AppGlobals::Settings()->remove(QStringLiteral("UVEditing"));
    }

    // Emits the document's own signal, so the window's handling of it is under test. The editor is
    // read straight after the emit, which requires that handling to finish before the emit
    // returns. Null means no editor is open.
    ka::UVEditor* Open(int model)
    {
        Q_EMIT window->CurrentDocument()->editUVs(model, 0, 0, -1);
        return window->CurrentUVEditor();
    }

    // The search is recursive and counts hidden docks as well, so compare the result with an
    // earlier count, not with a fixed number.
    int DockCount() const { return window->findChildren<QDockWidget*>().size(); }

    std::unique_ptr<ka::MainWin> window;
};

// Where a user looks for it with a label: the label row's context menu and the object dock's UV
// button open the editor on the mesh the label lies on, over the label's artwork. A label that
// lies on no mesh yet says so.
TEST_F(MainWinUVEditorTest, OpensOnALabelFromItsRowAndFromTheObjectDock)
{
    ka::Document& document = *window->CurrentDocument();
    ka::Model& box = document.models[0];
    const int meshIndex = 0;
    // Zero stands for "no node found", which the assertion after the loop relies on. With several
    // nodes holding the mesh, the last one wins.
    uint nodeId = 0;
    for (const ka::Node& node : box.nodes)
        if (node.meshes.contains(quint32(meshIndex)))
            nodeId = uint(node.Id());
    ASSERT_NE(nodeId, 0u);
    // box is a reference into the document, so the label is placed there directly, with no command
    // or signal involved.
    box.labels[0].origin = ka::Label::Origin(nodeId, uint(box.meshes[meshIndex].Id()), 0, 0.3f, 0.3f, 0.4f);
    const uint labelId = box.labels[0].id;

    auto* dock = window->findChild<ka::ObjectDockWidget*>(QStringLiteral("Objects"));
    ASSERT_NE(dock, nullptr);
    // Searches the tree afresh on every call, since a plain model index must not be kept across
    // model changes. The id check tells this label from another item with the same text; without a
    // match the index is invalid.
    const auto labelRow = [&] {
        for (QStandardItem* item : dock->ItemModel()->findItems(QStringLiteral("Front"), Qt::MatchExactly | Qt::MatchRecursive))
            if (item->data(ka::ObjectRole::IdRole).toUInt() == labelId)
                return item->index();
        return QModelIndex();
    };
    ASSERT_TRUE(labelRow().isValid());
    // The selection model signals only real changes. Clearing first makes the select count as one
    // even when the row was already selected.
    dock->SelectionModel()->clearSelection();
    dock->SelectionModel()->select(labelRow(), QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(document.Selection(), QVector<uint>{labelId});
    EXPECT_TRUE(dock->uvEditButton->isEnabled());

    SaveShot(dock, QStringLiteral("object-dock-label-selected.png"));
    // The caller owns the menu, and it is never shown modally; its action is triggered directly
    // instead.
    std::unique_ptr<QMenu> menu(dock->TreeMenu(labelRow()));
    ASSERT_TRUE(menu);
    menu->adjustSize();
    SaveShot(menu.get(), QStringLiteral("label-row-menu.png"));
    QAction* entry = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("UV Editor"))
            entry = action;
    ASSERT_NE(entry, nullptr) << "the label row's menu has the UV Editor";
    entry->trigger();
    ka::UVEditor* editor = window->CurrentUVEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    EXPECT_EQ(editor->CurrentModelIndex(), 0);
    EXPECT_EQ(editor->MeshIndex(), meshIndex);
    // The label's 200 × 120 mm artwork is the background.
    EXPECT_EQ(editor->BackgroundImage().size(), QSize(2048, 1228));
    // Renders the view now and drops the image, so the screenshot that follows has drawn content.
    editor->Preview()->grabFramebuffer();
    SaveShot(editor, QStringLiteral("uv-editor-on-label.png"));
    editor->RevertAndClose();
    // Deferred deletions normally wait for an event loop, which the test body does not return to,
    // so they are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->CurrentUVEditor(), nullptr);

    // The dock's UV button does the same with the label row selected.
    dock->SelectionModel()->clearSelection();
    dock->SelectionModel()->select(labelRow(), QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(dock->uvEditButton->isEnabled());
    QTest::mouseClick(dock->uvEditButton, Qt::LeftButton);
    editor = window->CurrentUVEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->MeshIndex(), meshIndex);
    editor->RevertAndClose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Not placed on any mesh: the reason, and no editor.
    document.models[0].labels[0].origin = ka::Label::Origin();
    dock->SelectionModel()->clearSelection();
    dock->SelectionModel()->select(labelRow(), QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(document.Selection(), QVector<uint>{labelId});
    ASSERT_TRUE(dock->uvEditButton->isEnabled());
    // The answer has to be queued before the click, because the message box is raised while the
    // click is being handled.
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    QTest::mouseClick(dock->uvEditButton, Qt::LeftButton);
    EXPECT_EQ(window->CurrentUVEditor(), nullptr);
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("UV Editor Error"));
}

TEST_F(MainWinUVEditorTest, OpensFloatingOrTabbedAndKeepsNoFailedEditor)
{
    // Taken before the first Open, as the baseline for both later counts: one more with an editor
    // open, the same again after the failed open.
    const int docks = DockCount();
    ka::UVEditor* floating = Open(0);
    ASSERT_NE(floating, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(floating));
    EXPECT_TRUE(floating->isFloating());
    EXPECT_EQ(floating->windowTitle(), QStringLiteral("UV Editor"));
    // The 200 × 120 artwork scaled to 2048 wide: 2048 × 120 / 200 = 1228.8, cut down to 1228.
    EXPECT_EQ(floating->BackgroundImage().size(), QSize(2048, 1228));
    floating->Preview()->grabFramebuffer();
    SaveShot(floating, QStringLiteral("uv-editor-floating.png"));
    EXPECT_EQ(DockCount(), docks + 1);
    // Select All of the window selects the editor's points, not the document's objects.
    window->Form().actionSelect_All->trigger();
    EXPECT_EQ(floating->Preview()->renderer.SelectedPoints().size(), floating->Preview()->UVPositions().size());
    EXPECT_TRUE(window->CurrentDocument()->selection.isEmpty());

    // A mesh without coordinates: the error box, and neither a new editor nor the old one stays.
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    EXPECT_EQ(Open(1), nullptr);
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("UV Editor Error"));
    // Back at the baseline, so the first editor is gone as well and floating must not be used
    // below.
    EXPECT_EQ(DockCount(), docks);

    // Left docked beside a dock that has tab siblings: it opens tabbed with them.
    QSettings& settings = *ka::AppGlobals::Settings();
    settings.setValue(QStringLiteral("UVEditing/isFloating"), false);
    // 2 is the value of Qt::RightDockWidgetArea, the area searched below.
    settings.setValue(QStringLiteral("UVEditing/lastDockWidgetArea"), 2);
    QDockWidget* target = nullptr;
    // Whether such a dock exists is all that matters. Without one the tabbed part cannot be
    // checked, and the test ends as skipped after the checks above have run.
    for (QDockWidget* dock : window->findChildren<QDockWidget*>())
        if (dock->isVisible() && window->dockWidgetArea(dock) == Qt::RightDockWidgetArea
            && !window->tabifiedDockWidgets(dock).isEmpty()) {
            target = dock;
            break;
        }
    if (!target)
        GTEST_SKIP() << "no tabbed dock in the right area of this window layout";
    ka::UVEditor* docked = Open(0);
    ASSERT_NE(docked, nullptr);
    EXPECT_FALSE(docked->isFloating());
    EXPECT_FALSE(window->tabifiedDockWidgets(docked).isEmpty());
    docked->raise();
    // Lets the event loop carry out the raise and layout before the picture is taken.
    QTest::qWait(50);
    docked->Preview()->grabFramebuffer();
    SaveShot(window.get(), QStringLiteral("uv-editor-docked.png"));

    // Closed by the title bar it remembers where it was, and the window lets it go.
    docked->close();
    QTest::qWait(10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->CurrentUVEditor(), nullptr);
    // Closing has to leave the placement at the values set before opening: not floating, area 2.
    EXPECT_FALSE(settings.value(QStringLiteral("UVEditing/isFloating")).toBool());
    EXPECT_EQ(settings.value(QStringLiteral("UVEditing/lastDockWidgetArea")).toInt(), 2);
}

TEST_F(MainWinUVEditorTest, RemovingTheEditedModelClosesTheEditor)
{
    ka::UVEditor* editor = Open(0);
    ASSERT_NE(editor, nullptr);
    window->CurrentDocument()->RemoveModel(0);
    // After this the editor pointer may dangle, so the window is asked instead.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->CurrentUVEditor(), nullptr);
}

} // namespace

namespace {

// The point editor's edits and selection reach an open UV editor through the window.
TEST_F(MainWinUVEditorTest, PointEditorChangesAndSelectionReachTheUVEditor)
{
    ka::UVEditor* editor = Open(0);
    ASSERT_NE(editor, nullptr);
    ka::Mesh& mesh = window->CurrentDocument()->models[0].meshes[0];
    // Writes to the document's mesh without any notification. The inequality below shows that the
    // editor works on a separate copy, so the later equality can only come from the slot call.
    mesh.vertices[0] += QVector3D(5, 0, 0);
    mesh.textureCoords[0][0] = QVector3D(0.25f, 0.75f, 0);
    ASSERT_NE(editor->WorkingMesh().textureCoords[0][0], mesh.textureCoords[0][0]);
    // The slot is found by name and argument types at run time. Renaming it still compiles, but
    // the call then returns false and the assertion fails.
    ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "externalPointEditorChangedMesh", Q_ARG(int, 0), Q_ARG(int, 0)));
    EXPECT_EQ(editor->WorkingMesh().vertices[0], mesh.vertices[0]);
    EXPECT_EQ(editor->WorkingMesh().textureCoords[0][0], mesh.textureCoords[0][0]);

    // Faces chosen in the point editor switch the UV editor to face picking only while it follows.
    editor->selectButton->setChecked(true);
    // Both calls below pass the same arguments, so the checkbox alone accounts for the different
    // outcome.
    editor->pointEditorSelectionCheckBox->setChecked(false);
    ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "pointEditorSelectionChanged",
                                          Q_ARG(QVector<int>, QVector<int>{0}), Q_ARG(int, 2)));
    EXPECT_FALSE(editor->selectTriButton->isChecked());
    editor->pointEditorSelectionCheckBox->setChecked(true);
    ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "pointEditorSelectionChanged",
                                          Q_ARG(QVector<int>, QVector<int>{0}), Q_ARG(int, 2)));
    EXPECT_TRUE(editor->selectTriButton->isChecked());
}

// While the editor is shown, Undo and Redo step its own stack alone, wherever the focus is; the
// project's steps behind it stay where they are.
TEST_F(MainWinUVEditorTest, UndoAndRedoStepTheShownEditorAlone)
{
    // This stack belongs to the application, not the window. It is cleared here so indexes start
    // at 0, and again at the end because its commands were built with this window's document.
    QUndoStack* project = ka::AppGlobals::UndoStack();
    project->clear();
    // Pushing hands the command to the stack and runs it at once, so the project index stands at 2
    // and the model count is taken afterwards.
    for (int i = 0; i < 2; ++i)
        project->push(new ka::AddModel(window->CurrentDocument(),
                                       ka::testing::BoxModel(QVector3D(10, 10, 10), QVector3D(), Qt::red, Qt::white)));
    const int models = window->CurrentDocument()->models.size();
    ka::UVEditor* editor = Open(0);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    // Gives the rotations points to act on. The two rotations put the editor's own index at 2.
    editor->Preview()->SelectAll();
    editor->on_rotateLeft90Button_clicked();
    editor->on_rotateLeft90Button_clicked();
    QUndoStack* own = editor->CommandStack()->Stack();
    ASSERT_EQ(own->index(), 2);

    // The floating editor is a window of its own, so the main window is activated for its view to
    // hold the focus. Keys then start outside the editor.
    QApplication::setActiveWindow(window.get());
    window->View()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), window->View());
    // From here the editor's index goes 2, 1 by key, 0 by the toolbar button, then 1 by redo,
    // while the project's stays at 2.
    QTest::keyClick(window->View(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(own->index(), 1);
    EXPECT_EQ(project->index(), 2);
    QAction* undo = window->findChild<QAction*>(QStringLiteral("actionUndo"));
    ASSERT_NE(undo, nullptr);
    QTest::mouseClick(window->Form().toolBar->widgetForAction(undo), Qt::LeftButton);
    EXPECT_EQ(own->index(), 0);
    EXPECT_EQ(project->index(), 2);
    QTest::keyClick(window->View(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(own->index(), 1);
    EXPECT_EQ(project->index(), 2);
    EXPECT_EQ(window->CurrentDocument()->models.size(), models);
    editor->RevertAndClose();
    project->clear();
}

} // namespace
