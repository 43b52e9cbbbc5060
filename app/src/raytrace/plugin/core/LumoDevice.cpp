#include "raytrace/plugin/core/LumoDevice.h"

#include "raytrace/plugin/core/LumoCamera.h"
#include "raytrace/plugin/core/LumoIntegrator.h"
#include "raytrace/plugin/core/LumoLog.h"
#include "raytrace/plugin/core/LumoScene.h"
#include "raytrace/plugin/core/LumoTexture.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <sched.h>

#include <thread>

namespace ka::lumo {

namespace {
constexpr int kTile = 16;
constexpr int kMaxSide = 16384;
std::atomic<unsigned> gSeed{0};

void EmbreeError(void*, RTCError code, const char* text)
{
    Log("Embree error %d: %s", static_cast<int>(code), text ? text : "");
}
} // namespace

void LumoDevice::SetSeed(unsigned seed) { gSeed = seed; }
unsigned LumoDevice::Seed() { return gSeed.load(); }

int LumoDevice::Threads(int resourcePercent)
{
    // The cores this process may run on (a container or taskset may grant fewer than the machine
    // has): more threads than those only take turns.
    int hardware = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
        hardware = std::max(1, CPU_COUNT(&allowed));
    const int percent = std::min(100, std::max(1, resourcePercent));
    return std::max(1, hardware * percent / 100);
}

RTCDevice LumoDevice::NewEmbreeDevice()
{
    RTCDevice device = rtcNewDevice(nullptr);
    if (!device) {
        Log("Embree could not create a device (error %d)", static_cast<int>(rtcGetDeviceError(nullptr)));
        return nullptr;
    }
    rtcSetDeviceErrorFunction(device, EmbreeError, nullptr);
    return device;
}

LumoDevice* LumoDevice::Create(int resourcePercent)
{
    RTCDevice device = NewEmbreeDevice();
    return device ? new LumoDevice(device, Threads(resourcePercent)) : nullptr;
}

LumoDevice::LumoDevice(RTCDevice device, int threads) : device_(device), threads_(threads) {}

LumoDevice::~LumoDevice() { rtcReleaseDevice(device_); }

void LumoDevice::SetNumSamples(int count, int perPass)
{
    samples_ = std::max(1, std::min(count, 1 << 20));
    perPass_ = std::max(1, std::min(perPass, samples_));
}

void LumoDevice::SetSamplingStrategy(int strategy)
{
    if (strategy < 0 || strategy > 2) {
        Log("Refused sampling strategy %d (0 light, 1 BSDF, 2 both)", strategy);
        return;
    }
    strategy_ = strategy;
}

void LumoDevice::SetColourCorrection(float contrast, float brightness, float saturation, float hueDegrees)
{
    contrast_ = contrast;
    brightness_ = brightness;
    saturation_ = saturation;
    hue_ = hueDegrees;
}

void LumoDevice::SetCallback(luRenderCallbackFunction callback, void* user)
{
    callback_ = callback;
    callbackUser_ = user;
}

Vec3 LumoDevice::CorrectDisplay(Vec3 c) const
{
    if (hue_ != 0) {
        // Rotation about the grey axis.
        const float a = hue_ * kPi / 180, cs = std::cos(a), sn = std::sin(a);
        const Vec3 k = Normalize(Vec3(1.0f));
        c = c * cs + Cross(k, c) * sn + k * (Dot(k, c) * (1 - cs));
    }
    if (saturation_ != 1) {
        const float grey = Luminance(c);
        c = Vec3(grey) + (c - Vec3(grey)) * saturation_;
    }
    if (contrast_ != 1 || brightness_ != 0)
        c = (c - Vec3(0.5f)) * contrast_ + Vec3(0.5f + brightness_);
    return c;
}

void LumoDevice::Resolve(const LumoScene& scene, const LumoCamera& camera, const int* rowSamples, int samples)
{
    std::lock_guard<std::mutex> frame(frameMutex_);
    resolvedSamples_.resize(static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y)
        resolvedSamples_[static_cast<std::size_t>(y)] = rowSamples ? rowSamples[y] : samples;
    const Backplate& plate = const_cast<LumoScene&>(scene).Plate();
    const bool neutral = contrast_ == 1 && brightness_ == 0 && saturation_ == 1 && hue_ == 0;
    // Every pass resolves the whole frame for the progress shown: the rows are shared over the
    // render's threads, each pixel computed as on one.
    tbb::task_arena arena(threads_);
    arena.execute([&] {
        tbb::parallel_for(tbb::blocked_range<int>(0, height_), [&](const tbb::blocked_range<int>& rows) {
            for (int y = rows.begin(); y != rows.end(); ++y)
                ResolveRow(plate, camera, y, rowSamples ? rowSamples[y] : samples, neutral);
        });
    });
}

void LumoDevice::ResolveRow(const Backplate& plate, const LumoCamera& camera, int y, int rowCount, bool neutral)
{
    const bool gamma = camera.Gamma();
    for (int x = 0; x < width_; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * width_ + x;
        Vec3 c = rowCount > 0 ? accumulation_[i] / static_cast<float>(rowCount) : Vec3(0.0f);
        if (plate.foreground && plate.foregroundAlpha) {
            const float u = (x + 0.5f) / width_, v = (y + 0.5f) / height_;
            const float a = std::min(1.0f, std::max(0.0f, plate.foregroundAlpha->LookupClamped(u, v).x));
            c = Lerp(c, plate.foreground->LookupClamped(u, v), a);
        }
        unsigned char* out = &framebuffer_[i * 4];
        for (int k = 0; k < 3; ++k) {
            float v = std::max(0.0f, c[k]);
            if (gamma)
                v = std::pow(v, 1.0f / 2.2f);
            (&c.x)[k] = v;
        }
        if (!neutral)
            c = CorrectDisplay(c);
        for (int k = 0; k < 3; ++k)
            out[k] = static_cast<unsigned char>(std::min(255.0f, std::max(0.0f, c[k] * 255.0f + 0.5f)));
        out[3] = 255;
    }
}

void LumoDevice::SampleRange(const LumoIntegrator& integrator, int width, int height, unsigned seed, int first,
                             int count, int threads, const std::atomic<bool>& abort, std::vector<Vec3>& sums)
{
    SampleRange(integrator, width, height, seed, first, count, threads, [&abort] { return abort.load(); }, sums);
}

void LumoDevice::SampleRange(const LumoIntegrator& integrator, int width, int height, unsigned seed, int first,
                             int count, int threads, const StopCheck& stop, std::vector<Vec3>& sums)
{
    SampleRows(integrator, width, height, 0, height, seed, first, count, threads, stop, sums);
}

void LumoDevice::SampleRows(const LumoIntegrator& integrator, int width, int height, int row0, int rows,
                            unsigned seed, int first, int count, int threads, const StopCheck& stop,
                            std::vector<Vec3>& sums)
{
    const int tilesX = (width + kTile - 1) / kTile, tilesY = (rows + kTile - 1) / kTile;
    const int rowEnd = std::min(height, row0 + rows);
    tbb::task_arena arena(threads);
    arena.execute([&] {
        tbb::parallel_for(tbb::blocked_range<int>(0, tilesX * tilesY), [&](const tbb::blocked_range<int>& range) {
            for (int tile = range.begin(); tile != range.end(); ++tile) {
                if (stop())
                    return;
                const int x0 = (tile % tilesX) * kTile, y0 = row0 + (tile / tilesX) * kTile;
                for (int y = y0; y < std::min(rowEnd, y0 + kTile); ++y) {
                    for (int x = x0; x < std::min(width, x0 + kTile); ++x) {
                        const std::size_t pixel = static_cast<std::size_t>(y) * width + x;
                        Vec3 sum(0.0f);
                        for (int s = first; s < first + count; ++s) {
                            Rng rng(seed, pixel * 1048576ull + static_cast<unsigned>(s));
                            Sampler sampler(rng, static_cast<std::uint32_t>(HashSeed(seed) ^ pixel),
                                            static_cast<std::uint32_t>(s));
                            const float sx = (x + sampler.Pixel(0)) / width, sy = (y + sampler.Pixel(1)) / height;
                            Vec3 l = integrator.CameraRadiance(sx, sy, sampler);
                            if (!(std::isfinite(l.x) && std::isfinite(l.y) && std::isfinite(l.z)))
                                l = Vec3(0.0f);
                            sum += l;
                        }
                        sums[pixel - static_cast<std::size_t>(row0) * width] += sum;
                    }
                }
            }
        });
    });
}

int LumoDevice::Accumulate(LumoScene& scene, const LumoCamera& camera, int width, int height, unsigned seed)
{
    // The acceleration structures and the environment's sampling tables are built where the
    // samples are taken (a distributed device leaves them to its nodes).
    scene.Prepare();
    scene.Environment().Prepare();
    const LumoIntegrator integrator(scene, camera, strategy_, static_cast<float>(width) / height);
    int done = 0;
    const StopCheck stop = [this] { return Aborted(); };
    while (done < samples_ && !Aborted()) {
        const int count = std::min(perPass_, samples_ - done);
        SampleRange(integrator, width, height, seed, done, count, threads_, stop, accumulation_);
        if (Aborted())
            break;
        done += count;
        Merged(scene, camera, done);
    }
    return 0;
}

void LumoDevice::MergedRows(const LumoScene& scene, const LumoCamera& camera, const std::vector<int>& rowSamples)
{
    Resolve(scene, camera, rowSamples.data(), 0);
    double merged = 0;
    bool final = true;
    for (int n : rowSamples) {
        merged += n;
        final = final && n >= samples_;
    }
    const float share = static_cast<float>(merged / (static_cast<double>(samples_) * rowSamples.size()));
    if (callback_)
        callback_(final ? 1.0f : std::min(0.999f, share), callbackUser_);
}

void LumoDevice::Merged(const LumoScene& scene, const LumoCamera& camera, int done)
{
    Resolve(scene, camera, nullptr, done);
    if (callback_)
        callback_(done == samples_ ? 1.0f : std::min(0.999f, static_cast<float>(done) / samples_), callbackUser_);
}

int LumoDevice::Render(LumoScene* scene, LumoCamera* camera, int width, int height)
{
    if (!scene)
        return kNoScene;
    if (!camera)
        return kNoCamera;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return kBadSize;
    {
        std::lock_guard<std::mutex> lock(renderMutex_);
        rendering_ = true;
        // Aborts from here on end this render; earlier ones ended earlier renders.
        renderGeneration_ = aborts_.load();
    }
    {
        std::lock_guard<std::mutex> frame(frameMutex_);
        if (width != width_ || height != height_) {
            width_ = width;
            height_ = height;
            framebuffer_.assign(static_cast<std::size_t>(width) * height * 4, 0);
            resolvedSamples_.clear();
        }
        accumulation_.assign(static_cast<std::size_t>(width) * height, Vec3(0.0f));
    }
    const int result = Accumulate(*scene, *camera, width, height, gSeed.load());
    {
        std::lock_guard<std::mutex> lock(renderMutex_);
        rendering_ = false;
    }
    renderDone_.notify_all();
    return result;
}

void LumoDevice::Abort(bool wait)
{
    aborts_.fetch_add(1);
    if (wait) {
        std::unique_lock<std::mutex> lock(renderMutex_);
        renderDone_.wait(lock, [this] { return !rendering_; });
    }
}

const unsigned char* LumoDevice::MapFramebuffer(int* width, int* height, int* rowLength)
{
    frameMutex_.lock();
    if (framebuffer_.empty()) {
        frameMutex_.unlock();
        if (width)
            *width = 0;
        if (height)
            *height = 0;
        if (rowLength)
            *rowLength = 0;
        return nullptr;
    }
    frameHolder_ = std::this_thread::get_id();
    if (width)
        *width = width_;
    if (height)
        *height = height_;
    if (rowLength)
        *rowLength = width_;
    return framebuffer_.data();
}

const float* LumoDevice::MapLinear(int* width, int* height)
{
    int rowLength = 0;
    if (!MapFramebuffer(width, height, &rowLength))
        return nullptr;
    linear_.assign(static_cast<std::size_t>(width_) * height_ * 3, 0.0f);
    for (int y = 0; y < height_ && static_cast<std::size_t>(y) < resolvedSamples_.size(); ++y) {
        const int n = resolvedSamples_[static_cast<std::size_t>(y)];
        for (int x = 0; x < width_ && n > 0; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width_ + x;
            const Vec3 c = accumulation_[i] / static_cast<float>(n);
            linear_[i * 3] = c.x;
            linear_[i * 3 + 1] = c.y;
            linear_[i * 3 + 2] = c.z;
        }
    }
    return linear_.data();
}

void LumoDevice::UnmapFramebuffer()
{
    // A map that found no buffer holds no lock, and only the thread that mapped unlocks.
    if (frameHolder_.load() != std::this_thread::get_id())
        return;
    frameHolder_ = std::thread::id();
    frameMutex_.unlock();
}

} // namespace ka::lumo
