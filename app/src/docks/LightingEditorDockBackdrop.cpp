// The "Background" and "Color and Effects" groups of the lighting editor (backdrop type and style,
// spherical and flat pictures, colour correction, blur, dynamic range, the environment's rotation)
// and the lighting projects (".ilp" files of one LightMapProject).
#include "docks/LightingEditorDockWidget.h"

#include "common/AppGlobals.h"
#include "dialogs/prompt/Prompt.h"
#include "document/commands/RotateEnvironment.h"
#include "lighting/image/ImageFiles.h"
#include "lighting/image/OfferedImageFormats.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"

#include <QFileInfo>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSettings>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace ka {

namespace {

const QString kBackdropFolderKey = QStringLiteral("Lighting/lastopenfolder");
const QString kOpenProjectFolderKey = QStringLiteral("Lighting/lastopenprojectfolder");
const QString kSaveProjectFolderKey = QStringLiteral("LightMapEditor/lastsaveprojectfolder");
const QString kHdrFilter = QStringLiteral("HDRI files (*.hdr)");
const QString kExrFilter = QStringLiteral("EXR files (*.exr)");


// A value read from a file, inside [low, high]; NaN takes fallback.
template <typename T>
T Within(T value, T low, T high, T fallback)
{
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value))
            return fallback;
    }
    return std::clamp(value, low, high);
}

QVector<ColorSlot> StopsWithinRange(QVector<ColorSlot> stops)
{
    constexpr int kMaxStops = 256;
    if (stops.size() > kMaxStops)
        stops.resize(kMaxStops);
    for (ColorSlot& stop : stops)
        stop.position = Within(stop.position, 0.0f, 1.0f, 0.0f);
    return stops;
}

} // namespace

QString LightingEditorDockWidget::Setting(const QString& key, const QString& fallback)
{
    const QSettings* settings = AppGlobals::Settings();
    return settings ? settings->value(key, fallback).toString() : fallback;
}

void LightingEditorDockWidget::StoreSetting(const QString& key, const QString& value)
{
    if (QSettings* settings = AppGlobals::Settings())
        settings->setValue(key, value);
}

LightMapProject LightingEditorDockWidget::ProjectWithinRanges(const LightMapProject& project)
{
    LightMapProject result = project;
    if (result.lights.size() > kMaxLights)
        result.lights.resize(kMaxLights);
    for (ShadowLight& light : result.lights) {
        light.width = Within(light.width, 0, 300, 100);
        light.height = Within(light.height, 0, 300, 100);
        light.aperture = Within(light.aperture, 1, 180, 30);
        light.power = Within(light.power, 1, 10, 1);
        light.opacity = Within(light.opacity, 0, 100, 100);
        light.softness = Within(light.softness, 0, 100, 0);
        light.fade = Within(light.fade, 0, 100, 0);
        light.vertPos = Within(light.vertPos, -90, 90, 0);
        light.rotation = Within(light.rotation, -90, 90, 0);
        // Azimuths wrap: 0 and 360 are both the back of the map, as the controls offer them.
        if (light.horizPos < 0 || light.horizPos > 360)
            light.horizPos = ((light.horizPos % 360) + 360) % 360;
        light.gradStyle = Within(light.gradStyle, 0, 3, 0);
        light.lightGradient = StopsWithinRange(light.lightGradient);
    }
    result.backgroundGradient = StopsWithinRange(result.backgroundGradient);
    result.contrast = Within(result.contrast, -1.0f, 1.0f, 0.0f);
    result.brightness = Within(result.brightness, -1.0f, 1.0f, 0.0f);
    result.saturation = Within(result.saturation, -1.0f, 1.0f, 0.0f);
    result.blur = Within(result.blur, 0.0f, 1.0f, 0.0f);
    return result;
}

void LightingEditorDockWidget::on_backColourRadio_toggled(bool checked)
{
    if (m_guard || !checked)
        return;
    backStyleGroup->setEnabled(true);
    sphericalOpenButton->setEnabled(false);
    imageOpenButton->setEnabled(false);
    RebuildBackgroundImage();
}

void LightingEditorDockWidget::on_backSphericalImageRadio_toggled(bool checked)
{
    if (m_guard || !checked)
        return;
    backStyleGroup->setEnabled(false);
    imageOpenButton->setEnabled(false);
    sphericalOpenButton->setEnabled(true);
    LoadBackgroundImage();
}

void LightingEditorDockWidget::on_backImageRadio_toggled(bool checked)
{
    if (m_guard || !checked)
        return;
    backStyleGroup->setEnabled(false);
    sphericalOpenButton->setEnabled(false);
    imageOpenButton->setEnabled(true);
    LoadBackgroundImage();
}

void LightingEditorDockWidget::on_sphericalOpenButton_clicked()
{
    if (!m_guard)
        LoadBackgroundImage();
}

void LightingEditorDockWidget::on_imageOpenButton_clicked()
{
    if (!m_guard)
        LoadBackgroundImage();
}

void LightingEditorDockWidget::on_backStyleColourRadio_toggled(bool checked)
{
    if (!m_guard && checked)
        RebuildBackgroundImage();
}

void LightingEditorDockWidget::on_backStyleGradRadio_toggled(bool checked)
{
    if (!m_guard && checked)
        RebuildBackgroundImage();
}

void LightingEditorDockWidget::on_backColorWidget_colorChanged()
{
    if (!m_guard)
        RebuildBackgroundImage();
}

void LightingEditorDockWidget::on_backGradWidget_gradientChanged()
{
    if (!m_guard)
        RebuildBackgroundImage();
}

void LightingEditorDockWidget::LoadBackgroundImage()
{
    m_backgroundImage.fill(QColor(0, 0, 0, 255));
    if (backSphericalImageRadio->isChecked())
        LoadSphericalImage();
    else if (backImageRadio->isChecked())
        LoadFlatImage();
    // Outside the guard: a changed range reaches the renderer as a user's change would.
    dynamicSlider->setValue(DynamicSliderPosition(m_dynamicRange));
    dynamicSpinBox->setValue(m_dynamicRange);
    m_backgroundChanged = true;
    UpdateLightMap(true);
}

void LightingEditorDockWidget::LoadSphericalImage()
{
    QString filter;
    const QString filters = tr("HDRI files (*.hdr);;EXR files (*.exr);;PNG files (*.png);;JPEG files(*.jpg *.jpeg)");
    const QString path =
        Prompt::OpenFileName(nullptr, tr("Load Spherical Map"), Setting(kBackdropFolderKey), filters, &filter);
    if (path.isEmpty())
        return;
    StoreSetting(kBackdropFolderKey, QFileInfo(path).absolutePath());
    QImage image;
    const bool read = OfferedImageFormats::Refusal(path, filters).isEmpty()
                      && LoadImageFile(path, image) == ImageFileResult::Done && !image.isNull();
    m_dynamicRange = 1.0f;
    const QString failure = tr("An error occurred try to load %1.").arg(path);
    if (!read) {
        Prompt::Warning(this, tr("Load Image Error"), failure);
        return;
    }
    if (filter == kExrFilter || filter == kHdrFilter) {
        FloatImage hdr;
        if (LoadImageFile(path, hdr) != ImageFileResult::Done || hdr.IsNull()) {
            Prompt::Warning(this, tr("Load Image Error"), failure);
            return;
        }
        float low = 0.0f;
        FindValueRange(hdr, low, m_dynamicRange);
        m_dynamicRange = std::min(m_dynamicRange, kMaxDynamicRange);
    }
    m_backgroundSourceImage = image;
    m_backgroundImage = image.convertToFormat(QImage::Format_ARGB32)
                            .scaled(kMapWidth, kMapHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    m_lightMapImage = m_backgroundImage.copy();
}

void LightingEditorDockWidget::LoadFlatImage()
{
    const QString filter = tr("Images(*.jpg *.png *.jpeg)");
    const QString path = Prompt::OpenFileName(nullptr, tr("Load 2D Image"), Setting(kBackdropFolderKey), filter);
    if (path.isEmpty())
        return;
    StoreSetting(kBackdropFolderKey, QFileInfo(path).absolutePath());
    QImage backdrop(kMapWidth, kMapHeight, QImage::Format_ARGB32);
    backdrop.fill(QColor(0, 0, 0, 255));
    m_backgroundImage = backdrop;
    QImage image;
    if (!OfferedImageFormats::Refusal(path, filter).isEmpty() || LoadImageFile(path, image) != ImageFileResult::Done
        || image.isNull()) {
        Prompt::Warning(this, tr("Load Image Error"), tr("An error occurred try to load %1.").arg(path));
        return;
    }
    // The picture covers the front half of the map; its mirror image wraps round the back, so the
    // seams meet edge to edge.
    const QImage front = image.convertToFormat(QImage::Format_ARGB32)
                             .scaled(kMapHeight, kMapHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage mirrored = front.mirrored(true, false);
    {
        QPainter painter(&backdrop);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const int half = kMapHeight / 2;
        painter.drawImage(QRect(0, 0, half, kMapHeight), mirrored, QRect(half, 0, half, kMapHeight));
        painter.drawImage(QRect(half, 0, kMapHeight, kMapHeight), front);
        painter.drawImage(QRect(half + kMapHeight, 0, half, kMapHeight), mirrored, QRect(0, 0, half, kMapHeight));
    }
    m_backgroundImage = backdrop;
    m_lightMapImage = backdrop;
    m_backgroundSourceImage = backdrop;
    m_dynamicRange = 1.0f;
}

void LightingEditorDockWidget::ColourControlChanged(QAbstractSlider* slider, QSpinBox* spin, int value)
{
    if (m_guard)
        return;
    SetPair(slider, spin, value);
    UpdateLightMap(true);
}

void LightingEditorDockWidget::on_contrastSlider_valueChanged(int value)
{
    ColourControlChanged(contrastSlider, contrastSpinBox, value);
}

void LightingEditorDockWidget::on_contrastSpinBox_valueChanged(int value)
{
    ColourControlChanged(contrastSlider, contrastSpinBox, value);
}

void LightingEditorDockWidget::on_brightnessSlider_valueChanged(int value)
{
    ColourControlChanged(brightnessSlider, brightnessSpinBox, value);
}

void LightingEditorDockWidget::on_brightnessSpinBox_valueChanged(int value)
{
    ColourControlChanged(brightnessSlider, brightnessSpinBox, value);
}

void LightingEditorDockWidget::on_saturationSlider_valueChanged(int value)
{
    ColourControlChanged(saturationSlider, saturationSpinBox, value);
}

void LightingEditorDockWidget::on_saturationSpinBox_valueChanged(int value)
{
    ColourControlChanged(saturationSlider, saturationSpinBox, value);
}

void LightingEditorDockWidget::on_blurSlider_valueChanged(int value)
{
    ColourControlChanged(blurSlider, blurSpinBox, value);
}

void LightingEditorDockWidget::on_blurSpinBox_valueChanged(int value)
{
    ColourControlChanged(blurSlider, blurSpinBox, value);
}

void LightingEditorDockWidget::on_resetCCButton_clicked()
{
    SetPair(brightnessSlider, brightnessSpinBox, 0);
    SetPair(contrastSlider, contrastSpinBox, 0);
    SetPair(saturationSlider, saturationSpinBox, 0);
    UpdateLightMap(true);
}

void LightingEditorDockWidget::ResetColourControls()
{
    SetPair(contrastSlider, contrastSpinBox, 0);
    SetPair(brightnessSlider, brightnessSpinBox, 0);
    SetPair(saturationSlider, saturationSpinBox, 0);
    SetPair(blurSlider, blurSpinBox, 0);
}

void LightingEditorDockWidget::on_dynamicSlider_valueChanged(int value)
{
    if (m_guard)
        return;
    const float range = float(value + 1000) / 1000.0f;
    {
        QScopedValueRollback<bool> guard(m_guard, true);
        dynamicSpinBox->setValue(range);
    }
    m_dynamicRangeTable = DynamicRangeCurve(range);
    m_dynamicRangeChanged = true;
    UpdateLightMap(false);
}

void LightingEditorDockWidget::on_dynamicSpinBox_valueChanged(double value)
{
    if (m_guard)
        return;
    {
        QScopedValueRollback<bool> guard(m_guard, true);
        dynamicSlider->setValue(DynamicSliderPosition(float(value)));
    }
    m_dynamicRangeChanged = true;
    UpdateLightMap(false);
}

void LightingEditorDockWidget::on_backHorizRotationSpinBox_valueChanged(int value)
{
    if (m_guard || !m_document)
        return;
    const float current = m_document->environment.yaw;
    if (value >= 360 || value < 0) {
        value = value >= 360 ? 0 : 359;
        QScopedValueRollback<bool> guard(m_guard, true);
        backHorizRotationSpinBox->setValue(value);
    }
    if (QUndoStack* stack = AppGlobals::UndoStack()) {
        QScopedValueRollback<bool> guard(m_guard, true);
        stack->push(new RotateEnvironment(m_document, true, 0.0f, float(value) - current));
    }
}

void LightingEditorDockWidget::on_backVertRotationSpinBox_valueChanged(int value)
{
    if (m_guard || !m_document)
        return;
    const float current = m_document->environment.pitch;
    if (value >= 180 || value <= -180) {
        value = value >= 180 ? -180 : 180;
        QScopedValueRollback<bool> guard(m_guard, true);
        backVertRotationSpinBox->setValue(value);
    }
    if (QUndoStack* stack = AppGlobals::UndoStack()) {
        QScopedValueRollback<bool> guard(m_guard, true);
        stack->push(new RotateEnvironment(m_document, true, float(value) - current, 0.0f));
    }
}

void LightingEditorDockWidget::on_openProject_clicked()
{
    const QString path =
        Prompt::OpenFileName(nullptr, tr("Load Lighting Project"), Setting(kOpenProjectFolderKey, m_lightingFolder),
                             tr("Lighting Project File(*.ilp)"));
    if (path.isEmpty())
        return;
    StoreSetting(kOpenProjectFolderKey, QFileInfo(path).absolutePath());
    LightMapProject project;
    try {
        LoadSingleObject(path, project);
    } catch (const Exception& e) {
        // Read in full before anything changes: a damaged project leaves the dock as it was.
        Prompt::Warning(this, tr("Load Lighting Project"), e.Message());
        return;
    }
    if (!EditsMayBeLost())
        return;
    ResetLights();
    ApplyProject(project);
}

void LightingEditorDockWidget::on_saveProject_clicked()
{
    const QString path =
        Prompt::SaveFileName(nullptr, tr("Save Lighting Project"), Setting(kSaveProjectFolderKey, m_lightingFolder),
                             tr("Lighting Project File(*.ilp)"));
    if (path.isEmpty())
        return;
    StoreSetting(kSaveProjectFolderKey, QFileInfo(path).absolutePath());
    const LightMapProject project = BuildProject(QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0));
    try {
        SaveSingleObject(path, project, {}, 4);
    } catch (const Exception& e) {
        // An older file of that name says nothing about this save.
        Prompt::Warning(this, tr("Lighting Project Save Error"),
                        tr("Error: Saving Lighting Project %1").arg(path) + QStringLiteral("\n") + e.Message());
        return;
    }
    m_unsavedEdits = false;
}

} // namespace ka
