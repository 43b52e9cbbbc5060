// Every window the program opens, and the main window with each dock of the Window menu shown,
// lies wholly on the screen with a window manager's frame around it, its title bar on it: on a
// laptop's screen and on a desktop's.
#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "carton/editor/CurvedFaceEditor.h"
#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "dialogs/DialogWindow.h"
#include "docks/CartonDockFixtures.h"
#include "docks/CartonDockWidget.h"
#include "docks/CartonFoldWidget.h"
#include "docks/LiveMaterialEdit.h"
#include "docks/MaterialEditor.h"
#include "docks/ObjectDockWidget.h"
#include "docks/ObjectStandardItemModel.h"
#include "document/Document.h"
#include "editors/points/PointEditor.h"
#include "editors/uv/UVEditor.h"
#include "shell/CameraSettings.h"
#include "shell/Welcome.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QGuiApplication>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTreeView>
#include <QUndoStack>

#include <memory>

namespace {

using ka::testing::ScriptedPrompts;

/// The window with the title bar and borders a window manager puts around it: where the display
/// has none (Xvfb), the frame the program allows for. A frameless window (a floating dock draws its
/// own title bar) has none, nor has a maximised one there.
QRect Framed(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    if (window.windowFlags().testFlag(Qt::FramelessWindowHint) || window.isMaximized() || frame != window.geometry())
        return frame;
    return window.geometry().marginsAdded(ka::WindowFrameAllowance());
}

QString ScreenName()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
}

/// What the user has on the screen: the windows where the display put them.
void KeepTheScreen(const QString& name)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ka::testing::KeepImage(screen->grabWindow(0).toImage(), QStringLiteral("%1-%2.png").arg(name, ScreenName()));
}

void ExpectOnTheScreen(const QWidget& window, const QString& name)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect framed = Framed(window);
    EXPECT_TRUE(window.isVisible()) << name.toStdString();
    EXPECT_TRUE(area.contains(framed)) << name.toStdString() << ": framed " << framed.width() << " x "
                                       << framed.height() << " at " << framed.x() << "," << framed.y() << " on "
                                       << area.width() << " x " << area.height();
}

/// The timers the docks' and windows' own code starts at once (a shown dock's room) have run.
void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void ShowAndCheck(QWidget* window, const QString& name)
{
    SCOPED_TRACE(name.toStdString());
    ASSERT_NE(window, nullptr) << name.toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << name.toStdString();
    Settle();
    ExpectOnTheScreen(*window, name);
    KeepTheScreen(name);
}

class MainWinWindowsOnScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated"));
        // The web views' engine refuses to run as root with its sandbox on.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        ScriptedPrompts::Instance().Reset();
        for (const char* group : {"MainWin", "UVEditing", "UVEditor", "PointEditing", "PointEditor", "cameraGeom"})
            ka::AppGlobals::Settings()->remove(QLatin1String(group));
        // The built-in PDF editor, the one that opens a window of its own.
        ka::AppGlobals::Settings()->setValue(QStringLiteral("MainWin/ArtworkRendererType"), 1);
        ka::AppGlobals::Settings()->setValue(QStringLiteral("Preferences/textureSize"), 1024);
    }
    void TearDown() override
    {
        ScriptedPrompts::Instance().Reset();
        for (const char* group : {"MainWin", "UVEditing", "UVEditor", "PointEditing", "PointEditor", "cameraGeom"})
            ka::AppGlobals::Settings()->remove(QLatin1String(group));
        if (QUndoStack* stack = ka::AppGlobals::UndoStack())
            stack->clear();
    }
};

// Run on a laptop's and on a desktop's screen by the next case.
TEST_F(MainWinWindowsOnScreenTest, DISABLED_OnThisScreenEveryWindowLiesOnIt)
{
    auto window = std::make_unique<ka::MainWin>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Settle();
    ExpectOnTheScreen(*window, QStringLiteral("the main window"));
    const Ui::MainWinClass& form = window->Form();
    const QSharedPointer<ka::Document> document = window->CurrentDocument();
    // A box with a label over coordinates spread on it, and a curved carton.
    ka::Model box = ka::testing::BoxModel(QVector3D(100, 60, 40), QVector3D(), Qt::red, Qt::white);
    ka::testing::MapAFrontLabel(box);
    int index = -1;
    document->AddModel(box, &index);
    document->AddModel(ka::testing::CurvedCartonModel(), &index);

    // Each dock shown from its Window menu entry in turn, the others as the first layout has them.
    for (QDockWidget* dock : window->Docks()) {
        const QString name = QStringLiteral("the main window with %1").arg(dock->windowTitle());
        SCOPED_TRACE(name.toStdString());
        QAction* entry = dock->toggleViewAction();
        const bool shown = dock->isVisible();
        if (shown) {
            entry->trigger();
            Settle();
        }
        entry->trigger();
        Settle();
        EXPECT_TRUE(dock->isVisible());
        ExpectOnTheScreen(*window, name);
        if (!shown) {
            KeepTheScreen(QStringLiteral("window-with-") + dock->windowTitle().replace(QLatin1Char(' '), QLatin1Char('-')));
            entry->trigger();
            Settle();
        }
    }

    // Each dock as a window of its own.
    for (QDockWidget* dock : window->Docks()) {
        const QString name = QStringLiteral("%1 floating").arg(dock->windowTitle());
        SCOPED_TRACE(name.toStdString());
        const bool shown = dock->isVisible();
        if (!shown)
            dock->toggleViewAction()->trigger();
        Settle();
        dock->setFloating(true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dock));
        Settle();
        ExpectOnTheScreen(*dock, name);
        if (!shown)
            KeepTheScreen(QStringLiteral("floating-") + dock->windowTitle().replace(QLatin1Char(' '), QLatin1Char('-')));
        dock->setFloating(false);
        if (!shown)
            dock->toggleViewAction()->trigger();
        Settle();
    }

    form.actionCameraSettings->trigger();
    ShowAndCheck(window->CameraSettingsWindow(), QStringLiteral("camera-settings"));
    form.actionCameraSettings->trigger();

    form.actionWelcome->trigger();
    auto* welcome = window->findChild<ka::Welcome*>();
    ShowAndCheck(welcome, QStringLiteral("welcome"));
    if (welcome)
        welcome->hide();

    const uint boxId = uint(document->models[0].Id());
    document->SetSelection({boxId}, document->IdsBelow(boxId));
    form.actionLinkIllustrator->trigger();
    ShowAndCheck(window->PdfEditorWindow(), QStringLiteral("pdf-editor"));
    if (window->PdfEditorWindow())
        window->PdfEditorWindow()->close();
    Settle();

    // The material editor, from a material of the object dock's tree as the user opens it.
    auto* objects = window->findChild<ka::ObjectDockWidget*>();
    ASSERT_NE(objects, nullptr);
    QAbstractItemModel* rows = objects->modelTreeView->model();
    const QModelIndexList materials = rows->match(rows->index(0, 0), ka::ObjectRole::KindRole, int(ka::MaterialItem), 1,
                                                  Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(materials.isEmpty());
    objects->modelTreeView->scrollTo(materials.first());
    QTest::mouseDClick(objects->modelTreeView->viewport(), Qt::LeftButton, {},
                       objects->modelTreeView->visualRect(materials.first()).center());
    ASSERT_TRUE(objects->MaterialEdit()->IsOpen());
    ShowAndCheck(objects->MaterialEdit()->Editor(), QStringLiteral("material-editor"));
    objects->MaterialEdit()->Editor()->reject();
    Settle();

    // The curved face editor, from the carton's row of the Carton Options dock.
    const uint cartonId = uint(document->models[1].Id());
    form.menuWindow->actions()[window->Docks().indexOf(window->CartonDock())]->trigger();
    document->SetSelection({cartonId}, {});
    Settle();
    ASSERT_FALSE(window->CartonDock()->RowWidgets().isEmpty());
    ka::CartonFoldWidget* row = window->CartonDock()->RowWidgets()[0];
    QTest::mouseClick(row->curveFaceButton, Qt::LeftButton);
    ShowAndCheck(row->Editor(), QStringLiteral("curved-face-editor"));
    if (row->Editor())
        row->Editor()->reject();
    Settle();

    Q_EMIT document->editUVs(0, 0, 0, -1);
    ShowAndCheck(window->CurrentUVEditor(), QStringLiteral("uv-editor"));
    window->CurrentUVEditor()->close();
    Settle();

    Q_EMIT document->editPoints({0}, {0});
    ShowAndCheck(window->findChild<ka::PointEditor*>(), QStringLiteral("point-editor"));

    window->setWindowModified(false);
}

TEST_F(MainWinWindowsOnScreenTest, OnALaptopAndADesktopScreenEveryWindowLiesOnIt)
{
    if (!ka::testing::HaveTool(QStringLiteral("xvfb-run")))
        GTEST_SKIP() << "needs xvfb-run";
    for (const char* size : {"1366x768", "1920x1080"}) {
        SCOPED_TRACE(size);
        QString output;
        EXPECT_TRUE(ka::testing::RunCasesOnScreen(
            QLatin1String(size), QStringLiteral("MainWinWindowsOnScreenTest.DISABLED_OnThisScreenEveryWindowLiesOnIt"),
            1, &output))
            << output.toStdString();
    }
}

} // namespace
