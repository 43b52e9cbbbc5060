// The main window's 3D file exports: Collada (plain or zipped), Wavefront OBJ and STL, each through
// the document's own exporters behind the progress window.

#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "common/AppGlobals.h"
#include "dialogs/SplitProgressDialog.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "gl/OffscreenRenderer.h"
#include "model/core/Exception.h"
#include "model/Progress.h"
#include "view/RenderView.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QSettings>

#include <algorithm>

namespace ka {

namespace {

constexpr int kThumbnailWidth = 50;
constexpr int kThumbnailDpi = 96;

} // namespace

void MainWin::ReportExported(QWidget* parent, const QString& title, const QString& text, const QString& path)
{
    MessageRequest request;
    request.parent = parent;
    request.icon = PromptIcon::Information;
    request.title = title;
    request.text = text;
    if (!path.isEmpty())
        request.informativeText = QDir::toNativeSeparators(path);
    Prompt::Show(request);
}

void MainWin::ReportExport(QWidget* parent, int result, const QString& title, const QString& success, bool quiet,
                           const QString& path)
{
    switch (result) {
    case Document::ExportDone:
        if (!quiet)
            ReportExported(parent, title, success, path);
        return;
    case Document::ExportCancelledCode:
        Prompt::Information(parent, title, MainWin::tr("User canceled export"));
        return;
    case Document::ExportNoModels:
        Prompt::Critical(parent, title, MainWin::tr("Unable to export empty file"));
        return;
    case Document::ExportWriteFailed:
        Prompt::Critical(parent, title, MainWin::tr("Unable to write to file %1").arg(path));
        return;
    default:
        return;
    }
}

QString MainWin::AskExportPath(const QString& settingsKey, const QString& title, const QString& filter)
{
    QSettings* settings = AppGlobals::Settings();
    const QString folder = settings->value(settingsKey, QDir::homePath()).toString();
    const QString path = Prompt::SaveFileName(this, title, folder, filter);
    if (!path.isEmpty())
        settings->setValue(settingsKey, QFileInfo(path).absolutePath());
    return path;
}

QIcon MainWin::ExportThumbnail()
{
    QImage thumbnail;
    if (m_renderView->isValid() && m_renderView->width() > 0 && m_renderView->height() > 0) {
        const int longer = std::max(m_renderView->width(), m_renderView->height());
        const int shorter = std::min(m_renderView->width(), m_renderView->height());
        const int height = std::max(1, kThumbnailWidth * shorter / longer);
        try {
            OffscreenRenderer renderer(kThumbnailWidth, height, kThumbnailDpi, m_renderView, 0);
            MappedImageHandle image = renderer.Render(m_document->CurrentFrame(), DefaultProgress());
            if (image && image->IsValid() && image->Image())
                thumbnail = image->Image()->convertToFormat(QImage::Format_RGB32);
        } catch (const Exception&) {
            thumbnail = QImage();
        }
    }
    return thumbnail.isNull() ? QIcon() : QIcon(QPixmap::fromImage(thumbnail));
}

bool MainWin::ExportModels(const QString& path, int format, bool quiet)
{
    const QIcon icon = ExportThumbnail();
    if (icon.isNull())
        return false;

    int result = Document::ExportWriteFailed;
    {
        SplitProgressDialog progress(tr("Save File"), tr("Exporting file"), false, true, this);
        result = m_document->ExportScene(path, format, icon, QSize(-1, -1), progress);
        progress.finished();
    }
    ReportExport(this, result, tr("File Export"), tr("File exported successfully"), quiet, path);
    return result == Document::ExportDone;
}

void MainWin::on_actionCollada_triggered()
{
    const QString path = AskExportPath(QStringLiteral("MainWin/lastcolladafolder"), tr("Collada Export"),
                                       tr("Collada File (*.dae);;Compressed Collada File (*.zae)"));
    if (!path.isEmpty())
        ExportModels(path, 0, false);
}

void MainWin::on_actionWavefront_triggered()
{
    const QString path = AskExportPath(QStringLiteral("MainWin/lastwavefrontfolder"), tr("Wavefront OBJ Export"),
                                       tr("Wavefront File (*.obj)"));
    if (!path.isEmpty())
        ExportModels(path, 1, false);
}

void MainWin::on_actionSTL_triggered()
{
    const QString path = AskExportPath(QStringLiteral("MainWin/lastSTLfolder"), tr("StereoLithography Export"),
                                       tr("StereoLithography File (*.stl)"));
    if (path.isEmpty())
        return;
    int result = Document::ExportWriteFailed;
    {
        SplitProgressDialog progress(tr("STL Export"), tr("Exporting STL file"), false, true, this);
        result = m_document->ExportStl(path, progress);
        progress.finished();
    }
    ReportExport(this, result, tr("STL Export"), tr("STL file exported successfully"), false, path);
}

} // namespace ka
