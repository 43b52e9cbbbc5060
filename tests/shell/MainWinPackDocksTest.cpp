#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "common/AppGlobals.h"
#include "docks/CartonDockFixtures.h"
#include "docks/CartonDockWidget.h"
#include "docks/CartonFoldWidget.h"
#include "docks/ObjectDockFixtures.h"
#include "docks/TransformDockWidget.h"
#include "document/Document.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QUndoStack>

#include <memory>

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

} // namespace
