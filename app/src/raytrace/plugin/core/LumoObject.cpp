#include "raytrace/plugin/core/LumoObject.h"

namespace ka::lumo {

namespace {
std::atomic<int> gLiveObjects{0};
std::atomic<std::uint64_t> gSerials{0};
} // namespace

LumoObject::LumoObject() : serial_(gSerials.fetch_add(1, std::memory_order_relaxed) + 1)
{
    gLiveObjects.fetch_add(1, std::memory_order_relaxed);
}

LumoObject::~LumoObject() { gLiveObjects.fetch_sub(1, std::memory_order_relaxed); }

int LumoObject::LiveObjects() { return gLiveObjects.load(); }

} // namespace ka::lumo
