/*
 * Answers the parameters and queries common to both ray tracers by forwarding them to the device
 * seed and the live-object count, keeping no state of its own.
 */
#include "raytrace/plugin/core/LumoLibrary.h"

#include "raytrace/plugin/core/LumoDevice.h"
#include "raytrace/plugin/core/LumoObject.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ka::lumo {

bool SetCommonParameter(const char* name, const char* value)
{
    if (name && value && std::strcmp(name, "seed") == 0) {
        LumoDevice::SetSeed(static_cast<unsigned>(std::strtoul(value, nullptr, 10)));
        return true;
    }
    return false;
}

int CommonQuery(const char* query, char* buffer, int bufferSize)
{
    if (!query || std::strcmp(query, "objects") != 0)
        return -1;
    if (!buffer || bufferSize <= 0)
        return 0;
    // A count that does not fit yields 0: "12" needs 3 bytes with its terminator.
    return std::snprintf(buffer, static_cast<std::size_t>(bufferSize), "%d", LumoObject::LiveObjects()) < bufferSize;
}

void ClearCommonParameters() { LumoDevice::SetSeed(0); }

} // namespace ka::lumo
