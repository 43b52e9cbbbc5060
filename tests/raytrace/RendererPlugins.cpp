#include "raytrace/RendererPlugins.h"

#include "raytrace/loader/TestPlugins.h"
#include "support/HangBound.h"
#include "support/TestEnvironment.h"

#include "lighting/image/FloatImage.h"
#include "raytrace/LumoRenderer.h"
#include "raytrace/LumoRendererObserver.h"
#include "raytrace/loader/Loader.h"

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

namespace ka::testing {

void LoadRendererPluginsOnce()
{
    static const bool loaded = [] {
        const QString folder = MakeTempFolder(QStringLiteral("renderer-plugins"));
        CopyPlugin(PluginBuild::Complete, folder, QStringLiteral("liblumoRec.so"),
                   QStringLiteral("id=%1\nname=Recording\nflags=0\nscore=1\n").arg(kRecordingId));
#ifdef ZUNO_TEST_DISTRIBUTED_RECORDINGS
        CopyPlugin(PluginBuild::Complete, folder, QStringLiteral("liblumoRecNetA.so"),
                   QStringLiteral("id=%1\nname=Recording Net A\nflags=1\nscore=1\n").arg(kRecordingNetAId));
        CopyPlugin(PluginBuild::Complete, folder, QStringLiteral("liblumoRecNetB.so"),
                   QStringLiteral("id=%1\nname=Recording Net B\nflags=1\nscore=1\n").arg(kRecordingNetBId));
#endif
        const QString paths = folder + QLatin1Char(';') + BinaryDir() + QStringLiteral("/Raytrace");
        lu::SetLibraryPath(paths.toUtf8().constData());
        return lu::EnumerateLibraries(nullptr) >= 2;
    }();
    ASSERT_TRUE(loaded);
}

QString Recording()
{
    return PluginQuery(kRecordingId, "test:log");
}

void ClearRecording()
{
    lu::SetLibraryParameter(kRecordingId, "test:clearlog", "");
}

void SteerRecording(const char* name, const char* value)
{
    lu::SetLibraryParameter(kRecordingId, name, value);
}

void ResetRecordingRender()
{
    SteerRecording("test:render.progress", "1.0");
    SteerRecording("test:render.error", "0");
    SteerRecording("test:render.block", "0");
}

QStringList RecordingLines(const QString& prefix)
{
    QStringList lines;
    for (const QString& line : Recording().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.startsWith(prefix))
            lines << line;
    return lines;
}

bool WaitFor(const std::function<bool()>& condition)
{
    QDeadlineTimer hang(kHangMs);
    while (!condition()) {
        if (hang.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}

bool AwaitReport(QSemaphore& reports, const QSemaphore& errors, ka::LumoRenderer& renderer)
{
    // On what the renderer does, not on a clock: a busy machine takes minutes over a frame a
    // quiet one makes in seconds.
    const QDeadlineTimer hang(kHangMs);
    while (!reports.tryAcquire(1, 50)) {
        if (errors.available() != 0 || !renderer.isRunning() || hang.hasExpired())
            return reports.tryAcquire(1);
    }
    return true;
}

QImage RayTracedPicture(ka::Model* models, int count, const QMatrix4x4& camera, const QSize& size, int samples)
{
    LoadRendererPluginsOnce();
    FrameCounter observer;
    ka::LumoRenderer renderer(kLumoId, 20);
    renderer.AddObserver(&observer);
    ka::FloatImage sky(16, 8, 3, ka::FloatImage::Tags::Colour);
    sky.Fill(1.0f);
    // A new scene takes its lighting afresh.
    renderer.UpdateGeometry(models, count, {}, 0);
    renderer.SetEnvironmentLighting(sky);
    renderer.SetCamera(QStringLiteral("pinhole"));
    renderer.SetCameraMatrix(camera);
    renderer.SetCameraFOV(45.0f);
    renderer.SetCameraResolution(size);
    renderer.SetNumRenderSamples(samples);
    renderer.SetBackplateColour(QColor(128, 128, 128), QColor(128, 128, 128));
    renderer.TriggerRender();
    QImage image;
    if (AwaitReport(observer.frames, observer.errors, renderer)) {
        int width = 0, height = 0, rowLength = 0;
        const unsigned char* frame = renderer.MapFramebuffer(&width, &height, &rowLength);
        image = QImage(width, height, QImage::Format_ARGB32);
        for (int y = 0; frame && y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned char* px = frame + (y * rowLength + x) * 4;
                image.setPixel(x, y, qRgb(px[0], px[1], px[2]));
            }
        renderer.UnmapFramebuffer();
    } else {
        ADD_FAILURE() << "no ray-traced frame: "
                      << (observer.errors.available() != 0 ? "the renderer reported an error"
                          : !renderer.isRunning()          ? "the renderer stopped"
                                                           : "the renderer still renders after five minutes");
    }
    EXPECT_EQ(observer.errors.available(), 0);
    renderer.Shutdown();
    return image;
}

} // namespace ka::testing
