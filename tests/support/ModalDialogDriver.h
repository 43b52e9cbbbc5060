#pragma once

#include <functional>

class QDialog;

namespace ka::testing {

/// Runs open, which shows a modal dialog and runs its event loop, and once the dialog is up hands
/// it to act (which should end it).
void DriveModalDialog(const std::function<void()>& open, const std::function<void(QDialog&)>& act);

/// Runs open, which shows a modal dialog (a template's, from the "Template Library"), and once the
/// dialog is up clicks its "addModelButton"; a dialog without that button enabled is rejected.
/// True when the button was clicked.
bool ClickAddModelOnDialog(const std::function<void()>& open);

} // namespace ka::testing
