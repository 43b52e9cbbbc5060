// The main window's "Hi-Res Image" command: print-size stills rendered off screen through the
// real-time view, or render jobs (a project copy and a job record) handed to the render manager
// through its hot folder, once for the current camera or once per camera preset of a list.

#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "common/AppGlobals.h"
#include "common/Oem.h"
#include "dialogs/EditPresets.h"
#include "dialogs/Preferences.h"
#include "dialogs/SplitProgressDialog.h"
#include "dialogs/prompt/Prompt.h"
#include "docks/LumoDockWidget.h"
#include "raytrace/ui/LumoRenderWidget.h"
#include "formats/io/FileNameEscapes.h"
#include "document/Document.h"
#include "gl/OffscreenRenderer.h"
#include "lighting/image/ImageFiles.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "raytrace/RendermanInfo.h"
#include "raytrace/ui/HiRes.h"
#include "scene/CameraPreset.h"
#include "view/RenderView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

constexpr int kOpenGlRenderer = 0;
constexpr int kFileZoom = 1;
constexpr int kFitZoom = 2;

QVariant HiResSetting(const QString& key, const QVariant& fallback)
{
    const QSettings* settings = AppGlobals::Settings();
    return settings ? settings->value(key, fallback) : fallback;
}

// The output file of a preset's run: the base name (up to the first dot) gets "_" and the preset's
// name. The name is encoded as preset files are, so a preset "a/b" cannot put the image elsewhere.
QString PresetOutputPath(const QString& path, const QString& preset)
{
    const QFileInfo info(path);
    return info.absolutePath() + QLatin1Char('/') + info.baseName() + QLatin1Char('_')
         + EncodeFileNameCharacters(preset) + QLatin1Char('.') + info.suffix();
}

void PumpEvents()
{
    QCoreApplication::processEvents();
}

// The real-time view's picture of the current frame at that size and resolution (a transparent
// background with alpha); an empty handle when the render was cancelled or failed. The picture may
// be a mapped file of gigabytes: callers write it as it is rather than copying it.
MappedImageHandle RenderStill(RenderView* view, Document& document, int width, int height, int dpi, bool alpha,
                              Progress& progress)
{
    // A view that never showed has no context to render in.
    if (!view->isValid())
        return MappedImageHandle();
    try {
        OffscreenRenderer renderer(width, height, dpi, view, alpha ? OffscreenRenderer::TransparentBackground : 0);
        MappedImageHandle picture = renderer.Render(document.CurrentFrame(), progress);
        if (picture && picture->IsValid() && picture->Image())
            return picture;
    } catch (const Exception&) {
        // A picture too large for memory or refused by OpenGL: this run writes nothing.
    }
    return MappedImageHandle();
}

// Puts a camera preset on the project's camera as the high-resolution export applies it; the
// camera keeps it after the export.
void ApplyPreset(Document& document, const CameraPreset& preset, int zoomType, bool applyFov)
{
    document.SetCameraPitch(preset.pitch);
    document.SetCameraYaw(preset.yaw);
    document.SetCameraZoom(document.CameraZoom());
    if (applyFov)
        document.SetCameraFov(preset.fov);
    if (zoomType == kFileZoom) {
        const float zoom = document.CameraZoom();
        document.SetCameraZoom(zoom);
        document.SetCameraPosition(QVector3D(preset.panX, preset.panY, zoom));
    } else {
        document.SetCameraZoom(preset.zoom);
        document.SetCameraPosition(QVector3D(preset.panX, preset.panY, preset.zoom));
    }
    if (zoomType == kFitZoom)
        Q_EMIT document.updateFitToScreen();
}

} // namespace

CameraPreset MainWin::CurrentCameraPreset(const QString& name) const
{
    CameraPreset camera;
    camera.name = name;
    camera.filename.clear();
    camera.pitch = m_document->cameraPitch;
    camera.yaw = m_document->cameraYaw;
    camera.zoom = m_document->CameraZoom();
    camera.fov = m_document->CameraFov();
    camera.panX = m_document->cameraPosition.x();
    camera.panY = m_document->cameraPosition.y();
    return camera;
}

void MainWin::on_actionHi_Res_Image_triggered()
{
    const QSize raytraceSize = m_rayTracePanel->RenderSize();
    HiRes dialog(m_document, this, float(m_renderView->width()), float(m_renderView->height()),
                 float(raytraceSize.width()), float(raytraceSize.height()));
    if (Prompt::Exec(dialog) != QDialog::Accepted)
        return;

    QByteArray profile;
    if (!dialog.iccProfilePath.isEmpty() && QFileInfo(dialog.iccProfilePath).isFile()) {
        QFile file(dialog.iccProfilePath);
        if (file.open(QIODevice::ReadOnly))
            profile = file.readAll();
    }
    const bool presetList = HiResSetting(QStringLiteral("HiRes/RenderPresetList"), false).toBool();
    const QStringList presets = HiResSetting(QStringLiteral("HiRes/ExportCameraPresetList"), QStringList()).toStringList();
    const int zoomType = HiResSetting(QStringLiteral("HiRes/PresetZoomType"), 0).toInt();
    const bool quiet = HiResSetting(QStringLiteral("HiRes/SuppressWarnings"), false).toBool();
    const int count = presetList ? presets.size() : 1;
    const int width = dialog.outputWidth;
    const int height = dialog.outputHeight;
    // A resolution typed per millimetre comes back per inch a hair off the whole number it stands
    // for (11.811 pixels / mm is 299.9994 pixels / in): the stamp is the nearest whole dpi.
    const int dpi = int(std::lround(dialog.resolution));
    const bool alpha = dialog.exportAlpha;
    const QString presetFolder = EditPresets::PresetFolder();

    QStringList written;
    SplitProgressDialog progress(tr("Exporting Hi-Res Image"), tr("Generating image"), false, true, this);
    progress.BeginSection(2 * std::max(count, 1), tr("Generating image"));
    for (int run = 0; run < count; ++run) {
        const QString presetName = presetList ? presets[run] : QString();
        const QString presetPath = EditPresets::PresetPath(presetFolder, presetName);
        const QString outputPath = presetList ? PresetOutputPath(dialog.outputFileName, presetName) : dialog.outputFileName;

        if (dialog.rendererType == kOpenGlRenderer) {
            progress.Step(tr("Generating image"));
            if (presetList) {
                CameraPreset preset;
                bool found = QFileInfo::exists(presetPath);
                if (found) {
                    try {
                        LoadSingleObject(presetPath, preset);
                    } catch (const Exception&) {
                        found = false;
                    }
                }
                if (!found) {
                    Prompt::Warning(this, tr("Camera Preset Missing"),
                                    tr("The camera preset \"%1\" could not be read, so no image was made for it.")
                                        .arg(presetName));
                    PumpEvents();
                    continue;
                }
                ApplyPreset(*m_document, preset, zoomType, dialog.applyPresetFov);
            }
            const MappedImageHandle picture = RenderStill(m_renderView, *m_document, width, height, dpi, alpha, progress);
            if (!picture)
                continue;
            progress.Step(tr("Saving image to file %1").arg(outputPath));
            // The writer goes through a temporary file: a failed write keeps an older image whole.
            if (SaveImageFile(outputPath, *picture->Image(), profile, ImageFileKind::FromSuffix) != ImageFileResult::Done) {
                Prompt::Critical(this, tr("Hi-Res Image Export"), tr("Unable to write to file %1").arg(outputPath));
                PumpEvents();
            } else {
                written.append(outputPath);
            }
            continue;
        }

        // Ray-traced route: a job for the render manager.
        progress.Step(tr("Generating Render Manager Data..."));
        const QString hotFolder = RenderJobHotFolder();
        if (hotFolder.isEmpty()) {
            Prompt::Warning(this, tr("Output Error"),
                            tr("The Specified Hot folder for raytraced output does not exist. Please specify a valid, "
                               "writable folder in the 'Paths' section of Preferences, then try again."));
            PumpEvents();
            return;
        }
        if (run == 0 && !quiet && !ConfirmRayTracedOutput())
            return;
        const QString base = NextRenderJobBase(hotFolder);
        const QString projectCopy = base + QStringLiteral(".zun");
        const QString jobName = RenderJobName() + tr(" - (%1 x %2 using %3 samples %4)")
                                                      .arg(width)
                                                      .arg(height)
                                                      .arg(dialog.samples)
                                                      .arg(alpha ? QStringLiteral("(A)") : QString());

        CameraPreset camera;
        camera.name = QStringLiteral("Invalid");
        if (!presetList) {
            camera = CurrentCameraPreset(QStringLiteral("Zuno HiRes Exporter"));
        } else if (QFileInfo::exists(presetPath)) {
            try {
                LoadSingleObject(presetPath, camera);
            } catch (const Exception&) {
                camera = CameraPreset();
                camera.name = QStringLiteral("Invalid");
            }
        }
        if (zoomType == kFitZoom) {
            Q_EMIT m_document->updateFitToScreen();
            camera.zoom = m_document->CameraZoom();
        } else if (zoomType == kFileZoom) {
            camera.zoom = m_document->CameraZoom();
        }

        QImage mask;
        if (alpha) {
            if (presetList) {
                m_document->SetCameraPitch(camera.pitch);
                m_document->SetCameraYaw(camera.yaw);
                m_document->SetCameraZoom(camera.zoom);
                if (dialog.applyPresetFov)
                    m_document->SetCameraFov(camera.fov);
                m_document->SetCameraPosition(QVector3D(camera.panX, camera.panY, m_document->CameraZoom()));
            }
            if (const MappedImageHandle picture = RenderStill(m_renderView, *m_document, width, height, dpi, true, progress))
                mask = picture->Image()->copy(); // the record outlives the picture's memory
        }

        RendermanInfo info(jobName, projectCopy, outputPath, 0, width, height, dialog.samples, QString(), QString(),
                           QString(), QString(), QString(), QString(), false, false, false, alpha, profile);
        info.cameraPreset = camera;
        info.rendermanFilename = QFileInfo(base).fileName() + QStringLiteral(".nfo");
        info.transparancyMask = mask;
        info.dpi = quint32(std::max(dpi, 0));
        info.applyPresetFOV = dialog.applyPresetFov;
        info.hideRearFacingRTElements = dialog.hideRearFacing;
        progress.Step(tr("Saving Data for file %1").arg(outputPath));

        if (!WriteRenderJob(base, info))
            continue;
        if (run == count - 1 && !quiet)
            ReportRenderJobSent();
    }
    progress.EndSection();
    progress.finished();
    // The images of the real-time route, told once at the end; the ray-traced route has told its own.
    if (written.size() == 1)
        ReportExported(this, tr("Hi-Res Image Export"), tr("Hi-Res image exported successfully"), written.first());
    else if (written.size() > 1)
        ReportExported(this, tr("Hi-Res Image Export"), tr("%1 Hi-Res images exported successfully").arg(written.size()),
                       QFileInfo(written.first()).absolutePath());
}

} // namespace ka
