#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "carton/engine/CartonFold.h"
#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "docks/CartonDockFixtures.h"
#include "docks/CartonDockWidget.h"
#include "docks/CartonFoldWidget.h"
#include "docks/ObjectDockFixtures.h"
#include "docks/TemplateDockWidget.h"
#include "docks/TransformDockWidget.h"
#include "document/Document.h"
#include "editors/points/PointEditor.h"
#include "editors/points/PointEditorCommands.h"
#include "templates/TemplateCmdStack.h"
#include "view/RenderView.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <ostream>

namespace {

using ka::testing::ScriptedPrompts;

class MainWinPackDocksTest : public ::testing::Test
{
protected:
    void SetUp() override { Clear(); }
    void TearDown() override
    {
        Clear();
        ka::AppGlobals::UndoStack()->clear();
    }
    static void Clear()
    {
        for (const char* group : {"MainWin", "Preferences", "CartonDockWidget"})
            ka::AppGlobals::Settings()->remove(QLatin1String(group));
    }
    /// The window with the saved project opened through its Open command.
    std::unique_ptr<ka::MainWin> OpenWindow(const QVector<ka::Model>& models, const QString& name)
    {
        const QString path = ka::testing::MakeTempFolder(name) + QStringLiteral("/") + name + QStringLiteral(".zun");
        {
            ka::Document saved(false);
            saved.models = models;
            saved.Save(path, true, 4);
        }
        auto window = std::make_unique<ka::MainWin>();
        window->resize(1400, 900);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ScriptedPrompts::Instance().AnswerFiles({path});
        window->Form().actionOpen->trigger();
        return window;
    }
};

TEST_F(MainWinPackDocksTest, TheTransformDockFollowsTheToolsAndTheOpenProject)
{
    auto window = OpenWindow(ka::testing::FixtureProject(), QStringLiteral("transform"));
    auto* dock = window->findChild<ka::TransformDockWidget*>(QStringLiteral("Tranformation"));
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Transform"));
    EXPECT_EQ(window->dockWidgetArea(dock), Qt::RightDockWidgetArea);
    EXPECT_TRUE(dock->translateGroup->isHidden());

    const QSharedPointer<ka::Document> document = window->CurrentDocument();
    ASSERT_EQ(document->models.size(), 5);
    const uint bottle = uint(document->models[0].Id());
    document->SetSelection({bottle}, document->IdsBelow(bottle));
    EXPECT_EQ(dock->xBoundsLabel->text(), QStringLiteral("10.00 mm"));

    // The tool bar's group chooses the panel.
    window->Form().actionScale->trigger();
    EXPECT_FALSE(dock->scaleGroup->isHidden());
    EXPECT_TRUE(dock->translateGroup->isHidden());
    window->Form().actionTransform->trigger();
    EXPECT_FALSE(dock->translateGroup->isHidden());
    EXPECT_TRUE(dock->scaleGroup->isHidden());
    window->Form().actionSelect->trigger();
    EXPECT_TRUE(dock->translateGroup->isHidden());

    window->Form().actionTransform->trigger();
    dock->transXSpinBox->setFocus();
    dock->transXSpinBox->selectAll();
    QTest::keyClicks(dock->transXSpinBox, QStringLiteral("25"));
    QTest::keyClick(dock->transXSpinBox, Qt::Key_Return);
    const ka::Model& model = document->models[0];
    EXPECT_FLOAT_EQ(model.nodes[model.rootNode].m_translation.x(), 25.0f);
    auto* undo = window->findChild<QAction*>(QStringLiteral("actionUndo"));
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(undo->isEnabled());
    QTest::qWait(30);
    ka::testing::KeepScreenshot(*window, QStringLiteral("main-window-transform.png"));
    undo->trigger();
    EXPECT_FLOAT_EQ(model.nodes[model.rootNode].m_translation.x(), 0.0f);
    QTRY_COMPARE(dock->transXSpinBox->value(), 0.0);

    // A new project hands the dock its empty document.
    window->setWindowModified(false);
    window->Form().actionNew->trigger();
    EXPECT_TRUE(dock->CurrentSelection().isEmpty());
    EXPECT_EQ(dock->xBoundsLabel->text(), QStringLiteral("0.00 mm"));
}

TEST_F(MainWinPackDocksTest, TheCartonDockFoldsAndConvertsThroughTheWindow)
{
    auto window = OpenWindow({ka::testing::FoldedCartonModel(), ka::testing::BottleModel()}, QStringLiteral("carton"));
    ka::CartonDockWidget* dock = window->CartonDock();
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->objectName(), QStringLiteral("Carton Options"));
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Carton Options"));
    EXPECT_FALSE(dock->isVisible()) << "created hidden";
    dock->toggleViewAction()->trigger();
    EXPECT_TRUE(dock->isVisible());

    const QSharedPointer<ka::Document> document = window->CurrentDocument();
    ASSERT_EQ(document->models.size(), 2);
    const uint carton = uint(document->models[0].Id());
    document->SetSelection({carton}, document->IdsBelow(carton));
    ASSERT_EQ(dock->RowWidgets().size(), 3) << "the saved carton's folds";
    EXPECT_TRUE(dock->cartonFrame->isEnabled());

    QAbstractSpinBox* angle = dock->RowWidgets()[1]->angleSpinBox;
    angle->setFocus();
    angle->selectAll();
    QTest::keyClicks(angle, QStringLiteral("90"));
    QTest::keyClick(angle, Qt::Key_Return);
    auto* undo = window->findChild<QAction*>(QStringLiteral("actionUndo"));
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->text(), QStringLiteral("&Undo Set Fold Angle"));
    QTest::qWait(30);
    ka::testing::KeepScreenshot(*window, QStringLiteral("main-window-carton.png"));
    undo->trigger();
    EXPECT_DOUBLE_EQ(dock->RowWidgets()[1]->angleSpinBox->value(), 0.0);

    // Cancel changes nothing; OK converts, undoably.
    const int steps = ka::AppGlobals::UndoStack()->count();
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Cancel);
    QTest::mouseClick(dock->cartonToMeshButton, Qt::LeftButton);
    EXPECT_EQ(document->models[0].metadata.modelType, ka::ModelMetaData::FoldedCarton);
    EXPECT_EQ(ka::AppGlobals::UndoStack()->count(), steps);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    QTest::mouseClick(dock->cartonToMeshButton, Qt::LeftButton);
    QTRY_VERIFY(document->models[0].metadata.modelType != ka::ModelMetaData::FoldedCarton);
}

TEST_F(MainWinPackDocksTest, UndoKeysReachTheProjectFromADockFieldOnceItsEditIsCommitted)
{
    auto window = OpenWindow({ka::testing::FoldedCartonModel()}, QStringLiteral("foldkeys"));
    ka::CartonDockWidget* dock = window->CartonDock();
    dock->toggleViewAction()->trigger();
    const QSharedPointer<ka::Document> document = window->CurrentDocument();
    const uint carton = uint(document->models[0].Id());
    document->SetSelection({carton}, document->IdsBelow(carton));
    ASSERT_EQ(dock->RowWidgets().size(), 3);
    QApplication::setActiveWindow(window.get());
    ASSERT_EQ(QApplication::activeWindow(), window.get());

    // The menu shows the keys.
    auto* undo = window->findChild<QAction*>(QStringLiteral("actionUndo"));
    auto* redo = window->findChild<QAction*>(QStringLiteral("actionRedo"));
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    EXPECT_EQ(undo->shortcut(), QKeySequence(QKeySequence::Undo));
    EXPECT_EQ(redo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_TRUE(window->Form().menuEdit->actions().contains(undo));

    QAbstractSpinBox* angle = dock->RowWidgets()[1]->angleSpinBox;
    const QString before = angle->text();
    QUndoStack* stack = ka::AppGlobals::UndoStack();
    const int index = stack->index();
    angle->setFocus();
    angle->selectAll();
    QTest::keyClicks(angle, QStringLiteral("75"));
    // Not yet committed: the key undoes the typing in the field, the project is untouched.
    QTest::keyClick(angle, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(angle->text(), before);
    EXPECT_EQ(stack->index(), index);
    angle->selectAll();
    QTest::keyClicks(angle, QStringLiteral("75"));
    QTest::keyClick(angle, Qt::Key_Return);
    ASSERT_EQ(stack->index(), index + 1);
    EXPECT_EQ(undo->text(), QStringLiteral("&Undo Set Fold Angle"));
    ASSERT_EQ(QApplication::focusWidget(), angle);

    QTest::keyClick(angle, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(stack->index(), index) << "the fold goes back";
    EXPECT_EQ(angle->text(), before);
    QTest::keyClick(angle, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(stack->index(), index + 1);
    EXPECT_DOUBLE_EQ(dock->RowWidgets()[1]->angleSpinBox->value(), 75.0);
    window->Form().menuEdit->popup(window->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->Form().menuEdit));
    ka::testing::KeepScreenshot(*window->Form().menuEdit, QStringLiteral("edit-menu-keys.png"));
    window->Form().menuEdit->hide();
}

// What the steps of the project below change: the models, the labels and the carton's folds.
struct ProjectState
{
    int models = 0;
    int labels = 0;
    QVector<float> folds;
    bool operator==(const ProjectState& other) const
    {
        return models == other.models && labels == other.labels && folds == other.folds;
    }
    bool operator!=(const ProjectState& other) const { return !(*this == other); }
};

std::ostream& operator<<(std::ostream& out, const ProjectState& state)
{
    out << state.models << " models, " << state.labels << " labels, folds";
    for (float angle : state.folds)
        out << ' ' << angle;
    return out;
}

ProjectState StateOf(const ka::Document& document)
{
    ProjectState state;
    state.models = document.models.size();
    state.labels = document.LabelCount();
    if (!document.models.isEmpty())
        for (const ka::CartonFoldEntry& fold : ka::CartonFoldEntries(document.models[0]))
            state.folds.append(fold.angle);
    return state;
}

// A one-page PDF of 200 x 100 points, written by the toolkit's own PDF writer.
QString ArtworkPdf(const QTemporaryDir& folder)
{
    const QString path = folder.filePath(QStringLiteral("art.pdf"));
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(200, 100), QPageSize::Point));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, writer.width() / 2, writer.height()), Qt::blue);
    return path;
}

// A project as its user has it: a carton, then a pillow bag added from the template library, three
// folds typed into the carton dock and artwork placed on the bag. Each way of asking for an undo
// takes back the last step alone, each redo brings back one.
TEST_F(MainWinPackDocksTest, EveryUndoAndRedoMovesTheProjectByOneStep)
{
    ka::AppGlobals::Settings()->setValue(QStringLiteral("MainWin/ArtworkRendererType"), 1);
    ASSERT_GT(ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated")), 0);
    auto window = OpenWindow({ka::testing::FoldedCartonModel()}, QStringLiteral("steps"));
    const QSharedPointer<ka::Document> document = window->CurrentDocument();
    QUndoStack* stack = ka::AppGlobals::UndoStack();
    QApplication::setActiveWindow(window.get());
    QVector<ProjectState> states{StateOf(*document)};

    // Add Model to Scene from the template library.
    auto* library = window->findChild<ka::TemplateDockWidget*>();
    ASSERT_NE(library, nullptr);
    auto* templates = library->findChild<QListWidget*>(QStringLiteral("templateListWidget"));
    ASSERT_NE(templates, nullptr);
    const QList<QListWidgetItem*> pillow = templates->findItems(QStringLiteral("Pillow"), Qt::MatchExactly);
    ASSERT_EQ(pillow.size(), 1);
    templates->setCurrentItem(pillow.first());
    bool added = false;
    QTimer::singleShot(0, [&added] {
        QDialog* dialog = nullptr;
        for (int wait = 0; !dialog && wait < 500; ++wait) {
            QTest::qWait(10);
            dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        }
        for (QPushButton* button : dialog ? dialog->findChildren<QPushButton*>() : QList<QPushButton*>())
            if (button->text().trimmed() == QLatin1String("Add Model to Scene")) {
                button->click();
                added = true;
                return;
            }
        if (dialog)
            dialog->reject();
    });
    Q_EMIT templates->itemDoubleClicked(pillow.first());
    ASSERT_TRUE(added);
    ASSERT_EQ(document->models.size(), 2);
    states.append(StateOf(*document));

    // Three folds, one after the other.
    ka::CartonDockWidget* dock = window->CartonDock();
    dock->toggleViewAction()->trigger();
    const uint carton = uint(document->models[0].Id());
    document->SetSelection({carton}, document->IdsBelow(carton));
    ASSERT_EQ(dock->RowWidgets().size(), 3);
    const QStringList angles{QStringLiteral("90"), QStringLiteral("45"), QStringLiteral("60")};
    for (int row = 0; row < 3; ++row) {
        QAbstractSpinBox* angle = dock->RowWidgets()[row]->angleSpinBox;
        angle->setFocus();
        angle->selectAll();
        QTest::keyClicks(angle, angles[row]);
        QTest::keyClick(angle, Qt::Key_Return);
        states.append(StateOf(*document));
        ASSERT_NE(states.last(), states[states.size() - 2]) << "fold " << row;
    }

    // Artwork placed on the bag.
    QTemporaryDir folder;
    const uint bag = uint(document->models[1].Id());
    document->SetSelection({bag}, document->IdsBelow(bag));
    ScriptedPrompts::Instance().AnswerFiles({ArtworkPdf(folder)});
    window->Form().actionOpeninIllustrator->trigger();
    states.append(StateOf(*document));
    ASSERT_EQ(states.last().labels, states[states.size() - 2].labels + 1);
    ASSERT_EQ(stack->count(), states.size() - 1) << "one step each";
    ASSERT_EQ(stack->index(), stack->count());

    QAction* undo = window->findChild<QAction*>(QStringLiteral("actionUndo"));
    QAction* redo = window->findChild<QAction*>(QStringLiteral("actionRedo"));
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    QMenu* edit = window->Form().menuEdit;
    const auto fromMenu = [&](QAction* action) {
        edit->popup(window->mapToGlobal(QPoint(10, 10)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(edit));
        ASSERT_TRUE(action->isEnabled());
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->actionGeometry(action).center());
        edit->hide();
    };
    const auto fromToolBar = [&](QAction* action) {
        QWidget* button = window->Form().toolBar->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    };
    // The carton's fold field, with the carton selected (the dock's rows follow the selection).
    const auto field = [&]() -> QWidget* {
        document->SetSelection({carton}, document->IdsBelow(carton));
        return dock->RowWidgets().size() == 3 ? dock->RowWidgets()[2]->angleSpinBox : nullptr;
    };
    const auto keyIn = [&](std::function<QWidget*()> target) {
        return [&, target](QAction* action) {
            QWidget* focus = target();
            ASSERT_NE(focus, nullptr);
            QApplication::setActiveWindow(window.get());
            focus->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), focus);
            QTest::keyClick(focus, action == undo ? Qt::Key_Z : Qt::Key_Y, Qt::ControlModifier);
        };
    };
    const QList<QPair<const char*, std::function<void(QAction*)>>> ways{
        {"Edit menu", fromMenu},
        {"tool bar", fromToolBar},
        {"keys in a dock field", keyIn(field)},
        {"keys in the view", keyIn([&] { return window->View(); })},
        {"keys in the template library", keyIn([&] { return templates; })},
    };
    ASSERT_EQ(ways.size(), states.size() - 1);
    // Down the stack one way after the other, then up again the same ways.
    for (int i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(ways[i].first);
        const int at = stack->index();
        ways[i].second(undo);
        ASSERT_EQ(stack->index(), at - 1);
        EXPECT_EQ(StateOf(*document), states[at - 1]);
    }
    for (int i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(ways[i].first);
        const int at = stack->index();
        ways[i].second(redo);
        ASSERT_EQ(stack->index(), at + 1);
        EXPECT_EQ(StateOf(*document), states[at + 1]);
    }
    ASSERT_EQ(stack->index(), stack->count());

    // With the point editor shown, the keys move its stack alone.
    Q_EMIT document->editPoints({1}, {0});
    auto* editor = window->findChild<ka::PointEditor*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    editor->CommandStack()->Push(new ka::HideFacesCmd(QStringLiteral("Hide Faces"), editor, {0}, {}, 0));
    editor->CommandStack()->Push(new ka::HideFacesCmd(QStringLiteral("Hide Faces"), editor, {1}, {0}, 0));
    QUndoStack* editorStack = editor->CommandStack()->Stack();
    ASSERT_EQ(editorStack->index(), 2);
    QApplication::setActiveWindow(window.get());
    const int projectAt = stack->index();
    const ProjectState project = StateOf(*document);
    keyIn(field)(undo);
    EXPECT_EQ(editorStack->index(), 1);
    EXPECT_EQ(stack->index(), projectAt) << "the project behind the editor";
    EXPECT_EQ(StateOf(*document), project);
    fromToolBar(undo);
    EXPECT_EQ(editorStack->index(), 0);
    EXPECT_EQ(stack->index(), projectAt);
    keyIn([&] { return window->View(); })(redo);
    EXPECT_EQ(editorStack->index(), 1);
    EXPECT_EQ(stack->index(), projectAt);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    editor->on_cancelButton_clicked();
    window->setWindowModified(false);
}

} // namespace
