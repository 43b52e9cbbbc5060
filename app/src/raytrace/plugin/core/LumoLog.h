#pragma once

#include "raytrace/loader/PluginApi.h"

namespace ka::lumo {

/// The message function the program registered, and the one way the plug-in reports.
void SetMessageFunction(luMessageFunction function, void* user);
/// printf-style; the text goes to the registered function with the source "Lumo".
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace ka::lumo
