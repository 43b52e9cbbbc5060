// The main window's movies: the record button records the user's camera moves ten times a second
// (freehand) or exports the animation time line at once, through the movie type chooser; either
// way the movie export dialog and the view's off-screen movie exporter write the file.

#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "dialogs/MovieSelector.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "view/CameraRecording.h"
#include "view/RenderView.h"
#include "view/VideoExport.h"
#include "view/VideoExporter.h"

#include <QIcon>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace ka {

namespace {
constexpr int kRecordIntervalMs = 100;
}

void MainWin::recordPressed()
{
    if (m_recordingMovie) {
        m_recordTimer->stop();
        m_recordButton->setIcon(QIcon(QStringLiteral(":/resource/recordoff.png")));
        m_recordButton->setToolTip(tr("Record a movie"));
        m_recordingMovie = false;
        ExportMovie(true);
        return;
    }
    MovieSelector selector;
    if (Prompt::Exec(selector) != QDialog::Accepted)
        return;
    if (selector.Type() == MovieSelector::Timeline) {
        ExportMovie(false);
        return;
    }
    m_recordingMovie = true;
    m_recordButton->setIcon(QIcon(QStringLiteral(":/resource/recordon.png")));
    m_recordButton->setToolTip(tr("Press to stop recording a movie"));
    m_cameraRecording->Clear();
    updateRecData();
    m_recordTimer->start(kRecordIntervalMs);
}

int MainWin::RecordedCameraSamples() const
{
    return m_cameraRecording ? m_cameraRecording->Size() : 0;
}

void MainWin::updateRecData()
{
    const TimeLineFrame::CameraDesc& camera = m_document->CurrentFrame().camera;
    CameraSample& sample = m_cameraRecording->Append();
    sample.pitch = camera.pitch;
    sample.yaw = camera.yaw;
    sample.distance = camera.position.z();
    for (int i = 0; i < 3; ++i) {
        sample.position[i] = camera.position[i];
        sample.pivot[i] = camera.pivot[i];
    }
}

void MainWin::ExportMovie(bool fromRecording)
{
    VideoExport options(m_document->hideRearFacingRTElements, this);
    if (Prompt::Exec(options) != QDialog::Accepted)
        return;
    if (options.renderStyle != 0) {
        // Interim: the ray-traced movie is a render-manager job, whose record is not built yet.
        Prompt::Information(this, tr("Raytraced Output"),
                            tr("Ray-traced movies cannot be made yet; choose the standard renderer."));
        return;
    }
    const QString path = AskExportPath(QStringLiteral("Movie/lastsavefolder"), tr("Save Movie"),
                                       tr("Quicktime Movie Files (*.mov)"));
    if (path.isEmpty())
        return;
    // The view leaves any other interaction mode while frames are made.
    ui->actionSelect->trigger();
    m_movieExporter.reset();
    const int framesPerSecond = options.framesPerSecond;
    const int frame = int(std::floor(float(framesPerSecond) * m_document->timeLine.Time()));
    m_movieExporter = std::make_unique<VideoExporter>(m_document, path, m_renderView, m_cameraRecording.get(),
                                                      options.quality, fromRecording ? 0 : 1, framesPerSecond);
    m_document->timeLine.SetTime(float(frame) / float(framesPerSecond));
}

} // namespace ka
