/*
 * Formats messages and hands them to one registered callback, dropping them while none is set.
 */
#include "raytrace/plugin/core/LumoLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace ka::lumo {

namespace {
std::mutex gLogMutex;
luMessageFunction gFunction = nullptr;
void* gUser = nullptr;
} // namespace

void SetMessageFunction(luMessageFunction function, void* user)
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    gFunction = function;
    gUser = user;
}

void Log(const char* format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Held through the call, so callbacks run one at a time and a replaced function is not called
    // once SetMessageFunction has returned.
    std::lock_guard<std::mutex> lock(gLogMutex);
    if (gFunction)
        gFunction("Lumo", text, gUser);
}

} // namespace ka::lumo
