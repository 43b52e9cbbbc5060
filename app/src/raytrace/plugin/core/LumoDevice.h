#pragma once

#include "raytrace/loader/PluginApi.h"
#include "raytrace/plugin/core/LumoMath.h"
#include "raytrace/plugin/core/LumoObject.h"

#include <embree3/rtcore.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace ka::lumo {

class LumoCamera;
class LumoIntegrator;
class LumoScene;


/// A render device: the Embree device, the sample settings, the progressive accumulation and the
/// RGBA frame buffer. A render runs passes of tiles across its threads until the sample count is
/// reached or an abort arrives (checked before every tile). Each sample is seeded by the seed, its
/// pixel and its index alone, so a pass gives the same sums wherever and in whatever order it runs.
class LumoDevice : public LumoObject {
public:
    enum Error { kNoScene = 1, kNoCamera = 2, kBadSize = 3, kNoNode = 4 };

    /// Null, with a message, when Embree cannot make a device.
    static LumoDevice* Create(int resourcePercent);
    /// The device's share of the machine's threads for a resource percentage.
    static int Threads(int resourcePercent);
    ~LumoDevice() override;

    RTCDevice Embree() const { return device_; }
    void SetNumSamples(int count, int perPass);
    int NumSamples() const { return samples_; }
    void SetSamplingStrategy(int strategy);
    int SamplingStrategy() const { return strategy_; }
    void SetRenderFlags(int flags) { renderFlags_ = flags; }
    int RenderFlags() const { return renderFlags_; }
    void SetColourCorrection(float contrast, float brightness, float saturation, float hueDegrees);
    void SetCallback(luRenderCallbackFunction callback, void* user);

    int Render(LumoScene* scene, LumoCamera* camera, int width, int height);
    void Abort(bool wait);
    const unsigned char* MapFramebuffer(int* width, int* height, int* rowLength);

    static void SetSeed(unsigned seed);
    static unsigned Seed();

    /// Adds the radiance of samples [first, first + count) of every pixel of a width x height frame
    /// to sums (one RGB triple per pixel), on the threads of arena; stops early when abort is set.
    static void SampleRange(const LumoIntegrator& integrator, int width, int height, unsigned seed, int first,
                            int count, int threads, const std::atomic<bool>& abort, std::vector<Vec3>& sums);

    /// Null, with a message, when Embree cannot make one.
    static RTCDevice NewEmbreeDevice();

protected:
    LumoDevice(RTCDevice device, int threads);
    /// Fills the accumulation with all samples of the frame, calling Merged whenever more of them
    /// are in; 0 when done or aborted, an error code otherwise.
    virtual int Accumulate(LumoScene& scene, const LumoCamera& camera, int width, int height, unsigned seed);
    /// The accumulation holds `done` samples per pixel: resolves the frame and reports its progress.
    void Merged(const LumoScene& scene, const LumoCamera& camera, int done);
    bool Aborted() const { return abort_; }
    int PerPass() const { return perPass_; }
    std::vector<Vec3>& Accumulation() { return accumulation_; }

private:
    void Resolve(const LumoScene& scene, const LumoCamera& camera, int samples);
    Vec3 CorrectDisplay(Vec3 c) const;

    RTCDevice device_;
    int threads_;
    int samples_ = 16;
    int perPass_ = 4;
    int strategy_ = 2;
    int renderFlags_ = 0;
    float contrast_ = 1, brightness_ = 0, saturation_ = 1, hue_ = 0;
    luRenderCallbackFunction callback_ = nullptr;
    void* callbackUser_ = nullptr;
    std::atomic<bool> abort_{false};
    std::mutex renderMutex_;
    std::condition_variable renderDone_;
    bool rendering_ = false;
    int width_ = 0, height_ = 0;
    std::vector<Vec3> accumulation_;
    std::vector<unsigned char> framebuffer_;
};

} // namespace ka::lumo
