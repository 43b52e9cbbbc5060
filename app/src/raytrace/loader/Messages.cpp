#include "raytrace/loader/Messages.h"

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace lu {

const char* const kLoaderMessageSource = "Quillfin";

namespace {

using ListenerMap = std::map<MessageFunction, void*, std::less<MessageFunction>>;

// Plug-ins report from their render threads while the interface registers listeners: the set is
// guarded, and listeners are called on a copy outside the lock, so one may register or remove
// listeners (or log) without deadlocking.
std::mutex& ListenerMutex()
{
    static std::mutex mutex;
    return mutex;
}

ListenerMap& Listeners()
{
    static ListenerMap listeners;
    return listeners;
}

} // namespace

void AddMessageFunction(MessageFunction function, void* user)
{
    if (!function)
        return;
    std::lock_guard<std::mutex> lock(ListenerMutex());
    Listeners().emplace(function, user);
}

void RemoveMessageFunction(MessageFunction function)
{
    std::lock_guard<std::mutex> lock(ListenerMutex());
    Listeners().erase(function);
}

void DispatchMessage(const char* source, const char* text, void* /*user*/)
{
    std::vector<std::pair<MessageFunction, void*>> listeners;
    {
        std::lock_guard<std::mutex> lock(ListenerMutex());
        listeners.assign(Listeners().begin(), Listeners().end());
    }
    for (const auto& [function, user] : listeners)
        function(source ? source : "", text ? text : "", user);
}

void LogMessage(const char* format, ...)
{
    char buffer[kLogMessageBufferSize];
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    if (written < 0)
        buffer[0] = '\0';
    DispatchMessage(kLoaderMessageSource, buffer, nullptr);
}

} // namespace lu
