// The user's path to the shape modeller: "Shape Modeller" chosen in the template library opens the
// modeller dialog with its default stack of two circles.

#include "common/SharedDataFolder.h"
#include "docks/TemplateDialogTable.h"
#include "docks/TemplateDockWidget.h"
#include "document/Document.h"
#include "templates/modeller/Spinner3DScene.h"
#include "templates/modeller/Spinner3DTemplate.h"
#include "ui_templateDW.h"
#include "view/TemplateFactory.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {

TEST(ShapeModellerRegistration, TheLibrarysShapeModellerOpensTheModeller)
{
    ka::RegisterTemplateDialogs();
    ASSERT_TRUE(ka::TemplateFactory::Find(QStringLiteral("Shape Modeller")));
    // The shipped library (already in place when another test of this process installed it).
    ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated"));
    auto document = QSharedPointer<ka::Document>::create(false);
    ka::TemplateDockWidget dock(document, QStringLiteral("Template Library"), nullptr);
    QListWidget* list = dock.Form().templateListWidget;
    const QList<QListWidgetItem*> items = list->findItems(QStringLiteral("Shape Modeller"), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << "the library lists the modeller";
    EXPECT_EQ(dock.Templates()[QStringLiteral("Shape Modeller")].category, QStringLiteral("Containers"));
    list->setCurrentItem(items.first());

    QString opened;
    int points = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<ka::Spinner3DTemplate*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        driver.stop();
        opened = dialog->windowTitle();
        points = dialog->Scene()->Points().size();
        ka::testing::KeepScreenshot(*dialog, QStringLiteral("modeller-from-the-library.png"));
        dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    });
    driver.start(20);
    dock.on_templateListWidget_itemDoubleClicked(list->currentItem());
    EXPECT_EQ(opened, QStringLiteral("Shape Modeller Template"));
    EXPECT_EQ(points, 2);
    EXPECT_TRUE(document->models.isEmpty());
    EXPECT_TRUE(ka::testing::ScriptedPrompts::Instance().Messages().isEmpty());
}

} // namespace
