/*
 * Drives a real main window through opening, using and closing its point editor, with settings and
 * message boxes under the tests' control. An editor is opened by emitting the document's
 * editPoints signal and is then looked up among the window's children. Prompts are answered from
 * the ScriptedPrompts queue, so an answer has to be queued before the call that raises its
 * question. Two undo stacks are in play, the document's and the editor's own, and the key tests
 * tell them apart by their indices. Settings and the ScriptedPrompts instance are shared by the
 * tests, so the fixture resets them around each one.
 */
#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "common/AppGlobals.h"
#include "document/Document.h"
#include "document/commands/AddModel.h"
#include "editors/points/PointEditor.h"
#include "editors/points/PointEditorCommands.h"
#include "editors/points/PointEditorPreview.h"
#include "model/core/Exception.h"
#include "templates/TemplateCmdStack.h"

#include "docks/CartonDockFixtures.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QSettings>
#include <QTest>
#include <QUndoStack>

#include <memory>

namespace {

using ka::PromptButton;
using ka::testing::ScriptedPrompts;

// Gives each test a shown window whose document holds one box as model 0, with no stored editor
// placement.
class MainWinPointEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before the window exists, so neither the window nor an editor can pick up a
        // placement left by an earlier test. QSettings::remove on a group name also drops the keys
        // below it, such as PointEditing/isFloating.
        ka::AppGlobals::Settings()->remove(QStringLiteral("PointEditing"));
        ka::AppGlobals::Settings()->remove(QStringLiteral("PointEditor"));
        ScriptedPrompts::Instance().Reset();
        window = std::make_unique<ka::MainWin>();
        window->resize(1800, 1000);
        window->show();
        // A failed assertion here skips the test body, but TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        int index = -1;
        window->CurrentDocument()->AddModel(
            ka::testing::BoxModel(QVector3D(100, 60, 40), QVector3D(), Qt::red, Qt::white), &index);
    }
    void TearDown() override
    {
        // The window goes before the settings are cleared, so anything stored while it closes is
        // removed too.
        window.reset();
        ka::AppGlobals::Settings()->remove(QStringLiteral("PointEditing"));
    }

    // Opens mesh 0 of model 0. The lookup follows the signal at once, so it relies on the editor
    // being created before the emit returns. With no editor the result is null, and callers have
    // to assert on it before using it.
    ka::PointEditor* OpenEditor()
    {
        Q_EMIT window->CurrentDocument()->editPoints({0}, {0});
        auto* editor = window->findChild<ka::PointEditor*>();
        EXPECT_NE(editor, nullptr);
        if (editor) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(editor));
        }
        return editor;
    }

    // Sends the press to the main window itself, not to the focused widget, so the tests exercise
    // the window's own forwarding. sendEvent is synchronous and takes no ownership, which is why
    // the event can live on the stack.
    void Key(int key, Qt::KeyboardModifiers modifiers)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(window.get(), &press);
    }

    std::unique_ptr<ka::MainWin> window;
};

TEST_F(MainWinPointEditorTest, OpensFloatingOrTabbedBesideTheStoredAreasDock)
{
    ka::PointEditor* floating = OpenEditor();
    ASSERT_NE(floating, nullptr);
    EXPECT_TRUE(floating->isFloating());
    EXPECT_TRUE(floating->isVisible());
    EXPECT_EQ(floating->Records().size(), 1);
    EXPECT_TRUE(window->isWindowModified());
    ka::testing::KeepScreenshot(*floating, QStringLiteral("floating.png"));

    // Stored: docked at the right. Another visible dock there takes the editor as a tab.
    QDockWidget* beside = nullptr;
    for (QDockWidget* dock : window->findChildren<QDockWidget*>())
        if (dock != floating && dock->isVisible() && !dock->isFloating()
            && window->dockWidgetArea(dock) == Qt::RightDockWidgetArea)
            beside = dock;
    // Without such a dock the editor would have nothing to share a tab with, and the check on
    // tabified docks below could not hold.
    ASSERT_NE(beside, nullptr) << "the default layout has a visible dock at the right";
    // Written after the first editor has opened floating, so these values act on the second
    // opening only.
    ka::AppGlobals::Settings()->setValue(QStringLiteral("PointEditing/isFloating"), false);
    ka::AppGlobals::Settings()->setValue(QStringLiteral("PointEditing/lastDockWidgetArea"), int(Qt::RightDockWidgetArea));
    // From here on the pointer named floating must not be used: opening again deletes the editor
    // it refers to.
    ka::PointEditor* tabbed = OpenEditor();
    ASSERT_NE(tabbed, nullptr);
    EXPECT_EQ(window->findChildren<ka::PointEditor*>().size(), 1) << "the earlier editor is deleted";
    EXPECT_FALSE(tabbed->isFloating());
    EXPECT_FALSE(window->tabifiedDockWidgets(tabbed).isEmpty());
    EXPECT_EQ(window->dockWidgetArea(tabbed), Qt::RightDockWidgetArea);
    QCoreApplication::processEvents();
    ka::testing::KeepScreenshot(*window, QStringLiteral("tabbed.png"));
}

TEST_F(MainWinPointEditorTest, KeysAndViewPresetsGoToTheShownEditor)
{
    QUndoStack* documentStack = ka::AppGlobals::UndoStack();
    ASSERT_NE(documentStack, nullptr);
    // Clearing and then pushing leaves exactly one undoable step, so an undo that reached the
    // wrong stack would show in the index.
    documentStack->clear();
    documentStack->push(new ka::AddModel(window->CurrentDocument(),
                                         ka::testing::BoxModel(QVector3D(10, 10, 10), QVector3D(), Qt::red, Qt::white)));
    ka::PointEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    QUndoStack* editorStack = editor->CommandStack()->Stack();
    editor->CommandStack()->Push(new ka::HideFacesCmd(QStringLiteral("Hide Faces"), editor, {0}, {}, 0));
    editor->CommandStack()->Push(new ka::HideFacesCmd(QStringLiteral("Hide Faces"), editor, {1}, {0}, 0));
    // Two separate steps are needed: undo then has to give 1 and redo 2. Had the commands merged,
    // the index would be 1 already.
    ASSERT_EQ(editorStack->index(), 2);
    const int documentIndex = documentStack->index();

    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editorStack->index(), 1);
    EXPECT_EQ(documentStack->index(), documentIndex);
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(editorStack->index(), 2);
    Key(Qt::Key_A, Qt::ControlModifier);
    // The selection is compared with the vertex count of the mesh in the document, with both hide
    // commands applied.
    EXPECT_EQ(editor->Preview()->renderer.SelectedPointIndices().size(),
              window->CurrentDocument()->models[0].meshes[0].vertices.size());

    // Kept to show that the presets turn the editor's preview and leave the document's camera
    // alone.
    const float pitch = window->CurrentDocument()->cameraPitch;
    window->Form().actionTop->trigger();
    EXPECT_EQ(editor->Preview()->rotationX, 90.0f);
    EXPECT_EQ(editor->Preview()->rotationY, 0.0f);
    window->Form().actionRight->trigger();
    EXPECT_EQ(editor->Preview()->rotationY, 270.0f);
    EXPECT_EQ(window->CurrentDocument()->cameraPitch, pitch);

    // A hidden editor takes nothing: the document's stack undoes.
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes);
    editor->on_cancelButton_clicked();
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(documentStack->index(), documentIndex - 1);
    // The stack belongs to AppGlobals and not to the window, so its commands are dropped here
    // instead of reaching the next test.
    documentStack->clear();
}

TEST_F(MainWinPointEditorTest, NewProjectAsksTheEditorsCancelFirst)
{
    ka::PointEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    // A QPointer turns null when its object is destroyed, so it can still be checked after the
    // editor is gone.
    QPointer<ka::PointEditor> watched(editor);
    // An edit of the editor's: its Cancel asks (without one it would close unasked).
    editor->CommandStack()->Push(new ka::HideFacesCmd(QStringLiteral("Hide Faces"), editor, {0}, {}, 0));
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Discard); // the project's unsaved changes
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::No);  // the editor's Cancel
    window->Form().actionNew->trigger();
    const auto& messages = ScriptedPrompts::Instance().Messages();
    // Answers are used in the order queued: the project question comes first, then the editor's.
    // The No does not save the editor, as the checks below show.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].title, "New Project");
    EXPECT_EQ(messages[1].title, "Cancel Warning");
    EXPECT_TRUE(watched.isNull()) << "the editor goes with the old document in any case";
    EXPECT_TRUE(window->CurrentDocument()->models.isEmpty());
}

TEST_F(MainWinPointEditorTest, DeletingAnEditedObjectAsksFirst)
{
    ka::PointEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    const QSharedPointer<ka::Document> document = window->CurrentDocument();
    // The selection holds model ids, not positions in the models list.
    document->selection = {uint(document->models[0].Id())};
    // One answer is queued per call: No keeps the editor open and returns false, Yes closes it and
    // returns true. No edit was pushed, so the editor adds no question of its own and the total
    // stays at two messages.
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::No);
    EXPECT_FALSE(window->ConfirmDeleteOpenInEditors());
    EXPECT_TRUE(editor->isVisible());
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes);
    EXPECT_TRUE(window->ConfirmDeleteOpenInEditors());
    EXPECT_FALSE(editor->isVisible());
    const auto& messages = ScriptedPrompts::Instance().Messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].title, "Deletion Warning");
    document->selection.clear();
}

} // namespace

namespace {

// The user's road: a model imported through the main window and a folded carton, each opened in
// the editor; screenshots of both for a person to look at (ZUNO_TEST_ARTIFACTS).
TEST_F(MainWinPointEditorTest, EditsAnImportedModelAndACarton)
{
    // A tetrahedron with its right-angled corner at the origin and edges of 60 along the axes. OBJ
    // indices start at 1, and the faces are wound to point outwards: "f 1 3 2" has its normal
    // along negative z.
    const QString path = ka::testing::WriteTempFile(
        QStringLiteral("tetra.obj"),
        "v 0 0 0\nv 60 0 0\nv 0 60 0\nv 0 0 60\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n");
    const QSharedPointer<ka::Document> document = window->CurrentDocument();
    const int before = document->models.size();
    // The window's own import task reads the file (the import dialog's questions are its tests').
    const ka::MainWin::ModelSerialiseResult imported = ka::MainWin::ImportModelTask(path, 0);
    ASSERT_TRUE(imported.model) << (imported.error ? imported.error->Message().toStdString() : std::string());
    int added = -1;
    // The import task only returns a model; the document grows with this call. The box from SetUp
    // makes the earlier count 1, so the new model sits at index 1, the value passed to editPoints.
    document->AddModel(*imported.model, &added);
    ASSERT_EQ(document->models.size(), before + 1);
    Q_EMIT document->editPoints({before}, {0});
    ka::PointEditor* editor = window->findChild<ka::PointEditor*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    EXPECT_EQ(editor->Records().size(), 1);
    editor->solidButton->click();
    editor->Preview()->SelectAll();
    QCoreApplication::processEvents();
    ka::testing::KeepScreenshot(*editor, QStringLiteral("imported.png"));

    int carton = -1;
    document->AddModel(ka::testing::FoldedCartonModel(), &carton);
    // The two lists run in parallel, one entry per mesh. A carton at index 2 with three meshes
    // gives models {2, 2, 2} and meshes {0, 1, 2}.
    QVector<int> models;
    QVector<int> meshes;
    for (int m = 0; m < document->models[carton].meshes.size(); ++m) {
        models.append(carton);
        meshes.append(m);
    }
    ka::AppGlobals::Settings()->setValue(QStringLiteral("PointEditing/isFloating"), false);
    Q_EMIT document->editPoints(models, meshes);
    // Looked up again because the second opening replaces the editor, and the old pointer must not
    // be used.
    editor = window->findChild<ka::PointEditor*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Records().size(), meshes.size());
    EXPECT_FALSE(editor->isFloating());
    editor->solidButton->click();
    QCoreApplication::processEvents();
    ka::testing::KeepScreenshot(*window, QStringLiteral("carton-tabbed.png"));
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes);
    editor->on_cancelButton_clicked();
    EXPECT_FALSE(editor->isVisible());
}

} // namespace
