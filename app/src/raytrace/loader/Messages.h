#pragma once

#include "raytrace/loader/PluginApi.h"

namespace lu {

/// A listener of the loader's and the plug-ins' log lines: (source, text, user pointer).
using MessageFunction = luMessageFunction;

/// Source of the loader's own lines.
extern const char* const kLoaderMessageSource;
/// Size of the buffer lu::LogMessage formats into, terminator included; longer text is cut.
constexpr int kLogMessageBufferSize = 2048;

/// Adds a listener; a function already registered keeps its first user pointer.
void AddMessageFunction(MessageFunction function, void* user);
/// Removes the listener registered for function, if any.
void RemoveMessageFunction(MessageFunction function);

/// Formats a line (cut to the buffer) and hands it to every listener with the loader's source.
void LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Passes source and text on to every listener, in the order of their function addresses. This is
/// the function every kept plug-in library reports through; user is ignored.
void DispatchMessage(const char* source, const char* text, void* user);

} // namespace lu
