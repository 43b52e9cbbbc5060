#pragma once

#include <QEvent>

namespace ka {

/// Fixed type numbers of the program's own events. The event classes live with their senders;
/// the types registered at run time (progress and status events) live with their creators.
enum CustomEventType
{
    ZUNODragEventType = 1010,
    ZUNOShapeDropEventType = 1011,
    ZUNOTimerEventType = 1012,
    ZUNORenderPDFEventType = 1013,
    ZUNORenderPDFUpdateEventType = 1014,
    ZUNORenderPDFSendEventType = 1015,
    ZUNODuplicateItemsEventType = 1017,
    ZUNOStartRaytracerEventType = 1018,
    ZUNOStopRaytracerEventType = 1019,
    ZUNOFileNewEventType = 1020,
    ZUNOFileLoadEventType = 1021,
    RemoteRenderErrorEventType = 1022,
};

/// Registers a run-time event type once: slot holds -1 until the first call.
int RegisterEventTypeOnce(int& slot);

} // namespace ka
