// The user's path to the tube: the shipped "Tube" entry of the template library, double-clicked,
// opens the tube dialog; its "Add Model to Scene" puts the tube and its label into the project as
// one undo step.

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "dialogs/DoubleSpinBox.h"
#include "docks/TemplateDialogTable.h"
#include "docks/TemplateDockWidget.h"
#include "document/Document.h"
#include "ui_templateDW.h"
#include "view/TemplateFactory.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QUndoStack>

namespace {

TEST(TubeRegistration, TheLibraryEntryOpensTheDialogThatAddsTheTube)
{
    ka::RegisterTemplateDialogs();
    ASSERT_TRUE(ka::TemplateFactory::Find(QStringLiteral("Tube")));
    ASSERT_GT(ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated")), 0);
    auto document = QSharedPointer<ka::Document>::create(false);
    ka::TemplateDockWidget dock(document, QStringLiteral("Template Library"), nullptr);
    QListWidget* list = dock.Form().templateListWidget;
    const QList<QListWidgetItem*> items = list->findItems(QStringLiteral("Tube"), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(dock.Templates()[QStringLiteral("Tube")].category, QStringLiteral("Containers"));
    list->setCurrentItem(items.first());

    QUndoStack* stack = ka::AppGlobals::UndoStack();
    stack->clear();
    QString opened;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        driver.stop();
        opened = QLatin1String(dialog->metaObject()->className());
        auto* height = dialog->findChild<ka::DoubleSpinBox*>(QStringLiteral("heightSpinBox"));
        auto* add = dialog->findChild<QPushButton*>(QStringLiteral("addModelButton"));
        if (!height || !add)
            return dialog->reject();
        height->SetMetricValue(100.0);
        Q_EMIT height->editingFinished();
        add->click();
    });
    driver.start(20);
    dock.on_templateListWidget_itemDoubleClicked(items.first());
    EXPECT_EQ(opened, QStringLiteral("ka::TubeTemplate"));
    ASSERT_EQ(document->models.size(), 1);
    EXPECT_EQ(document->models[0].metadata.name, QStringLiteral("Tube"));
    ASSERT_EQ(document->models[0].labels.size(), 1);
    EXPECT_FLOAT_EQ(document->models[0].labels[0].height, 100.0f);
    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->text(0), QStringLiteral("Add Template"));
    stack->undo();
    EXPECT_TRUE(document->models.isEmpty());
    stack->clear();
    EXPECT_TRUE(ka::testing::ScriptedPrompts::Instance().Messages().isEmpty());
}

} // namespace
