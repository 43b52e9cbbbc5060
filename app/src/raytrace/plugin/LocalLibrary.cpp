// The identity, library parameters and device of the ray tracer that renders on this machine.
#pragma GCC visibility push(default)
#include "raytrace/loader/PluginApi.h"
#pragma GCC visibility pop

#include "raytrace/plugin/core/LumoDevice.h"
#include "raytrace/plugin/core/LumoLibrary.h"
#include "raytrace/plugin/core/LumoLog.h"

#include <algorithm>

using namespace ka::lumo;

extern "C" {

const char* luLibraryGetName(void) { return "Intel CPU"; }
int luLibraryGetFlags(void) { return 0; }
int luLibraryGetID(void) { return 101; }
void luLibrarySetParameter(const char* name, const char* value)
{
    if (!SetCommonParameter(name, value))
        Log("Refused library parameter \"%s\"", name ? name : "");
}
int luLibraryGetParameter(const char* query, char* buffer, int bufferSize)
{
    return std::max(0, CommonQuery(query, buffer, bufferSize));
}
void luLibraryClearParameters(void) { ClearCommonParameters(); }
luDeviceObject* luLibraryCreateDevice(int, int resourcePercent)
{
    return reinterpret_cast<luDeviceObject*>(LumoDevice::Create(resourcePercent));
}

} // extern "C"
