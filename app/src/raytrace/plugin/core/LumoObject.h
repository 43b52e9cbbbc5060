#pragma once

#include <atomic>
#include <cstdint>

namespace ka::lumo {

/// Base of every object the plug-in hands out: reference counted, freed by the release that takes
/// the count to zero. The count of live objects lets a caller check that it released everything.
class LumoObject {
public:
    LumoObject();
    LumoObject(const LumoObject&) = delete;
    LumoObject& operator=(const LumoObject&) = delete;
    virtual ~LumoObject();

    void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    int RefCount() const { return refs_.load(); }
    static int LiveObjects();
    /// A number no other object of this process had or will have: how the wire names objects.
    std::uint64_t Serial() const { return serial_; }

private:
    std::atomic<int> refs_{1};
    std::uint64_t serial_;
};

/// Takes one reference for a holder and gives back the one it held before.
template <class T>
void Assign(T*& holder, T* value)
{
    if (value)
        value->AddRef();
    if (holder)
        holder->Release();
    holder = value;
}

} // namespace ka::lumo
