/*
 * Drives ka::LumoRenderer against the recording plug-in and compares the plug-in's log, the
 * renderer's signals and the observer's callbacks with what each posted setting should cause. The
 * fixture gives each test a fresh renderer with a scene, a camera and a 64 x 48 image, then
 * empties the log so that the setup leaves no lines in it. Settings are posted from the test
 * thread and applied on the renderer thread, so tests wait for log lines before they count them.
 * Where the moment matters, the observer holds the renderer thread on a semaphore while the test
 * posts or stops. The log and the steering belong to the plug-in and not to the renderer, and
 * therefore outlive a single render.
 */
#include "raytrace/LumoRenderer.h"

#include "raytrace/LumoRendererObserver.h"
#include "raytrace/RendererPlugins.h"
#include "raytrace/TextureConversion.h"
#include "raytrace/loader/Loader.h"
#include "raytrace/loader/Messages.h"
#include "raytrace/loader/TestPlugins.h"
#include "raytrace/loader/Wrappers.h"

#include "lighting/image/FloatImage.h"
#include "model/Material.h"

#include <QElapsedTimer>
#include <QImage>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStringList>
#include <QRegularExpression>
#include <QTest>

#include "model/Label.h"
#include "model/NodeModifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace ka::testing;

/// Records its slots in order; with a gate, the first progress report holds the renderer thread
/// inside the plug-in's render until the test opens it.
class RecordingObserver : public ka::LumoRendererObserver
{
public:
    // Each callback is stored as a number, with its argument after a colon, so a whole sequence
    // can be compared with one list. Progress 0.999, completion and error 7 after creation read
    // "0", "1:0.999", "2", "3:7".
    void Created() override { Add(QStringLiteral("0")); }
    void IntermediateRenderAvailable(float progress) override
    {
        Add(QStringLiteral("1:%1").arg(double(progress)));
        // Cleared before blocking, so one arming holds one report and later reports pass through.
        // The flag is a plain bool read on the renderer thread: set it before the render to be
        // held is triggered.
        if (gated) {
            gated = false;
            entered.release();
            gate.acquire();
        }
    }
    void FinalRenderAvailable() override { Add(QStringLiteral("2")); }
    void RenderError(int code) override { Add(QStringLiteral("3:%1").arg(code)); }

    // Returns a copy made under the mutex, because tests poll this while the renderer thread may
    // still be appending.
    QStringList Calls()
    {
        QMutexLocker lock(&mutex);
        return calls;
    }

    bool gated = false;
    // Both semaphores start at zero. The callback releases entered to say that it is now holding
    // the thread, and the test releases gate to let the thread go on.
    QSemaphore entered;
    QSemaphore gate;

private:
    void Add(const QString& call)
    {
        QMutexLocker lock(&mutex);
        calls << call;
    }
    QMutex mutex;
    QStringList calls;
};

// Matching is by prefix, so the argument text decides what is counted: "luDeviceRender 64 48"
// finds starts of that size, "luDeviceRender done" finds ends, and "luDeviceRender" alone finds
// both.
QStringList Lines(const QString& prefix)
{
    return RecordingLines(prefix);
}

class LumoRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadRendererPluginsOnce();
        ResetRecordingRender();
        renderer.AddObserver(&observer);
        // The returned scene is not needed here. The call stands before ClearRecording so that
        // whatever it logs stays out of the tests' counts.
        renderer.Scene();
        renderer.SetCamera(QStringLiteral("pinhole"));
        renderer.SetCameraResolution(QSize(64, 48));
        ClearRecording();
    }
    void TearDown() override
    {
        // The fixture's members are destroyed after TearDown, so the renderer has to give up its
        // plug-in objects explicitly before the reference report is read. Without this call its
        // objects would still count as live.
        renderer.Shutdown();
        EXPECT_EQ(PluginQuery(kRecordingId, "test:refs"), QStringLiteral("live=0 doubles=0 bad=0"));
    }

    /// Starts a render that blocks inside the plug-in (held by the observer) until the test opens it.
    void StartHeldRender()
    {
        // The reported progress is what brings the renderer thread into the observer, where it
        // waits on the gate. Steering and arming come before the trigger, as the render may begin
        // at once on the other thread.
        SteerRecording("test:render.progress", "0.5");
        SteerRecording("test:render.block", "abort");
        observer.gated = true;
        renderer.TriggerRender();
        // On a timeout this assertion leaves the helper but not the test that called it, so the
        // test body would continue.
        ASSERT_TRUE(observer.entered.tryAcquire(1, 5000));
        // Drops the start line of the held render. A later "luDeviceRender 64 48" therefore
        // belongs to the next render, while the "done" line of the held one is still to come.
        ClearRecording();
    }

    /// Renders once more and waits until that render is done.
    void RenderAndWait()
    {
        // Counted before the trigger, since a quick render could otherwise finish before the count
        // and the wait would miss it. The end line of an aborted render has the same prefix and
        // counts too.
        const int done = Lines(QStringLiteral("luDeviceRender done")).size();
        renderer.TriggerRender();
        ASSERT_TRUE(WaitFor([&] { return Lines(QStringLiteral("luDeviceRender done")).size() > done; }));
    }

    // Declared before the renderer and so destroyed after it: the renderer keeps a pointer to this
    // observer.
    RecordingObserver observer;
    ka::LumoRenderer renderer{kRecordingId, 20};
};

TEST_F(LumoRendererTest, PostsDuringARenderAbortItAndApplyInOneBatchInPostingOrder)
{
    StartHeldRender();
    for (int i = 1; i <= 10; ++i)
        renderer.SetNumRenderSamples(i);
    // The renderer thread is still held here, so the ten abort calls must have been made by the
    // posting thread itself, one for each post, without waiting for the batch.
    EXPECT_EQ(Lines(QStringLiteral("luDeviceAbortRender")).size(), 10);
    observer.gate.release();
    ASSERT_TRUE(WaitFor([] { return Lines(QStringLiteral("luDeviceRender 64 48")).size() == 1; }));
    // Leaves time for a surplus render to start. The comparison below covers all luDevice lines,
    // so one more start or sample count would make it fail.
    QThread::msleep(50);
    QStringList expected;
    for (int i = 0; i < 10; ++i)
        expected << QStringLiteral("luDeviceAbortRender 0");
    expected << QStringLiteral("luDeviceRender done aborted");
    // All ten values appear between the end of the aborted render and the one new start: posts are
    // neither merged into the last value nor spread over several renders.
    for (int i = 1; i <= 10; ++i)
        expected << QStringLiteral("luDeviceSetNumSamples %1 4").arg(i);
    expected << QStringLiteral("luDeviceRender 64 48 null");
    EXPECT_EQ(Lines(QStringLiteral("luDevice")), expected);
}

TEST_F(LumoRendererTest, RepeatedValuesPostOnceUnlessForcedOrTheCameraChanged)
{
    QMatrix4x4 matrix;
    matrix.translate(1.5f, 0.0f, 4.0f);
    // The second pass repeats the values of the first, so it should add nothing to the log.
    for (int i = 0; i < 2; ++i) {
        renderer.SetCameraMatrix(matrix);
        renderer.SetCameraFOV(35.0f);
        renderer.SetCameraResolution(QSize(32, 32));
        renderer.SetEnvironmentMatrix(matrix);
    }
    // The values are unchanged, but the last argument forces the post. Together with the first
    // pass of the loop this makes the two environment matrix lines expected below.
    renderer.SetEnvironmentMatrix(matrix, true);
    RenderAndWait();
    EXPECT_EQ(Lines(QStringLiteral("luCameraSetMatrix")), QStringList{QStringLiteral("luCameraSetMatrix 1.5")});
    EXPECT_EQ(Lines(QStringLiteral("luCameraSetFOV")), QStringList{QStringLiteral("luCameraSetFOV 35")});
    EXPECT_EQ(Lines(QStringLiteral("luSceneSetEnvironmentLightingMatrix")).size(), 2);
    EXPECT_EQ(Lines(QStringLiteral("luDeviceRender 32 32")).size(), 1);

    renderer.SetCamera(QStringLiteral("depthoffield"));
    // Changing the camera type stops the renderer thread, so the next render has to start it
    // again.
    EXPECT_FALSE(renderer.isRunning());
    renderer.SetCamera(QStringLiteral("depthoffield"));
    // Matrix and field of view equal the ones already sent, but those went to the previous camera.
    // The new one has to receive them again, which raises both totals from 1 to 2, as the log was
    // not cleared in between.
    renderer.SetCameraMatrix(matrix);
    renderer.SetCameraFOV(35.0f);
    RenderAndWait();
    EXPECT_EQ(Lines(QStringLiteral("luCameraCreate")), QStringList{QStringLiteral("luCameraCreate depthoffield")});
    EXPECT_EQ(Lines(QStringLiteral("luCameraSetMatrix")).size(), 2);
    EXPECT_EQ(Lines(QStringLiteral("luCameraSetFOV")).size(), 2);
}

TEST_F(LumoRendererTest, StopReturnsAtOnceOrWhenTheThreadEndedAndPostsOnce)
{
    StartHeldRender();
    renderer.Stop(false);
    // Stop(false) only asks for the end: the thread is still held in the observer, so it must
    // still count as running.
    EXPECT_TRUE(renderer.isRunning());
    renderer.Stop(false);
    // The second request finds a stop already under way and adds no further abort.
    EXPECT_EQ(Lines(QStringLiteral("luDeviceAbortRender")).size(), 1);
    // Must come before Stop(true), which waits for the thread. With the gate closed the thread
    // could not end and the wait would not return.
    observer.gate.release();
    renderer.Stop(true);
    EXPECT_FALSE(renderer.isRunning());
    // The held render's end is the sole render line. Its start was cleared by the helper, and no
    // new render followed the stop.
    EXPECT_EQ(Lines(QStringLiteral("luDeviceRender")), QStringList{QStringLiteral("luDeviceRender done aborted")});
}

TEST_F(LumoRendererTest, AMaterialChangeCutOffByStopReachesThePluginAfterTheNextStart)
{
    lu::Geometry geometry = lu::GeometryCreate(renderer.Scene(), 3, 1);
    renderer.AddModelGeometry(0, 0, geometry);
    ka::Material metal;
    metal.SetTemplate(ka::Material::Metal);
    // The label command reports its task on the renderer thread: holding it there lets Stop come
    // in the middle of the batch.
    QSemaphore inBatch, resume;
    // The direct connection runs the lambda on the thread that emits the signal, the renderer
    // thread. A queued one would run it on the test's thread, where resume.acquire() would block
    // the very code that has to release it.
    QObject::connect(
        &renderer, &ka::LumoRenderer::currentTaskChanged, &renderer,
        [&](const QString& task) {
            EXPECT_EQ(task, QStringLiteral("Generating Label Materials..."));
            inBatch.release();
            resume.acquire();
        },
        Qt::DirectConnection);
    StartHeldRender();
    // Posting order matters: the label command comes first and holds the batch, so the stop
    // arrives while the material command behind it is still waiting. No geometry was added for
    // this label, so it creates no material of its own.
    renderer.UpdateLabelMaterial(ka::Label(), {}, ka::Material(), ka::Material());
    renderer.UpdateMaterial(0, 0, metal);
    observer.gate.release();
    ASSERT_TRUE(inBatch.tryAcquire(1, 5000));
    // Does not wait, since the renderer thread is blocked on resume, which is released one line
    // later. The waiting Stop comes after that.
    renderer.Stop(false);
    resume.release();
    renderer.Stop(true);
    EXPECT_TRUE(Lines(QStringLiteral("luMaterialCreate")).isEmpty());
    // Nobody aborts the renders that follow, so the blocking set by StartHeldRender has to be
    // switched off or they would not finish.
    SteerRecording("test:render.block", "0");
    RenderAndWait();
    // The command that was cut off survived the stop and is applied once, at the next start. A
    // metal material gives the conductor.
    EXPECT_EQ(Lines(QStringLiteral("luMaterialCreate")), QStringList{QStringLiteral("luMaterialCreate conductor")});
    EXPECT_EQ(Lines(QStringLiteral("luGeometrySetMaterial")).size(), 1);
    // Nothing is left over: one more start renders without applying anything again.
    RenderAndWait();
    EXPECT_EQ(Lines(QStringLiteral("luMaterialCreate")).size(), 1);
    EXPECT_EQ(Lines(QStringLiteral("luDeviceRender 64")).size(), 2);
}

TEST_F(LumoRendererTest, ProgressReachesSignalsAndObserversAndAFailedRenderWaits)
{
    QSignalSpy intermediate(&renderer, &ka::LumoRenderer::intermediateRenderAvailable);
    QSignalSpy final(&renderer, &ka::LumoRenderer::finalRenderAvailable);
    QSignalSpy error(&renderer, &ka::LumoRenderer::renderError);
    // Two reports, but one intermediate call: 0.999 arrives as an intermediate image, while 1.0
    // arrives as the final one.
    SteerRecording("test:render.progress", "0.999 1.0");
    RenderAndWait();
    SteerRecording("test:render.progress", "");
    SteerRecording("test:render.error", "7");
    RenderAndWait();
    // The "done" line in the log does not prove that the observer has already been told, so the
    // fourth call is waited for separately.
    ASSERT_TRUE(WaitFor([&] { return observer.Calls().size() == 4; }));
    EXPECT_EQ(observer.Calls(), (QStringList{QStringLiteral("0"), QStringLiteral("1:0.999"), QStringLiteral("2"), QStringLiteral("3:7")}));
    ASSERT_EQ(intermediate.size(), 1);
    EXPECT_FLOAT_EQ(intermediate.at(0).at(0).toFloat(), 0.999f);
    EXPECT_EQ(final.size(), 1);
    ASSERT_EQ(error.size(), 1);
    EXPECT_EQ(error.at(0).at(0).toInt(), 7);
    // A failed render must not be retried by itself. After this pause the thread is still alive,
    // and the log still holds the two renders that were asked for.
    QThread::msleep(50);
    EXPECT_TRUE(renderer.isRunning());
    EXPECT_EQ(Lines(QStringLiteral("luDeviceRender 64")).size(), 2);
}

TEST_F(LumoRendererTest, LightingCorrectionAndBackplateColoursReachThePluginConverted)
{
    // Pairs of the hue passed in and the hue expected in the log, wrapped into 0 up to but not
    // including 360: -30 + 360 = 330, 725 - 720 = 5, and 360 becomes 0.
    const float hues[][2] = {{-30.0f, 330.0f}, {725.0f, 5.0f}, {360.0f, 0.0f}, {12.5f, 12.5f}};
    for (const auto& hue : hues)
        renderer.SetLightingCorrection(0.5f, 1.1f, 0.2f, 0.9f, hue[0]);
    renderer.SetBackplateColour(QColor(128, 0, 0), QColor(255, 0, 0));
    renderer.SetBackplateColour(QColor(64, 0, 0), QColor(0, 0, 0));
    RenderAndWait();
    const QStringList corrections = Lines(QStringLiteral("luDeviceSetColourCorrection"));
    ASSERT_EQ(corrections.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(corrections[i], QStringLiteral("luDeviceSetColourCorrection 1.1 0.2 0.9 %1").arg(double(hues[i][1])));
    // The five arguments are split: the scene's environment gets the first three, 0.5 1.1 0.2, and
    // the device gets the second to fourth, 1.1 0.2 0.9, followed by the wrapped hue.
    EXPECT_EQ(Lines(QStringLiteral("luSceneSetEnvironmentColourCorrection")).first(),
              QStringLiteral("luSceneSetEnvironmentColourCorrection 0.5 1.1 0.2"));
    const QStringList colours = Lines(QStringLiteral("luSceneSetBackplateColour"));
    ASSERT_EQ(colours.size(), 2);
    const int reds[][2] = {{128, 255}, {64, 0}};
    for (int i = 0; i < 2; ++i) {
        // Part 0 is the name of the call; parts 1 and 2 are compared with the reds of the two
        // colours, decoded by the power 2.2. Red 128 gives (128 / 255)^2.2, about 0.2195, and red
        // 64 about 0.0478.
        const QStringList parts = colours[i].split(QLatin1Char(' '));
        EXPECT_NEAR(parts[1].toDouble(), std::pow(reds[i][0] / 255.0, 2.2), 1e-5);
        EXPECT_NEAR(parts[2].toDouble(), std::pow(reds[i][1] / 255.0, 2.2), 1e-5);
    }
}

/// The texels of a texture of width x height, bytesPerTexel each.
QByteArray Texels(lu::Texture texture, int count)
{
    // The stride is the distance in bytes from one texel to the next, so count texels take count *
    // stride bytes. They are copied before the buffer is unmapped, and a failed mapping gives an
    // empty array.
    int stride = 0;
    const auto* bytes = static_cast<const char*>(lu::TextureMapBuffer(texture, &stride));
    QByteArray copy = bytes ? QByteArray(bytes, count * stride) : QByteArray();
    lu::TextureUnmapBuffer(texture);
    return copy;
}

TEST_F(LumoRendererTest, ImagesBecomeTexturesByColourMode)
{
    const lu::Device device = renderer.Device();
    QImage image(4, 1, QImage::Format_ARGB32);
    const int bytes[] = {0, 21, 128, 255};
    // Red rises while green falls over the same four values, and blue stays at 200. Swapped
    // channels and swapped pixels can thus be told apart.
    for (int x = 0; x < 4; ++x)
        image.setPixel(x, 0, qRgba(bytes[x], bytes[3 - x], 200, 255));

    const auto texels = [&](int mode, bool mirror) {
        lu::Texture texture = ka::ImageToTexture(device, image, mode, mirror);
        const QByteArray out = Texels(texture, 4);
        lu::TextureRelease(texture);
        return out;
    };
    const QByteArray gamma = texels(ka::GammaDecoded, false);
    // The bytes 0, 21, 128 and 255 after decoding by the power 2.2, with the fraction cut off and
    // not rounded: 128 gives 0.2195 * 255 = 55.98, stored as 55, and 21 gives 1.05, stored as 1.
    const int decoded[] = {0, 1, 55, 255};
    for (int x = 0; x < 4; ++x) {
        // A texel takes three bytes, as alpha is not carried over.
        EXPECT_EQ(quint8(gamma[3 * x]), decoded[x]);
        EXPECT_EQ(quint8(gamma[3 * x + 1]), decoded[3 - x]);
    }
    const QByteArray raw = texels(ka::RawColour, false);
    const QByteArray mirrored = texels(ka::RawColour, true);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(quint8(raw[3 * x]), bytes[x]);
        // Mirroring reverses the pixels but not the channels inside a pixel: red runs backwards
        // while blue stays the third byte.
        EXPECT_EQ(quint8(mirrored[3 * x]), bytes[3 - x]);
        EXPECT_EQ(quint8(mirrored[3 * x + 2]), 200);
    }
    // A QImage pads its scan lines to four bytes, so this row of three grey pixels is longer than
    // its data. The texture must hold exactly the three grey bytes.
    QImage grey(3, 1, QImage::Format_Grayscale8);
    grey.fill(77);
    ClearRecording();
    lu::Texture greyTexture = ka::ImageToTexture(device, grey, ka::RawColour, false);
    EXPECT_EQ(Lines(QStringLiteral("luTextureCreate")), QStringList{QStringLiteral("luTextureCreate 0 3 1")});
    EXPECT_EQ(Texels(greyTexture, 3), QByteArray(3, char(77)));
    lu::TextureRelease(greyTexture);
}

// The user pointer is the string list given at registration. That list must live until the
// function is removed again.
void CollectMessage(const char*, const char* text, void* user)
{
    static_cast<QStringList*>(user)->append(QString::fromUtf8(text));
}

TEST_F(LumoRendererTest, FloatImagesBecomeFloatTexturesOfOneOrThreeChannels)
{
    const lu::Device device = renderer.Device();
    // Pairs of the image's channel count and the format number expected in the log. Three and four
    // channels share a format, because the fourth channel is dropped.
    const int kinds[][2] = {{1, 2}, {3, 3}, {4, 3}};
    for (const auto& row : kinds) {
        ka::FloatImage image(2, 1, row[0], ka::FloatImage::Tags::Colour);
        // The tens digit names the pixel and the units digit the channel, so 12 is the third
        // channel of the right pixel.
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < row[0]; ++c)
                image.Pixel(x, 0)[c] = float(10 * x + c);
        ClearRecording();
        lu::Texture texture = ka::FloatImageToTexture(device, image, true);
        EXPECT_EQ(Lines(QStringLiteral("luTextureCreate")),
                  QStringList{QStringLiteral("luTextureCreate %1 2 1").arg(row[1])});
        const QByteArray texels = Texels(texture, 2);
        const int floats = row[1] == 2 ? 1 : 3;
        // Two texels of 4-byte floats: 8 bytes for one channel and 24 for three, which also shows
        // that no fourth channel was stored.
        ASSERT_EQ(texels.size(), 2 * floats * 4);
        const auto* f = reinterpret_cast<const float*>(texels.constData());
        EXPECT_EQ(f[0], 10.0f); // mirrored: the right pixel first
        EXPECT_EQ(f[floats], 0.0f);
        if (floats == 3) {
            EXPECT_EQ(f[2], 12.0f);
        }
        lu::TextureRelease(texture);
    }
    QStringList messages;
    lu::AddMessageFunction(&CollectMessage, &messages);
    // Two channels have no matching texture format. The conversion then gives an empty texture,
    // makes no create call in the plug-in and sends one message that names the channel count.
    ka::FloatImage twoChannels(2, 2, 2, ka::FloatImage::Tags::Vector);
    twoChannels.Fill(0.5f);
    ClearRecording();
    EXPECT_TRUE(ka::FloatImageToTexture(device, twoChannels, false).IsEmpty());
    lu::RemoveMessageFunction(&CollectMessage);
    EXPECT_TRUE(Lines(QStringLiteral("luTextureCreate")).isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("2 channels")));
}

TEST_F(LumoRendererTest, TheFloorIsBuiltBelowTheLowestPointAndItsSettingsPostedWhileItsHeightHolds)
{
    // No floor has been built yet, so there is nothing to post settings to and the call returns
    // false.
    EXPECT_FALSE(renderer.SetFloor(false, true, false, 0.4f, 1.0f, 0.0f));
    renderer.SetLowestPoint(0.5f);
    struct Row
    {
        bool reflective;
        float offset;
        // The floor lies 0.01 below its reference height, and the offset counts only with
        // reflections on: 0.5 - 0.01 = 0.49 without them, 0.5 + 0.3 - 0.01 = 0.79 with them.
        float height;
    } rows[] = {{false, 0.3f, 0.49f}, {true, 0.3f, 0.79f}};
    for (const Row& row : rows) {
        ClearRecording();
        ASSERT_TRUE(renderer.SetFloor(true, true, row.reflective, 0.4f, 1.0f, row.offset));
        // Building is done within the SetFloor call, so these lines are in the log without any
        // render.
        EXPECT_EQ(Lines(QStringLiteral("luGeometryCreate")), QStringList{QStringLiteral("luGeometryCreate 4 2")});
        EXPECT_EQ(Lines(QStringLiteral("luGeometrySetName")), QStringList{QStringLiteral("luGeometrySetName floor")});
        EXPECT_EQ(Lines(QStringLiteral("luMaterialCreate")), QStringList{QStringLiteral("luMaterialCreate floor")});
        // The background always shows through; the reflection strength only with reflections on.
        EXPECT_EQ(Lines(QStringLiteral("luMaterialSetParamBool passthrough")),
                  QStringList{QStringLiteral("luMaterialSetParamBool passthrough 1")});
        EXPECT_TRUE(Lines(QStringLiteral("luMaterialSetParamFloat reflection"))
                        .contains(QStringLiteral("luMaterialSetParamFloat reflection %1").arg(row.reflective ? 0.4 : 0.0)));
        EXPECT_FLOAT_EQ(renderer.FloorHeight(), row.height);
        int stride = 0;
        // This stride counts floats and not bytes, and the one for the indices below counts ints,
        // hence the plain array indexing.
        const auto* p = static_cast<const float*>(lu::GeometryMapBuffer(renderer.Floor(), LU_BUFFER_POSITIONS, &stride));
        ASSERT_NE(p, nullptr);
        const float expected[4][3] = {{-1000, row.height, -1000}, {1000, row.height, -1000},
                                      {-1000, row.height, 1000}, {1000, row.height, 1000}};
        for (int v = 0; v < 4; ++v)
            for (int c = 0; c < 3; ++c)
                EXPECT_FLOAT_EQ(p[v * stride + c], expected[v][c]);
        lu::GeometryUnmapBuffer(renderer.Floor(), LU_BUFFER_POSITIONS);
        const auto* t = static_cast<const int*>(lu::GeometryMapBuffer(renderer.Floor(), LU_BUFFER_INDICES, &stride));
        ASSERT_NE(t, nullptr);
        // Two triangles that share the edge from corner 1 to corner 2. With i = 4 the index picks
        // triangle 1, corner 1, which is vertex 2.
        const int triangles[6] = {0, 1, 2, 1, 2, 3};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(t[(i / 3) * stride + i % 3], triangles[i]);
        lu::GeometryUnmapBuffer(renderer.Floor(), LU_BUFFER_INDICES);
    }
    ClearRecording();
    // An offset of 0.5 would move the reflecting floor from 0.79 to 0.99. That needs new geometry,
    // which the first argument rules out, so the call returns false.
    EXPECT_FALSE(renderer.SetFloor(false, true, true, 0.4f, 1.0f, 0.5f));
    // The offset equals the one the floor was built with, so its height holds and the other
    // settings can be posted. They reach the plug-in with the next render.
    EXPECT_TRUE(renderer.SetFloor(false, false, true, 0.7f, 1.0f, 0.3f));
    RenderAndWait();
    EXPECT_EQ(Lines(QStringLiteral("luGeometrySetFlags")), QStringList{QStringLiteral("luGeometrySetFlags 2")});
    EXPECT_TRUE(Lines(QStringLiteral("luMaterialSetParamFloat reflection"))
                    .contains(QStringLiteral("luMaterialSetParamFloat reflection 0.7")));
}

TEST_F(LumoRendererTest, ShutdownReleasesEveryObjectAndQueuedCommand)
{
    renderer.SetLowestPoint(0.0f);
    ASSERT_TRUE(renderer.SetFloor(true, true, true, 0.5f, 1.0f, 0.0f));
    ka::Material paper;
    for (int i = 0; i < 3; ++i)
        renderer.AddModelGeometry(i, 0, lu::GeometryCreate(renderer.Scene(), 3, 1));
    renderer.AddLabelGeometry(5, 1, lu::GeometryCreate(renderer.Scene(), 3, 1));
    RenderAndWait();
    renderer.UpdateMaterial(1, 0, paper); // queued, never applied
    // With objects alive the report must differ from all zeros. This shows that the zeros expected
    // in TearDown are a real result.
    EXPECT_NE(PluginQuery(kRecordingId, "test:refs"), QStringLiteral("live=0 doubles=0 bad=0"));
    // TearDown shuts down and checks the plug-in's reference report.
}

TEST_F(LumoRendererTest, BeautifyingFollowsTheCameraAndIsResetOnce)
{
    QMutex mutex;
    QList<int> passes;
    // Replaces the real pass by one that notes its mode. The list is locked because the pass may
    // run on another thread than the test.
    renderer.SetBeautifyPass([&](ka::LumoRenderer&, int mode) {
        QMutexLocker lock(&mutex);
        passes << mode;
    });
    const auto passCount = [&] {
        QMutexLocker lock(&mutex);
        return passes.size();
    };
    RenderAndWait();
    QMatrix4x4 matrix;
    matrix.translate(0.0f, 1.0f, 2.0f);
    renderer.SetCameraMatrix(matrix);
    EXPECT_FALSE(renderer.BeautifyTimerActive()); // beautifying is off
    renderer.SetBeautifyMode(3);
    // Moves the matrix on to (0, 1, 3). A changed value is needed, as an unchanged matrix would
    // not be posted again.
    matrix.translate(0.0f, 0.0f, 1.0f);
    renderer.SetCameraMatrix(matrix);
    EXPECT_TRUE(renderer.BeautifyTimerActive());
    // qWait keeps processing events, which a sleep would not do, so a timer in this thread can
    // fire while the test waits.
    QTest::qWait(2300);
    ASSERT_TRUE(WaitFor([&] { return passCount() == 1; }));
    renderer.SetCameraMatrix(QMatrix4x4());
    // The camera change one line above calls for beautifying again. The reset cancels the timer
    // and asks for a single pass with mode 0; the second reset finds nothing to undo.
    renderer.ResetBeautify();
    EXPECT_FALSE(renderer.BeautifyTimerActive());
    renderer.ResetBeautify();
    ASSERT_TRUE(WaitFor([&] { return passCount() == 2; }));
    QThread::msleep(30);
    // Taken after the last WaitFor, whose condition locks the same mutex: held any earlier, the
    // test would block itself.
    QMutexLocker lock(&mutex);
    EXPECT_EQ(passes, (QList<int>{3, 0}));
}

TEST_F(LumoRendererTest, ALabelCommandRebuildsTheMaterialOfEachSideItHas)
{
    const ka::Label label;
    renderer.AddLabelGeometry(int(label.id), 1, lu::GeometryCreate(renderer.Scene(), 3, 1));
    renderer.AddLabelGeometry(int(label.id), 2, lu::GeometryCreate(renderer.Scene(), 3, 1));
    // Belongs to another label id, so the command below must leave it alone. That is why two
    // materials are assigned and not three.
    renderer.AddLabelGeometry(int(label.id) + 1, 3, lu::GeometryCreate(renderer.Scene(), 3, 1));
    ka::Material back;
    back.SetTemplate(ka::Material::Metal);
    QSignalSpy task(&renderer, &ka::LumoRenderer::currentTaskChanged);
    renderer.UpdateLabelMaterial(label, {}, ka::Material(), back);
    RenderAndWait();
    // The front comes before the back. The default material becomes lambert and the metal one
    // conductor, so exchanged sides would show up in this list.
    const QStringList expected{QStringLiteral("luMaterialCreate lambert"),
                               QStringLiteral("luMaterialSetName Label%1Front").arg(label.id),
                               QStringLiteral("luMaterialCreate conductor"),
                               QStringLiteral("luMaterialSetName Label%1Back").arg(label.id)};
    EXPECT_EQ(Lines(QStringLiteral("luMaterial")).filter(QRegularExpression(QStringLiteral("Create|SetName"))), expected);
    EXPECT_EQ(Lines(QStringLiteral("luGeometrySetMaterial")).size(), 2);
    // One command reports its task once, however many sides it rebuilds.
    ASSERT_EQ(task.size(), 1);
    EXPECT_EQ(task.at(0).at(0).toString(), QStringLiteral("Generating Label Materials..."));
}

TEST(LumoRendererName, NamesTheLoadedLibraryOrNothing)
{
    // This test does not use the fixture, so it has to load the plug-ins itself.
    LoadRendererPluginsOnce();
    EXPECT_EQ(ka::LumoRenderer::RendererName(kRecordingId), QStringLiteral("Recording"));
    EXPECT_EQ(ka::LumoRenderer::RendererName(kLumoId), QStringLiteral("Intel CPU"));
    // No library is loaded under this number, and the answer is an empty name instead of a
    // failure.
    EXPECT_EQ(ka::LumoRenderer::RendererName(4711), QString());
}

} // namespace
