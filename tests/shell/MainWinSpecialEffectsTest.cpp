#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "common/AppGlobals.h"
#include "docks/SFXDockWidget.h"
#include "document/Document.h"
#include "document/commands/AddModel.h"
#include "view/RenderView.h"

#include "common/SharedDataFolder.h"
#include "support/GoldenImage.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUndoStack>

#include <memory>

namespace {

TEST(MainWinSpecialEffects, TheDockChangesWhatTheViewDrawsAndFollowsNewProjects)
{
    QUndoStack* stack = ka::AppGlobals::UndoStack();
    stack->clear();
    auto window = std::make_unique<ka::MainWin>();
    window->resize(1400, 900);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* dock = window->findChild<ka::SFXDockWidget*>();
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->objectName(), QStringLiteral("Special FX"));
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Special FX"));
    EXPECT_EQ(window->dockWidgetArea(dock), Qt::RightDockWidgetArea);

    QSharedPointer<ka::Document> document = window->CurrentDocument();
    stack->push(new ka::AddModel(document, ka::testing::BoxModel({40, 40, 40}, {0, 20, 0}, QColor(200, 120, 40),
                                                                 Qt::white)));
    window->Form().actionFitToScreen->trigger();
    dock->show();
    dock->raise();
    for (ka::CollapsibleGroupBox* group : dock->findChildren<ka::CollapsibleGroupBox*>())
        group->setChecked(true);
    QTest::qWait(200);
    stack->clear();

    ka::RenderView* view = window->View();
    // A new project shows ambient occlusion: the floor darkens round the pack's base.
    ASSERT_TRUE(document->ambientOcclusion.active);
    ASSERT_TRUE(dock->ambientOcclusionCheckBox->isChecked());
    const QImage occluded = view->grabFramebuffer();
    dock->ambientOcclusionCheckBox->click();
    EXPECT_FALSE(document->ambientOcclusion.active);
    const QImage plain = view->grabFramebuffer();
    EXPECT_GT(ka::testing::ChangedPixels(occluded, plain), 100) << "occlusion off lightens the floor";
    ka::testing::KeepScreenshot(*view, QStringLiteral("view-occlusion-off.png"));

    dock->floorReflectionsCheckBox->click();
    ASSERT_TRUE(document->floorReflections.active);
    dock->reflectOpacitySlider->setValue(dock->reflectOpacitySlider->maximum());
    const QImage reflected = view->grabFramebuffer();
    EXPECT_GT(ka::testing::ChangedPixels(plain, reflected), 100) << "the pack mirrored in the floor";
    ka::testing::KeepScreenshot(*view, QStringLiteral("view-reflections.png"));
    EXPECT_EQ(stack->count(), 3);
    stack->undo();
    stack->undo();
    EXPECT_FALSE(dock->floorReflectionsCheckBox->isChecked());
    EXPECT_LT(ka::testing::ChangedPixels(plain, view->grabFramebuffer()), 20) << "undo takes the reflection away again";
    stack->undo();
    EXPECT_TRUE(dock->ambientOcclusionCheckBox->isChecked());

    dock->contrastSlider->setValue(40);
    EXPECT_FLOAT_EQ(document->environment.contrast, 1.4f);
    QTest::qWait(100);
    ka::testing::KeepScreenshot(*window, QStringLiteral("main-window.png"));
    // Floating and tall enough for every group the user sees, opened.
    dock->setFloating(true);
    dock->resize(380, 1040);
    QTest::qWait(200);
    ka::testing::KeepScreenshot(*dock, QStringLiteral("dock.png"));
    dock->setFloating(false);

    // A new project: the dock shows and edits it, not the one before.
    window->setWindowModified(false);
    window->Form().actionNew->trigger();
    QSharedPointer<ka::Document> fresh = window->CurrentDocument();
    ASSERT_NE(fresh, document);
    EXPECT_EQ(dock->contrastSlider->value(), 0);
    EXPECT_EQ(stack->count(), 0);
    dock->floorReflectionsCheckBox->click();
    EXPECT_TRUE(fresh->floorReflections.active);
    EXPECT_FALSE(document->floorReflections.active);
    window->setWindowModified(false);
    stack->clear();
}

TEST(MainWinSpecialEffects, ADamagedShadowMapLibraryDoesNotStopTheWindow)
{
    const QString folder = ka::SharedDataFolder() + QStringLiteral("/ShadowMaps");
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/x.ism")));
    QFile truncated(folder + QStringLiteral("/Cut.ism"));
    ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
    truncated.write("KA");
    truncated.close();
    ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    auto window = std::make_unique<ka::MainWin>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const auto& messages = ka::testing::ScriptedPrompts::Instance().Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("Cut.ism")));
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("x.ism")));
    auto* dock = window->findChild<ka::SFXDockWidget*>();
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->shadowMapCombo->count(), 1);
    EXPECT_EQ(dock->shadowMapCombo->currentText(), QStringLiteral("Default Map"));
    QDir(folder).removeRecursively();
}

} // namespace
