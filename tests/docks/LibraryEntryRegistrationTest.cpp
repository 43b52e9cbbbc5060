// The user's path to the packs whose library entries only open their dialog: the shipped entry of
// the template library, double-clicked, opens the dialog; its "Add Model to Scene" puts the pack
// and its label into the project as one undo step.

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

// Each case gets its own document and dock, and the lambda on the timer plays the user inside the
// modal dialog while the double-click call is still running.
TEST(LibraryEntryRegistration, TheEntriesOpenTheDialogsThatAddTheirPacks)
{
    const struct
    {
        // The same string is looked up in the factory, as the list item's text and as the key into
        // the dock's templates, so it must match all three exactly.
        const char* kind;
        const char* category;
        const char* dialog;
        const char* model;
        double height;
        const char* label;
        // The expected height is the label's, not the pack's: the tube's 100 gives 100, while the
        // bag's film comes to about 201.85 and is cut down to 201, not rounded to 202.
        float labelHeight;
    } cases[] = {
        {"Tube", "Containers", "ka::TubeTemplate", "Tube", 100.0, "Base Artwork", 100.0f},
        // H 200 makes the shaped bag's film 140 + 2 sqrt(7.5² + 30²) long, in whole millimetres.
        {"Shaped Bag", "Flexibles", "ka::ShapedBagTemplate", "ZUNO Shaped Bag", 200.0, "Main Artwork", 201.0f},
    };
    ka::RegisterTemplateDialogs();
    ASSERT_GT(ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated")), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString kind = QLatin1String(c.kind);
        ASSERT_TRUE(ka::TemplateFactory::Find(kind));
        auto document = QSharedPointer<ka::Document>::create(false);
        ka::TemplateDockWidget dock(document, QStringLiteral("Template Library"), nullptr);
        QListWidget* list = dock.Form().templateListWidget;
        const QList<QListWidgetItem*> items = list->findItems(kind, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(dock.Templates()[kind].category, QLatin1String(c.category));
        list->setCurrentItem(items.first());

        QUndoStack* stack = ka::AppGlobals::UndoStack();
        // The stack is shared by the whole application, so it is emptied here for the later count
        // of one to mean this case's step alone.
        stack->clear();
        QString opened;
        QTimer driver;
        // Until a modal dialog is up, a tick does nothing and the next one tries again 20 ms
        // later.
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Stopped before the dialog is touched, so that no further tick can drive it a second
            // time.
            driver.stop();
            opened = QLatin1String(dialog->metaObject()->className());
            auto* height = dialog->findChild<ka::DoubleSpinBox*>(QStringLiteral("heightSpinBox"));
            auto* add = dialog->findChild<QPushButton*>(QStringLiteral("addModelButton"));
            // Rejecting lets the double-click call return instead of waiting for ever; the missing
            // model then fails the test below.
            if (!height || !add)
                return dialog->reject();
            height->SetMetricValue(c.height);
            // Setting a value from code does not emit this signal, which a spin box sends when the
            // user leaves the field or presses Enter.
            Q_EMIT height->editingFinished();
            ka::testing::KeepScreenshot(*dialog, kind + QStringLiteral("-from-dock.png"));
            add->click();
        });
        // The timer must run before the double-click, which blocks in the dialog's own event loop.
        driver.start(20);
        dock.on_templateListWidget_itemDoubleClicked(items.first());
        EXPECT_EQ(opened, QLatin1String(c.dialog));
        ASSERT_EQ(document->models.size(), 1);
        EXPECT_EQ(document->models[0].metadata.name, QLatin1String(c.model));
        ASSERT_EQ(document->models[0].labels.size(), 1);
        EXPECT_EQ(document->models[0].labels[0].name, QLatin1String(c.label));
        EXPECT_FLOAT_EQ(document->models[0].labels[0].height, c.labelHeight);
        ASSERT_EQ(stack->count(), 1);
        EXPECT_EQ(stack->text(0), QStringLiteral("Add Template"));
        stack->undo();
        EXPECT_TRUE(document->models.isEmpty());
        // The stack outlives this case's document, so its undone step is dropped first.
        stack->clear();
    }
    EXPECT_TRUE(ka::testing::ScriptedPrompts::Instance().Messages().isEmpty());
}

} // namespace
