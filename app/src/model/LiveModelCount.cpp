/*
 * Counts live instances under one mutex and calls a hook when the count leaves 0 and another when
 * it returns there. Both constructors add a unit through LiveModelAcquire and the destructor takes
 * one away; the attached flag records that an attach hook has run, so a detach hook is not called
 * without one.
 */
#include "model/LiveModelCount.h"

#include <mutex>

namespace ka {

namespace {

struct LiveModelState
{
    std::mutex mutex;
    int count = 0;
    bool attached = false;
    LiveModelCount::Hook attach = nullptr;
    LiveModelCount::Hook detach = nullptr;
};

// Built on first use, never destroyed, so models destroyed during program exit still find it.
LiveModelState& LiveModels()
{
    static LiveModelState* state = new LiveModelState;
    return *state;
}

void LiveModelAcquire()
{
    LiveModelState& state = LiveModels();
    std::lock_guard<std::mutex> lock(state.mutex);
    // The test sees the count before the increment: going from 0 to 1 attaches, going from 1 to 2
    // does not.
    if (state.count++ == 0 && state.attach && !state.attached) {
        state.attach();
        state.attached = true;
    }
}

} // namespace

LiveModelCount::LiveModelCount()
{
    LiveModelAcquire();
}

LiveModelCount::LiveModelCount(const LiveModelCount&)
{
    LiveModelAcquire();
}

LiveModelCount& LiveModelCount::operator=(const LiveModelCount&)
{
    return *this;
}

LiveModelCount::~LiveModelCount()
{
    LiveModelState& state = LiveModels();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (--state.count == 0 && state.attached) {
        if (state.detach)
            state.detach();
        state.attached = false;
    }
}

int LiveModelCount::Value()
{
    LiveModelState& state = LiveModels();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.count;
}

void LiveModelCount::SetLogStreamHooks(Hook attach, Hook detach)
{
    LiveModelState& state = LiveModels();
    std::lock_guard<std::mutex> lock(state.mutex);
    // The old detach hook must run before it is overwritten, so that the pair that attached also
    // detaches.
    if (state.attached && state.detach)
        state.detach();
    state.attached = false;
    state.attach = attach;
    state.detach = detach;
    if (state.count > 0 && state.attach) {
        state.attach();
        state.attached = true;
    }
}

} // namespace ka
