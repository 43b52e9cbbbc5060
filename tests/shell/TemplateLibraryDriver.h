#pragma once

#include <QString>

namespace ka {
class MainWin;
}

namespace ka::testing {

/// Adds a pack of the kind through the main window's "Template Library" as a double click and
/// "Add Model to Scene" do; false when the library has no such kind or its dialog offered no
/// enabled add button.
bool AddFromTemplateLibrary(ka::MainWin& window, const QString& kind);

} // namespace ka::testing
