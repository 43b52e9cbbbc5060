#pragma once

class QDialog;

namespace ka {

/// Gives a small dialog the program's window frame: no context-help button in the title bar and
/// the branding window icon.
void PrepareDialogWindow(QDialog* dialog);

} // namespace ka
