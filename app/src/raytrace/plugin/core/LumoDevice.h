#pragma once

#include "raytrace/loader/PluginApi.h"
#include "raytrace/plugin/core/LumoMath.h"
#include "raytrace/plugin/core/LumoObject.h"

#include <embree3/rtcore.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ka::lumo {

class LumoCamera;
class LumoIntegrator;
class LumoScene;
struct Backplate;


/// A render device: the Embree device, the sample settings, the progressive accumulation and the
/// RGBA frame buffer. A render runs passes of tiles across its threads until the sample count is
/// reached or an abort arrives: every abort starts a new generation, and each tile compares the
/// generation its render began in with the current one, so no abort is lost to a flag reset. Each
/// sample is seeded by the seed, its pixel and its index alone, so a pass gives the same sums
/// wherever and in whatever order it runs. The frame buffer is mapped under a lock that resizing
/// and resolving take too, so a reader never sees it freed or half written.
class LumoDevice : public LumoObject {
public:
    enum Error { kNoScene = 1, kNoCamera = 2, kBadSize = 3, kNoNode = 4 };
    /// Tells a sampling loop, before each tile, whether to stop.
    using StopCheck = std::function<bool()>;

    /// Null, with a message, when Embree cannot make a device.
    static LumoDevice* Create(int resourcePercent);
    /// The device's share, for a resource percentage, of the cores the process may run on.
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
    /// The frame buffer, locked against resizing and resolving until UnmapFramebuffer (on the
    /// same thread); null, unlocked, before the first render.
    const unsigned char* MapFramebuffer(int* width, int* height, int* rowLength);
    /// The same lock over the linear frame: three floats a pixel, the mean radiance of its samples
    /// before the tone map and the display correction (made when asked for).
    const float* MapLinear(int* width, int* height);
    void UnmapFramebuffer();

    static void SetSeed(unsigned seed);
    static unsigned Seed();

    /// Adds the radiance of samples [first, first + count) of every pixel of a width x height frame
    /// to sums (one RGB triple per pixel), on the threads of arena; stops early when abort is set.
    static void SampleRange(const LumoIntegrator& integrator, int width, int height, unsigned seed, int first,
                            int count, int threads, const std::atomic<bool>& abort, std::vector<Vec3>& sums);
    static void SampleRange(const LumoIntegrator& integrator, int width, int height, unsigned seed, int first,
                            int count, int threads, const StopCheck& stop, std::vector<Vec3>& sums);
    /// The same for the rows [row0, row0 + rows) alone; sums holds those rows only.
    static void SampleRows(const LumoIntegrator& integrator, int width, int height, int row0, int rows,
                           unsigned seed, int first, int count, int threads, const StopCheck& stop,
                           std::vector<Vec3>& sums);

    /// Null, with a message, when Embree cannot make one.
    static RTCDevice NewEmbreeDevice();

protected:
    LumoDevice(RTCDevice device, int threads);
    /// Fills the accumulation with all samples of the frame, calling Merged whenever more of them
    /// are in; 0 when done or aborted, an error code otherwise.
    virtual int Accumulate(LumoScene& scene, const LumoCamera& camera, int width, int height, unsigned seed);
    /// The accumulation holds `done` samples per pixel: resolves the frame and reports its progress.
    void Merged(const LumoScene& scene, const LumoCamera& camera, int done);
    /// The same when rows hold different counts (rowSamples, one per row): progress is the share
    /// of all samples merged, and the frame is final when every row has them all.
    void MergedRows(const LumoScene& scene, const LumoCamera& camera, const std::vector<int>& rowSamples);
    /// An abort arrived since this render began.
    bool Aborted() const { return aborts_.load() != renderGeneration_; }
    int PerPass() const { return perPass_; }
    std::vector<Vec3>& Accumulation() { return accumulation_; }

private:
    void Resolve(const LumoScene& scene, const LumoCamera& camera, const int* rowSamples, int samples);
    void ResolveRow(const Backplate& plate, const LumoCamera& camera, int y, int rowCount, bool neutral);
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
    std::atomic<unsigned> aborts_{0};
    unsigned renderGeneration_ = 0;
    std::mutex renderMutex_;
    std::mutex frameMutex_;
    std::atomic<std::thread::id> frameHolder_{};
    std::condition_variable renderDone_;
    bool rendering_ = false;
    int width_ = 0, height_ = 0;
    std::vector<Vec3> accumulation_;
    std::vector<unsigned char> framebuffer_;
    std::vector<float> linear_;
    /// The samples per row the frame buffer was resolved with.
    std::vector<int> resolvedSamples_;
};

} // namespace ka::lumo
