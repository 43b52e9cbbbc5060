#include "shell/MainWin.h"

#include "artwork/PDFEditorEvents.h"
#include "common/ZUNODuplicateItemsEvent.h"
#include "common/ZUNOFileLoadEvent.h"
#include "common/ZUNOFileNewEvent.h"
#include "common/ZUNOShapeDropEvent.h"
#include "common/ZUNOStartRaytracerEvent.h"
#include "common/ZUNOStopRaytracerEvent.h"
#include "common/ZUNOTimerEvent.h"
#include "dialogs/MainStatusBar.h"
#include "dialogs/ProgressEvents.h"
#include "docks/LumoDockWidget.h"
#include "raytrace/ui/LumoRenderWidget.h"
#include "view/ZUNODragEvent.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSet>
#include <QTest>

#include <memory>

namespace {

/// Stands in for the ray-trace panel: records the events it is given.
class RecordingPanel : public QWidget
{
public:
    QList<int> types;
    bool event(QEvent* event) override
    {
        if (event->type() > QEvent::User)
            types.append(int(event->type()));
        return QWidget::event(event);
    }
};

TEST(MainWinEventsTest, EventNumbersAreTheProgramsOwn)
{
    const std::unique_ptr<QEvent> fixed[] = {
        std::make_unique<ka::ZUNODragEvent>(3, QString(), QPointF()),
        std::make_unique<ka::ZUNOShapeDropEvent>(QPointF(), 0, 0, 0.5f, QString()),
        std::make_unique<ka::ZUNOTimerEvent>(true),
        std::make_unique<ka::ZUNORenderPDFEvent>(0, 72, QRectF(), QRectF()),
        std::make_unique<ka::ZUNORenderPDFUpdateEvent>(false),
        std::make_unique<ka::ZUNORenderPDFSendEvent>(),
        std::make_unique<ka::ZUNODuplicateItemsEvent>(),
        std::make_unique<ka::ZUNOStartRaytracerEvent>(),
        std::make_unique<ka::ZUNOStopRaytracerEvent>(),
        std::make_unique<ka::ZUNOFileNewEvent>(),
        std::make_unique<ka::ZUNOFileLoadEvent>(),
    };
    const int numbers[] = {1010, 1011, 1012, 1013, 1014, 1015, 1017, 1018, 1019, 1020, 1021};
    for (size_t i = 0; i < std::size(numbers); ++i)
        EXPECT_EQ(int(fixed[i]->type()), numbers[i]);
    // The registered ones are five distinct numbers outside the fixed range.
    const QSet<int> registered{ka::SetTitleEvent::Type(), ka::SetRangeEvent::Type(), ka::SetLabelEvent::Type(),
                               ka::SetPositionEvent::Type(), ::SetMessageEvent::Type()};
    EXPECT_EQ(registered.size(), 5);
    for (int type : registered)
        EXPECT_TRUE(type > 1022 && type <= QEvent::MaxUser) << type;
}

TEST(MainWinEventsTest, RaytracerEventsReachTheRayTracePanel)
{
    ka::MainWin window;
    auto* panel = new RecordingPanel;
    window.RayTraceDock()->SetContent(panel, QStringLiteral("Lumo Renderer"));
    QCoreApplication::postEvent(&window, new ka::ZUNOStartRaytracerEvent);
    QCoreApplication::postEvent(&window, new ka::ZUNOStopRaytracerEvent);
    QCoreApplication::postEvent(&window, new ka::ZUNOFileNewEvent);
    QCoreApplication::postEvent(&window, new ka::ZUNOFileLoadEvent);
    // Events of other receivers are not passed on.
    QCoreApplication::postEvent(&window, new ka::ZUNODuplicateItemsEvent);
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_EQ(panel->types, (QList<int>{1018, 1019, 1020, 1021}));
    // Without a panel they are dropped.
    window.RayTraceDock()->SetContent(nullptr, QStringLiteral("Lumo Renderer"));
    ka::ZUNOStartRaytracerEvent start;
    EXPECT_TRUE(QCoreApplication::sendEvent(&window, &start));
    EXPECT_EQ(panel->types.size(), 4);
    delete panel;
    // The window's own panel, which the stand-in took the place of, goes back to go with the window.
    window.RayTraceDock()->SetContent(window.RayTracePanel(), QStringLiteral("Lumo Renderer"));
}

} // namespace
