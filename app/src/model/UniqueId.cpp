#include "model/UniqueId.h"

#include <atomic>

namespace ka {

namespace {

std::atomic<int>& UniqueIdCounter()
{
    static std::atomic<int> counter{1};
    return counter;
}

} // namespace

int NewUniqueId()
{
    return UniqueIdCounter().fetch_add(1);
}

int NewUniqueIdAfterIncrement()
{
    return UniqueIdCounter().fetch_add(1) + 1;
}

} // namespace ka
