// The lighting editor's light map in one run on both render paths: UpdateLightingRig at
// 2048 x 1024 with 1, 5 and 20 lights, blur off and at sigma 50, on the OpenCL device (pocl here)
// and on the processor path, which is the reference.

#include "BenchTiming.h"

#include "lighting/CLLightingRig.h"
#include "lighting/image/FloatImage.h"
#include "scene/ShadowLight.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <memory>

namespace {

// The smoke run takes a 128 x 64 background.
const int kBackgroundWidth = ka::bench::SmokeOr(2048, 128);

ka::CLLightingRig* Rig(bool device)
{
    static std::unique_ptr<ka::CLLightingRig> onDevice, onProcessor;
    std::unique_ptr<ka::CLLightingRig>& rig = device ? onDevice : onProcessor;
    if (!rig) {
        qputenv("ZUNO_OPENCL", device ? "cpu" : "none");
        rig = std::make_unique<ka::CLLightingRig>();
        qunsetenv("ZUNO_OPENCL");
    }
    return rig.get();
}

void BM_UpdateLightingRig(benchmark::State& state)
{
    const bool device = state.range(0) == 1;
    const int count = int(state.range(1));
    const float sigma = float(state.range(2));
    ka::CLLightingRig* rig = Rig(device);
    if (device && !rig->UsesDevice()) {
        state.SkipWithError("no OpenCL device");
        return;
    }
    const int width = kBackgroundWidth, height = kBackgroundWidth / 2;
    QImage background(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            background.setPixel(x, y, qRgb(x * 256 / width, y * 256 / height, 90));
    QVector<ka::ShadowLight> lights;
    QVector<QImage> pictures;
    for (int i = 0; i < count; ++i) {
        ka::ShadowLight light;
        light.horizPos = (i * 37) % 360;
        light.vertPos = (i * 23) % 120 - 60;
        light.width = light.height = 200;
        light.aperture = 30;
        light.power = 2;
        lights.append(light);
        QImage picture(200, 200, QImage::Format_ARGB32);
        picture.fill(QColor(255, 255 - i * 10, 200, 220));
        pictures.append(picture);
    }
    rig->SetBackground(background);
    rig->SetLights(lights);
    rig->SetLightImages(pictures);
    rig->SetColourAdjustment(1.2f, 0.0f, 1.1f);
    rig->SetBlur(sigma, sigma > 0);
    QImage display;
    ka::FloatImage hdr;
    // The rig keeps the maps of inputs it saw a moment ago: every round gets a brightness of its own.
    int round = 0;
    for (auto _ : state) {
        rig->SetColourAdjustment(1.2f, 1e-6f * float(++round), 1.1f);
        rig->UpdateLightingRig(display, hdr);
        benchmark::DoNotOptimize(display.constBits());
    }
    state.SetLabel(device ? "pocl" : "processor");
}
BENCHMARK(BM_UpdateLightingRig)
    ->ArgNames({"device", "lights", "sigma"})
    ->ArgsProduct({{0, 1}, {1, 5, 20}, {0, ka::bench::SmokeOr(50, 5)}}) // the smoke run blurs by 5
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(ka::bench::SmokeOr(3, 1));

} // namespace

int main(int argc, char** argv)
{
    return ka::bench::RunSpecified(argc, argv);
}
