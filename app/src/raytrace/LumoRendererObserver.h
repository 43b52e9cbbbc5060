#pragma once

namespace ka {

/// \brief What the renderer thread tells its observers. The slot order is part of the contract
/// with the ray-trace view: device creation, a refined frame, the final frame, a failed render.
/// Called on the thread that produced the event (the renderer thread for all but Created).
class LumoRendererObserver
{
public:
    virtual void Created() = 0;
    virtual void IntermediateRenderAvailable(float progress) = 0;
    virtual void FinalRenderAvailable() = 0;
    virtual void RenderError(int code) = 0;

protected:
    ~LumoRendererObserver() = default;
};

} // namespace ka
