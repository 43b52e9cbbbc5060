/*
 * Turns custom events posted to a progress dialog into calls of its ordinary setters, so the
 * widget changes in the thread that handles its events. Other events go on to QProgressDialog.
 */
#include "dialogs/ExtendedQProgressDialog.h"

#include "dialogs/ProgressEvents.h"

#include <QProgressBar>

namespace ka {

ExtendedQProgressDialog::ExtendedQProgressDialog(QWidget* parent) : QProgressDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // With auto-reset and auto-close off, reaching the maximum neither resets nor hides the
    // window: at 10 of 10 it stays open.
    setAutoClose(false);
    setAutoReset(false);
    setMinimumDuration(0);
}

void ExtendedQProgressDialog::SetPercentageVisible(bool visible)
{
    if (auto* bar = findChild<QProgressBar*>())
        bar->setTextVisible(visible);
}

bool ExtendedQProgressDialog::event(QEvent* event)
{
    const int type = int(event->type());
    if (type == SetTitleEvent::Type()) {
        setWindowTitle(static_cast<SetTitleEvent*>(event)->text);
        return true;
    }
    if (type == SetRangeEvent::Type()) {
        setRange(0, static_cast<SetRangeEvent*>(event)->maximum);
        return true;
    }
    if (type == SetLabelEvent::Type()) {
        setLabelText(static_cast<SetLabelEvent*>(event)->text);
        return true;
    }
    if (type == SetPositionEvent::Type()) {
        // On a modal dialog setValue processes pending events, so another event may be handled
        // before this returns.
        setValue(static_cast<SetPositionEvent*>(event)->value);
        return true;
    }
    return QProgressDialog::event(event);
}

} // namespace ka
