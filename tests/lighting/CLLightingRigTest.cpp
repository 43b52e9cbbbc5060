// The light map rig on the pocl CPU device and on its processor path (ZUNO_OPENCL=none): every
// case runs on both, each result is checked against the expected light map, and the two results
// are compared with each other.

#include "lighting/CLLightingRig.h"

#include "common/PlatformHelpers.h"
#include "lighting/image/FloatImage.h"
#include "lighting/image/ImageColourAdjust.h"
#include "scene/ShadowLight.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QThreadPool>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using ka::CLLightingRig;
using ka::FloatImage;
using ka::ShadowLight;

constexpr int kW = 2048, kH = 1024;

struct Rendered
{
    QImage display;
    FloatImage hdr;
    const float* At(int x, int y) const { return hdr.ConstPixel(x, y); }
    QRgb Byte(int x, int y) const { return display.pixel(x, y); }
};

QStringList& LoggedLines()
{
    static QStringList lines;
    return lines;
}

class CLLightingRigTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The machine is shared: the pool and pocl keep to three threads.
        QThreadPool::globalInstance()->setMaxThreadCount(3);
        qputenv("POCL_MAX_PTHREAD_COUNT", "3");
        ka::SetLogSink([](const QByteArray& line) { LoggedLines().append(QString::fromUtf8(line)); });
        // pocl's CPU device ranks below the processor path: asked for by name.
        qputenv("ZUNO_OPENCL", "cpu");
        device = new CLLightingRig;
        qputenv("ZUNO_OPENCL", "none");
        processor = new CLLightingRig;
        qunsetenv("ZUNO_OPENCL");
        ka::SetLogSink({});
    }
    static void TearDownTestSuite()
    {
        delete device;
        delete processor;
    }

    void SetUp() override
    {
        ASSERT_TRUE(device->Initialised());
        ASSERT_TRUE(device->UsesDevice()) << qPrintable(device->FailureReport());
        ASSERT_TRUE(processor->Initialised());
        ASSERT_FALSE(processor->UsesDevice());
        // Every case starts from the same state: a plain background, no lights, every step off.
        Each([](CLLightingRig& rig) {
            rig.SetBackground(Background());
            rig.SetLights({});
            rig.SetColourAdjustment(1, 0, 1);
            rig.SetBlur(0, false);
            rig.SetDynamicRange(1, {});
        });
    }

    static void Each(const std::function<void(CLLightingRig&)>& f)
    {
        f(*device);
        f(*processor);
    }

    // Renders on both paths, compares them and hands back both results.
    static std::pair<Rendered, Rendered> RenderBoth(const char* what)
    {
        Rendered a, b;
        device->UpdateLightingRig(a.display, a.hdr);
        processor->UpdateLightingRig(b.display, b.hdr);
        ExpectSame(a, b, what);
        return {a, b};
    }

    // Within the half-float tolerance (two steps of the last bit) in the floats and within 1 in the
    // bytes; a handful of pixels on the rim of a light's footprint may land on either side.
    static void ExpectSame(const Rendered& a, const Rendered& b, const char* what)
    {
        ASSERT_EQ(a.hdr.Size(), QSize(kW, kH));
        ASSERT_EQ(b.hdr.Size(), QSize(kW, kH));
        ASSERT_EQ(a.display.size(), QSize(kW, kH));
        int floatsOff = 0, bytesOff = 0;
        for (int y = 0; y < kH; ++y) {
            const float* fa = a.hdr.ConstScanLine(y);
            const float* fb = b.hdr.ConstScanLine(y);
            const auto* ba = reinterpret_cast<const uchar*>(a.display.constScanLine(y));
            const auto* bb = reinterpret_cast<const uchar*>(b.display.constScanLine(y));
            for (int i = 0; i < kW * 3; ++i)
                if (std::fabs(fa[i] - fb[i]) > std::ldexp(std::max(1.0f, std::fabs(fb[i])), -9))
                    ++floatsOff;
            for (int i = 0; i < kW * 4; ++i)
                if (std::abs(int(ba[i]) - int(bb[i])) > 1)
                    ++bytesOff;
        }
        EXPECT_LE(floatsOff, 8) << what;
        EXPECT_LE(bytesOff, 8) << what;
    }

    // Red rising left to right, green top to bottom, blue 64: every pixel of a row differs.
    static QImage Background()
    {
        QImage image(kW, kH, QImage::Format_ARGB32);
        for (int y = 0; y < kH; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < kW; ++x)
                row[x] = qRgba(x / 8, y / 4, 64, 255);
        }
        return image;
    }

    static ShadowLight Light(int horizontal, int vertical, int size, int aperture, int power = 1)
    {
        ShadowLight light;
        light.horizPos = horizontal;
        light.vertPos = vertical;
        light.width = light.height = size;
        light.aperture = aperture;
        light.power = power;
        return light;
    }

    static QImage Filled(int size, QRgb argb, QImage::Format format = QImage::Format_ARGB32)
    {
        QImage image(size, size, format);
        image.fill(QColor::fromRgba(argb));
        return image;
    }

    static void ExpectBackground(const Rendered& r, int x, int y)
    {
        const QRgb b = Background().pixel(x, y);
        EXPECT_NEAR(r.At(x, y)[0], qRed(b) / 255.0f, 1e-3) << x << "," << y;
        EXPECT_NEAR(r.At(x, y)[1], qGreen(b) / 255.0f, 1e-3) << x << "," << y;
        EXPECT_NEAR(r.At(x, y)[2], qBlue(b) / 255.0f, 1e-3) << x << "," << y;
        EXPECT_EQ(r.Byte(x, y), b) << x << "," << y;
    }

    static CLLightingRig* device;
    static CLLightingRig* processor;
};

CLLightingRig* CLLightingRigTest::device = nullptr;
CLLightingRig* CLLightingRigTest::processor = nullptr;

// This machine's only OpenCL device is pocl's, on the processor: a rig made as the program makes
// it passes over it for its own processor path, which is faster on the same cores.
TEST_F(CLLightingRigTest, AProcessorsOpenCLDeviceRanksBelowTheProcessorPath)
{
    CLLightingRig rig;
    ASSERT_TRUE(rig.Initialised());
    EXPECT_FALSE(rig.UsesDevice());
    EXPECT_FALSE(rig.FailureReport().isEmpty()) << "the devices passed over are reported";
}

TEST_F(CLLightingRigTest, BackgroundAloneInItsOwnColours)
{
    // Destinations of another shape are reshaped by the rig, not written past.
    Each([](CLLightingRig& rig) {
        QImage display(10, 10, QImage::Format_RGB888);
        FloatImage hdr(4, 4, 1, FloatImage::Tags::Colour);
        rig.UpdateLightingRig(display, hdr);
        EXPECT_EQ(display.size(), QSize(kW, kH));
        EXPECT_EQ(display.format(), QImage::Format_ARGB32);
        EXPECT_EQ(hdr.Size(), QSize(kW, kH));
        EXPECT_EQ(hdr.Channels(), 3);
        EXPECT_EQ(hdr.ConstScanLine(1) - hdr.ConstScanLine(0), kW * 3);
    });
    for (const Rendered& r : {RenderBoth("background").first, RenderBoth("background").second})
        for (const QPoint p : {QPoint(0, 0), QPoint(2047, 1023), QPoint(1000, 77), QPoint(5, 900)})
            ExpectBackground(r, p.x(), p.y());
}

TEST_F(CLLightingRigTest, LightsAreDrawnOverTheBackground)
{
    // A light facing longitude 180 at the equator lands round column 1023.5, row 511.5.
    Each([](CLLightingRig& rig) {
        rig.SetLights({Light(180, 0, 64, 30, 3)});
        rig.SetLightImages({Filled(64, 0xFFFFFFFF)});
    });
    const auto white = RenderBoth("power 3");
    for (const Rendered* r : {&white.first, &white.second}) {
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(r->At(1023, 511)[k], 3.0f);
        EXPECT_EQ(r->Byte(1023, 511), 0xFFFFFFFFu);
        // Facing away: the opposite side of the sphere keeps the background.
        ExpectBackground(*r, 0, 511);
    }

    Each([](CLLightingRig& rig) { rig.SetLightImages({Filled(64, 0x00FFFFFF)}); });
    const auto clear = RenderBoth("transparent");
    for (const Rendered* r : {&clear.first, &clear.second})
        for (const QPoint p : {QPoint(1023, 511), QPoint(1030, 520), QPoint(1010, 500)})
            ExpectBackground(*r, p.x(), p.y());

    // The later of two overlapping lights wins.
    for (const bool redFirst : {true, false}) {
        Each([redFirst](CLLightingRig& rig) {
            rig.SetLights({Light(180, 0, 64, 30), Light(180, 0, 32, 20)});
            const QImage red = Filled(64, 0xFFFF0000), blue = Filled(32, 0xFF0000FF);
            rig.SetLightImages({redFirst ? red : Filled(64, 0xFF0000FF), redFirst ? blue : Filled(32, 0xFFFF0000)});
        });
        const auto both = RenderBoth("overlap");
        for (const Rendered* r : {&both.first, &both.second})
            EXPECT_EQ(r->Byte(1023, 511), redFirst ? 0xFF0000FFu : 0xFFFF0000u) << redFirst;
    }
}

TEST_F(CLLightingRigTest, YawMapsToTheColumnOfItsLongitude)
{
    // Column x is longitude x / (W - 1) * 2 pi, so a light at yaw 90 is centred on 2047 / 4.
    Each([](CLLightingRig& rig) {
        rig.SetLights({Light(90, 0, 16, 4)});
        rig.SetLightImages({Filled(16, 0xFFFFFFFF)});
    });
    const auto lit = RenderBoth("yaw 90");
    for (const Rendered* r : {&lit.first, &lit.second}) {
        int first = -1, last = -1;
        for (int x = 0; x < kW; ++x)
            if (r->At(x, 511)[0] == 1.0f && r->At(x, 511)[2] == 1.0f) {
                if (first < 0)
                    first = x;
                last = x;
            }
        ASSERT_GE(first, 0);
        EXPECT_NEAR((first + last) / 2.0, 2047.0 / 4.0, 1.0);
        // Four degrees of 360 across 2047 columns.
        EXPECT_NEAR(last - first + 1, 4.0 / 360.0 * 2047.0, 2.0);
    }
}

TEST_F(CLLightingRigTest, BlurWeightsAndWrapAcrossTheEdges)
{
    struct
    {
        float sigma;
        int count;
    } const cases[] = {{0.0f, 1}, {1.0f, 7}, {3.0f, 21}, {2.5f, 17}};
    for (const auto& c : cases) {
        const QVector<float> w = CLLightingRig::GaussianWeights(c.sigma);
        ASSERT_EQ(w.size(), c.count) << c.sigma;
        double sum = 0;
        for (float v : w)
            sum += v;
        EXPECT_NEAR(sum, 1.0, 1e-6);
        EXPECT_FLOAT_EQ(w.front(), w.back());
        EXPECT_EQ(std::max_element(w.begin(), w.end()) - w.begin(), c.count / 2);
    }

    // A white band at the left edge of a black map; the blur spreads it onto the right edge too.
    QImage band(kW, kH, QImage::Format_ARGB32);
    band.fill(0xFF000000);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < 8; ++x)
            band.setPixel(x, y, 0xFFFFFFFF);
    Each([&band](CLLightingRig& rig) {
        rig.SetBackground(band);
        rig.SetBlur(3, true);
    });
    const auto blurred = RenderBoth("blur");
    for (const Rendered* r : {&blurred.first, &blurred.second}) {
        EXPECT_GT(r->At(2047, 500)[0], 0.1f);
        EXPECT_GT(r->At(10, 500)[0], 0.1f);
        EXPECT_LT(r->At(3, 500)[0], 0.95f);
        EXPECT_EQ(r->At(1024, 500)[0], 0.0f);
    }
}

TEST_F(CLLightingRigTest, DynamicRangeAndColourSteps)
{
    QImage grey(kW, kH, QImage::Format_ARGB32);
    grey.fill(qRgb(128, 128, 128));
    // A table of ones leaves the floats as they are; the curve is on above 1 only, and only then
    // does the display get gamma 1 / 2.2.
    const QVector<float> ones(256, 1.0f);
    struct
    {
        float value;
        QVector<float> table;
        int expectedByte;
    } const cases[] = {{1.0f, ones, 128}, {0.5f, ones, 128}, {2.0f, QVector<float>(255, 1.0f), 128}, {2.0f, ones, 186}};
    for (const auto& c : cases) {
        Each([&](CLLightingRig& rig) {
            rig.SetBackground(grey);
            rig.SetDynamicRange(c.value, c.table);
        });
        const auto r = RenderBoth("dynamic range");
        for (const Rendered* p : {&r.first, &r.second}) {
            EXPECT_NEAR(p->At(9, 9)[1], 128 / 255.0f, 1e-3) << c.value;
            EXPECT_NEAR(qGreen(p->Byte(9, 9)), c.expectedByte, 1) << c.value << " " << c.table.size();
        }
    }
    // With the curve on, the display bytes are the rounded powers 1 / 2.2 of the map's values, over
    // the whole range of a ramp.
    Each([&](CLLightingRig& rig) {
        rig.SetBackground(Background());
        rig.SetDynamicRange(2.0f, ones);
    });
    const auto ramp = RenderBoth("corrected ramp");
    for (const Rendered* p : {&ramp.first, &ramp.second}) {
        for (int x = 0; x < kW; x += 4) {
            const float value = p->At(x, 700)[0];
            EXPECT_NEAR(qRed(p->Byte(x, 700)), std::lrint(std::pow(value, 1.0f / 2.2f) * 255.0f), 1) << x;
        }
    }

    // Contrast 1, brightness 0, saturation 1 is no step at all; other values go through the
    // colour matrix of the image core.
    Each([&](CLLightingRig& rig) {
        rig.SetBackground(Background());
        rig.SetDynamicRange(1, {});
        rig.SetColourAdjustment(1.5f, 0.1f, 0.5f);
    });
    const auto adjusted = RenderBoth("colour");
    ka::ImageColourAdjust adjust;
    adjust.brightness(0.1f);
    adjust.contrast(1.5f);
    adjust.saturation(0.5f);
    const QRgb b = Background().pixel(700, 300);
    float expected[3] = {qRed(b) / 255.0f, qGreen(b) / 255.0f, qBlue(b) / 255.0f};
    adjust.applyFloatRGB(expected, 1, 3);
    for (const Rendered* p : {&adjusted.first, &adjusted.second})
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p->At(700, 300)[k], expected[k], 2e-3) << k;
    Each([](CLLightingRig& rig) { rig.SetColourAdjustment(1, 0, 1); });
    const auto plain = RenderBoth("colour off");
    ExpectBackground(plain.first, 700, 300);
    ExpectBackground(plain.second, 700, 300);
}

TEST_F(CLLightingRigTest, TheSameInputsGiveTheMapsOfTheLastRun)
{
    Each([](CLLightingRig& rig) { rig.SetColourAdjustment(1.3f, 0.05f, 0.9f); });
    Rendered first, again, other, changed;
    device->UpdateLightingRig(first.display, first.hdr);
    device->UpdateLightingRig(again.display, again.hdr);
    EXPECT_EQ(again.display.cacheKey(), first.display.cacheKey());
    EXPECT_EQ(again.hdr.ConstBits(), first.hdr.ConstBits());
    // The processor path makes its own; any change of an input makes a new run.
    processor->UpdateLightingRig(other.display, other.hdr);
    EXPECT_NE(other.display.cacheKey(), first.display.cacheKey());
    device->SetColourAdjustment(1.3f, 0.1f, 0.9f);
    device->UpdateLightingRig(changed.display, changed.hdr);
    EXPECT_NE(changed.display.cacheKey(), first.display.cacheKey());
    EXPECT_NE(changed.display.pixel(700, 300), first.display.pixel(700, 300));
    ExpectSame(first, other, "kept run");
}

TEST_F(CLLightingRigTest, LightPicturesAreCheckedAndScaled)
{
    // Fewer pictures than lights: the lights are left out.
    Each([](CLLightingRig& rig) {
        rig.SetLights({Light(180, 0, 64, 30), Light(90, 0, 64, 30)});
        rig.SetLightImages({Filled(64, 0xFFFFFFFF)});
    });
    const auto missing = RenderBoth("missing picture");
    ExpectBackground(missing.first, 1023, 511);
    ExpectBackground(missing.second, 511, 511);

    // A 16 x 16 picture for a 64 x 64 light and an RGB888 picture give what the pictures give
    // after conversion.
    QImage small(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            small.setPixel(x, y, qRgba(x * 16, y * 16, 200, 255));
    QImage rgb = Filled(64, 0xFF20A040, QImage::Format_RGB888);
    const QImage scaled = small.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                              .scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_ARGB32);
    Each([&](CLLightingRig& rig) { rig.SetLightImages({small, rgb}); });
    const auto given = RenderBoth("converted pictures");
    Each([&](CLLightingRig& rig) { rig.SetLightImages({scaled, rgb.convertToFormat(QImage::Format_ARGB32)}); });
    const auto reference = RenderBoth("reference pictures");
    EXPECT_EQ(given.first.display, reference.first.display);
    EXPECT_EQ(given.second.display, reference.second.display);
    EXPECT_EQ(given.second.Byte(511, 511), 0xFF20A040u);
    EXPECT_NE(given.second.Byte(1023, 511), Background().pixel(1023, 511));

    // Larger lights without new pictures: the background alone until pictures that fit arrive.
    Each([](CLLightingRig& rig) { rig.SetLights({Light(180, 0, 128, 30), Light(90, 0, 128, 30)}); });
    const auto stale = RenderBoth("stale pictures");
    ExpectBackground(stale.first, 1023, 511);
    ExpectBackground(stale.second, 511, 511);
    // Moving lights of the same sizes keeps their pictures.
    Each([](CLLightingRig& rig) {
        rig.SetLightImages({Filled(128, 0xFFFFFFFF), Filled(128, 0xFFFFFFFF)});
        rig.SetLights({Light(170, 0, 128, 30), Light(90, 0, 128, 30)});
    });
    const auto moved = RenderBoth("moved");
    EXPECT_EQ(moved.second.Byte(1023 - 57, 511), 0xFFFFFFFFu);
}

TEST_F(CLLightingRigTest, WithoutADeviceTheProcessorRunsAndTheReportNamesIt)
{
    const QString report = processor->FailureReport();
    EXPECT_TRUE(report.startsWith(QStringLiteral("OpenCl Error clCreateContext -1\nSelected device : No Device\n")))
        << qPrintable(report);
    // pocl is installed, so the report still lists the device that was left out.
    EXPECT_TRUE(report.contains(QRegularExpression(QStringLiteral("\nVendor [^\n]+, Global mem [0-9]+\n"))))
        << qPrintable(report);
    EXPECT_TRUE(device->FailureReport().isEmpty());
    EXPECT_TRUE(LoggedLines().contains(QStringLiteral("CLLightingRig opencl exception : clCreateContext, -1")))
        << qPrintable(LoggedLines().join('\n'));
    EXPECT_TRUE(LoggedLines().filter(QRegularExpression(QStringLiteral("^Choosing .+ device$"))).size() == 1)
        << qPrintable(LoggedLines().join('\n'));
}

} // namespace
