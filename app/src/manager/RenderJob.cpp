#include "manager/RenderJob.h"

#include "manager/JobRenderer.h"
#include "manager/SharingUpload.h"

#include "document/Document.h"
#include "lighting/image/ImageFiles.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "raytrace/loader/FrameLimits.h"
#include "view/CameraRecording.h"
#include "view/MovieWriter.h"
#include "view/VideoExporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cmath>
#include <cstdio>

namespace ka {

namespace {

constexpr int kStill = 0;
constexpr int kSharing = 1;
constexpr int kMovie = 2;
// Turntables: a rotation is one view every 22.5 degrees, a spin a hundred frames to the turn.
constexpr int kRotationFrames = 16;
constexpr int kSpinFrames = 100;
constexpr double kMetresPerInch = 0.0254;

QString JobTr(const char* text)
{
    return QCoreApplication::translate("ka::RenderJob", text);
}

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

bool Fail(RenderJob::Result& result, const QString& reason)
{
    result.outcome = RenderJob::Outcome::Failed;
    result.reason = reason;
    return false;
}

// The file of turntable frame i: "<name>_<i>.<suffix>" beside the record's output.
QString FramePath(const QString& output, int frame)
{
    const QFileInfo info(output);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('_')
         + QStringLiteral("%1").arg(frame, 3, 10, QLatin1Char('0')) + QLatin1Char('.') + info.suffix();
}

} // namespace

RenderJob::RenderJob(const HotFolder::Job& job, int libraryId) : m_job(job), m_libraryId(libraryId) {}

bool RenderJob::ReadRecord(Result& result)
{
    try {
        LoadSingleObject(m_job.record, m_info);
    } catch (const Exception& e) {
        return Fail(result, JobTr("The job record could not be read: %1").arg(e.Message()));
    }
    if (m_info.type != kStill && m_info.type != kSharing && m_info.type != kMovie)
        return Fail(result, JobTr("The job is of a kind this render manager does not know (type %1).").arg(m_info.type));
    const int w = m_info.renderWidth, h = m_info.renderHeight;
    if (w <= 0 || h <= 0)
        return Fail(result, JobTr("The job asks for a frame of %1 x %2 pixels.").arg(w).arg(h));
    if (w > lu::kMaxFrameSide || h > lu::kMaxFrameSide)
        return Fail(result, JobTr("The job asks for a frame of %1 x %2 pixels; the ray tracer renders at most %3 x %3 "
                               "pixels.")
                                .arg(w)
                                .arg(h)
                                .arg(lu::kMaxFrameSide));
    if (m_info.samples <= 0)
        return Fail(result, JobTr("The job asks for %1 samples per pixel.").arg(m_info.samples));
    if (m_info.type == kMovie && (m_info.fps <= 0 || m_info.fps > 120))
        return Fail(result, JobTr("The job asks for a movie at %1 frames per second.").arg(m_info.fps));
    if (m_info.type != kSharing && m_info.outputFilename.isEmpty())
        return Fail(result, JobTr("The job names no output file."));
    return true;
}

bool RenderJob::CheckOutputFolder(const QString& path, Result& result) const
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return Fail(result, JobTr("The output folder %1 could not be created.").arg(Native(folder)));
    // Tried for real: permissions alone do not tell (a read-only file system, another owner).
    QTemporaryFile probe(folder + QStringLiteral("/.zuno-render-manager-XXXXXX"));
    if (!probe.open())
        return Fail(result, JobTr("The output folder %1 cannot be written.").arg(Native(folder)));
    if (QFileInfo(path).isDir())
        return Fail(result, JobTr("The output %1 is a folder.").arg(Native(path)));
    return true;
}

bool RenderJob::FindProject(QString& path, Result& result) const
{
    path = m_job.ProjectPath(m_info.inputFilename);
    if (path.isEmpty())
        return Fail(result, JobTr("The job names no project."));
    if (!QFileInfo(path).isFile())
        return Fail(result, JobTr("The project %1 is missing.").arg(Native(m_info.inputFilename)));
    return true;
}

bool RenderJob::OpenProject(Document& document, const QString& path, Result& result) const
{
    try {
        document.Load(path, false);
    } catch (const Exception& e) {
        return Fail(result, JobTr("The project %1 could not be opened: %2").arg(Native(m_info.inputFilename), e.Message()));
    }
    return true;
}

bool RenderJob::ApplyCamera(Document& document, Result& result) const
{
    const CameraPreset& preset = m_info.cameraPreset;
    // The sender names the camera so when the preset it was asked for could not be read.
    if (preset.name == QLatin1String("Invalid"))
        return Fail(result, JobTr("The camera preset of the job could not be read when the job was sent."));
    document.SetCameraPitch(preset.pitch);
    document.SetCameraYaw(preset.yaw);
    if (m_info.applyPresetFOV)
        document.SetCameraFov(preset.fov);
    document.SetCameraZoom(preset.zoom);
    document.SetCameraPosition(QVector3D(preset.panX, preset.panY, preset.zoom));
    return true;
}

QImage RenderJob::Finished(const QImage& picture) const
{
    QImage image = picture;
    if (m_info.doAlpha) {
        // The main window's picture of the packs on a clear background holds their outline.
        image = image.convertToFormat(QImage::Format_ARGB32);
        const QImage mask = m_info.transparancyMask.isNull()
                              ? QImage()
                              : m_info.transparancyMask.convertToFormat(QImage::Format_ARGB32)
                                    .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!mask.isNull()) {
            for (int y = 0; y < image.height(); ++y) {
                auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
                const auto* in = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    out[x] = qRgba(qRed(out[x]), qGreen(out[x]), qBlue(out[x]), qAlpha(in[x]));
            }
        }
    }
    const int dotsPerMetre = int(std::lround(double(m_info.dpi) / kMetresPerInch));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    return image;
}

RenderJob::Result RenderJob::Run(const StopCheck& stop, const ProgressReport& progress)
{
    Result result;
    if (m_info.type != kSharing && !CheckOutputFolder(m_info.outputFilename, result))
        return result;
    QString project;
    if (!FindProject(project, result))
        return result;
    Document document(false);
    if (!OpenProject(document, project, result))
        return result;
    JobRenderer renderer(m_libraryId);
    if (m_info.type == kSharing) {
        if (!ApplyCamera(document, result))
            return result;
        SharingUpload upload(document, m_info, renderer);
        const SharingUpload::Outcome outcome = upload.Run(
            stop, [&](double fraction) { if (progress) progress(0, 1, float(fraction)); }, &result.reason,
            &result.details);
        result.outcome = outcome == SharingUpload::Outcome::Uploaded ? Outcome::Done
                       : outcome == SharingUpload::Outcome::Stopped  ? Outcome::Stopped
                                                                     : Outcome::Failed;
    } else if (m_info.type == kMovie)
        RenderMovie(document, renderer, stop, progress, result);
    else
        RenderStills(document, renderer, stop, progress, result);
    return result;
}

QImage RenderJob::RenderFrame(JobRenderer& renderer, int frame, const StopCheck& stop, const ProgressReport& progress,
                              Result& result) const
{
    QString error;
    const QImage picture = renderer.Render(
        m_info.samples, stop, [&](float fraction) { if (progress) progress(frame, m_frames, fraction); }, &error);
    if (picture.isNull()) {
        if (error.isEmpty())
            result.outcome = Outcome::Stopped;
        else
            Fail(result, m_frames > 1 ? JobTr("Frame %1: %2").arg(frame + 1).arg(error) : error);
    }
    return picture;
}

void RenderJob::RenderStills(Document& document, JobRenderer& renderer, const StopCheck& stop,
                             const ProgressReport& progress, Result& result)
{
    if (!ApplyCamera(document, result))
        return;
    m_frames = m_info.doSpin ? kSpinFrames : m_info.doRotation ? kRotationFrames : 1;
    const QSize size(m_info.renderWidth, m_info.renderHeight);
    const float yaw = document.CurrentFrame().camera.yaw;
    for (int i = 0; i < m_frames; ++i) {
        if (m_frames > 1)
            document.SetCameraYaw(yaw + 360.0f * float(i) / float(m_frames));
        const TimeLineFrame frame = document.CurrentFrame();
        // The scene goes in again for each turntable frame, so the parts hidden follow the camera.
        if (i == 0 || m_info.hideRearFacingRTElements)
            renderer.SetScene(document, frame, size, m_info.hideRearFacingRTElements);
        else
            renderer.SetCamera(frame.camera, document.CameraFov());
        const QImage picture = RenderFrame(renderer, i, stop, progress, result);
        if (picture.isNull())
            return;
        const QString path = m_frames > 1 ? FramePath(m_info.outputFilename, i) : m_info.outputFilename;
        // The image files are written through a temporary file that replaces the target.
        if (SaveImageFile(path, Finished(picture), m_info.iccProfile, ImageFileKind::FromSuffix) != ImageFileResult::Done) {
            Fail(result, JobTr("Unable to write to file %1").arg(Native(path)));
            return;
        }
        result.details.append(JobTr("Wrote %1 (%2 x %3 pixels, %4 samples, %5 dpi)")
                                  .arg(Native(path))
                                  .arg(picture.width())
                                  .arg(picture.height())
                                  .arg(m_info.samples)
                                  .arg(m_info.dpi));
    }
    result.outcome = Outcome::Done;
}

void RenderJob::RenderMovie(Document& document, JobRenderer& renderer, const StopCheck& stop,
                            const ProgressReport& progress, Result& result)
{
    const bool timeLine = m_info.recType != 0;
    CameraRecording recording;
    if (!timeLine) {
        const int count = m_info.pitchData.size();
        if (m_info.yawData.size() != count || m_info.positionData.size() != count || m_info.pivotData.size() != count) {
            Fail(result, JobTr("The job's camera path is damaged: its lists differ in length."));
            return;
        }
        for (int i = 0; i < count; ++i) {
            CameraSample& sample = recording.Append();
            sample.pitch = m_info.pitchData[i];
            sample.yaw = m_info.yawData[i];
            const QVector3D position = m_info.positionData[i];
            const QVector3D pivot = m_info.pivotData[i];
            sample.distance = position.z();
            for (int k = 0; k < 3; ++k) {
                sample.position[k] = position[k];
                sample.pivot[k] = pivot[k];
            }
        }
        // The camera was recorded ten times a second; faster movies get the frames between.
        if (m_info.fps == 30)
            recording = VideoExporter::Resampled(recording);
        m_frames = recording.Size();
    } else {
        m_frames = int((qint64(document.timeLine.NumFrames()) + 1) * m_info.fps / 10);
    }
    if (m_frames <= 0) {
        Fail(result, JobTr("The job's movie has no frames."));
        return;
    }
    const QString target = m_info.outputFilename;
    const QFileInfo info(target);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // The old movie stays until the new one is complete.
    const QString partial = info.absolutePath() + QLatin1Char('/') + QLatin1Char('.') + info.completeBaseName()
                          + QStringLiteral(".partial") + suffix;
    MovieWriter writer;
    const QSize size(m_info.renderWidth, m_info.renderHeight);
    if (!writer.Open(partial, size.width(), size.height())) {
        QFile::remove(partial);
        Fail(result, writer.ErrorMessage());
        return;
    }
    for (int i = 0; i < m_frames; ++i) {
        TimeLineFrame frame;
        if (timeLine) {
            const float time = float(i) / float(m_info.fps);
            document.timeLine.SetTime(time);
            frame = TimeLineFrame(document, time, TimeLineFrame::AllGroups);
        } else {
            frame = document.CurrentFrame();
            const CameraSample& s = recording.At(i);
            frame.SetCamera(s.yaw, s.pitch, QVector3D(s.position[0], s.position[1], s.position[2]),
                            QVector3D(s.pivot[0], s.pivot[1], s.pivot[2]));
        }
        if (i == 0 || timeLine || m_info.hideRearFacingRTElements)
            renderer.SetScene(document, frame, size, m_info.hideRearFacingRTElements);
        else
            renderer.SetCamera(frame.camera, document.CameraFov());
        const QImage picture = RenderFrame(renderer, i, stop, progress, result);
        if (picture.isNull() || !writer.Append(picture, m_info.fps)) {
            if (!picture.isNull())
                Fail(result, JobTr("Frame %1: %2").arg(i + 1).arg(writer.ErrorMessage()));
            QFile::remove(partial);
            return;
        }
    }
    if (!writer.Finish()) {
        QFile::remove(partial);
        Fail(result, writer.ErrorMessage());
        return;
    }
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(partial);
        Fail(result, JobTr("Unable to write to file %1").arg(Native(target)));
        return;
    }
    result.details.append(JobTr("Wrote %1 (%2 frames of %3 x %4 pixels at %5 frames per second, %6 samples)")
                              .arg(Native(target))
                              .arg(m_frames)
                              .arg(size.width())
                              .arg(size.height())
                              .arg(m_info.fps)
                              .arg(m_info.samples));
    result.outcome = Outcome::Done;
}

} // namespace ka
