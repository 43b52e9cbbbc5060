#pragma once

namespace ka {

/// Routes the 3D import library's log to the program's debug output while models are alive:
/// installs the attach and detach hooks of ka::LiveModelCount once (later calls do nothing).
/// Called by the import and the export before they use the library.
void InstallImportLogStream();

/// Whether the library's log stream is attached now.
bool ImportLogStreamAttached();

} // namespace ka
