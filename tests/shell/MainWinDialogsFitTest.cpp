// Every dialog the File and Edit menus and the template library open fits a laptop's screen with a
// window manager's frame around it, its buttons in reach.
#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "dialogs/DialogWindow.h"
#include "docks/TemplateDialogTable.h"
#include "document/Document.h"
#include "view/TemplateFactory.h"

#include "support/FormChild.h"
#include "templates/SealedShrinkFixtures.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <iostream>
#include <memory>

namespace {

using ka::testing::ScriptedPrompts;

/// Whether a widget lies on a scrolled page of its dialog (reached by scrolling, not on the screen).
bool OnAScrolledPage(const QWidget& widget, const QDialog& dialog)
{
    for (const QWidget* up = widget.parentWidget(); up && up != &dialog; up = up->parentWidget()) {
        if (qobject_cast<const QScrollArea*>(up) != nullptr)
            return true;
    }
    return false;
}

/// Shows the dialog as its caller would and checks that with a frame around it it fits the
/// screen, and that each of its buttons outside a scrolled page lies wholly in sight.
void ExpectItFitsWithItsButtonsInReach(QDialog& dialog, QStringList& seen)
{
    const std::string name = (dialog.windowTitle() + QStringLiteral(" (") +
                              QLatin1String(dialog.metaObject()->className()) + QLatin1Char(')'))
                                 .toStdString();
    SCOPED_TRACE(name);
    seen.append(dialog.windowTitle());
    dialog.setProperty("checking", true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QCoreApplication::processEvents();
    const QRect area = dialog.screen()->availableGeometry();
    ka::testing::KeepScreenshot(dialog, QStringLiteral("%1-%2x%3.png")
                                            .arg(QLatin1String(dialog.metaObject()->className()).mid(4))
                                            .arg(area.width())
                                            .arg(area.height()));
    const QRect framed = QRect(QPoint(), dialog.size()).marginsAdded(ka::WindowFrameAllowance());
    EXPECT_LE(framed.height(), area.height()) << "a dialog " << dialog.height() << " high";
    EXPECT_LE(framed.width(), area.width()) << "a dialog " << dialog.width() << " wide";
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(&dialog) || OnAScrolledPage(*button, dialog))
            continue;
        const QRect place(button->mapTo(&dialog, QPoint()), button->size());
        EXPECT_TRUE(dialog.rect().contains(place) && button->visibleRegion().boundingRect() == button->rect())
            << "\"" << button->text().toStdString() << "\" at " << place.x() << "," << place.y() << " in a dialog of "
            << dialog.width() << " x " << dialog.height();
    }
}

class MainWinDialogsFitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated"));
        ScriptedPrompts::Instance().Reset();
    }
    void TearDown() override
    {
        ScriptedPrompts::Instance().Reset();
        if (QUndoStack* stack = ka::AppGlobals::UndoStack())
            stack->clear();
    }
    /// The window shown with a box in its scene, selected.
    static void ShowWithABox(ka::MainWin& window)
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        int index = -1;
        const QSharedPointer<ka::Document>& document = window.CurrentDocument();
        document->AddModel(ka::testing::BoxModel(QVector3D(60, 100, 40), QVector3D(), Qt::red, Qt::white), &index);
        const uint box = uint(document->models[0].Id());
        document->SetSelection({box}, document->IdsBelow(box));
    }
};

// Run on a laptop's screen by the next case.
TEST_F(MainWinDialogsFitTest, DISABLED_OnThisScreenEveryDialogFits)
{
    ka::MainWin window;
    ShowWithABox(window);
    QStringList seen;

    // The commands of the two menus, each dialog they open checked and closed; files are not chosen.
    const Ui::MainWinClass& form = window.Form();
    QList<QAction*> commands;
    for (QMenu* menu : {form.menuFile, form.menuExport, form.menuEdit}) {
        for (QAction* action : menu->actions()) {
            if (!action->menu() && !action->isSeparator() && action->isEnabled() && action != form.actionExit &&
                std::find(window.RecentFileActions().begin(), window.RecentFileActions().end(), action) ==
                    window.RecentFileActions().end() &&
                !action->isCheckable())
                commands.append(action);
        }
    }
    for (QAction* action : commands) {
        SCOPED_TRACE(action->objectName().toStdString());
        ScriptedPrompts& prompts = ScriptedPrompts::Instance();
        prompts.Reset();
        for (int i = 0; i < 4; ++i) {
            prompts.AnswerDialog([&seen](QDialog& dialog) {
                ExpectItFitsWithItsButtonsInReach(dialog, seen);
                dialog.reject();
                return int(QDialog::Rejected);
            });
            prompts.AnswerFiles({});
            prompts.AnswerMessage(ka::PromptButton::Cancel);
        }
        // A dialog run without the prompt's handler (straight exec) is checked and closed too.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&seen] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // A dialog of the prompt's is checked by its answer, which shows it first.
            if (dialog == nullptr || !dialog->isVisible() || dialog->property("checking").toBool())
                return;
            ExpectItFitsWithItsButtonsInReach(*dialog, seen);
            dialog->reject();
        });
        closer.start(50);
        action->trigger();
        QCoreApplication::processEvents();
    }
    ScriptedPrompts::Instance().Reset();
    EXPECT_TRUE(seen.contains(QStringLiteral("HiRes Image Export"))) << seen.join(", ").toStdString();

    // Every dialog of the template library, opened as the library opens it on the selected box.
    ka::RegisterTemplateDialogs();
    for (const QString& kind : ka::TemplateFactory::KindNames()) {
        const ka::TemplateFactory::Creator creator = ka::TemplateFactory::Find(kind);
        if (!creator)
            continue;
        SCOPED_TRACE(kind.toStdString());
        ka::TemplateDialogRequest request;
        request.document = window.CurrentDocument();
        request.modelIndices = {0};
        request.modelIndex = kind == QLatin1String("Interior & Fill") ? 0 : -1;
        request.meshIndex = kind == QLatin1String("Interior & Fill") ? 0 : -1;
        request.parent = &window;
        std::unique_ptr<QDialog> dialog(creator(request));
        if (!dialog)
            continue;
        ExpectItFitsWithItsButtonsInReach(*dialog, seen);
        dialog->reject();
        ScriptedPrompts::Instance().Reset();
    }
    std::cout << "checked: " << seen.join(QLatin1String(", ")).toStdString() << "\n";
}

// On a desktop's screen the sealed shrink opens with every group of its options in sight.
TEST_F(MainWinDialogsFitTest, TheSealedShrinkShowsAllItsGroups)
{
    ka::MainWin window;
    ShowWithABox(window);
    ka::RegisterTemplateDialogs();
    ka::TemplateDialogRequest request;
    request.document = window.CurrentDocument();
    request.modelIndices = {0};
    request.parent = &window;
    std::unique_ptr<QDialog> dialog(ka::TemplateFactory::Find(QStringLiteral("Sealed Shrink"))(request));
    ASSERT_NE(dialog, nullptr);
    QStringList seen;
    ExpectItFitsWithItsButtonsInReach(*dialog, seen);
    for (const char* name : {"addShrinkFilmGroup", "bagOperationGroup", "substrateGroup", "shrinkGroup"}) {
        const auto* group = dialog->findChild<QGroupBox*>(QLatin1String(name));
        ASSERT_NE(group, nullptr) << name;
        EXPECT_EQ(group->visibleRegion().boundingRect(), group->rect())
            << name << " shows " << group->visibleRegion().boundingRect().height() << " of " << group->height();
    }
    // The running status is read in full, inside the dialog.
    ka::testing::AnswerBagTooSmall(*qobject_cast<ka::SealedShrinkTemplate*>(dialog.get()));
    dialog->findChild<QPushButton*>(QStringLiteral("placeItemButton"))->click();
    QPushButton* shrink = dialog->findChild<QPushButton*>(QStringLiteral("startShrinkButton"));
    // Pressed as after a vacuum seal, which enables it.
    shrink->setChecked(true);
    QCoreApplication::processEvents();
    const auto* status = dialog->findChild<QLabel*>(QStringLiteral("statusLabel"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->text().contains(QLatin1String("stops by itself"))) << status->text().toStdString();
    ka::testing::KeepScreenshot(*dialog, QStringLiteral("sealed-shrink-running.png"));
    ka::testing::ExpectWhollyShown(*status);
    EXPECT_EQ(status->visibleRegion().boundingRect(), status->rect())
        << "the status shows " << status->visibleRegion().boundingRect().height() << " of " << status->height();
    shrink->setChecked(false);
    dialog->reject();
}

TEST_F(MainWinDialogsFitTest, OnALaptopScreenEveryDialogFits)
{
    if (!ka::testing::HaveTool(QStringLiteral("xvfb-run")))
        GTEST_SKIP() << "needs xvfb-run";
    QString output;
    EXPECT_TRUE(ka::testing::RunCasesOnScreen(QStringLiteral("1366x768"),
                                              QStringLiteral("MainWinDialogsFitTest.DISABLED_OnThisScreenEveryDialogFits"),
                                              1, &output))
        << output.toStdString();
}

} // namespace
