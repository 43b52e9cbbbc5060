#include "manager/JobRenderer.h"

#include "raytrace/RenderReportWatch.h"
#include "raytrace/loader/Loader.h"

#include "common/AppGlobals.h"
#include "document/Document.h"
#include "scene/BackgroundPlacement.h"

#include <QCoreApplication>
#include <QSettings>

#include <algorithm>
#include <cstring>
#include <vector>

namespace ka {

namespace {

// How often a render in progress looks at the stop check: well inside the second a stopping
// manager has.
constexpr int kPollMs = 50;

int SettingValue(const char* key, int fallback)
{
    QSettings* settings = AppGlobals::Settings();
    return settings ? settings->value(QLatin1String(key), fallback).toInt() : fallback;
}

} // namespace

JobRenderer::JobRenderer(int libraryId)
    : m_libraryId(libraryId),
      m_renderer(libraryId, SettingValue("Preferences/usage", 80), SettingValue("Preferences/raytraceTextureSize", 4096),
                 (lu::GetLibraryFlags(libraryId) & 2) ? 1 : 0, (lu::GetLibraryFlags(libraryId) & 4) ? 0 : 1)
{
    m_renderer.SetSamplingStrategy(SettingValue("Preferences/samplestrategy", 2));
}

JobRenderer::~JobRenderer()
{
    m_renderer.Shutdown();
}

void JobRenderer::SetScene(Document& document, const TimeLineFrame& frame, const QSize& size, bool hideRearFacing)
{
    // The camera goes first: the clean-up of rear-facing parts, posted with the geometry, looks
    // along the camera applied before it.
    m_renderer.SetCamera(QStringLiteral("pinhole"));
    m_renderer.SetCameraResolution(size);
    SetCamera(frame.camera, document.CameraFov());
    m_renderer.UpdateGeometry(document.models.data(), document.models.size(), frame.nodeMatrices,
                              hideRearFacing ? 3 : 0);
    const FloorReflections& floor = document.floorReflections;
    m_renderer.SetFloor(true, document.shadowLightsActive, floor.active, floor.opacity, floor.depth, floor.offset);
    const FloatImage& environment = document.environment.SourceImage();
    if (environment.Channels() != 0)
        m_renderer.SetEnvironmentLighting(environment);
    const Environment& e = document.environment;
    m_renderer.SetLightingCorrection(e.diffusebrightness, e.contrast, e.brightness, e.saturation, e.hue);
    m_renderer.SetEnvironmentMatrix(QMatrix4x4(e.RotationMatrix()).inverted(), true);
    PushBackground(document, size);
}

void JobRenderer::SetCamera(const TimeLineFrame::CameraDesc& camera, float fov)
{
    m_renderer.SetCameraFOV(fov);
    m_renderer.SetCameraMatrix(CameraViewMatrix(camera).inverted());
}

void JobRenderer::PushBackground(const Document& document, const QSize& size)
{
    const Background& background = document.background;
    if (background.image.isNull()) {
        if (document.useEnvironmentAsBackground)
            m_renderer.ClearBackplate();
        else
            m_renderer.SetBackplateColour(background.topcolour, background.bottomcolour);
    } else {
        m_renderer.SetBackplateBitmap(background.image);
    }
    if (background.hasForeground && !background.foreimage.isNull())
        m_renderer.SetBackplateForegroundBitmap(background.foreimage);
    const QImage& image = background.image;
    if (image.isNull() || size.isEmpty())
        return;
    // The image lies on the frame as on a view of the frame's size.
    QVector<QVector2D> offsets(4);
    const QRect view(QPoint(0, 0), size);
    ComputeBackgroundQuad(m_backgroundLock, offsets, view, view, QPoint(), QRect(0, 0, image.width() - 1, image.height() - 1),
                          background.alignment, background.imageFitToScreen, background.imageLocked);
    const float w = float(size.width()), h = float(size.height());
    m_renderer.SetBackplateBitmapCoords(QVector2D(offsets[0].x() / w, -offsets[0].y() / h),
                                        QVector2D((w + offsets[3].x()) / w, (h - offsets[3].y()) / h));
}

QImage JobRenderer::Render(int samples, const StopCheck& stop, const ProgressReport& progress, QString* error)
{
    error->clear();
    m_renderer.SetNumRenderSamples(samples);
    RenderReportWatch watch;
    m_renderer.AddObserver(&watch);
    m_renderer.TriggerRender();
    bool stopped = false;
    while (!watch.Final() && watch.Error() == 0) {
        if (stop && stop()) {
            stopped = true;
            break;
        }
        // The renderer's own timers (the clean-up after a camera move) run on this thread.
        if (!watch.Reports().tryAcquire(1, kPollMs))
            QCoreApplication::processEvents();
        else if (progress)
            progress(watch.Progress());
    }
    m_renderer.Stop(true);
    m_renderer.RemoveObserver(&watch);
    if (stopped)
        return QImage();
    if (watch.Error() != 0) {
        *error = QCoreApplication::translate("ka::JobRenderer", "The ray tracer failed (error %1).").arg(watch.Error());
        // The distributed ray tracer says which render nodes it tried and why each failed.
        if (lu::GetLibraryFlags(m_libraryId) & 1) {
            std::vector<char> reason(4096, '\0');
            if (lu::GetLibraryParameter(m_libraryId, "render error", reason.data(), int(reason.size())))
                *error += QLatin1Char(' ')
                        + QString::fromUtf8(reason.data(), int(strnlen(reason.data(), reason.size()))).trimmed();
        }
        return QImage();
    }
    if (progress)
        progress(1.0f);
    QImage image;
    int w = 0, h = 0, rowLength = 0;
    const unsigned char* pixels = m_renderer.MapFramebuffer(&w, &h, &rowLength);
    if (pixels && w > 0 && h > 0) {
        image = QImage(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h && !image.isNull(); ++y) {
            const unsigned char* row = pixels + std::size_t(y) * std::size_t(rowLength) * 4;
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x)
                out[x] = qRgb(row[4 * x], row[4 * x + 1], row[4 * x + 2]);
        }
    }
    m_renderer.UnmapFramebuffer();
    if (image.isNull())
        *error = QCoreApplication::translate("ka::JobRenderer", "The ray tracer gave no picture.");
    return image;
}

} // namespace ka
