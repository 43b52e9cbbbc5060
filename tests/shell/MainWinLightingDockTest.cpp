// The lighting editor dock inside the real main window: the document reaches it, and the start-up
// check of its renderer.
#include "shell/MainWin.h"

#include "common/AppGlobals.h"
#include "docks/LightingEditorDockWidget.h"
#include "document/Document.h"
#include "ui_MainWin.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTest>
#include <QThreadPool>

#include <memory>

namespace {

// Three workers for the lighting dock's renderer and the pool, as on a small machine.
std::unique_ptr<ka::MainWin> NewWindow()
{
    QThreadPool::globalInstance()->setMaxThreadCount(3);
    qputenv("POCL_MAX_PTHREAD_COUNT", "3");
    return std::make_unique<ka::MainWin>();
}

TEST(MainWinLightingDockTest, TheWindowHandsTheDockEachDocument)
{
    ka::AppGlobals::Settings()->remove(QStringLiteral("MainWin"));
    auto window = NewWindow();
    window->resize(1400, 900);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ka::LightingEditorDockWidget* dock = window->findChild<ka::LightingEditorDockWidget*>();
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->objectName(), QStringLiteral("Lighting Editor"));
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Lighting Editor"));
    // Rendering works on this machine (pocl, or the processor), so no start-up box.
    EXPECT_TRUE(dock->IsLightingRigValid());
    EXPECT_FALSE(window->ReportLightingRigFailure());
    EXPECT_TRUE(ka::testing::ScriptedPrompts::Instance().Messages().isEmpty());

    auto document = QSharedPointer<ka::Document>::create(false);
    document->environmentName = QStringLiteral("Studio North");
    document->environment.hasProject = true;
    document->environment.project.contrast = 0.5f;
    document->environment.project.backgroundType = 0;
    document->environment.project.backgroundColor = QColor(30, 60, 120);
    window->SetDocument(document, QString(), false);
    EXPECT_EQ(dock->MapName(), QStringLiteral("Studio North"));
    EXPECT_EQ(dock->envComboBox->currentText(), QStringLiteral("Studio North"));
    EXPECT_EQ(dock->contrastSlider->value(), 50);

    dock->show();
    dock->raise();
    dock->groupBox_2->setChecked(true);
    dock->groupBox_3->setChecked(true);
    QTest::qWait(100);
    // The tabbed dock is short here: the map view gives way, but never below 100 pixels.
    EXPECT_GE(dock->lmGraphicsView->height(), 100);
    EXPECT_LE(dock->lmGraphicsView->height(), dock->lmGraphicsView->width() / 2 - 1);
    ka::testing::KeepScreenshot(*window, QStringLiteral("mainwin-lighting.png"));
    // The map view shows the document's backdrop colour.
    const QImage view = dock->lmGraphicsView->viewport()->grab().toImage();
    const QColor centre = view.pixelColor(view.width() / 2, view.height() / 2);
    EXPECT_GT(centre.blue(), centre.red()) << centre.name().toStdString();
}

TEST(MainWinLightingDockTest, NewAsksToSaveUnsavedLighting)
{
    auto window = NewWindow();
    ka::LightingEditorDockWidget* dock = window->findChild<ka::LightingEditorDockWidget*>();
    ASSERT_NE(dock, nullptr);
    auto& prompts = ka::testing::ScriptedPrompts::Instance();
    // A map name that cannot be a library file: the save fails and New does nothing more.
    auto document = QSharedPointer<ka::Document>::create(false);
    document->environmentName = QStringLiteral("../outside");
    window->SetDocument(document, QString(), false);
    dock->UpdateLightMap(false);
    ASSERT_TRUE(dock->HasUnsavedEdits());
    prompts.AnswerMessage(ka::PromptButton::Yes);
    prompts.AnswerMessage(ka::PromptButton::Ok);
    prompts.AnswerMessage(ka::PromptButton::Ok);
    window->Form().actionNew->trigger();
    ASSERT_GE(prompts.Messages().size(), 3);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Environment Save Warning"));
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Environment Save Failed"));
    EXPECT_EQ(window->CurrentDocument(), document);

    // No drops the edits and starts the new project.
    prompts.Reset();
    prompts.AnswerMessage(ka::PromptButton::No);
    prompts.AnswerMessage(ka::PromptButton::Discard); // the lighting edit is an edit of the project
    window->Form().actionNew->trigger();
    ASSERT_EQ(prompts.Messages().size(), 2);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Environment Save Warning"));
    EXPECT_EQ(prompts.Messages()[1].title, QStringLiteral("New Project"));
    EXPECT_NE(window->CurrentDocument(), document);
    EXPECT_FALSE(dock->HasUnsavedEdits());
}

// Yes to saving the lighting, then stepping back from its name: New stops, keeping the project and
// the edits, and reports no failure.
TEST(MainWinLightingDockTest, NewStopsWhenTheLightingSaveIsCancelled)
{
    auto window = NewWindow();
    ka::LightingEditorDockWidget* dock = window->findChild<ka::LightingEditorDockWidget*>();
    ASSERT_NE(dock, nullptr);
    auto& prompts = ka::testing::ScriptedPrompts::Instance();
    prompts.Reset();
    auto document = QSharedPointer<ka::Document>::create(false);
    window->SetDocument(document, QString(), false);
    dock->newButton->click(); // a lighting never saved: its save asks for a name
    ASSERT_TRUE(dock->HasUnsavedEdits());
    prompts.AnswerMessage(ka::PromptButton::Yes);
    prompts.AnswerDialog([](QDialog& dialog) {
        dialog.reject();
        return dialog.result();
    });
    window->Form().actionNew->trigger();
    EXPECT_TRUE(dock->LastSaveCancelled());
    QStringList titles;
    for (const ka::MessageRequest& m : prompts.Messages())
        titles << m.title;
    EXPECT_EQ(titles.join(QStringLiteral(" | ")).toStdString(), "Environment Save Warning");
    EXPECT_EQ(window->CurrentDocument(), document);
    EXPECT_TRUE(dock->HasUnsavedEdits());
    prompts.Reset();
}

} // namespace
