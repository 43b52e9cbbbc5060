/*
 * Drives the application's main window the way a user does and checks its actions, menus, docks,
 * tools, saved layout and dialogs. The tests build a ka::MainWin, trigger its actions and read the
 * result back from the window, its document or the settings; tests that need real visibility or
 * geometry get their window from a helper that waits until it is on screen. A window takes its
 * start state from the application-wide settings, so the fixture clears two groups around each
 * test, and tests that touch further groups clear those themselves. Modal dialogs are answered by
 * a callback that has to be registered before the action opening them is triggered. The undo stack
 * is global too, and the test that uses it empties it.
 */
#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "common/AppGlobals.h"
#include "docks/AnimationDockWidget.h"
#include "docks/CartonDockWidget.h"
#include "docks/LumoDockWidget.h"
#include "docks/ShelfDockWidget.h"
#include "docks/WebLibraryDockWidget.h"
#include "document/Document.h"
#include "document/commands/AddModel.h"
#include "editors/points/PointEditor.h"
#include "editors/uv/UVEditor.h"
#include "raytrace/ui/LumoRenderWidget.h"
#include "raytrace/ui/RaytraceView.h"
#include "raytrace/loader/Loader.h"
#include "view/RenderView.h"
#include "view/RenderViewPresenter.h"

#include "support/HangBound.h"
#include "support/ScriptedPrompts.h"
#include "support/TestModels.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSettings>
#include <QTemporaryDir>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QUndoStack>

#include <algorithm>

#include <memory>

namespace {

// Keeps the tests independent of each other: the settings are shared by the whole process, so a
// layout or render option left behind by one test would change how the next test's window starts.
class MainWinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Removing a group name removes all keys below it, so the window's layout, recent files
        // and centre-widget choice go together.
        settings()->remove(QStringLiteral("MainWin"));
        settings()->remove(QStringLiteral("RenderOptions"));
    }
    void TearDown() override
    {
        // Cleared again afterwards, because a window writes its layout when it goes and later
        // users of the same settings must not find it.
        settings()->remove(QStringLiteral("MainWin"));
        settings()->remove(QStringLiteral("RenderOptions"));
    }
    static QSettings* settings() { return ka::AppGlobals::Settings(); }

    // Returns a window that is really on screen. Dock visibility, frame geometry and native key
    // events depend on that, while tests that only look at actions can build a hidden ka::MainWin
    // instead.
    static std::unique_ptr<ka::MainWin> ShownWindow()
    {
        auto window = std::make_unique<ka::MainWin>();
        // A fixed size, so that the docks start from the same space in each test. A layout saved
        // by an earlier window was already applied, if at all, before this call or is applied on
        // show.
        window->resize(1400, 900);
        window->show();
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
        // used in a function that returns one. The window is handed back even if the wait times
        // out.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    // Lists a menu's entries in order with "-" for a separator, so one comparison covers the
    // texts, their order and the grouping.
    static QStringList Texts(const QMenu* menu)
    {
        QStringList texts;
        for (const QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }
};

TEST_F(MainWinTest, FormHoldsEveryActionAsTabled)
{
    ka::MainWin window;
    // One expected action. The name is the Qt object name used for the lookup, an empty shortcut
    // stands for no key at all, and icon only says whether there is one, not which.
    struct Row
    {
        const char* name;
        const char* text;
        const char* shortcut;
        bool enabled;
        bool checkable;
        bool icon;
    };
    // Disabled rows are those the selection enables (Open in Illustrator, the transform and label
    // tools) and those whose handlers are not built yet (README).
    const Row rows[] = {
        {"actionNew", "&New", "Ctrl+N", true, false, true},
        {"actionOpen", "&Open", "Ctrl+O", true, false, true},
        {"actionOpeninIllustrator", "Open in Illustrator", "", false, false, true},
        {"actionImport", "Import", "", true, false, false},
        {"actionSave", "&Save...", "Ctrl+S", true, false, true},
        {"actionSaveAs", "Save As...", "F12", true, false, false},
        {"actionSavePlus", "Save+", "", true, false, false},
        {"actionPrint", "Print", "", true, false, false},
        {"actionExit", "Exit", "Alt+F4", true, false, false},
        {"actionHi_Res_Image", "Hi-Res Image", "Ctrl+E", true, false, false},
        {"actionAugment", "Augment", "", true, false, true},
        {"actionZUNOVantry", "Zuno Vantry", "", true, false, true},
        {"actionPrinter3D", "3D Printer", "", true, false, false},
        {"actionLinkIllustrator", "Link to Zuno PDF Editor", "", true, false, true},
        {"actionRendererZUNOPDFEditor", "ZUNO PDF Editor", "", true, false, true},
        {"actionSelect_All", "Select All", "Ctrl+A", true, false, false},
        {"actionAdvancedTransparency", "Advanced Transparency", "", true, true, false},
        {"actionWireframe", "Wireframe", "", true, true, false},
        {"actionShowNormals", "Show Normals", "", true, true, false},
        {"actionPreferences", "Preferences", "", true, false, false},
        {"actionFront", "Front", "F", true, false, false},
        {"actionBottom", "Bottom", "B", true, false, false},
        {"actionRayTracedView", "Ray-Traced View", "", true, false, false},
        {"actionSwapRenderViews", "Swap Render Views", "", true, false, false},
        {"actionWelcome", "Welcome", "", true, false, false},
        {"actionAbout", "About", "", true, false, false},
        {"actionCheck_For_Updates", "Check For Updates", "", true, false, false},
        {"actionSelect", "Select", "Alt+0", true, true, true},
        {"actionZoom", "Zoom", "", true, true, true},
        {"actionPan", "Pan", "", true, true, true},
        {"actionTransform", "Transform", "Alt+1", false, true, true},
        {"actionScale", "Scale", "Alt+2", false, true, true},
        {"actionRotate", "Rotate", "Alt+3", false, true, true},
        {"actionFitToScreen", "Fit to screen", "Alt+4", true, false, true},
        {"actionAddLabel", "Add Label", "", false, false, true},
        {"actionEditLabel", "Edit Label", "", false, false, true},
        {"actionAddEffectLayer", "Add Effect Layer", "", false, false, true},
        {"actionCameraSettings", "Camera Settings", "", true, true, true},
    };
    // Soft checks let a wrong row report all its differences and the loop go on; a missing action
    // stops the test, because the lines after it would use a null pointer.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The lookup goes by object name through the whole window, so an action is found whichever
        // menu or tool bar shows it.
        const auto* action = window.findChild<QAction*>(QLatin1String(row.name));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QLatin1String(row.text));
        // An empty string makes an empty key sequence, so rows with "" also prove that no shortcut
        // was set by accident.
        EXPECT_EQ(action->shortcut(), QKeySequence(QLatin1String(row.shortcut)));
        EXPECT_EQ(action->isEnabled(), row.enabled);
        EXPECT_EQ(action->isCheckable(), row.checkable);
        EXPECT_EQ(!action->icon().isNull(), row.icon);
    }
    const ka::MainWin& w = window;
    EXPECT_EQ(w.Form().actionOpeninIllustrator->toolTip(), QStringLiteral("Open a PDF file in Zuno PDF Editor"));
    ASSERT_NE(w.QualityBox(), nullptr);
    EXPECT_TRUE(w.QualityBox()->isEnabled());
    EXPECT_EQ(w.QualityBox()->maximumWidth(), 100);
    // Menu roles matter on macOS, where Qt moves such entries to the application menu. Stating
    // them keeps Qt from guessing the role from the entry's text.
    EXPECT_EQ(w.Form().actionExit->menuRole(), QAction::QuitRole);
    EXPECT_EQ(w.Form().actionAbout->menuRole(), QAction::AboutRole);
    EXPECT_EQ(w.Form().actionPreferences->menuRole(), QAction::PreferencesRole);

    QStringList bar;
    for (const QAction* action : w.menuBar()->actions())
        bar << action->text();
    // The texts keep their mnemonic marks, so only File is expected with an ampersand.
    EXPECT_EQ(bar, QStringList({"&File", "Edit", "View", "Window", "Help"}));
    EXPECT_EQ(Texts(w.Form().menuHelp), QStringList({"Welcome", "Tutorials", "About", "Check For Updates"}));
    EXPECT_EQ(Texts(w.Form().menuView),
              QStringList({"Front", "Back", "Left", "Right", "Top", "Bottom", "-", "Ray-Traced View", "Swap Render Views"}));
    // The tool bar is listed by object name instead of text, as the names tell the actions apart
    // without depending on their wording.
    QStringList tools;
    for (const QAction* action : w.Form().toolBar->actions())
        tools << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    EXPECT_EQ(tools, QStringList({"actionNew", "actionOpen", "actionSave", "-", "actionSelect", "actionZoom",
                                  "actionPan", "actionTransform", "actionScale", "actionRotate", "-",
                                  "actionFitToScreen", "-", "actionAddLabel", "actionEditLabel",
                                  "actionAddEffectLayer", "actionLinkIllustrator", "actionOpeninIllustrator", "-",
                                  "actionCameraSettings", "-", "actionUndo", "actionRedo"}));
    EXPECT_EQ(w.Form().toolBar->iconSize(), QSize(24, 24));
}

TEST_F(MainWinTest, DocksWindowMenuAndShowHideAll)
{
    auto window = ShownWindow();
    // One expected dock: its object name, which Qt uses as the key when it saves and restores a
    // layout, the title the user reads, where it is docked and whether it shows at first start.
    struct Row
    {
        const char* objectName;
        const char* title;
        Qt::DockWidgetArea area;
        bool shown;
    };
    // The order counts: row i is compared with dock i and with entry i of the Window menu. The
    // last four docks start hidden.
    const Row rows[] = {
        {"Animation", "Animation", Qt::BottomDockWidgetArea, true},
        {"Label Setting", "Label Settings", Qt::RightDockWidgetArea, true},
        {"Layers", "Layers", Qt::RightDockWidgetArea, true},
        {"Background", "Backgrounds", Qt::RightDockWidgetArea, true},
        {"Lighting Editor", "Lighting Editor", Qt::RightDockWidgetArea, true},
        {"Materials", "Material Library", Qt::BottomDockWidgetArea, true},
        {"ModelLibrary", "Model Library", Qt::BottomDockWidgetArea, true},
        {"Template Library", "Template Library", Qt::BottomDockWidgetArea, true},
        {"Objects", "Object Editor", Qt::RightDockWidgetArea, true},
        {"Tranformation", "Transform", Qt::RightDockWidgetArea, true},
        {"Special FX", "Special FX", Qt::RightDockWidgetArea, true},
        {"Shelf Layout", "Shelf Layout", Qt::RightDockWidgetArea, false},
        {"Carton Options", "Carton Options", Qt::RightDockWidgetArea, false},
        {"Lumo Renderer", "Lumo Renderer", Qt::RightDockWidgetArea, false},
        {"webLibDWClass", "Warrow Web Library", Qt::BottomDockWidgetArea, false},
    };
    const QVector<QDockWidget*> docks = window->Docks();
    // Fatal, because the loops below index the docks and the entries without further checks.
    ASSERT_EQ(docks.size(), 15);
    const QList<QAction*> entries = window->Form().menuWindow->actions();
    // 15 dock entries, one separator and the two entries that show or hide them all make 18, which
    // puts the separator at index 15.
    ASSERT_EQ(entries.size(), 18);
    for (int i = 0; i < 15; ++i) {
        SCOPED_TRACE(rows[i].objectName);
        EXPECT_EQ(docks[i]->objectName(), QLatin1String(rows[i].objectName));
        EXPECT_EQ(docks[i]->windowTitle(), QLatin1String(rows[i].title));
        EXPECT_EQ(window->dockWidgetArea(docks[i]), rows[i].area);
        EXPECT_EQ(docks[i]->isVisible(), rows[i].shown);
        EXPECT_FALSE(docks[i]->isFloating());
        // Compares pointers, so the menu has to hold the dock's own toggle action. A separate
        // action with the same text would not follow a dock closed by its title bar.
        EXPECT_EQ(entries[i], docks[i]->toggleViewAction());
        EXPECT_EQ(entries[i]->text(), QLatin1String(rows[i].title));
    }
    EXPECT_NE(qobject_cast<ka::AnimationDockWidget*>(docks[0]), nullptr) << "the built animation dock";
    EXPECT_NE(qobject_cast<ka::WebLibraryDockWidget*>(docks[14]), nullptr) << "the web library dock";
    // The web library opens from its Window menu entry and closes again the same way.
    entries[14]->trigger();
    // The dock began hidden, so its first trigger opens it, and it must open docked at the bottom,
    // where the table put it while hidden.
    EXPECT_TRUE(docks[14]->isVisible());
    EXPECT_EQ(window->dockWidgetArea(docks[14]), Qt::BottomDockWidgetArea);
    entries[14]->trigger();
    EXPECT_FALSE(docks[14]->isVisible());
    EXPECT_TRUE(entries[15]->isSeparator());
    EXPECT_EQ(entries[16]->text(), QStringLiteral("Show All Windows"));
    EXPECT_EQ(entries[17]->text(), QStringLiteral("Hide All Windows"));
    EXPECT_EQ(window->centralWidget(), window->View());
    ka::testing::KeepScreenshot(*window, QStringLiteral("mainwin-default.png"));

    // The entries' ticks follow the docks: shown for the shown ones only.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(entries[i]->icon().isNull(), !docks[i]->isVisible()) << rows[i].objectName;
    // Entry 1 belongs to Label Settings, which starts shown: the first trigger hides it and the
    // second brings it back. The tick has to change each time, so it is checked after both.
    entries[1]->trigger();
    EXPECT_FALSE(docks[1]->isVisible());
    EXPECT_TRUE(entries[1]->icon().isNull()) << "a hidden dock's entry has no tick";
    entries[1]->trigger();
    EXPECT_FALSE(entries[1]->icon().isNull());

    // Entry 16 shows all docks, including the four hidden by default and whatever was toggled
    // before.
    entries[16]->trigger();
    for (QDockWidget* dock : docks)
        EXPECT_TRUE(dock->isVisible()) << qPrintable(dock->objectName());
    for (int i = 0; i < 15; ++i)
        EXPECT_FALSE(entries[i]->icon().isNull()) << rows[i].objectName;
    // Runs the event loop for a moment so the main window can lay out the newly shown docks and
    // grow if their minimum sizes demand it, before its geometry is read.
    QTest::qWait(50);
    // Every dock shown, the window still fits its screen (the suite's display is 1920 x 1080).
    const QRect screen = window->screen()->availableGeometry();
    // The frame geometry includes the title bar and borders, and the available geometry leaves out
    // panels of the desktop, so the whole window must be reachable and not just its contents.
    EXPECT_TRUE(screen.contains(window->frameGeometry()))
        << window->frameGeometry().width() << " x " << window->frameGeometry().height() << " on "
        << screen.width() << " x " << screen.height();
    ka::testing::KeepScreenshot(*window, QStringLiteral("mainwin-show-all.png"));
    entries[17]->trigger();
    for (QDockWidget* dock : docks)
        EXPECT_FALSE(dock->isVisible()) << qPrintable(dock->objectName());
    // The view is the central widget and not a dock, so hiding all docks must leave it alone.
    EXPECT_TRUE(window->View()->isVisible()) << "only the view remains";
    window->close();
}

// Checks the route from a tool action to the view: triggering the action moves the check mark
// inside the group and gives the view another active presenter.
TEST_F(MainWinTest, ToolActionsAreOneExclusiveGroupReachingTheView)
{
    ka::MainWin window;
    QActionGroup* group = window.ToolGroup();
    ASSERT_NE(group, nullptr);
    // The order is that of joining the group, which differs from the tool bar, where Zoom and Pan
    // come right after Select.
    QStringList names;
    for (const QAction* action : group->actions())
        names << action->objectName();
    EXPECT_EQ(names, QStringList({"actionSelect", "actionTransform", "actionScale", "actionRotate", "actionZoom",
                                  "actionPan"}));
    EXPECT_TRUE(group->isExclusive());
    EXPECT_EQ(group->checkedAction(), window.Form().actionSelect);
    // The presenter's name at start serves as the reference for Select. The test compares names
    // with one another and never with literals, so renaming a presenter does not break it.
    const QString selectTool = QString::fromLatin1(window.View()->ActivePresenter()->Name());

    window.Form().actionZoom->trigger();
    EXPECT_TRUE(window.Form().actionZoom->isChecked());
    EXPECT_FALSE(window.Form().actionSelect->isChecked());
    const QString zoomTool = QString::fromLatin1(window.View()->ActivePresenter()->Name());
    EXPECT_NE(zoomTool, selectTool);
    window.Form().actionPan->trigger();
    EXPECT_NE(QString::fromLatin1(window.View()->ActivePresenter()->Name()), zoomTool);
    // Going back to Select must give the same presenter name as at start, which shows the first
    // tool was not merely a start-up state.
    window.Form().actionSelect->trigger();
    EXPECT_EQ(QString::fromLatin1(window.View()->ActivePresenter()->Name()), selectTool);
}

// Three windows in turn: the first is rearranged and closed, the second must come up the same way,
// and the third meets unreadable settings and must fall back to the default layout.
TEST_F(MainWinTest, LayoutComesBackAsTheUserLeftIt)
{
    {
        // The inner block destroys this window before the next is built, so the settings are the
        // only way for the layout to reach it.
        auto window = ShownWindow();
        QDockWidget* objects = window->findChild<QDockWidget*>(QStringLiteral("Objects"));
        QDockWidget* layers = window->findChild<QDockWidget*>(QStringLiteral("Layers"));
        window->addDockWidget(Qt::LeftDockWidgetArea, objects);
        layers->setFloating(true);
        // The carton dock is hidden by default, so it is shown as well as moved; both its
        // visibility and its place have to survive.
        window->CartonDock()->show();
        window->addDockWidget(Qt::LeftDockWidgetArea, window->CartonDock());
        // Moved to the bottom on purpose, although the second window is expected to have it back
        // at the top.
        window->addToolBar(Qt::BottomToolBarArea, window->AdditionalToolBar());
        window->close();
    }
    // Without a stored state the second window would open with defaults, and the checks below
    // would fail for a reason that is hard to see.
    ASSERT_TRUE(settings()->contains(QStringLiteral("MainWin/state")));
    {
        auto window = ShownWindow();
        EXPECT_EQ(window->dockWidgetArea(window->findChild<QDockWidget*>(QStringLiteral("Objects"))),
                  Qt::LeftDockWidgetArea);
        EXPECT_TRUE(window->findChild<QDockWidget*>(QStringLiteral("Layers"))->isFloating());
        EXPECT_TRUE(window->CartonDock()->isVisible());
        EXPECT_EQ(window->dockWidgetArea(window->CartonDock()), Qt::LeftDockWidgetArea);
        // Nothing was done to the shelf dock, so moving the carton dock must not carry it along.
        EXPECT_FALSE(window->ShelfDock()->isVisible()) << "the shelf dock keeps its own place";
        EXPECT_EQ(window->dockWidgetArea(window->ShelfDock()), Qt::RightDockWidgetArea);
        // Unlike the docks, this tool bar does not keep the place the user gave it: it starts at
        // the top even though the first window left it at the bottom.
        EXPECT_EQ(window->toolBarArea(window->AdditionalToolBar()), Qt::TopToolBarArea);
        window->close();
    }
    // Qt refuses a state or geometry blob that it cannot recognise, and the window must then look
    // as at first start instead of half arranged.
    settings()->setValue(QStringLiteral("MainWin/state"), QByteArray("not a layout"));
    // The length is passed explicitly, so the array holds exactly these two bytes.
    settings()->setValue(QStringLiteral("MainWin/geometry"), QByteArray("\x01\x02", 2));
    auto window = ShownWindow();
    // Objects was on the left, Layers floating and the carton dock open in the stored layout; all
    // three being back at their defaults shows that nothing of it was used.
    EXPECT_EQ(window->dockWidgetArea(window->findChild<QDockWidget*>(QStringLiteral("Objects"))),
              Qt::RightDockWidgetArea);
    EXPECT_FALSE(window->findChild<QDockWidget*>(QStringLiteral("Layers"))->isFloating());
    EXPECT_FALSE(window->CartonDock()->isVisible());
    window->close();
}

// The window fills its recent-file entries from the settings when it is built, so each part stores
// a list first and constructs a window afterwards.
TEST_F(MainWinTest, RecentFiles)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QStringList paths;
    // Ten paths are two more than the menu has places for, so the last two must not appear.
    for (int i = 0; i < 10; ++i)
        paths << folder.filePath(QStringLiteral("project%1.zun").arg(i));
    // Skips project0.zun, the one path without a file on disk.
    for (const QString& path : paths.mid(1)) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The first is never written: a file that has gone stays listed.
    settings()->setValue(QStringLiteral("MainWin/recentFileList"), paths);
    {
        ka::MainWin window;
        const auto& entries = window.RecentFileActions();
        // The first eight paths in their stored order take the eight entries. Visibility here is
        // the action's own flag, so the window need not be shown.
        for (int i = 0; i < 8; ++i) {
            EXPECT_TRUE(entries[size_t(i)]->isVisible()) << i;
            // Numbering starts at 1 while the files start at 0: entry 0 reads "&1 project0.zun"
            // and entry 7 reads "&8 project7.zun". The ampersand makes the digit the key that
            // picks the entry.
            EXPECT_EQ(entries[size_t(i)]->text(), QStringLiteral("&%1 project%2.zun").arg(i + 1).arg(i));
            // The text has only the file name, so the full path has to travel in the action's
            // data.
            EXPECT_EQ(entries[size_t(i)]->data().toString(), paths[i]);
        }
        EXPECT_TRUE(window.RecentFileSeparator()->isVisible());
        const QList<QAction*> file = window.Form().menuFile->actions();
        // Counting back from Exit, the separator is one place before it and the eight entries take
        // places 9 to 2 before it, so the first one sits at Exit - 9.
        EXPECT_EQ(file.indexOf(entries[0]), file.indexOf(window.Form().actionExit) - 9);
        EXPECT_EQ(file.indexOf(window.RecentFileSeparator()), file.indexOf(window.Form().actionExit) - 1);
    }
    // An empty stored list and no stored list at all must look alike. The invalid QVariant only
    // marks the second case and is never written itself.
    for (const QVariant& empty : {QVariant(QStringList()), QVariant()}) {
        if (empty.isValid())
            settings()->setValue(QStringLiteral("MainWin/recentFileList"), empty);
        else
            settings()->remove(QStringLiteral("MainWin/recentFileList"));
        ka::MainWin window;
        for (const QAction* entry : window.RecentFileActions())
            EXPECT_FALSE(entry->isVisible());
        // The separator goes with the entries; left visible it would stand alone above Exit.
        EXPECT_FALSE(window.RecentFileSeparator()->isVisible());
    }
}

TEST_F(MainWinTest, RenderOptionsAndDebugMenu)
{
    // A stored setting and the depth peeling it should lead to. An invalid QVariant means that the
    // key is absent.
    struct Case
    {
        QVariant stored;
        bool peeling;
    };
    // With no key the option is off, the same as with a stored false.
    for (const Case& c : {Case{QVariant(), false}, Case{false, false}, Case{true, true}}) {
        if (c.stored.isValid())
            settings()->setValue(QStringLiteral("RenderOptions/AdvancedTransparency"), c.stored);
        else
            settings()->remove(QStringLiteral("RenderOptions/AdvancedTransparency"));
        ka::MainWin window;
        EXPECT_EQ(window.Form().actionAdvancedTransparency->isChecked(), c.peeling);
        // The view's flag is a negative one, so it is inverted before the comparison: with the
        // option on, NoDepthPeelingFlag must be clear.
        EXPECT_EQ(!(window.View()->ViewFlagBits() & ka::RenderView::NoDepthPeelingFlag), c.peeling);
    }
    // The last case of the loop left the option stored as true, so this window starts with depth
    // peeling on. The debug list below relies on that.
    ka::MainWin window;
    window.Form().actionWireframe->setChecked(true);
    EXPECT_TRUE(window.View()->ViewFlagBits() & ka::RenderView::WireframeFlag);

    QStringList debug;
    // Adds a star to a ticked entry. The plus binds tighter than the stream operator, so text and
    // star go in as one string.
    for (const QAction* action : window.DebugMenu()->actions())
        debug << action->text() + (action->isChecked() ? "*" : "");
    // Depth Peeling carries the star from the stored option, whereas Wireframe has none although
    // the form's wireframe action was just checked.
    EXPECT_EQ(debug, QStringList({"Wireframe", "Normals", "Show Hidden", "Show Textures", "Depth Peeling*",
                                  "Debug Text"}));
    window.show();
    // The key events below go to the native window handle, which needs the window to be on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QMenu* edit = window.Form().menuEdit;
    // The first round holds no modifier and the second holds Ctrl. The debug menu is shown or
    // hidden when the Edit menu is about to open, so the key state has to be set before that
    // signal.
    for (Qt::KeyboardModifiers held : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        // A key event from the window system sets the modifiers the application sees as held.
        QTest::keyPress(window.windowHandle(), Qt::Key_Shift, held);
        QTest::keyRelease(window.windowHandle(), Qt::Key_Shift, held);
        // As the menu does when it opens (a real pop-up brings the X server's own modifier state).
        Q_EMIT edit->aboutToShow();
        EXPECT_EQ(window.DebugMenu()->menuAction()->isVisible(), held != Qt::NoModifier);
        EXPECT_EQ(window.DebugSeparator()->isVisible(), held != Qt::NoModifier);
        // The debug menu's entry stays last in the Edit menu even while it is invisible; its
        // visibility changes, not its membership.
        EXPECT_EQ(edit->actions().back(), window.DebugMenu()->menuAction());
    }
    // Leaves the application with no modifier held. Otherwise Ctrl from the last round would still
    // count as pressed in later tests of the same process.
    QTest::keyRelease(window.windowHandle(), Qt::Key_Control, Qt::NoModifier);
    window.close();
}

// The Edit menu's Preferences entry runs the dialog; accepting a new shared model folder and other
// units makes the document tell its libraries and unit-aware views once each.
TEST_F(MainWinTest, PreferencesEntryAppliesTheChanges)
{
    // The fixture does not clear this group, so the test does it here and again at its end. A
    // stored folder or unit would make the answers below no change at all.
    settings()->remove(QStringLiteral("Preferences"));
    auto window = ShownWindow();
    QAction* entry = window->Form().actionPreferences;
    ASSERT_TRUE(entry->isEnabled());
    // popup() returns at once, unlike exec(), so the test can go on to take the picture and hide
    // the menu.
    window->Form().menuEdit->popup(window->mapToGlobal(QPoint(10, 10)));
    QTest::qWait(50);
    ka::testing::KeepScreenshot(*window->Form().menuEdit, QStringLiteral("edit-menu.png"));
    window->Form().menuEdit->hide();

    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("shared-models"));
    // The spies have to be connected before the dialog runs, because the signals are sent while
    // the entry is being triggered.
    QSignalSpy units(window->CurrentDocument().data(), &ka::Document::unitsUpdated);
    QSignalSpy models(window->CurrentDocument().data(), &ka::Document::updateModelLibrary);
    QSignalSpy materials(window->CurrentDocument().data(), &ka::Document::updateMaterialLibrary);
    // Registered before the trigger, since the modal dialog blocks until it is answered. The
    // callback may capture by reference because it runs while this function is still waiting in
    // trigger().
    ka::testing::ScriptedPrompts::Instance().AnswerDialog([&](QDialog& dialog) {
        // Turns the group on along with its path; the path alone would describe a folder that is
        // not in use.
        dialog.findChild<QGroupBox*>(QStringLiteral("altModelPathGroup"))->setChecked(true);
        dialog.findChild<QLineEdit*>(QStringLiteral("altModelPathLineEdit"))->setText(folder);
        dialog.findChild<QComboBox*>(QStringLiteral("unitsComboBox"))->setCurrentIndex(1);
        dialog.accept();
        return dialog.result();
    });
    entry->trigger();
    EXPECT_EQ(ka::testing::ScriptedPrompts::Instance().Dialogs(), QStringList{QStringLiteral("Preferences")});
    EXPECT_EQ(units.count(), 1);
    EXPECT_EQ(models.count(), 1);
    // The material folder was not changed, so its library must not be reloaded just because the
    // dialog was accepted.
    EXPECT_EQ(materials.count(), 0);
    EXPECT_EQ(settings()->value(QStringLiteral("Preferences/AltModelPath/location")).toString(), folder);
    settings()->remove(QStringLiteral("Preferences"));
}

// Follows one model through the ray-trace panel: the panel starts in its hidden dock, is opened
// from the View menu, renders to the end, trades places with the OpenGL view and goes back.
TEST_F(MainWinTest, TheRayTracePanelRendersInItsDockAndSwapsWithTheView)
{
    // Neither group belongs to those the fixture clears, and the ray-trace panel should start from
    // its defaults.
    settings()->remove(QStringLiteral("Preferences"));
    settings()->remove(QStringLiteral("LumoRenderer"));
    // What start-up does: the ray tracers are looked for in the build's Raytrace folder.
    lu::SetLibraryPath((ka::testing::BinaryDir() + QStringLiteral("/Raytrace")).toUtf8().constData());
    auto window = ShownWindow();
    ka::LumoRenderWidget* panel = window->RayTracePanel();
    ASSERT_NE(panel, nullptr);
    // The dock must hold the very panel the window hands out, as the swap below is judged by the
    // same pointer.
    EXPECT_EQ(window->RayTraceDock()->Content(), panel);
    ASSERT_NE(panel->View(), nullptr);
    int index = -1;
    window->CurrentDocument()->AddModel(
        ka::testing::BoxModel(QVector3D(60, 90, 40), QVector3D(0, 45, 0), QColor(200, 60, 40), Qt::white), &index);
    // The View menu's entry of its own shows the panel's dock.
    EXPECT_FALSE(window->RayTraceDock()->isVisible());
    EXPECT_TRUE(window->Form().menuView->actions().contains(window->Form().actionRayTracedView));
    window->Form().actionRayTracedView->trigger();
    EXPECT_TRUE(window->RayTraceDock()->isVisible());
    QTest::qWait(50);
    // Attached before rendering starts, so that even a very quick final image is counted.
    QSignalSpy finals(panel->View(), &ka::RaytraceView::finalRenderAvailable);
    // One button serves for both directions: it starts the rendering here and reads Pause while
    // that runs.
    QTest::mouseClick(panel->pauseButton, Qt::LeftButton);
    EXPECT_EQ(panel->pauseButton->text(), QStringLiteral("Pause"));
    // The bound is there only to end a hung renderer; the wait returns as soon as the first final
    // image is reported.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finals.count() > 0; }, ka::testing::kHangMs));
    // The button may change back a little after the final image was announced, so this needs a
    // wait of its own. Its result is not used because the next line checks the text.
    QTest::qWaitFor([&] { return panel->pauseButton->text() == QStringLiteral("Start"); }, 10000);
    EXPECT_EQ(panel->pauseButton->text(), QStringLiteral("Start")) << "a finished image has nothing to pause";
    EXPECT_EQ(panel->statusLabel->text(), QStringLiteral("Finished"));
    ka::testing::KeepScreenshot(*window, QStringLiteral("mainwin-raytrace-dock.png"));
    // The image is rendered at the size of the view that shows it, so it needs no scaling.
    EXPECT_EQ(panel->RenderSize(), panel->View()->size());

    QAction* swap = window->Form().actionSwapRenderViews;
    ASSERT_TRUE(swap->isEnabled());
    // The two widgets change places: the panel becomes the central widget, the OpenGL view moves
    // into the dock, and the dock's title names what it now holds.
    swap->trigger();
    EXPECT_EQ(window->centralWidget(), panel);
    EXPECT_EQ(window->RayTraceDock()->Content(), window->View());
    EXPECT_EQ(window->RayTraceDock()->windowTitle(), QStringLiteral("OpenGL Renderer"));
    // The choice is stored at once, not just when the window closes.
    EXPECT_TRUE(settings()->value(QStringLiteral("MainWin/CentreWidget")).toBool());
    // In the centre the panel is shown already: the entry leaves the layout as it is.
    window->Form().actionRayTracedView->trigger();
    EXPECT_EQ(window->centralWidget(), panel);
    QTest::qWait(50);
    ka::testing::KeepScreenshot(*window, QStringLiteral("mainwin-raytrace-central.png"));
    // A second trigger undoes the first completely: widgets, dock title and stored value.
    swap->trigger();
    EXPECT_EQ(window->centralWidget(), window->View());
    EXPECT_EQ(window->RayTraceDock()->Content(), panel);
    EXPECT_EQ(window->RayTraceDock()->windowTitle(), QStringLiteral("Lumo Renderer"));
    EXPECT_FALSE(settings()->value(QStringLiteral("MainWin/CentreWidget")).toBool());

    // The preferences open the set-up dialog from their button now.
    bool setupEnabled = false;
    // Only notes whether the button can be used and then rejects, so no preference is changed. The
    // check itself follows after the trigger, once the dialog is gone.
    ka::testing::ScriptedPrompts::Instance().AnswerDialog([&](QDialog& dialog) {
        setupEnabled = dialog.findChild<QPushButton*>(QStringLiteral("configureRaytracerButton"))->isEnabled();
        return int(QDialog::Rejected);
    });
    window->Form().actionPreferences->trigger();
    EXPECT_TRUE(setupEnabled);
    settings()->remove(QStringLiteral("Preferences"));
}

// Sends the document's selection signal with chosen ids and checks which tools the window enables
// and when it falls back to Select.
TEST_F(MainWinTest, SelectionDrivesTheToolActions)
{
    ka::MainWin window;
    ka::Document& document = *window.CurrentDocument();
    int first = -1;
    int carton = -1;
    // The ordinary box gets index 0 and the carton index 1, which the assertions below confirm
    // before the indices are used.
    document.AddModel(ka::testing::BoxModel(QVector3D(10, 10, 10), QVector3D(), Qt::red, Qt::white), &first);
    ka::Model folded = ka::testing::BoxModel(QVector3D(10, 10, 10), QVector3D(30, 0, 0), Qt::red, Qt::white);
    // The model type alone makes this box a carton; its geometry is built the same way as the
    // other one.
    folded.metadata.modelType = ka::ModelMetaData::FoldedCarton;
    document.AddModel(folded, &carton);
    ASSERT_EQ(first, 0);
    ASSERT_EQ(carton, 1);
    // These references are taken after both models are in, since adding to a container can move
    // the elements it already has.
    const ka::Model& model = document.models[first];
    const ka::Model& box = document.models[carton];
    const uint label1 =
        document.AddLabel(0, "One", 0, {uint(model.nodes.front().Id())}, true, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, {},
                          {}, {}, {});
    const uint label2 =
        document.AddLabel(0, "Two", 0, {uint(model.nodes.front().Id())}, true, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, {},
                          {}, {}, {});
    ASSERT_NE(label1, 0u);
    const uint modelId = uint(model.Id());
    // The same signal carries ids of models, nodes, meshes and labels. A mesh of the carton is its
    // own case because it is handled unlike a whole model.
    const uint cartonMesh = uint(box.meshes.front().Id());
    const uint laterNode = uint(model.nodes.back().Id());
    const Ui::MainWinClass& ui = window.Form();
    // A selection and its effect: whether the transform, label and Illustrator actions are
    // enabled, whether the tool falls back to Select, and whether a label can be edited.
    struct Case
    {
        const char* name;
        QVector<uint> selected;
        bool transform;
        bool selectChecked;
        bool editLabel;
    };
    // Editing needs exactly one label, so two disable it again. A carton mesh alone disables the
    // transform tools and forces Select; a node of the other model after it enables them, but
    // Select stays forced.
    const Case cases[] = {
        {"a model", {modelId}, true, false, false},
        {"one label", {label1}, false, false, true},
        {"two labels", {label1, label2}, false, false, false},
        {"a carton mesh", {cartonMesh}, false, true, false},
        {"a carton mesh, then another model's node", {cartonMesh, laterNode}, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from Zoom, so a checked Select can come only from the signal and not
        // from the case before.
        ui.actionZoom->trigger();
        Q_EMIT document.selectionChanged(c.selected, {});
        for (const QAction* action :
             {ui.actionTransform, ui.actionScale, ui.actionRotate, ui.actionAddLabel, ui.actionOpeninIllustrator})
            EXPECT_EQ(action->isEnabled(), c.transform) << action->objectName().toStdString();
        EXPECT_EQ(ui.actionEditLabel->isEnabled(), c.editLabel);
        EXPECT_EQ(ui.actionSelect->isChecked(), c.selectChecked);
    }
    // The opposite direction: Rotate is active when its model is deselected. A disabled tool must
    // not stay active, so Select takes over.
    Q_EMIT document.selectionChanged({modelId}, {});
    ui.actionRotate->trigger();
    ASSERT_TRUE(ui.actionRotate->isChecked());
    Q_EMIT document.selectionChanged({}, {modelId});
    EXPECT_TRUE(ui.actionSelect->isChecked());
    EXPECT_FALSE(ui.actionRotate->isEnabled());
}

// Requests naming models that do not exist must open no editor and leave no message in the status
// bar.
TEST_F(MainWinTest, EditorRequestsOutsideTheDocumentAreIgnored)
{
    ka::MainWin window;
    int index = -1;
    window.CurrentDocument()->AddModel(ka::testing::BoxModel(QVector3D(1, 1, 1), QVector3D(), Qt::red, Qt::white),
                                       &index);
    // The document has a single model, at index 0, so index 5 points past its end.
    Q_EMIT window.CurrentDocument()->editUVs(5, 0, 0, 0);
    // The first pair is valid and the second has model -1; one bad entry makes the window refuse
    // the whole request.
    Q_EMIT window.CurrentDocument()->editPoints({0, -1}, {0, 0});
    EXPECT_TRUE(window.statusBar()->currentMessage().isEmpty());
    EXPECT_EQ(window.findChild<ka::UVEditor*>(), nullptr);
    EXPECT_EQ(window.findChild<ka::PointEditor*>(), nullptr);
    // A valid request does open the editor, which proves the signal is connected and the silence
    // above was a refusal.
    Q_EMIT window.CurrentDocument()->editPoints({0}, {0});
    EXPECT_NE(window.findChild<ka::PointEditor*>(), nullptr);
}

} // namespace

namespace {

// The mean opacity of an action's icon in the state its enabled flag gives, as a tool button
// draws it.
double IconOpacity(const QAction* action)
{
    // Asks for the pixmap in the mode a tool button would use, so a fainter disabled look is
    // included. ARGB32 gives each pixel a readable alpha value.
    const QImage image = action->icon()
                             .pixmap(QSize(24, 24), action->isEnabled() ? QIcon::Normal : QIcon::Disabled)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    double sum = 0.0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y));
    // The mean lies between 0 and 255 and does not depend on the size of the pixmap. An icon
    // without a pixmap gives no pixels, and the lower bound of 1 then makes the result 0 instead
    // of dividing by zero.
    return sum / std::max(1, image.width() * image.height());
}

// Undo and Redo are the same commands in the Edit menu and on the tool bar: enabled together by
// the undo stack, and a disabled one drawn clearly fainter than an enabled one.
TEST_F(MainWinTest, UndoAndRedoFollowTheStackInMenuAndToolBar)
{
    QUndoStack* stack = ka::AppGlobals::UndoStack();
    ASSERT_NE(stack, nullptr);
    // The stack belongs to the application and may hold commands from earlier tests; emptied, it
    // must leave both actions disabled at start.
    stack->clear();
    auto window = ShownWindow();
    const auto find = [&window](const char* name) {
        return window->findChild<QAction*>(QLatin1String(name));
    };
    QAction* undo = find("actionUndo");
    QAction* redo = find("actionRedo");
    ASSERT_TRUE(undo && redo);
    ASSERT_TRUE(window->Form().menuEdit->actions().contains(undo));
    ASSERT_TRUE(window->Form().toolBar->actions().contains(redo));
    // An action that is not on the tool bar has no widget, and this then counts as not enabled
    // instead of being dereferenced.
    const auto buttonEnabled = [&window](QAction* action) {
        QWidget* button = window->Form().toolBar->widgetForAction(action);
        return button && button->isEnabled();
    };
    // Has to be measured now, while nothing can be undone and the icon is drawn disabled; it is
    // the reference for the comparison after the push.
    const double faint = IconOpacity(undo);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(buttonEnabled(undo));

    // Pushing hands the command to the stack, which owns it from then on and runs its redo() at
    // once, so the box is added by this line.
    stack->push(new ka::AddModel(window->CurrentDocument(),
                                 ka::testing::BoxModel(QVector3D(10, 10, 10), QVector3D(), Qt::red, Qt::white)));
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_TRUE(buttonEnabled(undo));
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_FALSE(buttonEnabled(redo));
    // Twice the disabled mean is the least contrast accepted: if the faint icon averages 50, the
    // enabled one must exceed 100.
    EXPECT_GT(IconOpacity(undo), 2.0 * faint) << "a disabled arrow must not look usable";

    stack->undo();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(buttonEnabled(undo));
    EXPECT_TRUE(redo->isEnabled());
    EXPECT_TRUE(buttonEnabled(redo));
    window->close();
    // Deletes the pushed command while the window still exists, and leaves the shared stack empty
    // for the next test.
    stack->clear();
}

} // namespace
