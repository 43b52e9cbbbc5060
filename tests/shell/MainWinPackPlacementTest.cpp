// Packs added from the main window's "Template Library", as a user adds them to a scene that
// already holds the template's own bottle: each stands beside the packs already there, never in
// one, and the tool bar's move tool moves the pack just added; the sealed shrink opened on one
// of them says when its bag is too small for it.

#include "shell/MainWin.h"
#include "ui_MainWin.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "document/Document.h"
#include "docks/TemplateDockWidget.h"
#include "gl/Gizmo.h"
#include "model/Model.h"
#include "templates/SealedShrinkTemplate.h"
#include "ui_templateDW.h"
#include "view/RenderView.h"
#include "view/RenderViewPresenter.h"

#include "shell/TemplateLibraryDriver.h"
#include "support/ModalDialogDriver.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QUndoStack>

#include <memory>

namespace {

bool Overlap(const ka::AABoundingBox& a, const ka::AABoundingBox& b)
{
    for (int axis = 0; axis < 3; ++axis)
        if (a.maxima[axis] <= b.minima[axis] + 1e-3f || b.maxima[axis] <= a.minima[axis] + 1e-3f)
            return false;
    return true;
}

class MainWinPackPlacementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The templates the "Template Library" lists (a case before may have installed them already).
        ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated"));
        ka::AppGlobals::Settings()->remove(QStringLiteral("MainWin"));
        window = std::make_unique<ka::MainWin>();
        window->resize(1366, 768);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        document = window->CurrentDocument();
    }
    void TearDown() override
    {
        window.reset();
        ka::AppGlobals::UndoStack()->clear();
        ka::AppGlobals::Settings()->remove(QStringLiteral("MainWin"));
    }

    // Where the pack stands in the scene as the view shows it.
    ka::AABoundingBox Box(int index)
    {
        return document->models[index].BoundingBox(document->CurrentFrame().nodeMatrices);
    }

    void Mouse(ka::RenderView& view, QEvent::Type type, const QPoint& at, Qt::MouseButton button,
               Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(at), QPointF(view.mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }

    std::unique_ptr<ka::MainWin> window;
    QSharedPointer<ka::Document> document;
};

TEST_F(MainWinPackPlacementTest, EveryPackAddedAfterTheBottleStandsBesideThePacksThere)
{
    ASSERT_TRUE(ka::testing::AddFromTemplateLibrary(*window, QStringLiteral("2D Spinner")));
    ASSERT_EQ(document->models.size(), 1);
    // The pack kinds a user adds on their own (the shrinks, fills and displacements work on the
    // selected pack; the die-line carton has its own case beside its dialog).
    const char* kinds[] = {"Tube", "Box (Shipper Vert)", "Box (Shipper Horiz)", "Pillow", "Stand Up Pouch",
                           "Gusseted Bag", "Quatro Gusseted Bag", "Flat Bottom Bag", "SU Pouch (Tap)", "Sachet",
                           "Shaped Bag", "Paper Bag", "Multi Wall Bag", "Diaper Bag", "Display Tray", "Media Case",
                           "Magazine", "Wrapper (D1)", "2D Spinner"};
    int added = 0;
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        const int before = document->models.size();
        if (!ka::testing::AddFromTemplateLibrary(*window, QLatin1String(kind))) {
            ADD_FAILURE() << "the library did not add it";
            continue;
        }
        ASSERT_EQ(document->models.size(), before + 1);
        ++added;
        QTest::qWait(20);
        const ka::AABoundingBox box = Box(before);
        ASSERT_TRUE(box.valid);
        EXPECT_NEAR(box.minima.y(), 0.0f, 0.5f) << "stands on the floor";
        for (int other = 0; other < before; ++other) {
            const ka::AABoundingBox there = Box(other);
            EXPECT_FALSE(Overlap(box, there)) << "inside " << document->models[other].metadata.name.toStdString()
                                              << ": x " << box.minima.x() << ".." << box.maxima.x() << " over "
                                              << there.minima.x() << ".." << there.maxima.x();
        }
    }
    EXPECT_EQ(added, int(std::size(kinds)));
    ka::testing::KeepScreenshot(*window, QStringLiteral("packs-from-the-library.png"));
}

// The tube just added is selected: the tool bar's move tool shows its arrows on it, and a drag of
// the X arrow moves the tube along X, one undo step.
TEST_F(MainWinPackPlacementTest, TheMoveToolMovesTheTubeJustAdded)
{
    ASSERT_TRUE(ka::testing::AddFromTemplateLibrary(*window, QStringLiteral("2D Spinner")));
    ASSERT_TRUE(ka::testing::AddFromTemplateLibrary(*window, QStringLiteral("Tube")));
    ASSERT_EQ(document->models.size(), 2);
    const ka::Model& tube = document->models[1];
    ASSERT_TRUE(document->Selection().contains(uint(tube.Id()))) << "the new pack is selected";
    ka::RenderView* view = window->View();
    ASSERT_NE(view, nullptr);
    window->Form().actionTransform->trigger();
    view->update();
    QTest::qWait(100);
    ka::Gizmo* gizmo = view->CurrentGizmo().data();
    ASSERT_NE(gizmo, nullptr) << "the move tool shows its arrows";
    const auto pixel = [&](const QVector3D& offset) {
        const QVector2D p = view->WorldToScreen(gizmo->Centre() + gizmo->Size() * offset);
        return QPoint(qRound(p.x()), qRound(p.y()));
    };
    const ka::AABoundingBox before = Box(1);
    const int steps = ka::AppGlobals::UndoStack()->count();
    const QPoint press = pixel({0.6f, 0, 0});
    ASSERT_TRUE(view->rect().contains(press)) << "the arrow lies in the view";
    Mouse(*view, QEvent::MouseMove, press, Qt::NoButton, Qt::NoButton);
    ASSERT_EQ(gizmo->ActiveAxis(), 0) << "the X arrow is under the cursor at " << press.x() << "," << press.y()
                                      << " centre " << gizmo->Centre().x() << "," << gizmo->Centre().y() << ","
                                      << gizmo->Centre().z() << " size " << gizmo->Size() << " presenter "
                                      << view->ActivePresenter()->Name() << " view "
                                      << view->width() << "x" << view->height();
    Mouse(*view, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    Mouse(*view, QEvent::MouseMove, press + QPoint(20, 0), Qt::NoButton, Qt::LeftButton);
    Mouse(*view, QEvent::MouseMove, press + QPoint(60, 0), Qt::NoButton, Qt::LeftButton);
    Mouse(*view, QEvent::MouseButtonRelease, press + QPoint(60, 0), Qt::LeftButton, Qt::NoButton);
    const ka::AABoundingBox after = Box(1);
    EXPECT_GT(after.minima.x() - before.minima.x(), 1.0f) << "the tube moved along X";
    EXPECT_NEAR(after.minima.y(), before.minima.y(), 1e-3f);
    EXPECT_NEAR(after.minima.z(), before.minima.z(), 1e-3f);
    EXPECT_EQ(ka::AppGlobals::UndoStack()->count(), steps + 1);
    ka::testing::KeepScreenshot(*window, QStringLiteral("tube-moved.png"));
}

// The sealed shrink opened from the library on the shipper box just added from it: the default bag
// is shorter than the loop round the box, and the dialog says so, with the least bag, before the
// box goes in.
TEST_F(MainWinPackPlacementTest, TheShipperInTheDefaultSealedShrinkBagAsksForTheLeastBagFirst)
{
    ASSERT_TRUE(ka::testing::AddFromTemplateLibrary(*window, QStringLiteral("Box (Shipper Vert)")));
    ASSERT_EQ(document->models.size(), 1);

    const ka::AABoundingBox bounds = document->models[0].BoundingBox(document->CurrentFrame().nodeMatrices);
    ASSERT_TRUE(bounds.valid);
    EXPECT_NEAR(bounds.Size().x(), 319.7f, 0.01f);
    EXPECT_NEAR(bounds.Size().y(), 301.5f, 0.01f);
    EXPECT_NEAR(bounds.Size().z(), 239.5f, 0.01f);

    auto* dock = window->findChild<ka::TemplateDockWidget*>();
    ASSERT_NE(dock, nullptr);
    QListWidget* list = dock->Form().templateListWidget;
    const QList<QListWidgetItem*> items = list->findItems(QStringLiteral("Sealed Shrink"), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    list->setCurrentItem(items.first());

    ka::testing::ScriptedPrompts& prompts = ka::testing::ScriptedPrompts::Instance();
    prompts.Reset();
    prompts.AnswerMessage(ka::PromptButton::No);
    bool opened = false;
    QString width, height;
    ka::testing::DriveModalDialog([dock, &items] { dock->on_templateListWidget_itemDoubleClicked(items.first()); },
                                  [&](QDialog& shown) {
                                      auto* dialog = qobject_cast<ka::SealedShrinkTemplate*>(&shown);
                                      opened = dialog != nullptr;
                                      if (!dialog)
                                          return shown.reject();
                                      // The least bag from the box's points the bag is drawn round
                                      // (5 mm out of the box), worked out by python3: half the
                                      // loops round their x-z and y-z sections.
                                      QTemporaryDir folder;
                                      QFile file(folder.filePath(QStringLiteral("points.txt")));
                                      if (file.open(QIODevice::WriteOnly)) {
                                          QTextStream out(&file);
                                          out.setRealNumberPrecision(9);
                                          for (const QVector3D& p : dialog->ContentPoints())
                                              out << p.x() << ' ' << p.y() << ' ' << p.z() << '\n';
                                      }
                                      file.close();
                                      const QStringList loops =
                                          ka::testing::ToolOutput(QStringLiteral("python3"),
                                                                  {ka::testing::SourceDir() +
                                                                       QStringLiteral("/tests/shell/bag_loops.py"),
                                                                   file.fileName()})
                                              .split(QLatin1Char(' '));
                                      width = loops.value(0).trimmed();
                                      height = loops.value(1).trimmed();
                                      // The default design stays: 1.25 times the section diagonals.
                                      EXPECT_NEAR(dialog->Params().width, 499.33f, 0.01f);
                                      EXPECT_NEAR(dialog->Params().height, 481.31f, 0.01f);
                                      dialog->findChild<QPushButton*>(QStringLiteral("placeItemButton"))->click();
                                      EXPECT_EQ(dialog->Stage(), 0) << "No leaves the pack out of the bag";
                                      EXPECT_FALSE(dialog->Bag().HasFilm());
                                      shown.reject();
                                  });
    ASSERT_TRUE(opened);
    ASSERT_EQ(prompts.Messages().size(), 1);
    const ka::MessageRequest& asked = prompts.Messages().first();
    EXPECT_EQ(asked.title, QStringLiteral("Bag Too Small"));
    EXPECT_EQ(asked.text, QStringLiteral("The bag (499.33 mm x 481.31 mm) is too small to go round the pack: it needs "
                                         "to be at least %1 mm wide and %2 mm high. Place the pack in this bag anyway?")
                              .arg(width, height))
        << asked.text.toStdString() << " named " << width.toStdString() << " x " << height.toStdString();
    EXPECT_EQ(document->models.size(), 1) << "nothing was added";
    prompts.Reset();
}

} // namespace
