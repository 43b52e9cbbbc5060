#pragma once

#include <atomic>

namespace ka {

/// The render manager program: the process-wide set-up the program also does (branding, its
/// settings store, the label baking, the ray-tracer plug-in folder and render nodes), the command
/// line (--hot-folder DIR), then the manager's loop until stop is set (SIGTERM, SIGINT).
/// Returns the process's exit status.
int RunRenderManager(int argc, char** argv, const std::atomic<bool>& stop);

} // namespace ka
