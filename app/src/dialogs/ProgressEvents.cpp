#include "dialogs/ProgressEvents.h"

#include "common/CustomEvents.h"

namespace ka {

namespace {
int g_titleEventType = -1;
int g_rangeEventType = -1;
int g_labelEventType = -1;
int g_positionEventType = -1;
} // namespace

void RegisterProgressEventTypes()
{
    SetTitleEvent::Type();
    SetRangeEvent::Type();
    SetLabelEvent::Type();
    SetPositionEvent::Type();
}

SetTitleEvent::SetTitleEvent(const QString& t) : QEvent(QEvent::Type(Type())), text(t) {}
int SetTitleEvent::Type() { return RegisterEventTypeOnce(g_titleEventType); }

SetRangeEvent::SetRangeEvent(int m) : QEvent(QEvent::Type(Type())), maximum(m) {}
int SetRangeEvent::Type() { return RegisterEventTypeOnce(g_rangeEventType); }

SetLabelEvent::SetLabelEvent(const QString& t) : QEvent(QEvent::Type(Type())), text(t) {}
int SetLabelEvent::Type() { return RegisterEventTypeOnce(g_labelEventType); }

SetPositionEvent::SetPositionEvent(int v) : QEvent(QEvent::Type(Type())), value(v) {}
int SetPositionEvent::Type() { return RegisterEventTypeOnce(g_positionEventType); }

} // namespace ka
