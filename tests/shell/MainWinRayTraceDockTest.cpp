// The ray-trace dock as a new user meets it: the main window's first layout, the panel in its tab
// beside the lighting editor, rendering over render nodes on 127.0.0.1.

#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "common/AppGlobals.h"
#include "docks/LumoDockWidget.h"
#include "document/Document.h"
#include "raytrace/SheepNode.h"
#include "raytrace/loader/Loader.h"
#include "raytrace/ui/ElidedLabel.h"
#include "raytrace/ui/LumoRenderWidget.h"
#include "raytrace/ui/RaytraceView.h"

#include "support/NodeProcess.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <memory>

namespace {

using ka::SheepNode;
using ka::testing::NodeProcess;

// Dereferences the pointer unchecked, so AppGlobals must already hold a settings object when this
// is called.
QSettings& Settings()
{
    return *ka::AppGlobals::Settings();
}

// Counts the resizes a widget gets.
class ResizeCounter : public QObject
{
public:
    // Qt drops an event filter when the filter object is destroyed, so a counter may go before the
    // widget it watches.
    explicit ResizeCounter(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            ++resizes;
        // False passes the event on to the widget, so counting does not disturb the layout being
        // measured.
        return false;
    }
    int resizes = 0;
};

TEST(MainWinRayTraceDock, ANodeLostMidRenderLeavesThePictureItsSizeAndTheDockQuiet)
{
    NodeProcess alpha(QStringLiteral("alpha")), beta(QStringLiteral("beta"));
    ASSERT_GT(alpha.Port(), 0) << alpha.Log().toStdString();
    ASSERT_GT(beta.Port(), 0) << beta.Log().toStdString();
    // A saved window state would replace the first layout, so it has to go before the window is
    // built.
    Settings().remove(QStringLiteral("MainWin"));
    // Both nodes must be in the settings before the window exists, so that its first render
    // already has two nodes to share the work.
    ka::WriteSheepSettings({SheepNode(QStringLiteral("127.0.0.1"), alpha.Port(), QString()),
                            SheepNode(QStringLiteral("127.0.0.1"), beta.Port(), QString())},
                           Settings());
    Settings().setValue(QStringLiteral("Preferences/lumoLocal"), 102);
    Settings().setValue(QStringLiteral("LumoRenderer/SamplesIndex"), 1);
    lu::SetLibraryPath((ka::testing::BinaryDir() + QStringLiteral("/Raytrace")).toUtf8().constData());
    auto window = std::make_unique<ka::MainWin>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->FirstRunSetup();
    int index = -1;
    window->CurrentDocument()->AddModel(
        ka::testing::BoxModel(QVector3D(60, 90, 40), QVector3D(0, 45, 0), QColor(200, 60, 40), Qt::white), &index);
    window->Form().actionFitToScreen->trigger();
    // The View menu's entry shows the dock in its tab of the first layout.
    window->Form().actionRayTracedView->trigger();
    ka::LumoRenderWidget* panel = window->RayTracePanel();
    ASSERT_NE(panel, nullptr);
    ka::RaytraceView* view = panel->View();
    ASSERT_NE(view, nullptr);
    // Showing the dock lays it out over several turns of the event loop; until then the width may
    // still be 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible() && view->width() > 0; }));
    QCoreApplication::processEvents();
    printf("first layout: window %d x %d, dock %d x %d, picture %d x %d\n", window->width(), window->height(),
           window->RayTraceDock()->width(), window->RayTraceDock()->height(), view->width(), view->height());
    // Every control of the panel's row has its room at this width.
    EXPECT_GE(panel->width(), panel->minimumSizeHint().width());
    ka::ElidedLabel* status = panel->statusLabel;
    // Height of the label with a short text, the measure for the long status at the end.
    const int lineHeight = status->height();
    for (const QString& text : {QStringLiteral("Initializing..."), QStringLiteral("Rendering 100%"),
                                QStringLiteral("Finished")})
        EXPECT_LE(status->fontMetrics().horizontalAdvance(text), status->contentsRect().width()) << text.toStdString();

    // Size and counter are taken once the layout has settled and before the render starts, so that
    // only resizes caused by the render are counted.
    const QSize picture = view->size();
    ResizeCounter resized(*view);
    QSignalSpy frames(view, &ka::RaytraceView::intermediateRenderAvailable);
    QSignalSpy finals(view, &ka::RaytraceView::finalRenderAvailable);
    // Beta dies once the first pass is back, the rest of its share still out. Every short status
    // shows whole.
    QStringList cut;
    QObject::connect(view, &ka::RaytraceView::intermediateRenderAvailable, panel, [&](float) {
        // Runs on each intermediate frame: the first one ends beta, later ones find it already
        // dead.
        beta.KillNow();
        if (status->ShownText() != status->text() && !status->text().startsWith(QStringLiteral("Finished")))
            cut << status->ShownText();
    });
    // The spies and the connection above must exist before this click starts the render, or an
    // early frame would be missed.
    QTest::mouseClick(panel->pauseButton, Qt::LeftButton);
    // Read before the event loop runs again, so the click itself must have set the text.
    EXPECT_EQ(status->ShownText().toStdString(), "Initializing...");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finals.isEmpty(); }, 240000))
        << "stayed at \"" << status->text().toStdString() << "\"";
    QCoreApplication::processEvents();
    const QString said = status->text();
    // The space after the port closes the number: a beta on port 4000 would not match a status
    // naming 40001.
    EXPECT_TRUE(said.startsWith(QStringLiteral("Finished (render node 127.0.0.1:%1 ").arg(beta.Port())))
        << said.toStdString();
    EXPECT_EQ(status->toolTip(), said);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
    const QImage finished = view->GrabFrame();
    ASSERT_FALSE(finished.isNull());
    // The box is red 200, green 60, and 200 is more than 2 * 60. A white or grey pixel has equal
    // red and green and fails, so a picture without the box is noticed.
    const QRgb middle = finished.pixel(finished.width() / 2, finished.height() / 2);
    EXPECT_GT(qRed(middle), 2 * qGreen(middle)) << std::hex << middle;
    QTest::qWait(50);
    ka::testing::KeepScreenshot(*window, QStringLiteral("raytrace-dock-node-lost.png"));

    // The long status is one line under a picture of the same size, and nothing renders again:
    // for ten seconds the view reports no frame.
    frames.clear();
    finals.clear();
    QTest::qWait(10000);
    EXPECT_EQ(frames.count(), 0) << "frames of a render nobody asked for";
    EXPECT_EQ(finals.count(), 0);
    EXPECT_EQ(resized.resizes, 0) << "the status resized the picture";
    EXPECT_EQ(view->size(), picture);
    EXPECT_EQ(status->height(), lineHeight);
    // The label keeps the whole text in text() and in its tool tip, and shortens only what it
    // shows.
    EXPECT_NE(status->ShownText(), said) << "cut at the label's edge";
    EXPECT_TRUE(alpha.Running());

    // The window goes first, so that anything it stores while closing is removed with the keys
    // below.
    window.reset();
    for (const char* key : {"Preferences/lumoLocal", "LumoRenderer/SamplesIndex", "Preferences/Sheep", "MainWin"})
        Settings().remove(QLatin1String(key));
    // The undo stack belongs to AppGlobals and outlives the window; it is emptied so that the next
    // test starts without this one's commands.
    if (QUndoStack* stack = ka::AppGlobals::UndoStack())
        stack->clear();
}

} // namespace
