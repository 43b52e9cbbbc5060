#include "docks/VantryJob.h"

#include "docks/VantryViewRenderer.h"
#include "document/Document.h"
#include "formats/ZipArchive.h"
#include "model/Progress.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace ka {

namespace {

QString VantryTr(const char* text)
{
    return QCoreApplication::translate("ka::VantryJob", text);
}

// Writes picture as a JPEG at path; false when the writer failed.
bool WriteVantryJpeg(const QImage& picture, const QString& path)
{
    QImageWriter writer(path, "jpg");
    return writer.write(picture);
}

// One JPEG written on the pool while the caller renders the next picture.
class VantryJpegQueue
{
public:
    ~VantryJpegQueue() { Wait(); }
    /// False when the previous write failed (its path in failedPath).
    bool Push(const QImage& picture, const QString& path)
    {
        if (!Wait())
            return false;
        m_path = path;
        m_pending = QtConcurrent::run(WriteVantryJpeg, picture, path);
        m_hasPending = true;
        return true;
    }
    bool Wait()
    {
        if (m_hasPending) {
            const bool written = m_pending.result();
            m_hasPending = false;
            if (!written) {
                failedPath = m_path;
                return false;
            }
        }
        return failedPath.isEmpty();
    }
    QString failedPath;

private:
    QFuture<bool> m_pending;
    bool m_hasPending = false;
    QString m_path;
};

// Restores the camera and the time line's current frame when the build ends, in every case. The
// views' cameras are set and taken back between two pictures without a word to the document's
// listeners: each of them would otherwise draw or restart its picture for every view (hundreds per
// job) only to show the camera it already shows. The last reset tells them once.
class VantryCameraKeeper
{
public:
    explicit VantryCameraKeeper(Document& document) : m_document(document)
    {
        const TimeLineFrame::CameraDesc& camera = document.CurrentFrame().camera;
        pitch = camera.pitch;
        yaw = camera.yaw;
        const TimeLine& timeLine = document.timeLine;
        m_frame = int(std::floor(float(timeLine.FramesPerSecond()) * timeLine.Time()));
    }
    // The frame first: the camera is set as that frame shows it.
    ~VantryCameraKeeper()
    {
        m_document.timeLine.SetCurrentFrame(m_frame);
        Reset();
    }
    void Set(float newPitch, float newYaw)
    {
        m_document.SetCameraPitch(newPitch);
        m_document.SetCameraYaw(newYaw);
    }
    void Reset() { Set(pitch, yaw); }
    void SetQuietly(float newPitch, float newYaw)
    {
        const QSignalBlocker quiet(&m_document);
        Set(newPitch, newYaw);
    }
    void ResetQuietly() { SetQuietly(pitch, yaw); }
    float pitch = 0.0f;
    float yaw = 0.0f;

private:
    Document& m_document;
    int m_frame = 0;
};

} // namespace

VantryJob::VantryJob(Document& document, VantryViewRenderer& renderer, Progress& progress)
    : m_document(document), m_renderer(renderer), m_progress(progress)
{
}

VantryJob::Frames VantryJob::FramesFor(const TimeLine& timeLine, bool animation, bool spin)
{
    if (animation && !timeLine.Elements().isEmpty())
        return Frames::Animation;
    return spin ? Frames::Spin : Frames::None;
}

int VantryJob::FrameCount(const TimeLine& timeLine, Frames frames)
{
    switch (frames) {
    case Frames::Animation: {
        const int fps = std::max(timeLine.FramesPerSecond(), 1);
        return int(std::floor(double(timeLine.NumFrames()) / fps * kViewerFps + 1e-6)) + 1;
    }
    case Frames::Spin:
        return kSpinFrames;
    case Frames::None:
        break;
    }
    return 0;
}

float VantryJob::Wrap(float angle)
{
    if (angle >= 360.0f)
        return angle - 360.0f;
    if (angle < 0.0f)
        return angle + 360.0f;
    return angle;
}

QByteArray VantryJob::Page(int frameCount, bool spin)
{
    QFile file(QStringLiteral(":/resource/webview.sdf"));
    QByteArray page = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    page.replace("IS_SPIN", spin ? "true" : "false");
    page.replace("FRAME_COUNT", QByteArray::number(frameCount));
    return page;
}

QString VantryJob::Build(const QString& folder, const QString& archivePath, Frames frames)
{
    const QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("images")))
        return VantryTr("Failed to create a export data folder. ");
    const int frameCount = FrameCount(m_document.timeLine, frames);
    VantryCameraKeeper camera(m_document);
    VantryJpegQueue queue;
    const auto writeFailed = [&queue]() { return VantryTr("Failed to write %1.").arg(queue.failedPath); };

    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const int view = row * kColumns + column;
            camera.SetQuietly(Wrap(float(row) * 11.25f - 90.0f + camera.pitch), Wrap(float(column) * 22.5f + camera.yaw));
            const QImage picture = m_renderer.Render(m_document.CurrentFrame());
            camera.ResetQuietly();
            if (picture.isNull())
                return VantryTr("View %1 of %2 could not be rendered, so the job was not uploaded.").arg(view).arg(kViews);
            if (!queue.Push(picture, dir.filePath(QStringLiteral("images/wvimg%1.jpg").arg(view))))
                return writeFailed();
            if (view == kPreviewView) {
                const QImage preview = picture.scaled(kPreviewSize, kPreviewSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
                if (!WriteVantryJpeg(preview, dir.filePath(QStringLiteral("preview.jpg"))))
                    return VantryTr("Failed to write %1.").arg(dir.filePath(QStringLiteral("preview.jpg")));
            }
            m_progress.Step();
        }
    }

    m_progress.setLabel(VantryTr("Exporting Animation Data"));
    TimeLine& timeLine = m_document.timeLine;
    const int fps = timeLine.FramesPerSecond();
    for (int f = 0; f < frameCount; ++f) {
        QImage picture;
        if (frames == Frames::Animation) {
            const TimeLineFrame frame(m_document, float(f) / kViewerFps, TimeLineFrame::AllGroups);
            timeLine.SetCurrentFrame(int(std::lround(double(f) * fps / kViewerFps)));
            picture = m_renderer.Render(frame);
        } else {
            camera.SetQuietly(camera.pitch, Wrap(float(f) * (360.0f / float(frameCount)) + camera.yaw));
            picture = m_renderer.Render(m_document.CurrentFrame());
            camera.ResetQuietly();
        }
        if (picture.isNull())
            return VantryTr("Frame %1 of %2 could not be rendered, so the job was not uploaded.").arg(f).arg(frameCount);
        if (!queue.Push(picture, dir.filePath(QStringLiteral("images/wvanim%1.jpg").arg(f))))
            return writeFailed();
        m_progress.Step();
    }
    if (!queue.Wait())
        return writeFailed();

    QSaveFile page(dir.filePath(QStringLiteral("webview.sdf")));
    if (!page.open(QIODevice::WriteOnly) || page.write(Page(frameCount, frames == Frames::Spin)) < 0 || !page.commit())
        return VantryTr("Failed to write SDF Data File. ");
    m_progress.Step();

    m_progress.setLabel(VantryTr("Uploading... (See status bar for progress)"));
    if (!ZipFolder(folder, archivePath))
        return VantryTr("The job's archive %1 could not be written.").arg(archivePath);
    m_progress.Step();
    return QString();
}

} // namespace ka
