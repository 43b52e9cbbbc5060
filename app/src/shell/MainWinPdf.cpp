// The main window's review PDF: a cover page, six standard views of the scene rendered off screen
// and an image of every label's artwork, for mark-up, written through the PDF writer.

#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "common/AppGlobals.h"
#include "common/Language.h"
#include "common/SharedDataFolder.h"
#include "common/StatusMessages.h"
#include "dialogs/ExportSuccessful.h"
#include "dialogs/SplitProgressDialog.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "formats/pdf/PdfWriter.h"
#include "formats/pdf/PdfWriterPage.h"
#include "formats/u3d/U3dExporter.h"
#include "formats/ui/PdfExportOptions.h"
#include "gl/OffscreenRenderer.h"
#include "model/ExportMaterial.h"
#include "model/Label.h"
#include "model/core/Exception.h"
#include "view/RenderView.h"

#include <QFileInfo>
#include <QPainter>
#include <QSettings>
#include <QTemporaryFile>

namespace ka {

namespace {

constexpr int kViewDpi = 96;
constexpr float kTitlePoints = 12.0f;
constexpr float kCoverNamePoints = 30.0f;
constexpr double kLogoBox = 250.0;
constexpr double kImageLeft = 20.0;

struct StandardView
{
    const char* suffix;
    float yaw;
    float pitch;
};

const StandardView kStandardViews[] = {
    {QT_TRANSLATE_NOOP("ka::MainWin", "Front 3D View"), 0.0f, 0.0f},
    {QT_TRANSLATE_NOOP("ka::MainWin", "Right 3D View"), 270.0f, 0.0f},
    {QT_TRANSLATE_NOOP("ka::MainWin", "Back 3D View"), 180.0f, 0.0f},
    {QT_TRANSLATE_NOOP("ka::MainWin", "Left 3D View"), 90.0f, 0.0f},
    {QT_TRANSLATE_NOOP("ka::MainWin", "Top 3D View"), 0.0f, 90.0f},
    {QT_TRANSLATE_NOOP("ka::MainWin", "Bottom 3D View"), 0.0f, -90.0f},
};

// The label side's artwork as an image of the given size, or a null image when the side's
// colour channel carries no texture.
QImage LabelSideImage(const Label& label, bool back, const QSize& size)
{
    const Material baked = BakeExportMaterial(back ? label.labelBackMaterial : label.labelFrontMaterial, label, 1,
                                              back, 0, {}, QSize(-1, -1));
    const Material::ColourSource& colour = baked.Source(Material::Diffuse);
    if (!colour.valid || !colour.textureenabled)
        return QImage();
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    if (!colour.texturevector.isEmpty() && !colour.texturevector[0].isNull()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), size), colour.texturevector[0]);
    }
    return image;
}

// Centred horizontally on the page at baseline y.
void ShowCentred(PdfWriterPage& page, const QString& text, double y)
{
    page.ShowText(text, {(page.Size().width() - double(page.TextWidth(text))) / 2.0, y});
}

} // namespace

void MainWin::on_actionPDF_triggered()
{
    PdfExportOptions options(this);
    if (Prompt::Exec(options) != QDialog::Accepted)
        return;
    const QString path = AskExportPath(QStringLiteral("MainWin/lastpdffolder"), tr("PDF Export"), tr("PDF Files (*.pdf)"));
    if (path.isEmpty())
        return;
    // Held for the whole export: a document replaced meanwhile is not the one being written.
    const QSharedPointer<Document> document = m_document;
    const QString projectName = QFileInfo(windowFilePath()).baseName();

    SplitProgressDialog progress(tr("Exporting PDF"), tr("Generating screen shot"), false, true, this);
    progress.BeginSection(3, QString(), __FILE__, __LINE__);
    QVector<QImage> images;
    QStringList titles;

    // The six standard views, from a copy of the current frame.
    {
        if (!m_renderView->isValid())
            return;
        std::unique_ptr<OffscreenRenderer> renderer;
        try {
            renderer = std::make_unique<OffscreenRenderer>(m_renderView->width(), m_renderView->height(), kViewDpi,
                                                           m_renderView, 0);
        } catch (const Exception&) {
            return;
        }
        progress.BeginSection(6, QString(), __FILE__, __LINE__);
        for (const StandardView& view : kStandardViews) {
            TimeLineFrame frame = document->CurrentFrame();
            frame.SetCamera(view.yaw, view.pitch, frame.camera.position, frame.camera.pivot);
            QImage shot;
            try {
                MappedImageHandle rendered = renderer->Render(frame, progress);
                if (rendered && rendered->IsValid() && rendered->Image())
                    shot = rendered->Image()->convertToFormat(QImage::Format_RGB32);
            } catch (const Exception&) {
                shot = QImage();
            }
            if (shot.isNull() || progress.cancelled())
                return;
            images.append(shot);
            titles.append(projectName + QStringLiteral(" - ") + tr(view.suffix));
            progress.Step();
        }
        progress.EndSection();
    }

    progress.Step(tr("Generating label images"));
    const QSharedPointer<PdfWriter> writer = PdfWriter::Create(ReadStartupLanguage(SharedDataFolder()));
    QSharedPointer<PdfWriterPage> page = writer->AddPage();
    const int textureSize = AppGlobals::Settings()->value(QStringLiteral("Preferences/textureSize"), 1024).toInt();
    int labelCount = 0;
    for (const Model& model : document->models)
        labelCount += model.labels.size();
    progress.BeginSection(labelCount, QString(), __FILE__, __LINE__);
    for (const Model& model : document->models) {
        for (const Label& label : model.labels) {
            if (progress.cancelled())
                return;
            const float w = label.width;
            const float h = label.height;
            const QSize size = h <= w ? QSize(textureSize, int(float(textureSize) * h / w))
                                      : QSize(int(float(textureSize) * w / h), textureSize);
            const QString prefix = (label.flags & Label::BaseArtwork) ? tr("Base Artwork - ") : tr("Label - ");
            for (bool back : {false, true}) {
                if (back && !(label.flags & Label::DoubleSided))
                    break;
                if (size.isEmpty())
                    continue;
                QImage image;
                try {
                    image = LabelSideImage(label, back, size);
                } catch (const Exception& e) {
                    PostStatusMessage(e.Message(), 5000);
                }
                if (image.isNull())
                    continue;
                images.append(image);
                titles.append(prefix + label.name + (back ? tr(" - Back") : tr(" - Front")));
            }
            progress.Step();
        }
    }
    progress.EndSection();
    progress.Step(tr("Writing PDF file"));

    // The cover.
    const QSizeF pageSize = page->Size();
    QImage logo(SharedDataFolder() + QStringLiteral("/Logos/pdflogo.png"));
    if (logo.isNull())
        logo = QImage(QStringLiteral(":/resource/zunopdflogo.png"));
    logo = logo.convertToFormat(logo.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (!logo.isNull()) {
        const QSizeF logoSize = logo.width() > logo.height()
                                    ? QSizeF(kLogoBox, kLogoBox * logo.height() / logo.width())
                                    : QSizeF(kLogoBox * logo.width() / logo.height(), kLogoBox);
        page->SetFont(writer->LanguageFont().first, writer->LanguageFont().second, kCoverNamePoints);
        page->DrawImage(logo,
                        {(pageSize.width() - logoSize.width()) / 2.0,
                         pageSize.height() / 2.0 - logoSize.height() / 2.0 + 105.0},
                        logoSize);
    }
    page->SetFont(writer->LanguageFont().first, writer->LanguageFont().second, kCoverNamePoints);
    ShowCentred(*page, projectName, pageSize.height() / 2.0 - 60.0);
    page->SetFont(writer->LanguageFont().first, writer->LanguageFont().second, kTitlePoints);
    ShowCentred(*page, tr("Zuno output for markup"), pageSize.height() / 2.0 - 80.0);

    // The image pages.
    auto newPage = [&writer]() {
        QSharedPointer<PdfWriterPage> added = writer->AddPage();
        added->SetFont(writer->LanguageFont().first, writer->LanguageFont().second, kTitlePoints);
        return added;
    };
    page = newPage();
    const int content = int(pageSize.width() - 40.0);
    const int usable = int(pageSize.height() - 50.0);
    progress.BeginSection(2, QString(), __FILE__, __LINE__);
    progress.BeginSection(images.size(), QString(), __FILE__, __LINE__);
    int cursor = 0;
    for (int i = 0; i < images.size(); ++i) {
        if (progress.cancelled())
            return;
        const QImage& image = images[i];
        const int longer = std::max(image.width(), image.height());
        const int shorter = std::min(image.width(), image.height());
        const int other = int(qint64(content) * shorter / longer);
        const QSize display = image.width() >= image.height() ? QSize(content, other) : QSize(other, content);
        if (cursor + display.height() + 34 > usable) {
            page = newPage();
            cursor = 0;
        }
        ShowCentred(*page, titles[i], double(usable - 24 - cursor));
        const double x = display.width() >= display.height() ? kImageLeft
                                                             : double((content - display.width()) / 2) + kImageLeft;
        page->DrawImage(image, {x, double(usable - 34 - display.height() - cursor)}, QSizeF(display));
        progress.Step();
        cursor += display.height() + 54;
    }
    progress.EndSection();
    progress.Step();

    if (options.appendU3D) {
        // The 3D page only when its scene could be written: the PDF keeps no empty page.
        const U3dExporter exporter(document->models, document->environment, document->CurrentFrame(),
                                   options.options, progress);
        if (progress.cancelled())
            return;
        QTemporaryFile scene;
        bool written = scene.open();
        scene.close();
        written = written && exporter.Write(scene.fileName(), DefaultProgress());
        if (written) {
            const TimeLineFrame frame = document->CurrentFrame();
            QVector<QVector3D> axes = CameraAxes(frame.camera);
            QVector3D eye = CameraEyePosition(frame.camera);
            U3dExporter::ToU3dSpace(axes);
            U3dExporter::ToU3dSpace(eye);
            const QSharedPointer<PdfWriterPage> scenePage = newPage();
            scenePage->AddU3DFile(scene.fileName(), document->background.topcolour, options.showToolbar, axes, eye,
                                  progress, ScenePoster(frame, scenePage->Size()));
        } else {
            PostStatusMessage(tr("The 3D page was left out: the U3D scene could not be written"), 10000);
        }
    }
    if (progress.cancelled())
        return;
    const bool saved = writer->Save(path);
    progress.EndSection();
    progress.EndSection();
    progress.finished();
    if (!saved) {
        Prompt::Warning(this, tr("PDF Export Failed"), tr("Error: Failed to export PDF file"));
        return;
    }
    ExportSuccessful::OfferToView(QStringLiteral("PDF"), path, this);
}

} // namespace ka
