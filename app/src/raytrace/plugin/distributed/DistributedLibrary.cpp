// The identity, library parameters and device of the ray tracer whose passes render on render nodes.
#pragma GCC visibility push(default)
#include "raytrace/loader/PluginApi.h"
#pragma GCC visibility pop

#include "raytrace/plugin/core/LumoLibrary.h"
#include "raytrace/plugin/core/LumoLog.h"
#include "raytrace/plugin/core/LumoWire.h"
#include "raytrace/plugin/distributed/DistributedDevice.h"
#include "raytrace/plugin/distributed/NodeList.h"
#include "raytrace/plugin/distributed/NodeLink.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace ka::lumo;

extern "C" {

const char* luLibraryGetName(void) { return "Intel CPU Distributed"; }
int luLibraryGetFlags(void) { return 1; }
int luLibraryGetID(void) { return 102; }
void luLibrarySetParameter(const char* name, const char* value)
{
    if (!SetCommonParameter(name, value) && !NodeList::Instance().Set(name ? name : "", value))
        Log("Refused library parameter \"%s\"", name ? name : "");
}
int luLibraryGetParameter(const char* query, char* buffer, int bufferSize)
{
    const int common = CommonQuery(query, buffer, bufferSize);
    if (common >= 0)
        return common;
    const std::string q = query ? query : "";
    if (q == "render error" || q == "render notice") {
        // Why the last frame failed, for the program's message, or which nodes the last finished
        // frame went without, for its status (cut to the caller's buffer).
        if (!buffer || bufferSize <= 0)
            return 0;
        const std::string text =
            q == "render error" ? DistributedDevice::LastFailure() : DistributedDevice::LastNotice();
        const std::size_t length = std::min(text.size(), static_cast<std::size_t>(bufferSize) - 1);
        std::memcpy(buffer, text.data(), length);
        buffer[length] = '\0';
        return 1;
    }
    if (q.compare(0, 5, "name ") != 0)
        return 0;
    NodeAddress node;
    if (!ParseNameQuery(q, &node)) {
        Log("Refused render node query \"%s\": the address needs four parts 0-255 and the port 1 to 65535",
            q.c_str());
        return 0;
    }
    if (!buffer || bufferSize <= 0)
        return 0;
    std::string name, error;
    if (!NodeLink::QueryName(node, NodeList::Instance().Secret(), &name, &error)) {
        Log("Render node %s does not answer: %s", node.Text().c_str(), error.c_str());
        return 0;
    }
    // At most 511 bytes and the NUL, and never more than the caller's buffer holds.
    const std::size_t room = std::min<std::size_t>(wire::kMaxName, static_cast<std::size_t>(bufferSize) - 1);
    const std::size_t length = std::min(name.size(), room);
    std::memcpy(buffer, name.data(), length);
    buffer[length] = '\0';
    return 1;
}
void luLibraryClearParameters(void)
{
    ClearCommonParameters();
    NodeList::Instance().Clear();
}
luDeviceObject* luLibraryCreateDevice(int, int resourcePercent)
{
    return reinterpret_cast<luDeviceObject*>(DistributedDevice::Create(resourcePercent));
}

} // extern "C"
