#include "lighting/editors/BackgroundEditor.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/Measure.h"
#include "dialogs/SaveAsNoCat.h"
#include "dialogs/ProgressDialog.h"
#include "dialogs/prompt/Prompt.h"
#include "formats/io/CubeMapLayout.h"
#include "gl/Texture.h"
#include "lighting/EnvironmentPrefilter.h"
#include "lighting/GenerateCubemapFromEquirectangularProjectionTask.h"
#include "lighting/editors/BackCameraCalib.h"
#include "lighting/editors/BackgroundEditorScene.h"
#include "lighting/editors/ZoomMeasurement.h"
#include "lighting/image/CheckedImageReader.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "scene/DynamicBackground.h"

#include "ui_BackgroundEditor.h"

#include <QApplication>
#include <QDir>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QFileInfo>
#include <QPainter>
#include <QResizeEvent>
#include <QSettings>
#include <QShowEvent>

#include <cmath>

namespace ka {

namespace {

constexpr qreal kBackgroundZ = 10.0;
constexpr qreal kForegroundZ = 30.0;
constexpr int kBackgroundFileVersion = 4;
const char* const kGeometryKey = "backgroundEditorGeom";
const char* const kFolderKey = "DynamicBackgroundEditor/lastopenfolder";

// The status pictures are drawn at 32 pixels; the status row shows them at 16.
QPixmap StatusPicture(bool set)
{
    return QPixmap(set ? QStringLiteral(":/resource/tick-on.png") : QStringLiteral(":/resource/cross-on.png"))
        .scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

BackgroundEditor::BackgroundEditor(const QSharedPointer<Document>& document, const QString& filePath, bool isNew,
                                   const QRect& viewRect, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::backgroundEditorClass>()), m_document(document),
      m_filePath(filePath), m_backgroundsFolder(SharedDataFolder() + QStringLiteral("/Backgrounds")), m_isNew(isNew),
      m_viewRect(viewRect)
{
    ui->setupUi(this);
    PrepareDialogWindow(this);
    setResult(QDialog::Rejected);

    m_scene = new BackgroundEditorScene(this);
    ui->backImageGraphicsView->setScene(m_scene);
    ui->backImageGraphicsView->setMouseTracking(true);
    connect(m_scene, &BackgroundEditorScene::zoomMeasureFinished, this, &BackgroundEditor::ZoomMeasureFinished);

    ui->saveButton->setEnabled(!m_isNew);
    ui->statusLabel->clear();
    if (const QSettings* settings = AppGlobals::Settings())
        restoreGeometry(settings->value(QLatin1String(kGeometryKey)).toByteArray());
    ui->addShelfButton->hide();
    ui->delShelfButton->hide();
    ui->forgroundMaskButton->hide();
}

BackgroundEditor::~BackgroundEditor()
{
    // The items are members: take them out before the scene (a child) deletes what it holds.
    if (m_backgroundItem.scene())
        m_scene->removeItem(&m_backgroundItem);
    if (m_foregroundItem.scene())
        m_scene->removeItem(&m_foregroundItem);
}

void BackgroundEditor::SetStatus(const QString& text)
{
    ui->statusLabel->setText(text);
    ui->statusLabel->repaint();
}

void BackgroundEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Read once, when first shown: shown again (after a hide, or the window restored) the dialog
    // keeps what the user has done since.
    if (m_loaded)
        return;
    m_loaded = true;
    Load();
}

void BackgroundEditor::Load()
{
    if (m_filePath.isEmpty()) {
        UpdateButtons();
        return;
    }
    SetStatus(tr("Loading..."));
    if (QFileInfo::exists(m_filePath)) {
        DynamicBackground record;
        try {
            LoadSingleObject(m_filePath, record);
            m_loadFailed = false;
        } catch (const Exception& error) {
            m_loadFailed = true;
            Prompt::Warning(this, tr("Load Dynamic Background Failed"),
                            tr("The dynamic background %1 could not be read, so it can only be saved under another "
                               "name.\n\n%2")
                                .arg(QDir::toNativeSeparators(m_filePath), error.Message()));
        }
        if (!m_loadFailed) {
            m_backgroundImage = record.backgroundImage;
            m_foregroundImage = record.foregroundImage;
            m_alignment = record.imageAlignment;
            m_camera.fov = record.cameraFOV;
            m_environment = record.environment;
            m_zoom = record.cameraZoom;
            m_hasForeground = record.hasForegound;
            m_hasBackground = record.hasBackground;
            m_hasCameraCalibration = record.hasCameraFOV;
            m_hasEnvironment = record.hasEnvironment;
            m_cameraLines = record.cameraLines;
            m_hasZoom = record.hasCameraZoom;
            m_camera.focalLengthMM = record.focalLengthMM;
            m_camera.rotation = record.rotationMatrix;
            m_camera.pitch = record.cameraPitch;
            m_camera.yaw = record.cameraYaw;
            m_loading = true;
            ui->alignmentComboBox->setCurrentIndex(m_alignment);
            m_loading = false;
        }
    }
    if (m_hasBackground && !m_backgroundImage.isNull())
        ShowBackground();
    if (m_hasForeground && !m_foregroundImage.isNull())
        ShowForeground();
    UpdateStatus();
    SetStatus(QString());
    UpdateButtons();
}

QRectF BackgroundEditor::VisibleImageRect(const QSize& image, const QSize& viewSize, int alignment)
{
    const float W = float(image.width()), H = float(image.height());
    const float Vw = float(viewSize.width() - 2), Vh = float(viewSize.height() - 2);
    if (W <= 0.0f || H <= 0.0f || Vw <= 0.0f || Vh <= 0.0f)
        return QRectF(0, 0, W, H);
    const float sx = Vw / W, sy = Vh / H;
    float dx = 0.0f, dy = 0.0f;
    if (sx <= sy)
        dx = Vw / sy - W;
    else
        dy = Vh / sx - H;
    dx = std::abs(dx);
    dy = std::abs(dy);
    switch (alignment) {
    case Centered:
        dx *= 0.5f;
        dy *= 0.5f;
        return QRectF(dx, dy, W - 2 * dx, H - 2 * dy);
    case TopLeft:
        return QRectF(0, 0, W - dx, H - dy);
    case TopRight:
        return QRectF(dx, 0, W - dx, H - dy);
    case BottomLeft:
        return QRectF(0, dy, W - dx, H - dy);
    case BottomRight:
        return QRectF(dx, dy, W - dx, H - dy);
    default:
        return QRectF(0, 0, W, H);
    }
}

void BackgroundEditor::FitView()
{
    if (m_backgroundImage.isNull())
        return;
    QGraphicsView* view = ui->backImageGraphicsView;
    view->fitInView(VisibleImageRect(m_backgroundImage.size(), view->size(), m_alignment), Qt::IgnoreAspectRatio);
    view->update();
}

void BackgroundEditor::ShowBackground()
{
    if (!m_scene || m_backgroundImage.isNull())
        return;
    if (m_backgroundItem.scene())
        m_scene->removeItem(&m_backgroundItem);
    m_backgroundItem.setPixmap(QPixmap::fromImage(m_backgroundImage));
    m_backgroundItem.setZValue(kBackgroundZ);
    m_scene->addItem(&m_backgroundItem);
    // The calibration lines are laid out over the picture's own rectangle.
    m_scene->setSceneRect(QRectF(QPointF(0, 0), QSizeF(m_backgroundImage.size())));
    FitView();
}

void BackgroundEditor::ShowForeground()
{
    if (!m_scene || m_foregroundImage.isNull())
        return;
    if (m_foregroundItem.scene())
        m_scene->removeItem(&m_foregroundItem);
    // Tinted where the foreground lets the scene through.
    QImage display(m_foregroundImage.size(), QImage::Format_ARGB32);
    display.fill(QColor(255, 0, 128, 128));
    {
        QPainter painter(&display);
        painter.drawImage(0, 0, m_foregroundImage);
    }
    m_foregroundItem.setPixmap(QPixmap::fromImage(display));
    m_foregroundItem.setZValue(kForegroundZ);
    m_scene->addItem(&m_foregroundItem);
    ui->backImageGraphicsView->update();
}

QImage BackgroundEditor::AskForImage()
{
    QSettings* settings = AppGlobals::Settings();
    const QString folder = settings ? settings->value(QLatin1String(kFolderKey)).toString() : QString();
    const QString filter = QStringLiteral("Images(*.jpg *.png *.psd)");
    const QString path = Prompt::OpenFileName(nullptr, tr("Add Background Image"), folder, filter);
    if (path.isEmpty())
        return QImage();
    const QFileInfo info(path);
    if (settings)
        settings->setValue(QLatin1String(kFolderKey), info.absolutePath());
    CheckedImageReader reader(path, info.suffix().toUpper().toLatin1());
    reader.Offer(filter);
    QImage image = reader.Read();
    if (image.isNull())
        Prompt::Warning(this, tr("Load Background Warning"),
                        tr("The selected image %1 could not be read.\n\n%2")
                            .arg(QDir::toNativeSeparators(path), reader.ErrorString()));
    return image;
}

void BackgroundEditor::RemoveForeground()
{
    if (m_foregroundItem.scene())
        m_scene->removeItem(&m_foregroundItem);
    m_foregroundImage = QImage();
    m_hasForeground = false;
    ui->backImageGraphicsView->update();
}

void BackgroundEditor::on_addBackgroundButton_clicked()
{
    const QImage image = AskForImage();
    if (image.isNull()) {
        UpdateButtons();
        return;
    }
    if (m_hasForeground && image.width() != m_foregroundImage.width()
        && image.height() != m_foregroundImage.height()) {
        Prompt::Warning(this, tr("Load Background Warning"),
                        tr("The selected background size does not match the currently loaded foreground, the current "
                           "foreground will be removed."));
        RemoveForeground();
        UpdateButtons();
    }
    m_backgroundImage = image;
    m_hasBackground = true;
    ShowBackground();
    UpdateButtons();
}

void BackgroundEditor::on_addForegroundButton_clicked()
{
    const QImage image = AskForImage();
    if (!image.isNull()) {
        if (image.width() == m_backgroundImage.width() || image.height() == m_backgroundImage.height()) {
            m_foregroundImage = image;
            m_hasForeground = true;
            ShowForeground();
        } else {
            Prompt::Warning(this, tr("Load Foreground Failed"),
                            tr("The selected foreground image could not be loaded as it size does not match the "
                               "current background image %1 x %2.")
                                .arg(m_backgroundImage.width())
                                .arg(m_backgroundImage.height()));
        }
    }
    UpdateButtons();
}

void BackgroundEditor::on_forgroundMaskButton_clicked()
{
    UpdateButtons();
}

void BackgroundEditor::on_delMaskButton_clicked()
{
    RemoveForeground();
    UpdateButtons();
}

void BackgroundEditor::on_delCamerFOVButton_clicked()
{
    m_camera.fov = -1.0f;
    m_hasCameraCalibration = false;
    m_cameraLines.clear();
    m_scene->ClearLines();
    ui->backImageGraphicsView->update();
    UpdateButtons();
}

void BackgroundEditor::on_delEnvButton_clicked()
{
    m_environment = Environment();
    m_hasEnvironment = false;
    UpdateButtons();
}

QImage BackgroundEditor::LightingRigPanorama(const QImage& photo)
{
    if (photo.isNull())
        return QImage();
    // Each half is squeezed on its own: the same samples as squeezing the whole 2 w x h panorama,
    // without holding that twice-as-large picture of a large photograph.
    const QImage source = photo.convertToFormat(QImage::Format_RGB32);
    QImage panorama(1024, 512, QImage::Format_RGB32);
    QPainter painter(&panorama);
    painter.drawImage(0, 0, source.mirrored(true, false).scaled(512, 512, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    painter.drawImage(512, 0, source.scaled(512, 512, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    painter.end();
    return panorama;
}

QImage BackgroundEditor::LightingRigPreview(const QImage& panorama)
{
    QImage preview =
        panorama.scaled(220, 110, Qt::IgnoreAspectRatio, Qt::FastTransformation).convertToFormat(QImage::Format_RGB32);
    QPainter painter(&preview);
    painter.drawImage(0, 0, QImage(QStringLiteral(":/resource/dynamictag.png")));
    return preview;
}

QImage BackgroundEditor::LightingRigCross(const QImage& panorama, int faceSize)
{
    const GPUTaskContextScope scope;
    const QSharedPointer<Texture> cube =
        GenerateCubemapFromEquirectangularProjectionTask::Generate(panorama, faceSize, faceSize, 0);
    const QImage cross = cube ? cube->GetImage(0, 1) : QImage();
    if (cross.isNull())
        KA_THROW(tr("The GPU could not turn the background into a cube map."), 1);
    return cross;
}

void BackgroundEditor::on_createEnvMapButton_clicked()
{
    if (m_backgroundImage.isNull()) {
        UpdateButtons();
        return;
    }
    MessageRequest ask;
    ask.parent = this;
    ask.icon = PromptIcon::Information;
    ask.title = tr("Create Lighting Rig From Background ");
    ask.text = tr("This process will create a lighting rig to allow objects in the scene to better blend with the "
                  "background. It will take several minutes to complete.\n\nAre you sure you want to continue?");
    ask.buttons = PromptButton::Yes | PromptButton::No;
    if (Prompt::Show(ask) != PromptButton::Yes)
        return;

    const QImage panorama = LightingRigPanorama(m_backgroundImage);
    QImage cross;
    try {
        cross = LightingRigCross(panorama, m_rigSizes.cubeFace);
    } catch (const Exception& error) {
        Prompt::Warning(this, tr("Create Lighting Rig From Background "), error.Message());
        return;
    }
    // The faces are taken back with the table the read-back wrote them by, so every face keeps
    // the direction it was drawn for and the light comes from where the photograph had it.
    const QVector<QImage> faces = CrossToCubeFaces(cross);

    ProgressDialog* progress = AppGlobals::ProgressDriver();
    QFutureWatcher<QVector<QVector<QImage>>> watcher;
    const LightingRigSizes sizes = m_rigSizes;
    auto task = [faces, sizes] {
        return GenerateLightingMaps(faces, sizes.diffuseFace, sizes.specularFace, sizes.specularLevels, false);
    };
    bool wanted = true;
    if (progress) {
        progress->WatchFinished(&watcher);
        watcher.setFuture(QtConcurrent::run(progress->ForOperation(task)));
        wanted = progress->Start(tr("Generating Lighting Rig"), tr("Calculating size"), true);
    } else {
        watcher.setFuture(QtConcurrent::run(task));
    }
    watcher.waitForFinished();
    // A Cancel keeps the rig there was, even one clicked as the last map was done.
    const QVector<QVector<QImage>> maps = wanted ? watcher.result() : QVector<QVector<QImage>>();
    if (maps.isEmpty())
        return;

    const QImage diffuse = CubeMapToStrip(CubeFacesToCross(maps[0], 1));
    QVector<QImage> specular;
    for (int level = 1; level < maps.size(); ++level)
        specular.append(CubeMapToStrip(CubeFacesToCross(maps[level], 1)));
    try {
        m_environment = Environment(LightingRigPreview(panorama), CubeMapToStrip(cross), diffuse, specular);
    } catch (const Exception& error) {
        Prompt::Warning(this, tr("Create Lighting Rig From Background "), error.Message());
        return;
    }
    m_hasEnvironment = true;
    UpdateButtons();
}

void BackgroundEditor::on_alignmentComboBox_currentIndexChanged(int index)
{
    if (m_loading)
        return;
    m_alignment = index;
    FitView();
}

void BackgroundEditor::resizeEvent(QResizeEvent* event)
{
    if (isVisible())
        FitView();
    QDialog::resizeEvent(event);
}

void BackgroundEditor::UpdateButtons()
{
    const bool C = ui->perspecitiveButton->isChecked();
    const bool M = m_measuring;
    const bool idle = !C && !M;
    ui->addBackgroundButton->setEnabled(idle);
    ui->saveAsButton->setEnabled(idle);
    for (QWidget* needsBackground : {static_cast<QWidget*>(ui->addForegroundButton),
                                     static_cast<QWidget*>(ui->forgroundMaskButton),
                                     static_cast<QWidget*>(ui->createEnvMapButton),
                                     static_cast<QWidget*>(ui->setZoomButton)})
        needsBackground->setEnabled(m_hasBackground && idle);
    ui->perspecitiveButton->setEnabled(m_hasBackground && !M);
    ui->delMaskButton->setEnabled(m_hasForeground && idle);
    ui->delCamerFOVButton->setEnabled(m_hasCameraCalibration && idle);
    ui->delEnvButton->setEnabled(m_hasEnvironment && idle);
    ui->saveButton->setEnabled(idle && !m_isNew && !m_loadFailed);
    UpdateStatus();
}

void BackgroundEditor::UpdateStatus()
{
    ui->hasBackLabel->setPixmap(StatusPicture(m_hasBackground));
    ui->hasForeLabel->setPixmap(StatusPicture(m_hasForeground));
    ui->hasCameraLabel->setPixmap(StatusPicture(m_hasCameraCalibration));
    ui->hasEnvLabel->setPixmap(StatusPicture(m_hasEnvironment));
    ui->hasZoomLabel->setPixmap(StatusPicture(m_hasZoom));
    ui->cameraCalibLabel->setText(m_hasCameraCalibration
                                      ? tr("Has Camera Calibration ( %1 )").arg(double(m_camera.fov), 0, 'g', 6)
                                      : tr("Has Camera Calibration"));
    ui->cameraZoomLabel->setText(m_hasZoom ? tr("Has Zoom Measurement ( %1 )").arg(double(m_zoom), 0, 'g', 6)
                                           : tr("Has Zoom Measurement"));
}

void BackgroundEditor::on_perspecitiveButton_clicked()
{
    if (!m_scene)
        return;
    if (!ui->perspecitiveButton->isChecked()) {
        FinishCalibration();
        UpdateButtons();
        return;
    }
    if (m_cameraLines.isEmpty()) {
        m_hasCameraCalibration = false;
        m_cameraLines.clear();
        m_scene->ClearLines();
        RunMethodDialog();
    } else {
        MessageRequest ask;
        ask.parent = this;
        ask.icon = PromptIcon::Information;
        ask.title = windowTitle();
        ask.text = tr("Background has existing Camera Calibration Data");
        ask.informativeText = tr("Do you want to edit the existing Camera Calibration Data or reset and start again?");
        ask.customButtons = QStringList{tr("Edit Existing"), tr("Reset")};
        const int answer = Prompt::Show(ask);
        if (answer == 0) {
            Prompt::Information(this, tr("Edit Existing Calibration Data"),
                                tr("When finished editing click the camera calibration button again to save complete "
                                   "the process."));
            m_scene->SetLines(m_cameraLines);
        } else if (answer == 1) {
            m_cameraLines.clear();
            m_scene->ClearLines();
            RunMethodDialog();
        } else {
            // Closed without a choice: finishing now would replace the stored lines with none.
            ui->perspecitiveButton->setChecked(false);
        }
    }
    UpdateButtons();
}

void BackgroundEditor::RunMethodDialog()
{
    BackCameraCalib methods(this);
    if (Prompt::Exec(methods) != QDialog::Accepted)
        return;
    m_scene->StartCalibration(true, methods.method == BackCameraCalib::TwoAxes ? 2 : 3);
}

void BackgroundEditor::FinishCalibration()
{
    m_cameraLines = m_scene->Lines();
    if (m_cameraLines.size() < 4 || m_backgroundImage.isNull())
        return;
    const QSize image = m_backgroundImage.size();
    auto pair = [&](int first) {
        return QVector<QLineF>{NormalisedCalibrationLine(m_cameraLines[first].line(), image),
                               NormalisedCalibrationLine(m_cameraLines[first + 1].line(), image)};
    };
    Calibrate(pair(0), pair(2), m_cameraLines.size() == 6 ? pair(4) : QVector<QLineF>());
}

void BackgroundEditor::Calibrate(const QVector<QLineF>& xLines, const QVector<QLineF>& zLines,
                                 const QVector<QLineF>& yLines)
{
    SetStatus(QString());
    QString error;
    if (!CalibrateCamera(xLines, zLines, yLines, m_backgroundImage.size(), m_camera, &error)) {
        Prompt::Warning(this, tr("Camera Calibration Error"), error);
        return;
    }
    m_hasCameraCalibration = true;
}

void BackgroundEditor::on_setZoomButton_clicked()
{
    m_measuring = true;
    UpdateButtons();
    update();
    MessageRequest ask;
    ask.icon = PromptIcon::Information;
    ask.title = windowTitle();
    ask.text = tr("How to Calculate Zoom");
    ask.informativeText = QStringLiteral(
        "In order to calculate the zoom for this background you need to measure an object within the scene and then "
        "specify its length.\n\n1. Click to start a measurement \n2. Click again to end measurement\n3. Enter the "
        "length of the drawn line when asked\n");
    ask.customButtons = QStringList{tr("Measure"), tr("Cancel")};
    if (Prompt::Show(ask) == 0) {
        setCursor(Qt::CrossCursor);
        m_scene->StartZoomMeasure();
        return;
    }
    m_measuring = false;
    UpdateButtons();
}

void BackgroundEditor::ZoomMeasureFinished(QPointF start, QPointF end)
{
    setCursor(Qt::ArrowCursor);
    m_measuring = false;
    update();
    const double length = QLineF(start, end).length();
    if (!(length >= 1.0)) {
        Prompt::Warning(this, tr("Zoom Measurement Error"),
                        tr("The measured line is shorter than one pixel. Draw it across an object whose length you "
                           "know."));
        UpdateButtons();
        return;
    }
    Measure ask(this);
    if (Prompt::Exec(ask) == QDialog::Accepted
        && MeasuredZoom(length, ask.length, m_backgroundImage.width(), m_camera.focalLengthMM, m_zoom))
        m_hasZoom = true;
    UpdateButtons();
}

QImage BackgroundEditor::PreviewThumbnail() const
{
    if (m_backgroundImage.isNull())
        return QImage();
    const float sx = 120.0f / float(m_backgroundImage.width());
    const float sy = 70.0f / float(m_backgroundImage.height());
    if (sx <= sy) {
        const QImage scaled = m_backgroundImage.scaledToHeight(70, Qt::FastTransformation);
        return scaled.copy(int((scaled.width() - 120) * 0.5), 0, 120, 70);
    }
    const QImage scaled = m_backgroundImage.scaledToWidth(120, Qt::FastTransformation);
    return scaled.copy(0, int((scaled.height() - 70) * 0.5), 120, 70);
}

bool BackgroundEditor::SaveBackground(const QString& path)
{
    SetStatus(tr("Saving Please Wait..."));
    QApplication::processEvents();
    DynamicBackground record;
    if (m_hasBackground) {
        record.backgroundImage = m_backgroundImage;
        record.hasBackground = true;
    }
    if (m_hasForeground) {
        record.foregroundImage = m_foregroundImage;
        record.hasForegound = true;
    }
    if (m_hasCameraCalibration) {
        record.cameraFOV = m_camera.fov;
        record.hasCameraFOV = true;
        record.rotationMatrix = m_camera.rotation;
        record.cameraPitch = m_camera.pitch;
        record.cameraYaw = m_camera.yaw;
    }
    record.environment = m_hasEnvironment ? m_environment : Environment::DefaultEnvironment();
    // The flag says whether the background brings its own lighting: "Remove lighting map" must
    // still hold when the file is opened again.
    record.hasEnvironment = m_hasEnvironment;
    if (m_hasZoom) {
        record.cameraZoom = m_zoom;
        record.hasCameraZoom = true;
    }
    record.cameraLines = m_cameraLines;
    record.focalLengthMM = m_camera.focalLengthMM;
    record.imageAlignment = m_alignment;
    if (!m_backgroundImage.isNull())
        record.preview = PreviewThumbnail();
    record.haspreview = true;
    bool saved = true;
    QString reason;
    try {
        QDir().mkpath(QFileInfo(path).absolutePath());
        SaveSingleObject(path, record, {}, kBackgroundFileVersion);
    } catch (const Exception& error) {
        saved = false;
        reason = error.Message();
    }
    SetStatus(QString());
    if (!saved || !QFileInfo::exists(path)) {
        // The editor keeps the background; the file, if there was one, is as it was.
        QString text = tr("Error::Failed to save the Dynamic Background %1.").arg(QDir::toNativeSeparators(path));
        if (!reason.isEmpty())
            text += QStringLiteral("\n\n") + reason;
        Prompt::Warning(this, tr("Save File Failed"), text);
        return false;
    }
    m_savedName = QFileInfo(path).baseName();
    return true;
}

void BackgroundEditor::StoreGeometry() const
{
    if (QSettings* settings = AppGlobals::Settings())
        settings->setValue(QLatin1String(kGeometryKey), saveGeometry());
}

void BackgroundEditor::on_saveButton_clicked()
{
    StoreGeometry();
    if (m_isNew || m_loadFailed || m_filePath.isEmpty())
        return;
    if (SaveBackground(m_filePath))
        accept();
}

void BackgroundEditor::on_saveAsButton_clicked()
{
    StoreGeometry();
    const QString proposed =
        m_filePath.isEmpty() ? tr("New Dynamic Background") : QFileInfo(m_filePath).baseName();
    QString name;
    if (!SaveAsNoCat::AskFileName(this, proposed, &name)) {
        close();
        return;
    }
    const QString path = m_backgroundsFolder + QLatin1Char('/') + name + QStringLiteral(".bkg");
    if (QFileInfo::exists(path)
        && Prompt::Warning(this, tr("Overwrite Warning"),
                           tr("A dynamic background called %1 already exists.\n\nAre you sure you want o overwrite?")
                               .arg(name),
                           PromptButton::Yes | PromptButton::No, PromptButton::No)
               != PromptButton::Yes)
        return;
    if (SaveBackground(path))
        accept();
}

void BackgroundEditor::close()
{
    StoreGeometry();
    setResult(QDialog::Rejected);
    QDialog::close();
}

} // namespace ka
