#include "raytrace/ui/HiRes.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "common/Units.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/EditPresets.h"
#include "dialogs/OptionsList.h"
#include "dialogs/SaveAsNoCat.h"
#include "dialogs/prompt/Prompt.h"
#include "formats/ImageUtilities.h"
#include "formats/io/FileNameEscapes.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "raytrace/HiresSettings.h"
#include "raytrace/loader/FrameLimits.h"
#include "scene/CameraPreset.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <climits>
#include <cmath>

namespace ka {

namespace {

constexpr int kPixelsPerMillimetre = 0;
constexpr int kPixelsPerInch = 1;
constexpr int kResolutionInPixels = 2;
constexpr double kMaxPerMillimetre = 95.0;
constexpr double kMaxPerInch = 2400.0;
constexpr float kNoChange = 0.001f;
constexpr int kDefaultSamplesEntry = 2;
constexpr int kCurrentCameraEntry = 0;
constexpr int kPresetListEntry = 1;
constexpr int kCustomSettingsEntry = 0;

const QString kOutputRenderKey = QStringLiteral("HiRes/outputRender");
const QString kConstrainKey = QStringLiteral("HiRes/constrainPropotions");
const QString kExportAlphaKey = QStringLiteral("HiRes/exportAlpha");
const QString kDpiUnitsKey = QStringLiteral("HiRes/dpiUnits");
const QString kWidthUnitsKey = QStringLiteral("HiRes/exportWUnits");
const QString kHeightUnitsKey = QStringLiteral("HiRes/exportHUnits");
const QString kDpiValueKey = QStringLiteral("HiRes/dpiValue");
const QString kSamplesKey = QStringLiteral("HiRes/numSamples");
const QString kCurrentIccKey = QStringLiteral("HiRes/currentICC");
const QString kApplyFovKey = QStringLiteral("HiRes/ApplyPresetFOV");
const QString kLastFolderKey = QStringLiteral("HiRes/lastopenfolder");
const QString kExportPresetsKey = QStringLiteral("HiRes/ExportCameraPresetList");
const QString kZoomTypeKey = QStringLiteral("HiRes/PresetZoomType");
const QString kSuppressKey = QStringLiteral("HiRes/SuppressWarnings");
const QString kRenderPresetListKey = QStringLiteral("HiRes/RenderPresetList");
const QString kLastPresetKey = QStringLiteral("HiRes/LastSelectedPreset");
const QString kLastOptionsKey = QStringLiteral("HiRes/LastSelectedOptions");

QVariant Setting(const QString& key, const QVariant& fallback)
{
    const QSettings* settings = AppGlobals::Settings();
    return settings ? settings->value(key, fallback) : fallback;
}

void Store(const QString& key, const QVariant& value)
{
    if (QSettings* settings = AppGlobals::Settings())
        settings->setValue(key, value);
}

// Sets a flag for the lifetime of the scope and puts back what it was.
class FlagScope
{
public:
    explicit FlagScope(bool& flag)
        : m_flag(flag)
        , m_was(flag)
    {
        m_flag = true;
    }
    ~FlagScope() { m_flag = m_was; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_was;
};

// Pixels for one side at resolution r in the resolution unit: the bracketed factor is rounded to
// single precision first.
float SidePixels(int unit, int resolutionUnit, float value, float r)
{
    switch (unit) {
    case UnitInches: return resolutionUnit == kPixelsPerMillimetre ? value * float(r * kMillimetresPerInch) : value * r;
    case UnitMillimetres: return resolutionUnit == kPixelsPerMillimetre ? value * r : value * float(r / kMillimetresPerInch);
    default: return value;
    }
}

int TruncatedPixels(double value)
{
    return int(std::clamp(value, double(INT_MIN), double(INT_MAX)));
}

} // namespace

HiRes::HiRes(const QSharedPointer<Document>& document, QWidget* parent, float standardWidth, float standardHeight,
             float raytraceWidth, float raytraceHeight)
    : QDialog(parent)
    , m_document(document)
    , m_standardWidth(int(standardWidth))
    , m_standardHeight(int(standardHeight))
    , m_raytraceWidth(int(raytraceWidth))
    , m_raytraceHeight(int(raytraceHeight))
{
    {
        const FlagScope updating(m_updating);
        const FlagScope radios(m_radiosUpdating);
        setupUi(this);
    }
    PrepareDialogWindow(this);
    FitDialogOnScreen(this);
    connect(exportButton, &QPushButton::clicked, this, &HiRes::accept);
    connect(cancelButton, &QPushButton::clicked, this, &HiRes::close);
    Initialise();
}

HiRes::~HiRes() = default;

void HiRes::Initialise()
{
    rendererType = Setting(kOutputRenderKey, 0).toInt();
    outputWidth = rendererType == 1 ? m_raytraceWidth : m_standardWidth;
    outputHeight = rendererType == 1 ? m_raytraceHeight : m_standardHeight;

    const QString shared = SharedDataFolder();
    m_iccFolder = shared + QStringLiteral("/ICCProfiles");
    m_settingsFolder = shared + QStringLiteral("/Settings");
    m_cameraFolder = EditPresets::PresetFolder();
    QDir().mkpath(m_cameraFolder);
    m_noProfileText = tr("No Embedded Profile");

    m_savedPitch = m_document->cameraPitch;
    m_savedYaw = m_document->cameraYaw;
    m_savedZoom = m_document->CameraZoom();
    m_savedFov = m_document->CameraFov();
    m_savedPosition = m_document->cameraPosition;
    m_foundCamera = m_document->CurrentCameraState();

    constrainProportions = Setting(kConstrainKey, true).toBool();
    exportAlpha = Setting(kExportAlphaKey, false).toBool();
    dimWidthSpinBox->setRange(1.0, 100000.0);
    dimHeightSpinBox->setRange(1.0, 100000.0);

    int resolutionUnit = Setting(kDpiUnitsKey, -1).toInt();
    if (resolutionUnit == -1)
        resolutionUnit = SystemUnits();
    const int dimensionUnit = Setting(kWidthUnitsKey, int(UnitPixels)).toInt();
    constrainCheckBox->setChecked(constrainProportions);
    alphaCheckBox->setChecked(exportAlpha);

    {
        const FlagScope updating(m_updating);
        float widthValue = 0.0f;
        float heightValue = 0.0f;
        if (dimensionUnit == UnitMillimetres || dimensionUnit == UnitInches) {
            dimWidthCombo->setCurrentIndex(dimensionUnit);
            dimHeightCombo->setCurrentIndex(dimensionUnit);
            widthValue = ConvertUnits(UnitPixels, dimensionUnit, 72.0f, float(outputWidth));
            heightValue = ConvertUnits(UnitPixels, dimensionUnit, 72.0f, float(outputHeight));
        } else {
            dimWidthCombo->setCurrentIndex(UnitPixels);
            dimHeightCombo->setCurrentIndex(UnitPixels);
            if (dimensionUnit == UnitPixels) {
                widthValue = float(outputWidth);
                heightValue = float(outputHeight);
            }
        }
        if (resolutionUnit == kPixelsPerMillimetre) {
            resolutionCombo->setCurrentIndex(kPixelsPerMillimetre);
            SetResolutionRange(kPixelsPerMillimetre);
            SetResolutionQuietly(ConvertUnits(UnitMillimetres, UnitPixels, 72.0f, 1.0f));
        } else if (resolutionUnit == kPixelsPerInch) {
            resolutionCombo->setCurrentIndex(kPixelsPerInch);
            SetResolutionRange(kPixelsPerInch);
            SetResolutionQuietly(ConvertUnits(UnitInches, UnitPixels, 72.0f, 1.0f));
        } else if (resolutionUnit == kResolutionInPixels) {
            resolutionCombo->setEnabled(false);
            resolutionSpinBox->setEnabled(false);
        }
        dimWidthSpinBox->setValue(double(widthValue));
        dimHeightSpinBox->setValue(double(heightValue));
    }
    // The last units are the lists as shown: a disabled resolution list (system unit pixels) still
    // shows pixels per inch, and comparing against anything else would convert a value unasked.
    StoreLastState();

    // The stored value is in the stored unit. Without one the field keeps the 72 pixels per inch
    // it was given above in the list's unit: 72 read as pixels per millimetre would stamp a print
    // at over 1800 dpi.
    const QVariant storedResolution = Setting(kDpiValueKey, QVariant());
    if (storedResolution.isValid())
        resolutionSpinBox->setValue(storedResolution.toFloat());
    resolution = float(resolutionSpinBox->value());
    if (resolutionCombo->currentIndex() == kPixelsPerMillimetre)
        resolution *= kMillimetresPerInch;

    {
        const FlagScope updating(m_updating);
        rendererComboBox->setCurrentIndex(rendererType);
    }
    samplesComboBox->setEnabled(rendererComboBox->currentIndex() == 1);
    hideRearFacingCheckBox->setEnabled(rendererComboBox->currentIndex() == 1);
    const int samplesEntry = samplesComboBox->findText(QString::number(Setting(kSamplesKey, 128).toInt()),
                                                       Qt::MatchExactly | Qt::MatchCaseSensitive);
    samplesComboBox->setCurrentIndex(samplesEntry >= 0 ? samplesEntry : kDefaultSamplesEntry);

    m_exportCameraPresets = Setting(kExportPresetsKey, QStringList()).toStringList();
    m_presetZoomType = Setting(kZoomTypeKey, 0).toInt();
    m_suppressWarnings = Setting(kSuppressKey, false).toBool();
    {
        const FlagScope radios(m_radiosUpdating);
        if (m_presetZoomType == 1)
            useFileZoomRadio->setChecked(true);
        else if (m_presetZoomType == 2)
            useFTVZoomRadio->setChecked(true);
        else
            usePresetZoomRadio->setChecked(true);
        supressWarningsCheckBox->setChecked(m_suppressWarnings);
        hideRearFacingCheckBox->setChecked(m_document->hideRearFacingRTElements);
        applyPresetFov = Setting(kApplyFovKey, false).toBool();
        usePresetFOVCheckBox->setChecked(applyPresetFov);
    }

    FillCameraPresets();
    FillIccProfiles();
    FillOutputPresets();
    ReportUnreadableFiles();
}

// Pixel size and reconciliation.

QSizeF HiRes::ComputePixelSize() const
{
    // The unrounded resolution while it still shows: 100 pixels per inch shown as 3.937 per
    // millimetre must still give 1000 pixels for 10 inches, not 999.
    const float r = ExactResolution();
    const int resolutionUnit = resolutionCombo->currentIndex();
    return QSizeF(SidePixels(dimWidthCombo->currentIndex(), resolutionUnit, float(dimWidthSpinBox->value()), r),
                  SidePixels(dimHeightCombo->currentIndex(), resolutionUnit, float(dimHeightSpinBox->value()), r));
}

void HiRes::ShowPixelSize()
{
    const QSizeF size = ComputePixelSize();
    sizeLabel->setText(QStringLiteral("%1 x %2").arg(TruncatedPixels(size.width())).arg(TruncatedPixels(size.height())));
}

void HiRes::StoreLastState()
{
    m_lastWidth = float(dimWidthSpinBox->value());
    m_lastHeight = float(dimHeightSpinBox->value());
    m_lastResolution = float(resolutionSpinBox->value());
    m_lastWidthUnit = dimWidthCombo->currentIndex();
    m_lastHeightUnit = dimHeightCombo->currentIndex();
    m_lastResolutionUnit = resolutionCombo->currentIndex();
    ShowPixelSize();
}

void HiRes::SetResolutionQuietly(double value)
{
    const FlagScope updating(m_updating);
    resolutionSpinBox->setValue(value);
    m_exactResolution = value;
}

float HiRes::ExactResolution() const
{
    const double shown = resolutionSpinBox->value();
    const double scale = std::pow(10.0, resolutionSpinBox->decimals());
    if (m_exactResolution > 0.0 && std::abs(std::round(m_exactResolution * scale) / scale - shown) < 1e-9)
        return float(m_exactResolution);
    return float(shown);
}

void HiRes::SetResolutionRange(int unit)
{
    const FlagScope updating(m_updating);
    resolutionSpinBox->setRange(1.0, unit == kPixelsPerMillimetre ? kMaxPerMillimetre : kMaxPerInch);
}

void HiRes::UpdateDimensions()
{
    {
        const FlagScope updating(m_updating);
        const float exact = ExactResolution();
        const float dpi = resolutionCombo->currentIndex() == kPixelsPerMillimetre ? exact * kMillimetresPerInch : exact;
        const float width = float(dimWidthSpinBox->value());
        const float height = float(dimHeightSpinBox->value());
        const float res = float(resolutionSpinBox->value());
        if (std::abs(m_lastWidth - width) >= kNoChange) {
            if (constrainCheckBox->isChecked())
                dimHeightSpinBox->setValue(double(width / (m_lastWidth / m_lastHeight)));
        } else if (std::abs(m_lastHeight - height) >= kNoChange) {
            if (constrainCheckBox->isChecked())
                dimWidthSpinBox->setValue(double(height / (m_lastHeight / m_lastWidth)));
        } else if (std::abs(m_lastResolution - res) >= kNoChange) {
            const double top = resolutionCombo->currentIndex() == kPixelsPerMillimetre ? kMaxPerMillimetre : kMaxPerInch;
            if (resolutionSpinBox->value() > top)
                resolutionSpinBox->setValue(top);
            m_exactResolution = -1.0;
        } else if (dimWidthCombo->currentIndex() == m_lastWidthUnit && dimHeightCombo->currentIndex() == m_lastHeightUnit) {
            const int unit = resolutionCombo->currentIndex();
            if (unit != m_lastResolutionUnit) {
                // Converted from the unrounded value, then held to the new unit's range: 100 pixels
                // per inch are 3.937 per millimetre, and 72 per inch come back as 72.
                const float converted = unit == kPixelsPerInch ? exact * kMillimetresPerInch : exact / kMillimetresPerInch;
                resolutionSpinBox->setRange(1.0, unit == kPixelsPerMillimetre ? kMaxPerMillimetre : kMaxPerInch);
                resolutionSpinBox->setValue(double(converted));
                m_exactResolution = double(converted);
            }
        } else {
            dimWidthSpinBox->setValue(double(ConvertUnits(m_lastWidthUnit, dimWidthCombo->currentIndex(), dpi, width)));
            dimHeightSpinBox->setValue(
                double(ConvertUnits(m_lastHeightUnit, dimHeightCombo->currentIndex(), dpi, height)));
        }
    }
    StoreLastState();
}

void HiRes::on_dimWidthSpinBox_valueChanged(double)
{
    if (!m_updating)
        UpdateDimensions();
}

void HiRes::on_dimHeightSpinBox_valueChanged(double)
{
    if (!m_updating)
        UpdateDimensions();
}

void HiRes::on_resolutionSpinBox_valueChanged(double value)
{
    if (m_updating)
        return;
    UpdateDimensions();
    Store(kDpiValueKey, value);
}

void HiRes::on_dimWidthCombo_currentIndexChanged(int index)
{
    if (m_updating)
        return;
    {
        const FlagScope updating(m_updating);
        dimHeightCombo->setCurrentIndex(index);
    }
    UpdateDimensions();
    Store(kWidthUnitsKey, index);
}

void HiRes::on_dimHeightCombo_currentIndexChanged(int index)
{
    if (m_updating)
        return;
    {
        const FlagScope updating(m_updating);
        dimWidthCombo->setCurrentIndex(index);
    }
    UpdateDimensions();
    Store(kHeightUnitsKey, index);
}

void HiRes::on_resolutionCombo_currentIndexChanged(int index)
{
    if (m_updating)
        return;
    // The value is converted first and held to the new unit's range afterwards (in the
    // reconciliation): clamping first would turn 100 pixels per inch into 95 per millimetre.
    {
        const FlagScope updating(m_updating);
        resolutionSpinBox->setRange(1.0, kMaxPerInch);
    }
    UpdateDimensions();
    SetResolutionRange(index);
    StoreLastState();
    Store(kDpiUnitsKey, index);
}

void HiRes::on_constrainCheckBox_toggled(bool checked)
{
    Store(kConstrainKey, checked);
}

void HiRes::on_alphaCheckBox_toggled(bool checked)
{
    Store(kExportAlphaKey, checked);
}

void HiRes::on_supressWarningsCheckBox_toggled(bool checked)
{
    if (m_radiosUpdating)
        return;
    m_suppressWarnings = checked;
    Store(kSuppressKey, checked);
}

void HiRes::on_rendererComboBox_currentIndexChanged(int index)
{
    samplesComboBox->setEnabled(index == 1);
    hideRearFacingCheckBox->setEnabled(index == 1);
    Store(kOutputRenderKey, index);
    if ((m_standardWidth == m_raytraceWidth && m_standardHeight == m_raytraceHeight) || m_updating)
        return;
    if (!m_suppressWarnings
        && Prompt::Information(this, tr("Renderer Dimension Change"),
                               tr("Would you like to adjust the current dimensions to fit the selected renderer's "
                                  "window dimensions?"),
                               PromptButton::Yes | PromptButton::No)
               == PromptButton::Yes) {
        float aspect = 1.0f;
        if (index == 0 && m_standardHeight != 0)
            aspect = float(m_standardWidth) / float(m_standardHeight);
        else if (index == 1 && m_raytraceHeight != 0)
            aspect = float(m_raytraceWidth) / float(m_raytraceHeight);
        const float width = float(dimWidthSpinBox->value());
        const FlagScope updating(m_updating);
        dimWidthSpinBox->setValue(double(width));
        dimHeightSpinBox->setValue(double(width / aspect));
    }
    StoreLastState();
}

// Export and cancel.

void HiRes::accept()
{
    const QSizeF size = ComputePixelSize();
    const int w = TruncatedPixels(size.width());
    const int h = TruncatedPixels(size.height());
    int fittedWidth = 0;
    int fittedHeight = 0;
    // A side that truncates to no pixel comes back raised to one: that is a change the user must see
    // as much as a reduction.
    if (!ClampImageSize(w, h, fittedWidth, fittedHeight) || fittedWidth != w || fittedHeight != h) {
        dimWidthCombo->setCurrentIndex(UnitPixels);
        dimHeightCombo->setCurrentIndex(UnitPixels);
        {
            // Both sides at once: one side at a time, the kept proportions would move the other.
            const FlagScope updating(m_updating);
            dimWidthSpinBox->setValue(double(fittedWidth));
            dimHeightSpinBox->setValue(double(fittedHeight));
        }
        StoreLastState();
        resolutionCombo->setCurrentIndex(kPixelsPerInch);
        resolutionSpinBox->setValue(300.0);
        UpdateDimensions();
        Prompt::Warning(this, tr("Image Size Error"),
                        tr("The image exceeds the maximum size that can be exported.\n\nThe size has been "
                           "automatically adjusted to a valid size."));
        return;
    }
    // The ray tracer's frames have a smaller limit than the real-time view's: the job would fail in
    // the render manager, long after the dialog closed.
    if (rendererComboBox->currentIndex() == 1 && (w > lu::kMaxFrameSide || h > lu::kMaxFrameSide)) {
        Prompt::Warning(this, tr("Image Size Error"),
                        tr("The ray tracer renders images of up to %1 x %1 pixels; this image is %2 x %3 "
                           "pixels.\n\nPlease choose a smaller size, or the Standard renderer.")
                            .arg(lu::kMaxFrameSide)
                            .arg(w)
                            .arg(h));
        return;
    }
    outputWidth = w;
    outputHeight = h;
    resolution = ExactResolution();
    if (resolutionCombo->currentIndex() == kPixelsPerMillimetre)
        resolution *= kMillimetresPerInch;

    const QString jpegFilter = tr("JPEG Files (*.jpg)");
    const QString pngFilter = tr("PNG Files (*.png)");
    const QString tiffFilter = tr("TIFF Files(*.tif)");
    const QString targaFilter = tr("TARGA Files(*.tga)");
    const bool alpha = alphaCheckBox->isChecked();
    const QString filters = alpha ? tr("PNG Files (*.png);;TIFF Files(*.tif);;TARGA Files(*.tga)")
                                  : tr("JPEG Files (*.jpg);;PNG Files (*.png);;TIFF Files(*.tif);;TARGA Files(*.tga)");
    QString chosenFilter = alpha ? pngFilter : jpegFilter;
    const QString folder = Setting(kLastFolderKey, QDir::homePath()).toString();
    QString fileName = Prompt::SaveFileName(this, tr("Save Image"), folder, filters, &chosenFilter);
    if (fileName.isEmpty())
        return;
    const QFileInfo chosen(fileName);
    Store(kLastFolderKey, chosen.absolutePath());

    QString format = QStringLiteral("JPG");
    const QString suffix = chosen.suffix();
    if (suffix.compare(QLatin1String("png"), Qt::CaseInsensitive) == 0 || chosenFilter == pngFilter)
        format = QStringLiteral("PNG");
    if (suffix.compare(QLatin1String("tif"), Qt::CaseInsensitive) == 0 || chosenFilter == tiffFilter)
        format = QStringLiteral("TIF");
    if (suffix.compare(QLatin1String("tga"), Qt::CaseInsensitive) == 0 || chosenFilter == targaFilter)
        format = QStringLiteral("TGA");
    if (format == QLatin1String("JPG") && alpha)
        format = QStringLiteral("PNG");
    const QString extension = QLatin1Char('.') + format.toLower();
    if (!fileName.endsWith(extension, Qt::CaseInsensitive))
        fileName += extension;
    outputFileName = fileName;
    outputFormat = format;

    exportAlpha = alpha;
    constrainProportions = constrainCheckBox->isChecked();
    const int iccEntry = iccComboBox->currentIndex();
    iccProfilePath = iccEntry > 0 ? QDir::toNativeSeparators(iccComboBox->itemData(iccEntry).toString()) : QString();
    rendererType = rendererComboBox->currentIndex();
    samples = samplesComboBox->currentText().toInt();
    hideRearFacing = hideRearFacingCheckBox->isChecked();
    applyPresetFov = usePresetFOVCheckBox->isChecked();

    Store(kConstrainKey, constrainProportions);
    Store(kExportAlphaKey, exportAlpha);
    Store(kDpiUnitsKey, resolutionCombo->currentIndex());
    Store(kDpiValueKey, resolutionSpinBox->value());
    Store(kOutputRenderKey, rendererType);
    Store(kSamplesKey, samples);
    Store(kCurrentIccKey, iccComboBox->currentText());
    Store(kApplyFovKey, applyPresetFov);
    QDialog::accept();
}

void HiRes::reject()
{
    RestoreFoundCamera();
    QDialog::reject();
}

void HiRes::RestoreFoundCamera()
{
    if (!m_cameraMoved)
        return;
    m_document->RestoreCameraState(m_foundCamera);
    m_document->SetCameraFov(m_savedFov);
    m_cameraMoved = false;
}

// Folder scans.

QStringList HiRes::ScanFolder(const QString& folder, const QString& suffix)
{
    QStringList paths;
    QDirIterator it(folder, {QStringLiteral("*.") + suffix}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().suffix() == suffix)
            paths.append(it.filePath());
    }
    return paths;
}

void HiRes::ReportUnreadableFiles()
{
    if (m_unreadableFiles.isEmpty())
        return;
    Prompt::Warning(this, tr("Unreadable Files"),
                    tr("These files could not be read and are not listed:\n\n%1")
                        .arg(m_unreadableFiles.join(QLatin1Char('\n'))));
    m_unreadableFiles.clear();
}

// Camera presets.

void HiRes::ScanCameraPresets(const QString& folder)
{
    for (const QString& path : ScanFolder(folder, QStringLiteral("icp"))) {
        CameraPreset preset;
        try {
            LoadSingleObject(path, preset);
        } catch (const Exception& e) {
            m_unreadableFiles.append(e.Message());
            continue;
        }
        m_cameraPresets.append({preset.name, path});
    }
}

void HiRes::FillCameraPresets()
{
    m_cameraPresets.clear();
    ScanCameraPresets(m_cameraFolder);
    const QString remembered = Setting(kLastPresetKey, tr("Current Camera Settings")).toString();
    int selected = kCurrentCameraEntry;
    {
        const FlagScope updating(m_updating);
        presetsComboBox->clear();
        presetsComboBox->addItem(tr("Current Camera Settings"));
        presetsComboBox->addItem(tr("Use Preset List -->"));
        for (const NamedPath& preset : qAsConst(m_cameraPresets))
            presetsComboBox->addItem(preset.name, preset.path);
        const int found = presetsComboBox->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found >= 0)
            selected = found;
        presetsComboBox->setCurrentIndex(selected);
    }
    ApplyPresetEntry(selected);
}

void HiRes::on_presetsComboBox_currentIndexChanged(int index)
{
    if (!m_updating && index >= 0)
        ApplyPresetEntry(index);
}

void HiRes::ApplyPresetEntry(int index)
{
    Document& document = *m_document;
    if (index == kCurrentCameraEntry) {
        // The exact camera the dialog found, key frames included, rather than the values set again
        // through the setters (which, while the camera is recorded, would add key frames).
        RestoreFoundCamera();
        if (useFTVZoomRadio->isChecked())
            Q_EMIT document.updateFitToScreen();
    } else if (index >= 2) {
        const QString path = presetsComboBox->itemData(index).toString();
        CameraPreset preset;
        bool loaded = QFileInfo::exists(path);
        if (loaded) {
            try {
                LoadSingleObject(path, preset);
            } catch (const Exception&) {
                loaded = false; // damaged since it was listed: nothing is applied
            }
        }
        if (loaded) {
            m_cameraMoved = true;
            document.SetCameraPitch(preset.pitch);
            document.SetCameraYaw(preset.yaw);
            document.SetCameraFov(preset.fov);
            if (!useFileZoomRadio->isChecked()) {
                document.SetCameraZoom(preset.zoom);
                document.SetCameraPosition(QVector3D(preset.panX, preset.panY, preset.zoom));
            } else {
                const float zoom = document.CameraZoom();
                document.SetCameraZoom(zoom);
                document.SetCameraPosition(QVector3D(preset.panX, preset.panY, zoom));
            }
            if (useFTVZoomRadio->isChecked())
                Q_EMIT document.updateFitToScreen();
        }
    }
    Store(kLastPresetKey, presetsComboBox->itemText(index));
    Store(kRenderPresetListKey, index == kPresetListEntry);
}

void HiRes::on_cameraListButton_clicked()
{
    QVector<OptionsListItem> entries;
    for (const NamedPath& preset : qAsConst(m_cameraPresets)) {
        OptionsListItem entry;
        entry.text = preset.name;
        entry.checkable = true;
        entry.checked = m_exportCameraPresets.contains(preset.name, Qt::CaseSensitive);
        entries.append(entry);
    }
    OptionsList list(tr("Camera Preset Render List"),
                     tr("Please select the Camera Presets you would like to render on Export."), &entries, this);
    if (Prompt::Exec(list) != QDialog::Accepted)
        return;
    m_exportCameraPresets.clear();
    for (const OptionsListItem& entry : qAsConst(entries)) {
        if (entry.checked)
            m_exportCameraPresets.append(entry.text);
    }
    Store(kExportPresetsKey, m_exportCameraPresets);
}

void HiRes::SetZoomType(int type)
{
    m_presetZoomType = type;
    Store(kZoomTypeKey, type);
}

void HiRes::on_usePresetZoomRadio_toggled(bool checked)
{
    if (!m_radiosUpdating && checked)
        SetZoomType(0);
}

void HiRes::on_useFileZoomRadio_toggled(bool checked)
{
    if (!m_radiosUpdating && checked)
        SetZoomType(1);
}

void HiRes::on_useFTVZoomRadio_toggled(bool checked)
{
    if (!m_radiosUpdating && checked)
        SetZoomType(2);
}

// Colour profiles.

void HiRes::ScanIccProfiles(const QString& folder)
{
    // The whole name before ".icc": "display.print.icc" is "display.print", found at its own path.
    for (const QString& path : ScanFolder(folder, QStringLiteral("icc")))
        m_iccProfiles.append({QFileInfo(path).completeBaseName(), path});
}

void HiRes::FillIccProfiles()
{
    m_iccProfiles.clear();
    ScanIccProfiles(m_iccFolder);
    const QString remembered = Setting(kCurrentIccKey, m_noProfileText).toString();
    const FlagScope updating(m_updating);
    iccComboBox->clear();
    iccComboBox->addItem(m_noProfileText);
    for (const NamedPath& profile : qAsConst(m_iccProfiles))
        iccComboBox->addItem(profile.name, profile.path);
    const int found = iccComboBox->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
    iccComboBox->setCurrentIndex(std::max(found, 0));
}

void HiRes::on_iccComboBox_currentIndexChanged(int index)
{
    if (!m_updating && index >= 0)
        Store(kCurrentIccKey, iccComboBox->currentText());
}

// Option files.

void HiRes::ScanOptionFiles(const QString& folder)
{
    for (const QString& path : ScanFolder(folder, QStringLiteral("hrs"))) {
        // Read once here, so that a damaged file is reported with the others and never listed.
        HiresSettings settings;
        try {
            LoadSingleObject(path, settings);
        } catch (const Exception& e) {
            m_unreadableFiles.append(e.Message());
            continue;
        }
        m_optionPresets.append({QFileInfo(path).completeBaseName(), path});
    }
}

void HiRes::FillOutputPresets()
{
    const QString remembered = Setting(kLastOptionsKey, tr("Custom Settings")).toString();
    m_optionPresets.clear();
    ScanOptionFiles(m_settingsFolder);
    int selected = kCustomSettingsEntry;
    {
        const FlagScope updating(m_updating);
        outputPresetsCombo->clear();
        outputPresetsCombo->addItem(tr("Custom Settings"));
        for (const NamedPath& option : qAsConst(m_optionPresets))
            outputPresetsCombo->addItem(option.name, option.path);
        const int found = outputPresetsCombo->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found >= 0)
            selected = found;
        outputPresetsCombo->setCurrentIndex(selected);
    }
    ApplyOptionEntry(selected);
}

void HiRes::on_outputPresetsCombo_currentIndexChanged(int index)
{
    if (!m_updating && index >= 0)
        ApplyOptionEntry(index);
}

void HiRes::ApplyOptionEntry(int index)
{
    const bool custom = index == kCustomSettingsEntry;
    settingsGroup->setEnabled(custom);
    outputGroup->setEnabled(custom);
    saveButton->setEnabled(custom);
    if (!custom) {
        const QString path = outputPresetsCombo->itemData(index).toString();
        if (QFileInfo::exists(path)) {
            try {
                ApplySettingsFile(path);
            } catch (const Exception& e) {
                Prompt::Warning(this, tr("Apply HiRes Export Settings Failed"), e.Message());
            }
        }
    }
    Store(kLastOptionsKey, outputPresetsCombo->itemText(index));
}

bool HiRes::ApplySettingsFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    HiresSettings settings;
    LoadSingleObject(path, settings); // throws before any control changes
    // A file is outside input: list indices it does not offer take the lists' defaults, and a
    // value that is no number keeps the field as it is (the fields clamp the rest to their ranges).
    const auto entry = [](const QComboBox& list, int index, int fallback) {
        return index >= 0 && index < list.count() ? index : fallback;
    };
    settings.widthUnits = entry(*dimWidthCombo, settings.widthUnits, UnitPixels);
    settings.depthUnits = entry(*dimHeightCombo, settings.depthUnits, UnitPixels);
    settings.dpiUnits = entry(*resolutionCombo, settings.dpiUnits, kPixelsPerInch);
    settings.samples = entry(*samplesComboBox, settings.samples, kDefaultSamplesEntry);
    settings.rendererType = entry(*rendererComboBox, settings.rendererType, 0);
    const auto number = [](float value, double fallback) { return std::isfinite(value) ? double(value) : fallback; };
    {
        const FlagScope updating(m_updating);
        SetResolutionRange(settings.dpiUnits);
        dimWidthSpinBox->setValue(number(settings.width, dimWidthSpinBox->value()));
        dimHeightSpinBox->setValue(number(settings.height, dimHeightSpinBox->value()));
        SetResolutionQuietly(number(settings.dpi, resolutionSpinBox->value()));
        dimWidthCombo->setCurrentIndex(settings.widthUnits);
        dimHeightCombo->setCurrentIndex(settings.depthUnits);
        resolutionCombo->setCurrentIndex(settings.dpiUnits);
        constrainCheckBox->setChecked(settings.constrain);
        alphaCheckBox->setChecked(settings.doAlpha);
        const int icc = iccComboBox->findText(settings.iccProfile, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (icc >= 0)
            iccComboBox->setCurrentIndex(icc);
    }
    // The updating flag keeps the list's own reaction quiet; the remembered profile follows the file.
    Store(kCurrentIccKey, iccComboBox->currentText());
    StoreLastState();
    UpdateDimensions();
    samplesComboBox->setCurrentIndex(settings.samples);
    rendererComboBox->setCurrentIndex(settings.rendererType);
    return true;
}

void HiRes::on_saveButton_clicked()
{
    const int current = outputPresetsCombo->currentIndex();
    const QString proposed = current > kCustomSettingsEntry ? outputPresetsCombo->currentText()
                                                            : tr("New HiRes Render Settings");
    SaveAsNoCat ask(proposed, this);
    if (Prompt::Exec(ask) != QDialog::Accepted)
        return;
    const QString path = m_settingsFolder + QLatin1Char('/') + EncodeFileNameCharacters(ask.Name()) + QStringLiteral(".hrs");
    if (QFileInfo::exists(path)
        && Prompt::Warning(this, tr("File Overwrite Warning"),
                           tr("The selected file already exists.\n\nAre you sure you want to overwrite?"),
                           PromptButton::Yes | PromptButton::No, PromptButton::No)
               != PromptButton::Yes)
        return;
    SaveSettingsFile(path);
}

bool HiRes::SaveSettingsFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const HiresSettings settings(float(dimWidthSpinBox->value()), float(dimHeightSpinBox->value()),
                                 float(resolutionSpinBox->value()), dimWidthCombo->currentIndex(),
                                 dimHeightCombo->currentIndex(), resolutionCombo->currentIndex(),
                                 constrainCheckBox->isChecked(), alphaCheckBox->isChecked(), iccComboBox->currentText(),
                                 rendererComboBox->currentIndex(), samplesComboBox->currentIndex());
    bool saved = true;
    try {
        // A fresh installation has no settings folder yet.
        QDir().mkpath(QFileInfo(path).absolutePath());
        SaveSingleObject(path, settings, {}, 4);
    } catch (const Exception&) {
        saved = false;
    }
    if (!saved || !QFileInfo::exists(path)) {
        Prompt::Warning(this, tr("Save HiRes Export Settings Failed"),
                        tr("Failed to save the requested HiRes Settings file."));
        return false;
    }
    return true;
}

} // namespace ka
