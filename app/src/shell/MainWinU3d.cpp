// The main window's U3D and 3D PDF exports: the scene as a U3D file, and a PDF with one 3D page per
// chosen animation frame, each page printing a render of its frame.

#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "dialogs/ExportSuccessful.h"
#include "dialogs/SplitProgressDialog.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "formats/pdf/PdfWriter.h"
#include "formats/pdf/PdfWriterPage.h"
#include "formats/u3d/U3dExporter.h"
#include "formats/ui/Pdf3dExportOptions.h"
#include "gl/OffscreenRenderer.h"
#include "model/Model.h"
#include "model/core/Exception.h"
#include "view/RenderView.h"

#include <QPainter>

#include <cmath>

namespace ka {

namespace {

constexpr double kPosterPixelsPerPoint = 2.0;
constexpr int kPosterDpi = 144;
constexpr int kPortrait = 0;
constexpr int kLandscape = 1;

// The camera of a frame in U3D space: right, up and viewing direction, and the eye.
void U3dCamera(const TimeLineFrame& frame, QVector<QVector3D>& axes, QVector3D& eye)
{
    axes = CameraAxes(frame.camera);
    eye = CameraEyePosition(frame.camera);
    U3dExporter::ToU3dSpace(axes);
    U3dExporter::ToU3dSpace(eye);
}

} // namespace

QImage MainWin::ScenePoster(const TimeLineFrame& frame, const QSizeF& points)
{
    const QSize page(int(std::lround(points.width() * kPosterPixelsPerPoint)),
                     int(std::lround(points.height() * kPosterPixelsPerPoint)));
    if (!m_renderView->isValid() || page.isEmpty())
        return QImage();
    // The camera's field of view is vertical, so a page of another shape than the view (a portrait
    // page under a landscape view) would cut the scene at its sides: the view's own shape is drawn,
    // fitted whole into the page.
    QSize pixels = page;
    const QSize view = m_renderView->size();
    if (!view.isEmpty())
        pixels = view.scaled(page, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    QImage picture;
    try {
        OffscreenRenderer renderer(pixels.width(), pixels.height(), kPosterDpi, m_renderView, 0);
        MappedImageHandle image = renderer.Render(frame, DefaultProgress());
        if (image && image->IsValid() && image->Image())
            picture = image->Image()->convertToFormat(QImage::Format_RGB32);
    } catch (const Exception&) {
    }
    if (picture.isNull() || picture.size() == page)
        return picture;
    QImage poster(page, QImage::Format_RGB32);
    QPainter painter(&poster);
    const QPoint at((page.width() - picture.width()) / 2, (page.height() - picture.height()) / 2);
    // The bands beside the picture carry on its edge rows or columns, so that a plain or graded
    // background runs on to the page's edges.
    const int w = picture.width(), h = picture.height();
    if (at.y() > 0) {
        painter.drawImage(QRect(0, 0, page.width(), at.y()), picture, QRect(0, 0, w, 1));
        painter.drawImage(QRect(0, at.y() + h, page.width(), page.height() - at.y() - h), picture,
                          QRect(0, h - 1, w, 1));
    }
    if (at.x() > 0) {
        painter.drawImage(QRect(0, 0, at.x(), page.height()), picture, QRect(0, 0, 1, h));
        painter.drawImage(QRect(at.x() + w, 0, page.width() - at.x() - w, page.height()), picture,
                          QRect(w - 1, 0, 1, h));
    }
    painter.drawImage(at, picture);
    painter.end();
    return poster;
}

bool MainWin::WriteU3dFile(const QString& path, bool opaque, float lightIntensity, Progress& progress)
{
    const QSharedPointer<Document> document = m_document;
    U3dExportOptions options;
    options.opaque = opaque;
    options.lightIntensity = lightIntensity;
    progress.BeginSection(2, QString(), __FILE__, __LINE__);
    const U3dExporter exporter(document->models, document->environment, document->CurrentFrame(), options,
                               progress);
    if (exporter.IsEmpty() || progress.cancelled())
        return false;
    progress.Step();
    // The writer replaces the file only with a complete scene.
    const bool written = exporter.Write(path, progress);
    progress.EndSection();
    return written && !progress.cancelled();
}

void MainWin::on_actionU3D_triggered()
{
    if (m_document->models.isEmpty()) {
        Prompt::Information(this, tr("U3D Export"),
                            tr("No models found to export. Please add a model to the scene and try again."));
        return;
    }
    const QString path = AskExportPath(QStringLiteral("MainWin/lastU3Dfolder"), tr("U3D Export"), tr("U3D Files (*.u3d)"));
    if (path.isEmpty())
        return;
    bool written = false;
    bool cancelled = false;
    {
        SplitProgressDialog progress(tr("U3D Export"), tr("Exporting U3D file"), false, true, this);
        written = WriteU3dFile(path, false, 0.75f, progress);
        cancelled = progress.cancelled();
        progress.finished();
    }
    if (cancelled)
        return;
    if (!written)
        Prompt::Warning(this, tr("U3D Export Error"),
                        tr("The Exporter had an error while exporting and failed to extort the U3D file."));
    else
        ReportExported(this, tr("U3D Export Success"), tr("U3D file exported successfully."), path);
}

int MainWin::Write3dPdf(const QString& path, const QVector<float>& times, const U3dExportOptions& options,
                        bool showToolbar, Progress& progress)
{
    // Held for the whole export: a document replaced meanwhile is not the one being written.
    const QSharedPointer<Document> document = m_document;
    progress.BeginSection(times.size(), tr("Generating 3D scenes"), __FILE__, __LINE__);
    const QSharedPointer<PdfWriter> writer = PdfWriter::Create(0);
    writer->SetPageLayout(0);
    for (float time : times) {
        if (progress.cancelled())
            return Document::ExportCancelledCode;
        const TimeLineFrame frame(*document, time, TimeLineFrame::AllGroups);
        progress.BeginSection(2, QString(), __FILE__, __LINE__);
        const U3dExporter exporter(document->models, document->environment, frame, options, progress);
        if (progress.cancelled())
            return Document::ExportCancelledCode;
        progress.Step();
        QVector<QVector3D> axes;
        QVector3D eye;
        U3dCamera(frame, axes, eye);
        AABoundingBox bounds;
        for (const Model& model : document->models)
            bounds = bounds.United(model.BoundingBox(frame.nodeMatrices));
        const QVector3D extent = bounds.Size();
        const int orientation = extent.x() > 0.75f * extent.y() ? kLandscape : kPortrait;
        const QSharedPointer<PdfWriterPage> page = writer->AddPage(writer->DefaultPageSize(), orientation);
        if (!page)
            return Document::ExportWriteFailed;
        const QImage poster = ScenePoster(frame, page->Size());
        const bool added =
            page->AddU3D(exporter, document->background.topcolour, showToolbar, axes, eye, progress, poster);
        if (progress.cancelled())
            return Document::ExportCancelledCode;
        // A document missing one of its scenes is not the one asked for: the older file stays.
        if (!added)
            return Document::ExportWriteFailed;
        progress.EndSection();
        progress.Step();
    }
    if (progress.cancelled())
        return Document::ExportCancelledCode;
    const bool saved = writer->Save(path);
    progress.EndSection();
    return saved ? Document::ExportDone : Document::ExportWriteFailed;
}

void MainWin::on_action3D_PDF_triggered()
{
    QVector<float> times;
    U3dExportOptions options;
    bool showToolbar = false;
    {
        Pdf3dExportOptions dialog(m_document, this);
        if (Prompt::Exec(dialog) != QDialog::Accepted)
            return;
        times = dialog.times;
        options = dialog.options;
        showToolbar = dialog.showToolbar;
    }
    const QString path =
        AskExportPath(QStringLiteral("MainWin/last3dpdffolder"), tr("3D PDF Export"), tr("3D PDF Files (*.pdf)"));
    if (path.isEmpty())
        return;
    int result = Document::ExportWriteFailed;
    {
        SplitProgressDialog progress(tr("Exporting 3D PDF"), QString(), false, true, this);
        result = Write3dPdf(path, times, options, showToolbar, progress);
        progress.finished();
    }
    if (result == Document::ExportCancelledCode)
        return;
    if (result != Document::ExportDone) {
        Prompt::Warning(this, tr("3D PDF Export Failed"), tr("Error: Failed to export 3D PDF file"));
        return;
    }
    ExportSuccessful::OfferToView(QStringLiteral("3D PDF"), path, this);
}

} // namespace ka
