// The user's path to the bottle: "2D Spinner" chosen in the template library opens the bottle
// dialog, whose drawn profile reaches the project as one "Add Template" step.

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "docks/TemplateDialogTable.h"
#include "docks/TemplateDockWidget.h"
#include "document/Document.h"
#include "templates/turned/BottleScene.h"
#include "templates/turned/BottleTemplate.h"
#include "ui_templateDW.h"
#include "view/TemplateFactory.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QUndoStack>

#include <memory>

namespace {

// The whole path runs in one call: the double click opens a modal dialog, and a timer set up
// beforehand fills it in and accepts it.
TEST(BottleRegistration, TheLibrarysTwoDSpinnerOpensTheBottleAndAddsItsModel)
{
    ka::RegisterTemplateDialogs();
    ASSERT_TRUE(ka::TemplateFactory::Find(QStringLiteral("2D Spinner")));
    ASSERT_GT(ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated")), 0);
    auto document = QSharedPointer<ka::Document>::create(false);
    ka::TemplateDockWidget dock(document, QStringLiteral("Template Library"), nullptr);
    QListWidget* list = dock.Form().templateListWidget;
    const QList<QListWidgetItem*> items = list->findItems(QStringLiteral("2D Spinner"), Qt::MatchExactly);
    // Fatal, because first() below needs a non-empty list.
    ASSERT_EQ(items.size(), 1) << "the library lists the bottle";
    EXPECT_EQ(dock.Templates()[QStringLiteral("2D Spinner")].category, QStringLiteral("Bottles"));
    list->setCurrentItem(items.first());

    QUndoStack* stack = ka::AppGlobals::UndoStack();
    // The stack is shared through AppGlobals, so steps left on it would upset the count of 1 and
    // text(0) below.
    stack->clear();
    QString opened;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<ka::BottleTemplate*>(QApplication::activeModalWidget());
        // Until the bottle dialog is the active modal widget the cast gives null, and the next
        // tick, 20 ms later, tries again.
        if (!dialog)
            return;
        // Stopped before the work, so no later tick draws the outline or clicks a second time.
        driver.stop();
        opened = dialog->windowTitle();
        ka::BottleScene& scene = *dialog->Scene();
        // Half an outline, with the axis at x = 0: a wall at radius 30 from 50 to 150, a slope in
        // to radius 10 at 170, then flat to the axis.
        for (const QPointF& p : {QPointF(-30, 50), QPointF(-30, 150), QPointF(-10, 170), QPointF(0, 170)})
            scene.AddPoint(float(p.x()), float(p.y()), 0.0f, ka::DrawType::Line);
        dialog->findChild<QPushButton*>(QStringLiteral("addModelButton"))->click();
    });
    // Must start before the double click, which returns only once the dialog is done.
    driver.start(20);
    dock.on_templateListWidget_itemDoubleClicked(list->currentItem());
    // Still empty if the timer never met the dialog.
    EXPECT_EQ(opened, QStringLiteral("2D Spinner Template"));
    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->text(0), QStringLiteral("Add Template"));
    ASSERT_EQ(document->models.size(), 1);
    EXPECT_EQ(document->models[0].metadata.name, QStringLiteral("Spinner Model"));
    EXPECT_EQ(document->models[0].meshes.size(), 1);
    EXPECT_TRUE(ka::testing::ScriptedPrompts::Instance().Messages().isEmpty());
    stack->undo();
    EXPECT_TRUE(document->models.isEmpty());
    // An undone step stays on the stack for redo, so it is dropped before the local document goes.
    stack->clear();
}

} // namespace
